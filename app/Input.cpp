// Input: HandleEvent (the console's keys through its SDL adapter, then the
// viewer's own) and UpdateMovement (held keys, lighting switch, mouse
// re-centring).
#include "app/Application.h"

#include "console/SDLInput.h"

#include <GL/gl.h>

void Application::HandleEvent(const SDL_Event& event)
{
    // A close request (the window's close button, SIGTERM) ends the loop
    // whether or not the console is open: dropped, it would leave the program
    // running until killed and lose the history typed in this run. (The
    // console's adapter never takes it.)
    if (event.type == SDL_QUIT) {
        running = false;
        return;
    }
    if (ConsoleHandleSDLEvent(console, event))
        return;
    // While the console is open the view stays still and nothing else acts.
    if (console.IsOpen())
        return;

    switch (event.type) {
    case SDL_ACTIVEEVENT:
        mouseCaptured = event.active.gain == 1;
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE: running = false; break;
        case SDLK_SPACE: camera.speed += 1; break;
        case SDLK_w: keyForward = true; break;
        case SDLK_a: keyLeft = true; break;
        case SDLK_s: keyBack = true; break;
        case SDLK_d: keyRight = true; break;
        case SDLK_LCTRL: camera.speed -= 1; break;
        default: break;
        }
        break;
    case SDL_KEYUP:
        switch (event.key.keysym.sym) {
        case SDLK_w: keyForward = false; break;
        case SDLK_a: keyLeft = false; break;
        case SDLK_s: keyBack = false; break;
        case SDLK_d: keyRight = false; break;
        default: break;
        }
        break;
    case SDL_MOUSEMOTION:
        // Offset from the window centre, where UpdateMovement keeps the pointer.
        camera.Rotate((float)((event.motion.x - kWindowWidth / 2) * 0.1),
                      (float)((event.motion.y - kWindowHeight / 2) * 0.1));
        break;
    default:
        break;
    }
}

void Application::UpdateMovement()
{
    const float s = (float)camera.speed;
    if (keyForward) {
        const Vec3 d = camera.Direction(0.0f, 0.0f);
        camera.x = camera.x + d.x * s;
        camera.y = camera.y + d.y * s;
        camera.z = camera.z + d.z * s;
    }
    if (keyBack) {
        const Vec3 d = camera.Direction(0.0f, 0.0f);
        camera.x = camera.x - d.x * s;
        camera.y = camera.y - d.y * s;
        camera.z = camera.z - d.z * s;
    }
    if (keyRight)
        camera.Strafe(true);
    if (keyLeft)
        camera.Strafe(false);

    // Every frame: this also undoes the normals overlay's disabling.
    if (lighting)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);

    if (mouseCaptured)
        SDL_WarpMouse(kWindowWidth / 2, kWindowHeight / 2);
}
