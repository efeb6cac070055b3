// Input: HandleEvent (the console-open and console-closed tables),
// UpdateMovement (held keys, lighting switch, mouse re-centring) and the
// modifier state handed to the console.
#include "app/Application.h"

#include <GL/gl.h>

// The key event being handed to the console, if any. Its own modifier state
// is the one that held when the key went down; SDL's current state may
// already be past it (a whole batch of events is taken before any is handled,
// so a quick Ctrl+A can arrive after Ctrl was released).
static const SDL_keysym* consoleKey = nullptr;

int SDLModifiers()
{
    const SDLMod mod = consoleKey ? consoleKey->mod : SDL_GetModState();
    int bits = 0;
    if (mod & KMOD_SHIFT)
        bits |= MOD_SHIFT;
    if (mod & KMOD_CTRL)
        bits |= MOD_CTRL;
    if (mod & KMOD_ALT)
        bits |= MOD_ALT;
    return bits;
}

// The console's code for a navigation or modifier key; -1 for any other key.
// Modifier keys get 0, which the console ignores: routed here they never
// type their (empty) character into the line.
static int ConsoleSpecialKey(SDLKey sym)
{
    switch (sym) {
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_UP: return KEY_UP;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_PAGEUP: return KEY_PAGE_UP;
    case SDLK_PAGEDOWN: return KEY_PAGE_DOWN;
    case SDLK_HOME: return KEY_HOME;
    case SDLK_END: return KEY_END;
    case SDLK_INSERT: return KEY_INSERT;
    case SDLK_RSHIFT: case SDLK_LSHIFT:
    case SDLK_RCTRL: case SDLK_LCTRL:
    case SDLK_RALT: case SDLK_LALT:
        return 0;
    default: return -1;
    }
}

// The character a key press types into the console: the low 8 bits of the
// translated character. Two gaps of SDL 1.2 on top of SDL2 are filled in:
// Delete arrives without a character (its key symbol is the ASCII 127), and
// Ctrl+letter arrives as the letter rather than the control code that the
// console's Ctrl+A and Ctrl+E act on.
static int ConsoleCharacter(const SDL_keysym& key)
{
    int c = key.unicode != 0 ? key.unicode : (key.sym < 128 ? (int)key.sym : 0);
    c &= 0xff;
    if ((key.mod & KMOD_CTRL) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        c &= 0x1f;
    return c;
}

// While the console is open only key presses count, and all of them go to it.
static void DispatchConsoleKey(DropConsole& console, const SDL_keysym& key)
{
    if (key.sym == SDLK_BACKQUOTE) {
        console.ToggleConsole();
        return;
    }
    const int special = ConsoleSpecialKey(key.sym);
    if (special >= 0) {
        console.SpecialFunc(special);
        return;
    }
    const int c = ConsoleCharacter(key);
    // Function keys and the like carry no character; a 0 would put a NUL
    // byte into the command line.
    if (c == 0)
        return;
    console.KeyboardFunc((unsigned char)c);
}

static void ConsoleKey(DropConsole& console, const SDL_keysym& key)
{
    consoleKey = &key;
    DispatchConsoleKey(console, key);
    consoleKey = nullptr;
}

void Application::HandleEvent(const SDL_Event& event)
{
    // A close request (the window's close button, SIGTERM) ends the loop
    // whether or not the console is open: dropped, it would leave the program
    // running until killed and lose the history typed in this run.
    if (event.type == SDL_QUIT) {
        running = false;
        return;
    }
    if (console.IsOpen()) {
        if (event.type == SDL_KEYDOWN)
            ConsoleKey(console, event.key.keysym);
        else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_WHEELUP)
            console.ScrollWheel(1);
        else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_WHEELDOWN)
            console.ScrollWheel(-1);
        return;
    }

    switch (event.type) {
    case SDL_ACTIVEEVENT:
        mouseCaptured = event.active.gain == 1;
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE: running = false; break;
        case SDLK_SPACE: camera.speed += 1; break;
        case SDLK_BACKQUOTE: console.ToggleConsole(); break;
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
