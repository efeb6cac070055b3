// The GLFW input adapter: GLFW's callbacks to the console's key entry points
// and to the bindings.
//
//   ConsoleGlfwInstall     clipboard hook; callbacks chained to the program's
//   ConsoleGlfwKey         the toggle key, then the open or the closed console
//   OpenConsoleKey         a key press for the open console
//   ConsoleGlfwChar        typed characters
//   ConsoleGlfwScroll      the wheel: scroll-back or bindings
//   BindKeyOfGlfwKey       a GLFW key to the bindings' key code
//   ProgramKeyRelease      releases of keys the program saw go down
#include "console/GLFWInput.h"

#include "console/KeyDispatch.h"

#include <cstdio>

namespace {

// The adapter's state (one console and one window per program; null console:
// not installed).
struct GlfwInputState {
    DropConsole* console;
    GLFWwindow* window;
    GLFWkeyfun previousKey;
    GLFWcharfun previousChar;
    GLFWscrollfun previousScroll;
    GLFWmousebuttonfun previousMouseButton;
    GLFWwindowfocusfun previousFocus;
    bool callbacksInstalled;
    bool clipboardInstalled;
    bool dropChar;      // the toggle key was just pressed: its character is not typed
    int chordCharacter; // the character of the Ctrl or Alt chord just pressed (0: none)
    double scrollRest;  // the part of a notch a smooth wheel has turned so far
    bool programHolds[GLFW_KEY_LAST + 1]; // went down while closed, to the program
};
GlfwInputState state;

int KeyModifiers(int mods)
{
    int bits = 0;
    if (mods & GLFW_MOD_SHIFT)
        bits |= ConsoleMod::Shift;
    if (mods & GLFW_MOD_CONTROL)
        bits |= ConsoleMod::Ctrl;
    if (mods & GLFW_MOD_ALT)
        bits |= ConsoleMod::Alt;
    return bits;
}

bool NavigationKey(int key, ConsoleKey& code)
{
    switch (key) {
    case GLFW_KEY_LEFT: code = ConsoleKey::Left; return true;
    case GLFW_KEY_UP: code = ConsoleKey::Up; return true;
    case GLFW_KEY_RIGHT: code = ConsoleKey::Right; return true;
    case GLFW_KEY_DOWN: code = ConsoleKey::Down; return true;
    case GLFW_KEY_PAGE_UP: code = ConsoleKey::PageUp; return true;
    case GLFW_KEY_PAGE_DOWN: code = ConsoleKey::PageDown; return true;
    case GLFW_KEY_HOME: code = ConsoleKey::Home; return true;
    case GLFW_KEY_END: code = ConsoleKey::End; return true;
    case GLFW_KEY_INSERT: code = ConsoleKey::Insert; return true;
    default: return false;
    }
}

// Keys that type a control character: GLFW sends them no character.
int ControlCharacter(int key)
{
    switch (key) {
    case GLFW_KEY_BACKSPACE: return 8;
    case GLFW_KEY_TAB: return 9;
    case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return 13;
    case GLFW_KEY_ESCAPE: return 27;
    case GLFW_KEY_DELETE: return 127;
    default: return 0;
    }
}

// The character a printable key types without Shift on the user's layout
// (lower case), from GLFW's key name when it has one; GLFW's key tokens
// (US positions) otherwise. 0 for a key that types none.
int PrintableOfKey(int key, int scancode)
{
    const char* name = glfwGetKeyName(key, scancode); // null without glfwInit
    if (name && name[0] > ' ' && name[0] < 127 && name[1] == 0)
        return name[0] >= 'A' && name[0] <= 'Z' ? name[0] - 'A' + 'a' : name[0];
    if (key > GLFW_KEY_SPACE && key <= GLFW_KEY_GRAVE_ACCENT)
        return key >= GLFW_KEY_A && key <= GLFW_KEY_Z ? key - GLFW_KEY_A + 'a' : key;
    return 0;
}

void OpenConsoleKey(DropConsole& console, int key, int scancode, int mods)
{
    const int modifiers = KeyModifiers(mods);
    ConsoleKey code;
    if (NavigationKey(key, code)) {
        console.SpecialFunc(code, modifiers);
        return;
    }
    if (const int c = ControlCharacter(key)) {
        console.KeyboardFunc((unsigned char)c, modifiers);
        return;
    }
    // Ctrl and Alt chords are the console's keys, not text (Ctrl+letter as
    // its control code), where the console has an action for them. A
    // character that follows is typed unless it is the key's own: with
    // Option (macOS) or AltGr (Windows, Ctrl+Alt) the layout types '@', '['
    // or '~' through the character callback.
    if (modifiers & (ConsoleMod::Ctrl | ConsoleMod::Alt)) {
        const int printable = PrintableOfKey(key, scancode);
        if (printable == 0)
            return;
        int c = printable;
        if ((modifiers & ConsoleMod::Ctrl) && c >= 'a' && c <= 'z')
            c &= 0x1f;
        const KeyAction action = CharacterAction((unsigned char)c, modifiers);
        if (action != KeyAction::Nothing && action != KeyAction::Type)
            console.KeyboardFunc((unsigned char)c, modifiers);
        state.chordCharacter = printable;
    }
}

// The character a chord's key types by itself, in either case.
bool IsChordCharacter(unsigned int codepoint)
{
    const int chord = state.chordCharacter;
    if (chord == 0)
        return false;
    return codepoint == (unsigned int)chord ||
           (codepoint >= 'A' && codepoint <= 'Z' && (int)codepoint - 'A' + 'a' == chord);
}

// A key whose press went to the program while the console was closed is
// released to the program too, open or not: it would be held there forever.
// True when the release is of such a key (it then no longer counts as held).
bool ProgramKeyRelease(int key)
{
    if (key < 0 || key > GLFW_KEY_LAST)
        return false;
    const bool held = state.programHolds[key];
    state.programHolds[key] = false;
    return held;
}

void ProgramKeyPress(int key)
{
    if (key >= 0 && key <= GLFW_KEY_LAST)
        state.programHolds[key] = true;
}

int BindKeyOfGlfwKey(int key, int scancode)
{
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12)
        return BindKey::F1 + (key - GLFW_KEY_F1);
    if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9)
        return BindKey::Kp0 + (key - GLFW_KEY_KP_0);
    switch (key) {
    case GLFW_KEY_SPACE: return BindKey::Space;
    case GLFW_KEY_BACKSPACE: return BindKey::Backspace;
    case GLFW_KEY_TAB: return BindKey::Tab;
    case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return BindKey::Enter;
    case GLFW_KEY_ESCAPE: return BindKey::Escape;
    case GLFW_KEY_DELETE: return BindKey::Delete;
    case GLFW_KEY_UP: return BindKey::Up;
    case GLFW_KEY_DOWN: return BindKey::Down;
    case GLFW_KEY_LEFT: return BindKey::Left;
    case GLFW_KEY_RIGHT: return BindKey::Right;
    case GLFW_KEY_HOME: return BindKey::Home;
    case GLFW_KEY_END: return BindKey::End;
    case GLFW_KEY_PAGE_UP: return BindKey::PageUp;
    case GLFW_KEY_PAGE_DOWN: return BindKey::PageDown;
    case GLFW_KEY_INSERT: return BindKey::Insert;
    case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT: return BindKey::Shift;
    case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL: return BindKey::Ctrl;
    case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT: return BindKey::Alt;
    case GLFW_KEY_KP_DECIMAL: return '.';
    case GLFW_KEY_KP_DIVIDE: return '/';
    case GLFW_KEY_KP_MULTIPLY: return '*';
    case GLFW_KEY_KP_SUBTRACT: return '-';
    case GLFW_KEY_KP_ADD: return '+';
    case GLFW_KEY_KP_EQUAL: return '=';
    default: break;
    }
    const int c = PrintableOfKey(key, scancode);
    return c != 0 && !BindKeyName(c).empty() ? c : (int)BindKey::NoKey;
}

// A wheel notch is a press and a release of its key.
bool BindWheel(DropConsole& console, int notches)
{
    if (notches == 0)
        return false;
    const int key = notches > 0 ? BindKey::MWheelUp : BindKey::MWheelDown;
    bool taken = false;
    for (int i = notches > 0 ? notches : -notches; i > 0; i--) {
        taken = console.BindKeyDown(key);
        console.BindKeyUp(key);
    }
    return taken;
}

// Paste: GLFW keeps the text until the next call, as the hook promises.
const char* GlfwClipboardText(void* window)
{
    return glfwGetClipboardString((GLFWwindow*)window);
}

// The installed callbacks: the console first, then the program's. After
// Uninstall (a program may still call one it was handed back) they do nothing.
void KeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    if (!state.console)
        return;
    if (!ConsoleGlfwKey(*state.console, key, scancode, action, mods) && state.previousKey)
        state.previousKey(window, key, scancode, action, mods);
}

void CharCallback(GLFWwindow* window, unsigned int codepoint)
{
    if (!state.console)
        return;
    if (!ConsoleGlfwChar(*state.console, codepoint) && state.previousChar)
        state.previousChar(window, codepoint);
}

void ScrollCallback(GLFWwindow* window, double xoffset, double yoffset)
{
    if (!state.console)
        return;
    if (!ConsoleGlfwScroll(*state.console, xoffset, yoffset) && state.previousScroll)
        state.previousScroll(window, xoffset, yoffset);
}

void MouseButtonCallback(GLFWwindow* window, int button, int action, int mods)
{
    if (!state.console)
        return;
    if (!ConsoleGlfwMouseButton(*state.console, button, action, mods) && state.previousMouseButton)
        state.previousMouseButton(window, button, action, mods);
}

void FocusCallback(GLFWwindow* window, int focused)
{
    if (!state.console)
        return;
    if (!ConsoleGlfwFocus(*state.console, focused) && state.previousFocus)
        state.previousFocus(window, focused);
}

// Puts `previous` back where the window still has the adapter's callback; a
// callback the program set since stays.
template <typename Callback>
void PutBack(GLFWwindow* window, Callback (*set)(GLFWwindow*, Callback), Callback ours,
             Callback previous)
{
    const Callback current = set(window, previous);
    if (current != ours)
        set(window, current);
}

} // namespace

void ConsoleGlfwInstall(DropConsole& console, GLFWwindow* window, bool installCallbacks)
{
    if (state.console && (state.console != &console || state.window != window)) {
        fprintf(stderr, "Error: ConsoleGlfwInstall: the console's input is installed on another "
                        "window already; call ConsoleGlfwUninstall first.\n");
        return;
    }
    state.console = &console;
    state.window = window;
    if (!state.clipboardInstalled && !console.getClipboardText) {
        console.getClipboardText = GlfwClipboardText;
        console.clipboardUserData = window;
        state.clipboardInstalled = true;
    }
    // Again on the same window: the callbacks are installed once, so that
    // the program's stay the ones the adapter chains to.
    if (!installCallbacks || state.callbacksInstalled)
        return;
    state.previousKey = glfwSetKeyCallback(window, KeyCallback);
    state.previousChar = glfwSetCharCallback(window, CharCallback);
    state.previousScroll = glfwSetScrollCallback(window, ScrollCallback);
    state.previousMouseButton = glfwSetMouseButtonCallback(window, MouseButtonCallback);
    state.previousFocus = glfwSetWindowFocusCallback(window, FocusCallback);
    state.callbacksInstalled = true;
}

void ConsoleGlfwUninstall()
{
    if (state.callbacksInstalled) {
        GLFWwindow* const w = state.window;
        PutBack(w, glfwSetKeyCallback, KeyCallback, state.previousKey);
        PutBack(w, glfwSetCharCallback, CharCallback, state.previousChar);
        PutBack(w, glfwSetScrollCallback, ScrollCallback, state.previousScroll);
        PutBack(w, glfwSetMouseButtonCallback, MouseButtonCallback, state.previousMouseButton);
        PutBack(w, glfwSetWindowFocusCallback, FocusCallback, state.previousFocus);
    }
    if (state.clipboardInstalled && state.console->getClipboardText == GlfwClipboardText) {
        state.console->getClipboardText = nullptr;
        state.console->clipboardUserData = nullptr;
    }
    state = GlfwInputState{};
}

bool ConsoleGlfwKey(DropConsole& console, int key, int scancode, int action, int mods)
{
    if (action == GLFW_RELEASE) {
        if (ProgramKeyRelease(key) && console.IsOpen())
            return false;
        return console.IsOpen() || console.BindKeyUp(BindKeyOfGlfwKey(key, scancode));
    }
    state.dropChar = false;
    state.chordCharacter = 0;
    if (key == GLFW_KEY_GRAVE_ACCENT) {
        // Holding the key does not flicker the console; the character that
        // follows the key is not typed.
        if (action == GLFW_PRESS)
            console.ToggleConsole();
        state.dropChar = true;
        return true;
    }
    if (!console.IsOpen()) {
        const bool taken = console.BindKeyDown(BindKeyOfGlfwKey(key, scancode));
        if (!taken)
            ProgramKeyPress(key);
        return taken;
    }
    OpenConsoleKey(console, key, scancode, mods);
    return true;
}

bool ConsoleGlfwChar(DropConsole& console, unsigned int codepoint)
{
    const bool drop = state.dropChar || IsChordCharacter(codepoint);
    state.dropChar = false;
    state.chordCharacter = 0;
    if (drop)
        return true;
    if (!console.IsOpen())
        return false;
    if (codepoint >= 32 && codepoint < 127)
        console.KeyboardFunc((unsigned char)codepoint, 0);
    return true;
}

// A smooth wheel (a touchpad) turns in fractions of a notch: they add up
// while it turns one way.
bool ConsoleGlfwScroll(DropConsole& console, double, double yoffset)
{
    if ((yoffset < 0.0) != (state.scrollRest < 0.0))
        state.scrollRest = 0.0;
    state.scrollRest += yoffset;
    const int notches = (int)state.scrollRest;
    state.scrollRest -= notches;
    if (!console.IsOpen())
        return BindWheel(console, notches);
    if (notches != 0)
        console.ScrollWheel(notches);
    return true;
}

bool ConsoleGlfwMouseButton(DropConsole& console, int button, int action, int)
{
    if (console.IsOpen())
        return false;
    int key = BindKey::NoKey;
    switch (button) {
    case GLFW_MOUSE_BUTTON_LEFT: key = BindKey::Mouse1; break;
    case GLFW_MOUSE_BUTTON_RIGHT: key = BindKey::Mouse2; break;
    case GLFW_MOUSE_BUTTON_MIDDLE: key = BindKey::Mouse3; break;
    default: break;
    }
    return action == GLFW_PRESS ? console.BindKeyDown(key) : console.BindKeyUp(key);
}

bool ConsoleGlfwFocus(DropConsole& console, int focused)
{
    if (!focused)
        console.ReleaseHeldKeys(); // their releases go to another window
    return false;
}
