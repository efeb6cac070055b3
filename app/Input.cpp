// Input: HandleEvent (the console's keys and the key bindings through its SDL
// adapter, then the viewer's own events), the movement commands the default
// bindings run, and UpdateMovement (held actions, lighting switch, mouse
// re-centring).
#include "app/Application.h"

#include <exception>
#include <new>

#include "console/SDLInput.h"

#include <GL/gl.h>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

// Each sets one of the held movement flags; the key's release runs the '-' twin.
static bool Held(bool Application::*flag, bool on)
{
    if (CurrentApplication)
        CurrentApplication->*flag = on;
    return CurrentApplication != nullptr;
}
static bool ForwardOn(std::vector<std::string>*) { return Held(&Application::keyForward, true); }
static bool ForwardOff(std::vector<std::string>*) { return Held(&Application::keyForward, false); }
static bool BackOn(std::vector<std::string>*) { return Held(&Application::keyBack, true); }
static bool BackOff(std::vector<std::string>*) { return Held(&Application::keyBack, false); }
static bool LeftOn(std::vector<std::string>*) { return Held(&Application::keyLeft, true); }
static bool LeftOff(std::vector<std::string>*) { return Held(&Application::keyLeft, false); }
static bool RightOn(std::vector<std::string>*) { return Held(&Application::keyRight, true); }
static bool RightOff(std::vector<std::string>*) { return Held(&Application::keyRight, false); }

static bool Speed(int change)
{
    if (CurrentApplication)
        CurrentApplication->camera.speed += change;
    return CurrentApplication != nullptr;
}
static bool SpeedUp(std::vector<std::string>*) { return Speed(1); }
static bool SpeedDown(std::vector<std::string>*) { return Speed(-1); }

void RegisterInputCommands(DropConsole& console)
{
    RegisterCVar<CommandFunction>("+forward", ForwardOn, "Flies forward along the view while the key is held");
    RegisterCVar<CommandFunction>("-forward", ForwardOff, "Stops flying forward");
    RegisterCVar<CommandFunction>("+back", BackOn, "Flies backward along the view while the key is held");
    RegisterCVar<CommandFunction>("-back", BackOff, "Stops flying backward");
    RegisterCVar<CommandFunction>("+moveleft", LeftOn, "Strafes left while the key is held");
    RegisterCVar<CommandFunction>("-moveleft", LeftOff, "Stops strafing left");
    RegisterCVar<CommandFunction>("+moveright", RightOn, "Strafes right while the key is held");
    RegisterCVar<CommandFunction>("-moveright", RightOff, "Stops strafing right");
    RegisterCVar<CommandFunction>("speed.up", SpeedUp, "Flying speed + 1");
    RegisterCVar<CommandFunction>("speed.down", SpeedDown, "Flying speed - 1 (below 0 every move is reversed)");

    console.RegisterDefaultBind("w", "+forward");
    console.RegisterDefaultBind("s", "+back");
    console.RegisterDefaultBind("a", "+moveleft");
    console.RegisterDefaultBind("d", "+moveright");
    console.RegisterDefaultBind("space", "speed.up");
    console.RegisterDefaultBind("ctrl", "speed.down");
    console.RegisterDefaultBind("f12", "screenshot");
}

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
    // Any motion away from the centre, console open or not, is undone by the
    // next UpdateMovement; the warp's own motion back to the centre is not.
    if (event.type == SDL_MOUSEMOTION &&
        (event.motion.x != kWindowWidth / 2 || event.motion.y != kWindowHeight / 2))
        pointerAway = true;
    // The console's keys, and with the console closed the bound keys. The
    // console reports a command that throws itself; what is left to catch
    // here is the adapter's own failure (memory refused while it edits the
    // line, say): reported the same way, and the viewer goes on.
    try {
        const bool closedPress = event.type == SDL_KEYDOWN && !console.IsOpen();
        if (ConsoleHandleSDLEvent(console, event)) {
            closedKeysTaken += closedPress;
            return;
        }
    } catch (const std::bad_alloc&) {
        console.PrintError("Error: not enough memory for that command.");
        return;
    } catch (const std::exception& e) {
        console.PrintError("Error: that command failed: %s.", e.what());
        return;
    }
    // While the console is open the view stays still and nothing else acts.
    if (console.IsOpen())
        return;

    switch (event.type) {
    case SDL_ACTIVEEVENT:
        mouseCaptured = event.active.gain == 1;
        pointerAway = true; // wherever it entered
        break;
    case SDL_KEYDOWN:
        // Escape cannot be bound: it always quits.
        if (event.key.keysym.sym == SDLK_ESCAPE)
            running = false;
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

    // Every frame: this also undoes the normals overlay's disabling. (The
    // shader path reads the variable itself; a context without the fixed
    // pipeline refuses the switch.)
    if (gl.fixedFunction) {
        if (lighting)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
    }

    // Only when it moved: each warp is a round trip to the X server and
    // brings back a motion event, every frame, for a pointer at rest.
    if (mouseCaptured && pointerAway) {
        SDL_WarpMouse(kWindowWidth / 2, kWindowHeight / 2);
        pointerAway = false;
    }
}
