// The GLFW adapter fed by calling its event functions as GLFW's callbacks
// would: the bindings' key table, characters, the toggle key, repeats, the
// wheel, focus, paste, and the callbacks it installs and chains.
#include "console/GLFWInput.h"
#include "tests/adapters/adapter_console.h"

#include <GLFW/glfw3.h>

#include <functional>
#include <vector>

namespace {

GLFWwindow* window = nullptr;

// On the first call, starts GLFW and opens a hidden 640x480 window, making its context current
// before AdapterConsole builds the console, since the console reads its viewport from the context.
// Every later call reuses that window. Each test runs in a process of its own, so each test's
// window starts with no callbacks of its own.
DropConsole& Console(bool open)
{
    if (!window) {
        EXPECT_TRUE(glfwInit());
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(640, 480, "glfw adapter test", nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        glfwMakeContextCurrent(window);
    }
    ConsoleGlfwUninstall(); // the adapter's state as at the start
    return AdapterConsole(open);
}

// The GLFW keys of the named keys. Printable keys come from GLFW's key
// tokens (US positions, upper-case letters); a character that no unshifted
// key types on a US layout ("!", "{") has none.
int GlfwKeyOf(int key)
{
    // F1 to F12 map by offset. For example, BindKey::F1 + 4 gives GLFW_KEY_F1 + 4, which is F5;
    // the keypad digits below work the same way from GLFW_KEY_KP_0.
    if (key >= BindKey::F1 && key < BindKey::F1 + 12)
        return GLFW_KEY_F1 + (key - BindKey::F1);
    if (key >= BindKey::Kp0 && key < BindKey::Kp0 + 10)
        return GLFW_KEY_KP_0 + (key - BindKey::Kp0);
    // Bind keys use lower-case letters, while GLFW's letter tokens are the upper-case letters: 'c'
    // gives GLFW_KEY_A + 2, which is GLFW_KEY_C.
    if (key >= 'a' && key <= 'z')
        return GLFW_KEY_A + (key - 'a');
    switch (key) {
    case BindKey::Backspace: return GLFW_KEY_BACKSPACE;
    case BindKey::Tab: return GLFW_KEY_TAB;
    case BindKey::Enter: return GLFW_KEY_ENTER;
    case BindKey::Escape: return GLFW_KEY_ESCAPE;
    case BindKey::Space: return GLFW_KEY_SPACE;
    case BindKey::Delete: return GLFW_KEY_DELETE;
    case BindKey::Up: return GLFW_KEY_UP;
    case BindKey::Down: return GLFW_KEY_DOWN;
    case BindKey::Left: return GLFW_KEY_LEFT;
    case BindKey::Right: return GLFW_KEY_RIGHT;
    case BindKey::Home: return GLFW_KEY_HOME;
    case BindKey::End: return GLFW_KEY_END;
    case BindKey::PageUp: return GLFW_KEY_PAGE_UP;
    case BindKey::PageDown: return GLFW_KEY_PAGE_DOWN;
    case BindKey::Insert: return GLFW_KEY_INSERT;
    case BindKey::Shift: return GLFW_KEY_LEFT_SHIFT;
    case BindKey::Ctrl: return GLFW_KEY_LEFT_CONTROL;
    case BindKey::Alt: return GLFW_KEY_LEFT_ALT;
    // '*' and '+' need Shift on a US layout, so the keypad key, which types them unshifted, stands
    // for them.
    case '*': return GLFW_KEY_KP_MULTIPLY;
    case '+': return GLFW_KEY_KP_ADD;
    // GLFW's tokens for these printable keys equal the unshifted US character, so the key is its
    // own token.
    case '\'': case ',': case '-': case '.': case '/': case ';': case '=': case '[': case '\\': case ']':
        return key;
    // Digits are their own tokens too. Any other character, such as '!' or '{', gives
    // GLFW_KEY_UNKNOWN, which the feed below reports as -1.
    default: return key >= '0' && key <= '9' ? key : GLFW_KEY_UNKNOWN;
    }
}

// Hands one key event to the adapter with scancode 0, a press with no modifiers unless told
// otherwise, and returns whether the console took it.
bool Press(DropConsole& console, int key, int mods = 0, int action = GLFW_PRESS)
{
    return ConsoleGlfwKey(console, key, 0, action, mods);
}

} // namespace

TEST(GLFWInput, EveryNamedKeyRunsItsBinding)
{
    ExpectEveryNamedKeyRunsItsBinding(Console, [](DropConsole& console, int key, bool down) -> int {
        // A wheel notch is one scroll event of +1 (up) or -1 (down). Its release has no event, so
        // the release answers 1 when the binding no longer counts the key as down.
        if (key == BindKey::MWheelUp || key == BindKey::MWheelDown)
            return down ? ConsoleGlfwScroll(console, 0.0, key == BindKey::MWheelUp ? 1.0 : -1.0)
                        : !console.bindings.down[key];
        // Mouse1, Mouse2 and Mouse3 are the left, right and middle buttons.
        if (key >= BindKey::Mouse1 && key <= BindKey::Mouse3) {
            const int button = key == BindKey::Mouse1 ? GLFW_MOUSE_BUTTON_LEFT
                             : key == BindKey::Mouse2 ? GLFW_MOUSE_BUTTON_RIGHT : GLFW_MOUSE_BUTTON_MIDDLE;
            return ConsoleGlfwMouseButton(console, button, down ? GLFW_PRESS : GLFW_RELEASE, 0);
        }
        if (GlfwKeyOf(key) == GLFW_KEY_UNKNOWN)
            return -1;
        return Press(console, GlfwKeyOf(key), 0, down ? GLFW_PRESS : GLFW_RELEASE);
    });
}

// Right-hand modifiers and keypad copies must press the binding of the shared name. F13, Print
// Screen, the left Super key and an unknown key have no name: they run nothing and are not taken.
TEST(GLFWInput, KeysThatShareANameAndKeysWithout)
{
    struct Row {
        int key;
        const char* name; // null: no binding
    };
    const Row rows[] = {
        {GLFW_KEY_RIGHT_SHIFT, "shift"}, {GLFW_KEY_RIGHT_CONTROL, "ctrl"}, {GLFW_KEY_RIGHT_ALT, "alt"},
        {GLFW_KEY_KP_ENTER, "enter"}, {GLFW_KEY_KP_DECIMAL, "."}, {GLFW_KEY_KP_DIVIDE, "/"},
        {GLFW_KEY_KP_SUBTRACT, "-"}, {GLFW_KEY_KP_EQUAL, "="},
        {GLFW_KEY_F13, nullptr}, {GLFW_KEY_PRINT_SCREEN, nullptr}, {GLFW_KEY_LEFT_SUPER, nullptr},
        {GLFW_KEY_UNKNOWN, nullptr},
    };
    for (const Row& r : rows) {
        DropConsole& console = Console(false);
        // Binding every named key to "hit" means that whichever binding a key reaches records one
        // command. The down flag checked below tells which binding it was.
        for (int key : NamedBindKeys())
            console.bindings.commands[key] = "hit";
        EXPECT_EQ(Press(console, r.key), r.name != nullptr) << r.key;
        if (r.name) {
            EXPECT_TRUE(console.bindings.down[BindKeyFromName(r.name)]) << r.name;
        }
        EXPECT_EQ(RanCommands().size(), r.name ? 1u : 0u) << r.key;
    }
}

// What a sequence of events leaves on the line ("ab" before), and whether the
// console took the last of them.
TEST(GLFWInput, EventsForTheOpenConsole)
{
    using Event = std::function<bool(DropConsole&)>;
    // Wraps a key press, repeat or release as an event; the result is the console's answer to it.
    const auto key = [](int k, int mods = 0, int action = GLFW_PRESS) -> Event {
        return [=](DropConsole& c) { return Press(c, k, mods, action); };
    };
    // Feeds the code points one at a time. Only the last one's answer is kept, as with a row's
    // events.
    const auto chars = [](std::vector<unsigned int> codepoints) -> Event {
        return [=](DropConsole& c) {
            bool taken = false;
            for (unsigned int cp : codepoints)
                taken = ConsoleGlfwChar(c, cp);
            return taken;
        };
    };
    struct Row {
        const char* name;
        bool open;
        std::vector<Event> events;
        const char* left;
        const char* right;
        bool openAfter;
        // This is the answer to the row's last event only; earlier events may have gone either
        // way.
        bool lastTaken;
    };
    // Each row starts from "ab" with the cursor at its end. Left then its repeat moves two places,
    // leaving "" and "ab"; Home then Delete drops the 'a', leaving "" and "b". Toggling twice from
    // open closes and reopens the console, so the following 'c' types. A click and a focus change
    // leave the line as it was and are not taken.
    const Row rows[] = {
        {"characters type", true, {chars({'c', 'D'})}, "abcD", "", true, true},
        {"characters outside the font are left out", true, {chars({'x', 0xe9, 'y', 0x20ac, 0x1f600, '!'})},
         "abxy!", "", true, true},
        {"characters while closed are the program's", false, {chars({'c'})}, "ab", "", false, false},
        {"back-quote opens, its character is not typed", false, {key(GLFW_KEY_GRAVE_ACCENT), chars({'`'})},
         "ab", "", true, true},
        {"~ opens", false, {key(GLFW_KEY_GRAVE_ACCENT, GLFW_MOD_SHIFT), chars({'~'})}, "ab", "", true, true},
        {"back-quote closes", true, {key(GLFW_KEY_GRAVE_ACCENT), chars({'`'})}, "ab", "", false, true},
        {"its release", true, {key(GLFW_KEY_GRAVE_ACCENT, 0, GLFW_RELEASE)}, "ab", "", true, true},
        {"holding it does not toggle again", false,
         {key(GLFW_KEY_GRAVE_ACCENT), key(GLFW_KEY_GRAVE_ACCENT, 0, GLFW_REPEAT)}, "ab", "", true, true},
        {"the next key's character types", true, {key(GLFW_KEY_GRAVE_ACCENT), key(GLFW_KEY_GRAVE_ACCENT),
         key(GLFW_KEY_C), chars({'c'})}, "abc", "", true, true},
        {"Left repeats", true, {key(GLFW_KEY_LEFT), key(GLFW_KEY_LEFT, 0, GLFW_REPEAT)}, "", "ab", true, true},
        {"Backspace repeats", true, {key(GLFW_KEY_BACKSPACE), key(GLFW_KEY_BACKSPACE, 0, GLFW_REPEAT)},
         "", "", true, true},
        {"Delete", true, {key(GLFW_KEY_HOME), key(GLFW_KEY_DELETE)}, "", "b", true, true},
        {"ctrl+a", true, {key(GLFW_KEY_A, GLFW_MOD_CONTROL)}, "", "ab", true, true},
        {"ctrl+e", true, {key(GLFW_KEY_HOME), key(GLFW_KEY_E, GLFW_MOD_CONTROL)}, "ab", "", true, true},
        {"ctrl+w", true, {key(GLFW_KEY_W, GLFW_MOD_CONTROL)}, "", "", true, true},
        {"ctrl+left", true, {key(GLFW_KEY_LEFT, GLFW_MOD_CONTROL)}, "", "ab", true, true},
        {"caps lock is no modifier", true, {key(GLFW_KEY_A, GLFW_MOD_CONTROL | GLFW_MOD_CAPS_LOCK)},
         "", "ab", true, true},
        {"alt+x and a character it makes", true, {key(GLFW_KEY_X, GLFW_MOD_ALT), chars({'x'})}, "ab", "", true, true},
        {"ctrl+shift+a types no control code", true, {key(GLFW_KEY_A, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT)},
         "ab", "", true, true},
        // Option on a German Mac layout, AltGr on Windows (Ctrl+Alt): the
        // key, then the layout's character.
        {"option+l types @ (macOS)", true, {key(GLFW_KEY_L, GLFW_MOD_ALT), chars({'@'})}, "ab@", "", true, true},
        {"option+5 types [ (macOS)", true, {key(GLFW_KEY_5, GLFW_MOD_ALT), chars({'['})}, "ab[", "", true, true},
        {"altgr+q types @ (Windows)", true, {key(GLFW_KEY_Q, GLFW_MOD_CONTROL | GLFW_MOD_ALT), chars({'@'})},
         "ab@", "", true, true},
        {"altgr+8 types [ (Windows)", true, {key(GLFW_KEY_8, GLFW_MOD_CONTROL | GLFW_MOD_ALT), chars({'['})},
         "ab[", "", true, true},
        {"an input method's text after ctrl+.", true, {key(GLFW_KEY_PERIOD, GLFW_MOD_CONTROL), chars({'n', 'i'})},
         "abni", "", true, true},
        {"a release", true, {key(GLFW_KEY_C, 0, GLFW_RELEASE)}, "ab", "", true, true},
        {"keypad Enter runs the line", true, {key(GLFW_KEY_KP_ENTER)}, "", "", true, true},
        {"a click is the program's", true,
         {[](DropConsole& c) { return ConsoleGlfwMouseButton(c, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0); }},
         "ab", "", true, false},
        {"focus is the program's", true, {[](DropConsole& c) { return ConsoleGlfwFocus(c, 0); }},
         "ab", "", true, false},
    };
    // Console(r.open) resets the line, the bindings and the recorded commands, so no row sees
    // another's state.
    for (const Row& r : rows) {
        DropConsole& console = Console(r.open);
        bool taken = false;
        for (const Event& e : r.events)
            taken = e(console);
        EXPECT_EQ(console.lineLeft, r.left) << r.name;
        EXPECT_EQ(console.lineRight, r.right) << r.name;
        EXPECT_EQ(console.IsOpen(), r.openAfter) << r.name;
        EXPECT_EQ(taken, r.lastTaken) << r.name;
    }
}

// Whole notches scroll; a smooth wheel's fractions add up to notches.
TEST(GLFWInput, WheelScrollsTheOpenConsole)
{
    struct Row {
        std::vector<double> offsets;
        int pixels;
    };
    // Each whole notch scrolls 3 * 14 pixels. {0.5, 0.5} adds up to one notch, giving 42. In {1.0,
    // 0.5, -1.0}, the -1.0 drops the held 0.5 and scrolls back one notch, giving 0. In {1.0, 0.5,
    // -0.5, 1.0}, the -0.5 drops the 0.5 and scrolls nothing, so two notches give 84.
    const Row rows[] = {
        {{1.0}, 3 * 14}, {{2.0}, 6 * 14}, {{0.5}, 0}, {{0.5, 0.5}, 3 * 14}, {{1.0, -1.0}, 0},
        {{1.0, 0.5, -1.0}, 0}, // turning back forgets the fraction
        {{1.0, 0.5, -0.5, 1.0}, 6 * 14},
    };
    for (const Row& r : rows) {
        DropConsole& console = Console(true);
        // A hundred lines give the scroll something to move over.
        for (int i = 0; i < 100; i++)
            console.AddLine("line", Log, true);
        for (double y : r.offsets)
            EXPECT_TRUE(ConsoleGlfwScroll(console, 0.0, y));
        EXPECT_EQ(console.nScrollPixels, r.pixels) << r.offsets.size();
    }
}

// The repeat is taken but does not run "+act" again. Losing focus runs "-act" and is not taken.
// The release that follows is not taken and runs nothing, so "-act" is recorded once.
TEST(GLFWInput, FocusLostEndsHeldActions)
{
    DropConsole& console = Console(false);
    console.bindings.commands['w'] = "+act";
    EXPECT_TRUE(Press(console, GLFW_KEY_W));
    EXPECT_TRUE(Press(console, GLFW_KEY_W, 0, GLFW_REPEAT));
    EXPECT_FALSE(ConsoleGlfwFocus(console, 0));
    EXPECT_FALSE(Press(console, GLFW_KEY_W, 0, GLFW_RELEASE));
    EXPECT_EQ(RanCommands(), (std::vector<std::string>{"+act", "-act"}));
}

// A key that went down to the program is released to it, even when the
// console opened in between; keys pressed for the console, and bound keys
// (their actions end when it opens), stay released in the console.
TEST(GLFWInput, ReleasesOfTheProgramsKeysAreTheProgramsToo)
{
    struct Row {
        const char* name;
        const char* binding; // for w, or null
        std::vector<std::pair<int, int>> keys; // key, action
        bool lastTaken;
    };
    const int toggle = GLFW_KEY_GRAVE_ACCENT, w = GLFW_KEY_W;
    // In "released once only", the first release of w goes to the program. The second press
    // happens while the console is open, so its release is the console's, and the answer is true.
    // With "+act" bound, opening the console ends the action, so the release stays in the console.
    const Row rows[] = {
        {"held while the console opens", nullptr, {{w, GLFW_PRESS}, {toggle, GLFW_PRESS}, {w, GLFW_RELEASE}}, false},
        {"held with repeats", nullptr,
         {{w, GLFW_PRESS}, {w, GLFW_REPEAT}, {toggle, GLFW_PRESS}, {w, GLFW_REPEAT}, {w, GLFW_RELEASE}}, false},
        {"released after it closes", nullptr,
         {{w, GLFW_PRESS}, {toggle, GLFW_PRESS}, {toggle, GLFW_PRESS}, {w, GLFW_RELEASE}}, false},
        {"released once only", nullptr,
         {{w, GLFW_PRESS}, {toggle, GLFW_PRESS}, {w, GLFW_RELEASE}, {w, GLFW_PRESS}, {w, GLFW_RELEASE}}, true},
        {"pressed in the open console", nullptr, {{toggle, GLFW_PRESS}, {w, GLFW_PRESS}, {w, GLFW_RELEASE}}, true},
        {"a bound key", "+act", {{w, GLFW_PRESS}, {toggle, GLFW_PRESS}, {w, GLFW_RELEASE}}, true},
    };
    for (const Row& r : rows) {
        DropConsole& console = Console(false);
        if (r.binding)
            console.bindings.commands['w'] = r.binding;
        bool taken = false;
        for (const auto& k : r.keys)
            taken = Press(console, k.first, 0, k.second);
        EXPECT_EQ(taken, r.lastTaken) << r.name;
        // The console is closed again after each row.
        if (console.IsOpen())
            console.ToggleConsole();
    }
}

// Installed, the adapter's callbacks see the events first and pass on what
// the console did not take to the program's; uninstalled, the program's are
// back. GLFW's callbacks are read back from the window.
std::vector<std::string> programEvents;

// The program's callbacks are set before Install, so the adapter's replace them and forward to
// them.
TEST(GLFWInput, InstalledCallbacksChainToTheProgramsAndPaste)
{
    DropConsole& console = Console(false);
    const GLFWkeyfun programKey = [](GLFWwindow*, int key, int, int, int) {
        programEvents.push_back("key " + std::to_string(key));
    };
    const GLFWwindowfocusfun programFocus = [](GLFWwindow*, int focused) {
        programEvents.push_back("focus " + std::to_string(focused));
    };
    glfwSetKeyCallback(window, programKey);
    glfwSetWindowFocusCallback(window, programFocus);
    ConsoleGlfwInstall(console, window, true);

    // Setting a callback returns the one it replaced. Setting null and putting the old one
    // straight back reads the installed callback without changing it.
    const GLFWkeyfun key = glfwSetKeyCallback(window, nullptr);
    glfwSetKeyCallback(window, key);
    const GLFWwindowfocusfun focus = glfwSetWindowFocusCallback(window, nullptr);
    glfwSetWindowFocusCallback(window, focus);
    ASSERT_NE(key, programKey);
    // With the console closed and Q unbound, the key goes to the program and is recorded as "key
    // 81", GLFW's token for Q.
    key(window, GLFW_KEY_Q, 0, GLFW_PRESS, 0);            // the program's
    key(window, GLFW_KEY_GRAVE_ACCENT, 0, GLFW_PRESS, 0); // the console's
    // With the console open, the key is taken and never reaches the program.
    key(window, GLFW_KEY_Q, 0, GLFW_PRESS, 0);            // typed into the open console
    // The console does not take focus, so the program's focus callback sees it.
    focus(window, 0);
    EXPECT_EQ(programEvents, (std::vector<std::string>{"key 81", "focus 0"}));

    // Ctrl+V in the open console reads the window's clipboard through the hook Install set, adding
    // to "ab".
    glfwSetClipboardString(window, "pasted");
    key(window, GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    EXPECT_EQ(console.lineLeft, "abpasted");

    // Uninstall gives the key callback back to the program and clears the clipboard hook Install
    // set.
    ConsoleGlfwUninstall();
    EXPECT_EQ(glfwSetKeyCallback(window, nullptr), programKey);
    EXPECT_EQ(console.getClipboardText, nullptr);
}

// With callbacks off, the window keeps having no key callback. The clipboard hook is still
// installed, so Shift+Insert pastes through Press.
TEST(GLFWInput, WithoutCallbacksOnlyThePasteIsInstalled)
{
    DropConsole& console = Console(true);
    ConsoleGlfwInstall(console, window, false);
    EXPECT_EQ(glfwSetKeyCallback(window, nullptr), nullptr);
    glfwSetClipboardString(window, "pasted");
    EXPECT_TRUE(Press(console, GLFW_KEY_INSERT, GLFW_MOD_SHIFT));
    EXPECT_EQ(console.lineLeft, "abpasted");
}

// A hook set before Install stays in place: Ctrl+V pastes its text, not the window's clipboard.
TEST(GLFWInput, KeepsTheProgramsClipboardHook)
{
    DropConsole& console = Console(true);
    console.getClipboardText = [](void*) -> const char* { return "program's"; };
    ConsoleGlfwInstall(console, window, false);
    EXPECT_TRUE(Press(console, GLFW_KEY_V, GLFW_MOD_CONTROL));
    EXPECT_EQ(console.lineLeft, "abprogram's");
}

// Installing again on the same window chains to the program's callbacks
// once (an unbound key reaches the program once, and Uninstall puts the
// program's back); another window is refused while installed, and a
// callback of the adapter's called after Uninstall does nothing.
TEST(GLFWInput, InstalledOnceOnOneWindow)
{
    DropConsole& console = Console(false);
    programEvents.clear();
    const GLFWkeyfun programKey = [](GLFWwindow*, int key, int, int, int) {
        programEvents.push_back("key " + std::to_string(key));
    };
    glfwSetKeyCallback(window, programKey);
    ConsoleGlfwInstall(console, window, true);
    // A second Install on the same window must not chain to its own callback. If it did, Q would
    // reach the program twice, and Uninstall would put back the adapter's callback instead of the
    // program's.
    ConsoleGlfwInstall(console, window, true);
    const GLFWkeyfun adapterKey = glfwSetKeyCallback(window, nullptr);
    glfwSetKeyCallback(window, adapterKey);
    adapterKey(window, GLFW_KEY_Q, 0, GLFW_PRESS, 0);
    EXPECT_EQ(programEvents, (std::vector<std::string>{"key 81"}));

    GLFWwindow* second = glfwCreateWindow(64, 64, "second window", nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    ConsoleGlfwInstall(console, second, true);
    EXPECT_EQ(glfwSetKeyCallback(second, nullptr), nullptr);
    EXPECT_EQ(glfwSetKeyCallback(window, adapterKey), adapterKey);

    ConsoleGlfwUninstall();
    EXPECT_EQ(glfwSetKeyCallback(window, nullptr), programKey);
    // The adapter's callback, called after Uninstall, forwards nothing, so only the first "key 81"
    // stays recorded.
    adapterKey(window, GLFW_KEY_Q, 0, GLFW_PRESS, 0);
    EXPECT_EQ(programEvents.size(), 1u);
    glfwDestroyWindow(second);
    // The first window's context is made current again after the second window is destroyed.
    glfwMakeContextCurrent(window);
}

// Uninstall leaves a callback the program set after Install in place.
TEST(GLFWInput, UninstallKeepsACallbackSetSince)
{
    // A char callback the program sets after Install is no longer the adapter's, so Uninstall
    // leaves it. The key callback goes back to null, which was all this test's fresh window had
    // before Install.
    DropConsole& console = Console(false);
    ConsoleGlfwInstall(console, window, true);
    const GLFWcharfun later = [](GLFWwindow*, unsigned int) {};
    glfwSetCharCallback(window, later);
    ConsoleGlfwUninstall();
    EXPECT_EQ(glfwSetCharCallback(window, nullptr), later);
    EXPECT_EQ(glfwSetKeyCallback(window, nullptr), nullptr);
}
