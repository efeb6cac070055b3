// The GLUT input adapter: GLUT's keyboard and special callbacks to the
// console's two key entry points. GLUT's special key codes are the console's
// ConsoleKey codes, and its modifier bits its ConsoleMod bits.
//
//   BindKeyOfCharacter, BindKeyOfSpecial   GLUT's keys as binding codes
//   KeyIdentity                            the key under a character: '!' is '1'
//   ConsoleGlutKeyboard, ...Special, ...Up, ...Mouse, ...Entry, ...WindowStatus
#include "console/GLUTInput.h"

#include <GL/freeglut.h>

#ifdef DROPCONSOLE_X11_CLIPBOARD
#include "console/X11Clipboard.h"
#include <cstdlib>
#endif

// freeglut here draws through X11: paste reads the X11 clipboard unless the
// program set a hook of its own.
static void UsePlatformClipboard(DropConsole& console)
{
#ifdef DROPCONSOLE_X11_CLIPBOARD
    static bool asked = false;
    if (asked || console.getClipboardText)
        return;
    asked = true;
    if (getenv("DISPLAY"))
        ConsoleUseX11Clipboard(console);
#else
    (void)console;
#endif
}

// The bindings' code of a typed character. GLUT gives the character the key
// typed, so a letter with Shift is its capital and with Ctrl its control
// code; other shifted keys come as their character ('!'), which has a name
// of its own.
static int BindKeyOfCharacter(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 'a';
    if (c >= 1 && c <= 26 && (glutGetModifiers() & GLUT_ACTIVE_CTRL))
        return c - 1 + 'a';
    switch (c) {
    case 8: return BindKey::Backspace;
    case 9: return BindKey::Tab;
    case 13: return BindKey::Enter;
    case 27: return BindKey::Escape;
    case 32: return BindKey::Space;
    case 127: return BindKey::Delete;
    default: break;
    }
    return BindKeyName(c).empty() ? (int)BindKey::NoKey : (int)c;
}

static int BindKeyOfSpecial(int key)
{
    if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F12)
        return BindKey::F1 + (key - GLUT_KEY_F1);
    switch (key) {
    case GLUT_KEY_LEFT: return BindKey::Left;
    case GLUT_KEY_UP: return BindKey::Up;
    case GLUT_KEY_RIGHT: return BindKey::Right;
    case GLUT_KEY_DOWN: return BindKey::Down;
    case GLUT_KEY_PAGE_UP: return BindKey::PageUp;
    case GLUT_KEY_PAGE_DOWN: return BindKey::PageDown;
    case GLUT_KEY_HOME: return BindKey::Home;
    case GLUT_KEY_END: return BindKey::End;
    case GLUT_KEY_INSERT: return BindKey::Insert;
    case GLUT_KEY_DELETE: return BindKey::Delete;
    case GLUT_KEY_SHIFT_L: case GLUT_KEY_SHIFT_R: return BindKey::Shift;
    case GLUT_KEY_CTRL_L: case GLUT_KEY_CTRL_R: return BindKey::Ctrl;
    case GLUT_KEY_ALT_L: case GLUT_KEY_ALT_R: return BindKey::Alt;
    default: return BindKey::NoKey;
    }
}

// GLUT names a key by the character it types, which Shift changes between
// press and release ('!' down, '1' up once Shift went up first). A release
// ends the press of the same key: both are known by the key's unshifted
// character (US layout), and pressedAs remembers the code each press began.
static int KeyIdentity(int code)
{
    static const char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    static const char unshifted[] = "1234567890-=[]\\;',./`";
    for (int i = 0; shifted[i]; i++)
        if (code == shifted[i])
            return unshifted[i];
    return code;
}

static int pressedAs[BindKey::Count]; // by KeyIdentity: the code the press ran; 0: none
// By KeyIdentity: the press went to the program while the console was
// closed, so its release is the program's too, open or not.
static bool programHolds[BindKey::Count];

static void ForgetPresses()
{
    for (int& code : pressedAs)
        code = 0;
    for (bool& held : programHolds)
        held = false;
}

// A press the console and the bindings left to the program.
static bool ProgramKeyPress(int code, bool taken)
{
    if (!taken && code != BindKey::NoKey)
        programHolds[KeyIdentity(code)] = true;
    return taken;
}

// True when the release is of such a key (it then no longer counts as held).
static bool ProgramKeyRelease(int code)
{
    if (code == BindKey::NoKey)
        return false;
    const bool held = programHolds[KeyIdentity(code)];
    programHolds[KeyIdentity(code)] = false;
    return held;
}

// glutGetModifiers answers only inside GLUT's input callbacks, which is
// where the adapter runs.
bool ConsoleGlutKeyboard(DropConsole& console, unsigned char key, int, int)
{
    if (key == '`' || key == '~') {
        console.ToggleConsole();
        return true;
    }
    if (!console.IsOpen()) {
        const int code = BindKeyOfCharacter(key);
        if (code != BindKey::NoKey)
            pressedAs[KeyIdentity(code)] = code;
        return ProgramKeyPress(code, console.BindKeyDown(code));
    }
    UsePlatformClipboard(console);
    console.KeyboardFunc(key, glutGetModifiers());
    return true;
}

bool ConsoleGlutSpecial(DropConsole& console, int key, int, int)
{
    if (!console.IsOpen()) {
        const int code = BindKeyOfSpecial(key);
        return ProgramKeyPress(code, console.BindKeyDown(code));
    }
    UsePlatformClipboard(console);
    console.SpecialFunc((ConsoleKey)key, glutGetModifiers());
    return true;
}

bool ConsoleGlutKeyboardUp(DropConsole& console, unsigned char key, int, int)
{
    int code = BindKeyOfCharacter(key);
    if (code != BindKey::NoKey) {
        int& pressed = pressedAs[KeyIdentity(code)];
        if (pressed)
            code = pressed;
        pressed = 0;
    }
    if (ProgramKeyRelease(code) && console.IsOpen())
        return false;
    return console.IsOpen() || console.BindKeyUp(code);
}

bool ConsoleGlutSpecialUp(DropConsole& console, int key, int, int)
{
    const int code = BindKeyOfSpecial(key);
    if (ProgramKeyRelease(code) && console.IsOpen())
        return false;
    return console.IsOpen() || console.BindKeyUp(code);
}

bool ConsoleGlutMouse(DropConsole& console, int button, int state, int, int)
{
    if (console.IsOpen())
        return false;
    static const int keys[] = {BindKey::Mouse1, BindKey::Mouse3, BindKey::Mouse2,
                               BindKey::MWheelUp, BindKey::MWheelDown};
    if (button < 0 || button > 4)
        return false;
    return state == GLUT_DOWN ? console.BindKeyDown(keys[button])
                              : console.BindKeyUp(keys[button]);
}

// GLUT tells no keyboard focus: the pointer leaving the window and the
// window hidden stand for it, so no action stays held while keys go elsewhere.
bool ConsoleGlutEntry(DropConsole& console, int state)
{
    if (state != GLUT_LEFT)
        return false;
    ForgetPresses();
    console.ReleaseHeldKeys();
    return true;
}

bool ConsoleGlutWindowStatus(DropConsole& console, int state)
{
    if (state != GLUT_HIDDEN && state != GLUT_FULLY_COVERED)
        return false;
    ForgetPresses();
    console.ReleaseHeldKeys();
    return true;
}
