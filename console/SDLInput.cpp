// The SDL 1.2 input adapter: key events to the console's two key entry points.
//
//   ConsoleHandleSDLEvent   toggle key, then every key and the wheel while open
//   ConsoleKey              one key press, with its own modifiers
//   ConsoleSpecialKey       navigation keys to the console's ConsoleKey codes
//   ConsoleCharacter        the character a key press types
//   UsePlatformClipboard    the X11 clipboard reader on X11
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

bool ConsoleHandleSDLEvent(DropConsole& console, const SDL_Event& event)
{
    const bool keyDown = event.type == SDL_KEYDOWN;
    if (!console.IsOpen()) {
        if (!keyDown || event.key.keysym.sym != SDLK_BACKQUOTE)
            return false;
        console.ToggleConsole();
        return true;
    }
    // While open only key presses and wheel notches act, but releases belong
    // to the console too: a key pressed for the console is not released in
    // the program.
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
