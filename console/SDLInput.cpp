// The SDL 1.2 input adapter: key events to the console's two key entry points.
//
//   ConsoleHandleSDLEvent   toggle key, then every key and the wheel while open
//   ConsoleKey              one key press, with its own modifiers
//   ConsoleSpecialKey       navigation keys to the console's ConsoleKey codes
//   ConsoleCharacter        the character a key press types
//   UsePlatformClipboard    the X11 clipboard reader on X11
//   BindKeyOfSym            a key symbol to the bindings' key code
//   BindingEvent            keys, buttons and focus while closed, to the bindings
//   ProgramKeyRelease       releases of keys the program saw go down
#include "console/SDLInput.h"

#ifdef DROPCONSOLE_X11_CLIPBOARD
#include "console/X11Clipboard.h"
#include <cstring>
#endif

// A key event's own modifier state is the one that held when the key went
// down; SDL's current state may already be past it (a whole batch of events
// is taken before any is handled, so a quick Ctrl+A can arrive after Ctrl was
// released).
static int KeyModifiers(const SDL_keysym& key)
{
    int bits = 0;
    if (key.mod & KMOD_SHIFT)
        bits |= ConsoleMod::Shift;
    if (key.mod & KMOD_CTRL)
        bits |= ConsoleMod::Ctrl;
    if (key.mod & KMOD_ALT)
        bits |= ConsoleMod::Alt;
    return bits;
}

enum KeyKind { NavigationKey, ModifierKey, CharacterKey };

// A navigation key (with its console code), a modifier key (which the console
// ignores: it never types its empty character into the line), or a key that
// types.
static KeyKind ConsoleSpecialKey(SDLKey sym, ConsoleKey& code)
{
    switch (sym) {
    case SDLK_LEFT: code = ConsoleKey::Left; return NavigationKey;
    case SDLK_UP: code = ConsoleKey::Up; return NavigationKey;
    case SDLK_RIGHT: code = ConsoleKey::Right; return NavigationKey;
    case SDLK_DOWN: code = ConsoleKey::Down; return NavigationKey;
    case SDLK_PAGEUP: code = ConsoleKey::PageUp; return NavigationKey;
    case SDLK_PAGEDOWN: code = ConsoleKey::PageDown; return NavigationKey;
    case SDLK_HOME: code = ConsoleKey::Home; return NavigationKey;
    case SDLK_END: code = ConsoleKey::End; return NavigationKey;
    case SDLK_INSERT: code = ConsoleKey::Insert; return NavigationKey;
    case SDLK_RSHIFT: case SDLK_LSHIFT:
    case SDLK_RCTRL: case SDLK_LCTRL:
    case SDLK_RALT: case SDLK_LALT:
        return ModifierKey;
    default: return CharacterKey;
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

// Paste needs a clipboard: on X11 the adapter offers the X11 reader unless
// the program set a hook of its own. Asked once, at the first key for the
// open console (SDL's video driver is known by then).
static void UsePlatformClipboard(DropConsole& console)
{
#ifdef DROPCONSOLE_X11_CLIPBOARD
    static bool asked = false;
    if (asked || console.getClipboardText)
        return;
    asked = true;
    char driver[16] = "";
    if (SDL_VideoDriverName(driver, sizeof(driver)) && strcmp(driver, "x11") == 0)
        ConsoleUseX11Clipboard(console);
#else
    (void)console;
#endif
}

static void ConsoleKeyPress(DropConsole& console, const SDL_keysym& key)
{
    if (key.sym == SDLK_BACKQUOTE) {
        console.ToggleConsole();
        return;
    }
    UsePlatformClipboard(console);
    ConsoleKey code;
    const KeyKind kind = ConsoleSpecialKey(key.sym, code);
    if (kind == NavigationKey) {
        console.SpecialFunc(code, KeyModifiers(key));
        return;
    }
    const int c = ConsoleCharacter(key);
    // Function keys and the like carry no character; a 0 would put a NUL
    // byte into the command line.
    if (kind == ModifierKey || c == 0)
        return;
    console.KeyboardFunc((unsigned char)c, KeyModifiers(key));
}

// The bindings' code of a key; None for a key that has none. Letters, digits
// and punctuation are their ASCII symbols in SDL 1.2.
static int BindKeyOfSym(SDLKey sym)
{
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return BindKey::F1 + (sym - SDLK_F1);
    if (sym >= SDLK_KP0 && sym <= SDLK_KP9)
        return BindKey::Kp0 + (sym - SDLK_KP0);
    switch (sym) {
    case SDLK_UP: return BindKey::Up;
    case SDLK_DOWN: return BindKey::Down;
    case SDLK_LEFT: return BindKey::Left;
    case SDLK_RIGHT: return BindKey::Right;
    case SDLK_HOME: return BindKey::Home;
    case SDLK_END: return BindKey::End;
    case SDLK_PAGEUP: return BindKey::PageUp;
    case SDLK_PAGEDOWN: return BindKey::PageDown;
    case SDLK_INSERT: return BindKey::Insert;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return BindKey::Shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return BindKey::Ctrl;
    case SDLK_LALT: case SDLK_RALT: return BindKey::Alt;
    case SDLK_KP_PERIOD: return '.';
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_EQUALS: return '=';
    case SDLK_KP_ENTER: return BindKey::Enter;
    default: break;
    }
    if (sym < 128 && !BindKeyName(sym).empty())
        return sym;
    return BindKey::NoKey;
}

static int BindKeyOfButton(int button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return BindKey::Mouse1;
    case SDL_BUTTON_RIGHT: return BindKey::Mouse2;
    case SDL_BUTTON_MIDDLE: return BindKey::Mouse3;
    case SDL_BUTTON_WHEELUP: return BindKey::MWheelUp;
    case SDL_BUTTON_WHEELDOWN: return BindKey::MWheelDown;
    default: return BindKey::NoKey;
    }
}

// While closed: presses and releases of keys and buttons go to the bindings;
// losing the focus releases every held action (its key-up events go to
// another window). Focus events stay the program's too.
static bool BindingEvent(DropConsole& console, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        return console.BindKeyDown(BindKeyOfSym(event.key.keysym.sym));
    case SDL_KEYUP:
        return console.BindKeyUp(BindKeyOfSym(event.key.keysym.sym));
    case SDL_MOUSEBUTTONDOWN:
        return console.BindKeyDown(BindKeyOfButton(event.button.button));
    case SDL_MOUSEBUTTONUP:
        return console.BindKeyUp(BindKeyOfButton(event.button.button));
    case SDL_ACTIVEEVENT:
        if (event.active.gain == 0 && (event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)))
            console.ReleaseHeldKeys();
        return false;
    default:
        return false;
    }
}

// Keys whose press went to the program while the console was closed: their
// release is the program's too, open or not (it would be held there forever).
static bool programHolds[SDLK_LAST];

// True when the event releases such a key (it then no longer counts as held).
static bool ProgramKeyRelease(const SDL_Event& event)
{
    const SDLKey sym = event.key.keysym.sym;
    if (event.type != SDL_KEYUP || sym <= SDLK_UNKNOWN || sym >= SDLK_LAST)
        return false;
    const bool held = programHolds[sym];
    programHolds[sym] = false;
    return held;
}

bool ConsoleHandleSDLEvent(DropConsole& console, const SDL_Event& event)
{
    const bool keyDown = event.type == SDL_KEYDOWN;
    if (ProgramKeyRelease(event) && console.IsOpen())
        return false;
    if (!console.IsOpen()) {
        if (keyDown && event.key.keysym.sym == SDLK_BACKQUOTE) {
            console.ToggleConsole();
            return true;
        }
        const bool taken = BindingEvent(console, event);
        const SDLKey sym = event.key.keysym.sym;
        if (keyDown && !taken && sym > SDLK_UNKNOWN && sym < SDLK_LAST)
            programHolds[sym] = true;
        return taken;
    }
    // While open only key presses and wheel notches act, but releases belong
    // to the console too: a key pressed for the console is not released in
    // the program (the program's own keys were let go above).
    if (keyDown)
        ConsoleKeyPress(console, event.key.keysym);
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        const int button = event.button.button;
        if (button != SDL_BUTTON_WHEELUP && button != SDL_BUTTON_WHEELDOWN)
            return false;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            console.ScrollWheel(button == SDL_BUTTON_WHEELUP ? 1 : -1);
        return true;
    }
    return keyDown || event.type == SDL_KEYUP;
}
