// The SDL2 adapter fed with events as SDL2 delivers them: the bindings' key
// table, typed text, the toggle key on any layout, repeats, the wheel, focus,
// text input and paste.
#include "console/SDL2Input.h"
#include "tests/adapters/adapter_console.h"

#include <SDL.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

DropConsole& Console(bool open)
{
    static SDL_Window* window = nullptr;
    if (!window) {
        EXPECT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("sdl2 adapter test", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        EXPECT_NE(window, nullptr) << SDL_GetError();
        EXPECT_NE(SDL_GL_CreateContext(window), nullptr) << SDL_GetError();
    }
    return AdapterConsole(open);
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0)
{
    SDL_Event e = {};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    return e;
}
SDL_Event Down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return Key(SDL_KEYDOWN, sym, mod); }
SDL_Event Repeat(SDL_Keycode sym) { return Key(SDL_KEYDOWN, sym, KMOD_NONE, 1); }
SDL_Event Up(SDL_Keycode sym) { return Key(SDL_KEYUP, sym); }

// The key left of 1, whatever character the layout gives it.
SDL_Event ToggleKey(SDL_Keycode sym, Uint32 type = SDL_KEYDOWN, Uint8 repeat = 0)
{
    SDL_Event e = Key(type, sym, KMOD_NONE, repeat);
    e.key.keysym.scancode = SDL_SCANCODE_GRAVE;
    return e;
}

// A key whose character sits on another key of the user's layout.
SDL_Event OnScancode(SDL_Event e, SDL_Scancode scancode)
{
    e.key.keysym.scancode = scancode;
    return e;
}

SDL_Event Text(const char* utf8)
{
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

SDL_Event Wheel(int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
}

SDL_Event Button(Uint32 type, Uint8 button)
{
    SDL_Event e = {};
    e.type = type;
    e.button.button = button;
    return e;
}

SDL_Event Window(Uint8 what)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// The SDL2 key codes of the named keys; printable keys are their own
// character (an SDL2 key code is the character the unshifted key types).
SDL_Keycode KeycodeOf(int key)
{
    if (key >= BindKey::F1 && key < BindKey::F1 + 12)
        return SDLK_F1 + (key - BindKey::F1);
    if (key >= BindKey::Kp0 && key < BindKey::Kp0 + 10)
        return key == BindKey::Kp0 ? SDLK_KP_0 : SDLK_KP_1 + (key - BindKey::Kp0 - 1);
    switch (key) {
    case BindKey::Backspace: return SDLK_BACKSPACE;
    case BindKey::Tab: return SDLK_TAB;
    case BindKey::Enter: return SDLK_RETURN;
    case BindKey::Escape: return SDLK_ESCAPE;
    case BindKey::Space: return SDLK_SPACE;
    case BindKey::Delete: return SDLK_DELETE;
    case BindKey::Up: return SDLK_UP;
    case BindKey::Down: return SDLK_DOWN;
    case BindKey::Left: return SDLK_LEFT;
    case BindKey::Right: return SDLK_RIGHT;
    case BindKey::Home: return SDLK_HOME;
    case BindKey::End: return SDLK_END;
    case BindKey::PageUp: return SDLK_PAGEUP;
    case BindKey::PageDown: return SDLK_PAGEDOWN;
    case BindKey::Insert: return SDLK_INSERT;
    case BindKey::Shift: return SDLK_LSHIFT;
    case BindKey::Ctrl: return SDLK_LCTRL;
    case BindKey::Alt: return SDLK_LALT;
    default: return key > ' ' && key < 127 ? key : SDLK_UNKNOWN;
    }
}

} // namespace

// The mouse's names come from buttons and the wheel; every printable name is
// an SDL2 key code.
TEST(SDL2Input, EveryNamedKeyRunsItsBinding)
{
    ExpectEveryNamedKeyRunsItsBinding(Console, [](DropConsole& console, int key, bool down) -> int {
        if (key == BindKey::MWheelUp || key == BindKey::MWheelDown)
            return down ? ConsoleHandleSDL2Event(console, Wheel(key == BindKey::MWheelUp ? 1 : -1))
                        : !console.bindings.down[key];
        if (key >= BindKey::Mouse1 && key <= BindKey::Mouse3) {
            const Uint8 button = key == BindKey::Mouse1 ? SDL_BUTTON_LEFT
                               : key == BindKey::Mouse2 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
            return ConsoleHandleSDL2Event(console, Button(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, button));
        }
        if (KeycodeOf(key) == SDLK_UNKNOWN)
            return -1;
        return ConsoleHandleSDL2Event(console, down ? Down(KeycodeOf(key)) : Up(KeycodeOf(key)));
    });
}

// Keys with a twin or a keypad copy run the same binding; keys without a
// name run none and stay the program's.
TEST(SDL2Input, KeysThatShareANameAndKeysWithout)
{
    struct Row {
        SDL_Keycode sym;
        const char* name; // null: no binding
    };
    const Row rows[] = {
        {SDLK_RSHIFT, "shift"}, {SDLK_RCTRL, "ctrl"}, {SDLK_RALT, "alt"},
        {SDLK_KP_ENTER, "enter"}, {SDLK_KP_PERIOD, "."}, {SDLK_KP_DIVIDE, "/"},
        {SDLK_KP_MULTIPLY, "*"}, {SDLK_KP_MINUS, "-"}, {SDLK_KP_PLUS, "+"}, {SDLK_KP_EQUALS, "="},
        {SDLK_F13, nullptr}, {SDLK_PRINTSCREEN, nullptr}, {SDLK_LGUI, nullptr}, {0xe9, nullptr},
    };
    for (const Row& r : rows) {
        DropConsole& console = Console(false);
        for (int key : NamedBindKeys())
            console.bindings.commands[key] = "hit";
        const bool taken = ConsoleHandleSDL2Event(console, Down(r.sym));
        EXPECT_EQ(taken, r.name != nullptr) << SDL_GetKeyName(r.sym);
        if (r.name) {
            EXPECT_TRUE(console.bindings.down[BindKeyFromName(r.name)]) << r.name;
        }
        EXPECT_EQ(RanCommands().size(), r.name ? 1u : 0u) << SDL_GetKeyName(r.sym);
    }
}

// What a sequence of events leaves on the line ("ab" before), and whether
// the console took the last of them.
TEST(SDL2Input, EventsForTheOpenConsole)
{
    struct Row {
        const char* name;
        bool open;
        std::vector<SDL_Event> events;
        const char* left;
        const char* right;
        bool openAfter;
        bool lastTaken;
    };
    const Row rows[] = {
        {"text types", true, {Text("cD")}, "abcD", "", true, true},
        {"characters outside the font are left out", true, {Text("x\xc3\xa9y\xe2\x82\xacz\xf0\x9f\x98\x80!")},
         "abxyz!", "", true, true},
        {"a control character in text", true, {Text("\t\x7f" "c")}, "abc", "", true, true},
        {"text while closed is the program's", false, {Text("c")}, "ab", "", false, false},
        {"back-quote opens, its text is not typed", false, {ToggleKey('`'), Text("`")}, "ab", "", true, true},
        {"~ opens", false, {ToggleKey('`'), Text("~")}, "ab", "", true, true},
        {"back-quote closes", true, {ToggleKey('`'), Text("`")}, "ab", "", false, true},
        {"the same key on another layout", false, {ToggleKey(0xb2), Text("\xc2\xb2")}, "ab", "", true, true},
        {"its release", true, {ToggleKey('`', SDL_KEYUP)}, "ab", "", true, true},
        {"holding it does not toggle again", false, {ToggleKey('`'), ToggleKey('`', SDL_KEYDOWN, 1)},
         "ab", "", true, true},
        {"a back-quote on another key types", true, {OnScancode(Down(SDLK_BACKQUOTE), SDL_SCANCODE_BACKSLASH), Text("`")}, "ab`", "", true, true},
        {"the next key's text types", true, {ToggleKey('`'), ToggleKey('`'), Down('c'), Text("c")},
         "abc", "", true, true},
        {"Left repeats", true, {Down(SDLK_LEFT), Repeat(SDLK_LEFT)}, "", "ab", true, true},
        {"Backspace repeats", true, {Down(SDLK_BACKSPACE), Repeat(SDLK_BACKSPACE)}, "", "", true, true},
        {"a letter's repeats type", true, {Down('c'), Text("c"), Repeat('c'), Text("c")}, "abcc", "", true, true},
        {"Delete", true, {Down(SDLK_HOME), Down(SDLK_DELETE)}, "", "b", true, true},
        {"ctrl+a", true, {Down('a', KMOD_LCTRL)}, "", "ab", true, true},
        {"ctrl+e", true, {Down(SDLK_HOME), Down('e', KMOD_RCTRL)}, "ab", "", true, true},
        {"ctrl+w", true, {Down('w', KMOD_LCTRL)}, "", "", true, true},
        {"ctrl+left", true, {Down(SDLK_LEFT, KMOD_LCTRL)}, "", "ab", true, true},
        {"alt+x and the text it makes", true, {Down('x', KMOD_LALT), Text("x")}, "ab", "", true, true},
        {"ctrl+a and the text it makes", true, {Down('a', KMOD_LCTRL), Text("a")}, "", "ab", true, true},
        {"ctrl+shift+a types no control code", true, {Down('a', KMOD_LCTRL | KMOD_LSHIFT)}, "ab", "", true, true},
        // Option on a German Mac layout, AltGr on Windows (SDL reports the
        // left Ctrl Windows sends with it): the key, then the layout's text.
        {"option+l types @ (macOS)", true, {Down('l', KMOD_LALT), Text("@")}, "ab@", "", true, true},
        {"option+5 types [ (macOS)", true, {Down('5', KMOD_LALT), Text("[")}, "ab[", "", true, true},
        {"altgr+q types @ (Windows)", true, {Down(SDLK_RALT, KMOD_LCTRL), Down('q', KMOD_LCTRL | KMOD_RALT),
         Text("@")}, "ab@", "", true, true},
        {"altgr+8 types [ (Windows)", true, {Down('8', KMOD_LCTRL | KMOD_RALT), Text("[")}, "ab[", "", true, true},
        {"altgr++ types ~ (Windows)", true, {Down('+', KMOD_LCTRL | KMOD_RALT), Text("~")}, "ab~", "", true, true},
        {"an input method's text after ctrl+.", true, {Down('.', KMOD_LCTRL), Text("ni")}, "abni", "", true, true},
        {"shifted text", true, {Down(SDLK_LSHIFT), Down('c', KMOD_LSHIFT), Text("C")}, "abC", "", true, true},
        {"a release", true, {Up('c')}, "ab", "", true, true},
        {"Enter runs the line", true, {Down(SDLK_KP_ENTER)}, "", "", true, true},
        {"a click is the program's", true, {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)}, "ab", "", true, false},
        {"a resize is the program's", true, {Window(SDL_WINDOWEVENT_RESIZED)}, "ab", "", true, false},
    };
    for (const Row& r : rows) {
        DropConsole& console = Console(r.open);
        bool taken = false;
        for (const SDL_Event& e : r.events)
            taken = ConsoleHandleSDL2Event(console, e);
        EXPECT_EQ(console.lineLeft, r.left) << r.name;
        EXPECT_EQ(console.lineRight, r.right) << r.name;
        EXPECT_EQ(console.IsOpen(), r.openAfter) << r.name;
        EXPECT_EQ(taken, r.lastTaken) << r.name;
    }
}

TEST(SDL2Input, WheelScrollsTheOpenConsole)
{
    struct Row {
        SDL_Event wheel;
        int pixels;
    };
    const Row rows[] = {
        {Wheel(1), 3 * 14}, {Wheel(2), 6 * 14}, {Wheel(-1, SDL_MOUSEWHEEL_FLIPPED), 3 * 14}, {Wheel(-1), 0},
    };
    for (const Row& r : rows) {
        DropConsole& console = Console(true);
        for (int i = 0; i < 100; i++)
            console.AddLine("line", Log, true);
        EXPECT_TRUE(ConsoleHandleSDL2Event(console, r.wheel));
        EXPECT_EQ(console.nScrollPixels, r.pixels) << r.wheel.wheel.y;
    }
}

// A held action ends when the window loses the focus (the key's release goes
// elsewhere); the release that follows is no longer the binding's.
TEST(SDL2Input, FocusLostEndsHeldActions)
{
    DropConsole& console = Console(false);
    console.bindings.commands['w'] = "+act";
    EXPECT_TRUE(ConsoleHandleSDL2Event(console, Down('w')));
    EXPECT_TRUE(ConsoleHandleSDL2Event(console, Repeat('w')));
    EXPECT_FALSE(ConsoleHandleSDL2Event(console, Window(SDL_WINDOWEVENT_FOCUS_LOST)));
    EXPECT_FALSE(ConsoleHandleSDL2Event(console, Up('w')));
    EXPECT_EQ(RanCommands(), (std::vector<std::string>{"+act", "-act"}));
}

// Text input runs while the console is open, however it was opened or closed.
TEST(SDL2Input, TextInputFollowsTheConsole)
{
    DropConsole& console = Console(false);
    SDL_StopTextInput();
    ConsoleHandleSDL2Event(console, ToggleKey('`'));
    EXPECT_TRUE(SDL_IsTextInputActive());
    ConsoleHandleSDL2Event(console, ToggleKey('`'));
    EXPECT_FALSE(SDL_IsTextInputActive());
    console.ToggleConsole(); // by the program, or a bound command
    ConsoleHandleSDL2Event(console, Window(SDL_WINDOWEVENT_MOVED));
    EXPECT_TRUE(SDL_IsTextInputActive());
    console.ToggleConsole();
    ConsoleHandleSDL2Event(console, Window(SDL_WINDOWEVENT_MOVED));
    EXPECT_FALSE(SDL_IsTextInputActive());
}

// Text input the program had on stays on when the console closes.
TEST(SDL2Input, TextInputTheProgramHadStaysOn)
{
    DropConsole& console = Console(false);
    SDL_StartTextInput();
    ConsoleHandleSDL2Event(console, ToggleKey('`'));
    EXPECT_TRUE(SDL_IsTextInputActive());
    ConsoleHandleSDL2Event(console, ToggleKey('`'));
    EXPECT_TRUE(SDL_IsTextInputActive());
    console.ToggleConsole();
    ConsoleHandleSDL2Event(console, Window(SDL_WINDOWEVENT_MOVED));
    console.ToggleConsole();
    ConsoleHandleSDL2Event(console, Window(SDL_WINDOWEVENT_MOVED));
    EXPECT_TRUE(SDL_IsTextInputActive());
}

// A key that went down to the program is released to it, even when the
// console opened in between; keys pressed for the console, and bound keys
// (their actions end when it opens), stay released in the console.
TEST(SDL2Input, ReleasesOfTheProgramsKeysAreTheProgramsToo)
{
    struct Row {
        const char* name;
        const char* binding; // for w, or null
        std::vector<SDL_Event> events;
        bool lastTaken;
    };
    Console(false); // SDL started: the rows' key codes have their scancodes
    const SDL_Event toggle = ToggleKey('`');
    const Row rows[] = {
        {"held while the console opens", nullptr, {Down('w'), toggle, Up('w')}, false},
        {"held with repeats", nullptr, {Down('w'), Repeat('w'), toggle, Repeat('w'), Up('w')}, false},
        {"released after it closes", nullptr, {Down('w'), toggle, toggle, Up('w')}, false},
        {"released once only", nullptr, {Down('w'), toggle, Up('w'), Down('w'), Up('w')}, true},
        {"pressed in the open console", nullptr, {toggle, Down('w'), Up('w')}, true},
        {"a bound key", "+act", {Down('w'), toggle, Up('w')}, true},
    };
    for (const Row& r : rows) {
        DropConsole& console = Console(false);
        if (r.binding)
            console.bindings.commands['w'] = r.binding;
        bool taken = false;
        for (const SDL_Event& e : r.events)
            taken = ConsoleHandleSDL2Event(console, e);
        EXPECT_EQ(taken, r.lastTaken) << r.name;
        if (console.IsOpen())
            ConsoleHandleSDL2Event(console, toggle);
    }
}

// Ctrl+V and Shift+Insert paste SDL's clipboard; a hook of the program's own
// is kept.
TEST(SDL2Input, PastesSDLsClipboard)
{
    DropConsole& console = Console(true);
    ASSERT_EQ(SDL_SetClipboardText("pasted"), 0) << SDL_GetError();
    ConsoleHandleSDL2Event(console, Down('v', KMOD_LCTRL));
    ConsoleHandleSDL2Event(console, Down(SDLK_INSERT, KMOD_RSHIFT));
    EXPECT_EQ(console.lineLeft, "abpastedpasted");
}

TEST(SDL2Input, KeepsTheProgramsClipboardHook)
{
    DropConsole& console = Console(true);
    console.getClipboardText = [](void*) -> const char* { return "program's"; };
    ConsoleHandleSDL2Event(console, Down('v', KMOD_LCTRL));
    EXPECT_EQ(console.lineLeft, "abprogram's");
}
