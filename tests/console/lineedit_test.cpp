// Line editing keys: cursor moves, backspace and delete, modifiers, history
// browsing and scroll-back.
#include "console/DropConsole.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

namespace {

int heldModifiers = 0;
int HeldModifiers() { return heldModifiers; }

DropConsole& EditConsole()
{
    if (!CurrentConsole) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        new DropConsole(); // lives until the process ends
        CurrentConsole->CheckInit();
    }
    DropConsole& console = *CurrentConsole;
    console.getModifiers = HeldModifiers;
    heldModifiers = 0;
    console.bIsOpen = true;
    console.lines.clear();
    console.lineLeft.clear();
    console.lineRight.clear();
    console.nHistoryIndex = 0;
    console.nScrollPixels = 0;
    return console;
}

void Type(DropConsole& console, const std::string& text)
{
    for (const char c : text)
        console.KeyboardFunc((unsigned char)c);
}

// One key: a character (special 0) or a special key, with modifiers held.
struct Key {
    int modifiers;
    int special;
    unsigned char character;
};
const int NONE = 0, SHIFT = MOD_SHIFT, CTRL = MOD_CTRL, ALT = MOD_ALT;
Key Char(int mods, unsigned char c) { return Key{mods, 0, c}; }
Key Special(int mods, int key) { return Key{mods, key, 0}; }

void Press(DropConsole& console, const Key& key)
{
    heldModifiers = key.modifiers;
    if (key.special)
        console.SpecialFunc(key.special);
    else
        console.KeyboardFunc(key.character);
    heldModifiers = 0;
}

} // namespace

// Each row starts from the line "abc|def" (cursor after c).
TEST(LineEdit, KeysOnTheLine)
{
    const struct {
        const char* what;
        Key key;
        const char* left;
        const char* right;
    } cases[] = {
        {"left", Special(NONE, KEY_LEFT), "ab", "cdef"},
        {"right", Special(NONE, KEY_RIGHT), "abcd", "ef"},
        {"home", Special(NONE, KEY_HOME), "", "abcdef"},
        {"end", Special(NONE, KEY_END), "abcdef", ""},
        {"Ctrl+A", Char(CTRL, 1), "", "abcdef"},
        {"Ctrl+E", Char(CTRL, 5), "abcdef", ""},
        {"Ctrl+X", Char(CTRL, 24), "abc", "def"},
        {"Alt+x", Char(ALT, 'x'), "abc", "def"},
        {"Shift+X", Char(SHIFT, 'X'), "abcX", "def"},
        {"Shift+Ctrl+x", Char(SHIFT | CTRL, 'x'), "abcx", "def"},
        {"Shift+Ctrl+A", Char(SHIFT | CTRL, 1), "abc\x01", "def"},
        {"Ctrl+left", Special(CTRL, KEY_LEFT), "abc", "def"},
        {"Alt+home", Special(ALT, KEY_HOME), "abc", "def"},
        {"Shift+left", Special(SHIFT, KEY_LEFT), "abc", "def"},
        {"Ctrl+Alt+left", Special(CTRL | ALT, KEY_LEFT), "ab", "cdef"},
        {"backspace", Char(NONE, 8), "ab", "def"},
        {"delete", Char(NONE, 127), "abc", "ef"},
        {"code 200", Char(NONE, 200), "abc\xc8", "def"},
        {"F1 (no action)", Special(NONE, 1), "abc", "def"},
    };
    DropConsole& console = EditConsole();
    for (const auto& c : cases) {
        console.lineLeft = "abc";
        console.lineRight = "def";
        Press(console, c.key);
        EXPECT_EQ(console.lineLeft, c.left) << c.what;
        EXPECT_EQ(console.lineRight, c.right) << c.what;
    }
}

TEST(LineEdit, EdgesOfTheLineChangeNothing)
{
    const struct {
        const char* what;
        const char* left;
        const char* right;
        Key key;
    } cases[] = {
        {"backspace at the start", "", "abc", Char(NONE, 8)},
        {"delete at the end", "abc", "", Char(NONE, 127)},
        {"left at the start", "", "abc", Special(NONE, KEY_LEFT)},
        {"right at the end", "abc", "", Special(NONE, KEY_RIGHT)},
    };
    DropConsole& console = EditConsole();
    for (const auto& c : cases) {
        console.lineLeft = c.left;
        console.lineRight = c.right;
        Press(console, c.key);
        EXPECT_EQ(console.lineLeft, c.left) << c.what;
        EXPECT_EQ(console.lineRight, c.right) << c.what;
    }
}

TEST(LineEdit, ClosedConsoleIgnoresKeys)
{
    DropConsole& console = EditConsole();
    console.lineLeft = "abc";
    console.bIsOpen = false;
    console.KeyboardFunc('x');
    console.KeyboardFunc(13);
    console.SpecialFunc(KEY_LEFT);
    console.SpecialFunc(KEY_PAGE_UP);
    console.ScrollUpLine();
    console.CursorToStart();
    EXPECT_EQ(console.lineLeft, "abc");
    EXPECT_EQ(console.lineRight, "");
    EXPECT_EQ(console.nScrollPixels, 0);
    EXPECT_TRUE(console.lines.empty());
}

TEST(LineEdit, HistoryBrowsing)
{
    DropConsole& console = EditConsole();
    Type(console, "a\rb\rc\r");
    Type(console, "xy");
    console.SpecialFunc(KEY_LEFT); // the line being typed is "x|y"

    // Down before browsing does nothing.
    console.SpecialFunc(KEY_DOWN);
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "x|y");

    const struct {
        int key;
        const char* line;
        int position;
    } steps[] = {
        {KEY_UP, "c", 1},   {KEY_UP, "b", 2},    {KEY_UP, "a", 3},   {KEY_UP, "a", 3},
        {KEY_DOWN, "b", 2}, {KEY_DOWN, "c", 1}, {KEY_DOWN, "xy", 0}, {KEY_DOWN, "xy", 0},
    };
    int step = 0;
    for (const auto& s : steps) {
        console.SpecialFunc(s.key);
        EXPECT_EQ(console.lineLeft, s.line) << "step " << step;
        EXPECT_EQ(console.lineRight, "") << "step " << step;
        EXPECT_EQ(console.nHistoryIndex, s.position) << "step " << step;
        ++step;
    }
}

TEST(LineEdit, TypingAfterBrowsingEditsTheRecalledLine)
{
    DropConsole& console = EditConsole();
    Type(console, "first\rsecond\r");
    Type(console, "draft");
    console.SpecialFunc(KEY_UP);
    console.SpecialFunc(KEY_UP);
    Type(console, "X");
    EXPECT_EQ(console.lineLeft, "firstX");
    EXPECT_EQ(console.nHistoryIndex, 0);
    // Back at position 0, down has nothing to restore.
    console.SpecialFunc(KEY_DOWN);
    EXPECT_EQ(console.lineLeft, "firstX");
    // Up starts browsing afresh from the edited line.
    console.SpecialFunc(KEY_UP);
    EXPECT_EQ(console.lineLeft, "second");
    console.SpecialFunc(KEY_DOWN);
    EXPECT_EQ(console.lineLeft, "firstX");
}

TEST(LineEdit, HistoryBackWithoutCommands)
{
    DropConsole& console = EditConsole();
    console.lineLeft = "ab";
    console.lineRight = "cd";
    console.SpecialFunc(KEY_UP);
    EXPECT_EQ(console.lineLeft, "abcd");
    EXPECT_EQ(console.lineRight, "");
    EXPECT_EQ(console.nHistoryIndex, 0);
}

// One row step is 14 pixels and one page 550 on a 1024 x 768 viewport with
// the default settings.
TEST(LineEdit, ScrollBack)
{
    const struct {
        const char* what;
        Key key;
        int pixels;
    } steps[] = {
        {"Shift+Up", Special(SHIFT, KEY_UP), 14},
        {"Shift+Up", Special(SHIFT, KEY_UP), 28},
        {"Shift+Down", Special(SHIFT, KEY_DOWN), 14},
        {"Shift+Down", Special(SHIFT, KEY_DOWN), 0},
        {"Shift+Down at 0", Special(SHIFT, KEY_DOWN), 0},
        {"Page Down at 0", Special(NONE, KEY_PAGE_DOWN), 0},
        {"Page Up", Special(NONE, KEY_PAGE_UP), 550},
        {"Page Up", Special(NONE, KEY_PAGE_UP), 1100},
        {"Shift+Down", Special(SHIFT, KEY_DOWN), 1086},
        {"Page Down", Special(NONE, KEY_PAGE_DOWN), 536},
        {"Page Down", Special(NONE, KEY_PAGE_DOWN), 0},
        {"Shift+Page Up", Special(SHIFT, KEY_PAGE_UP), 0},
        {"Shift+Up", Special(SHIFT, KEY_UP), 14},
        {"backspace", Char(NONE, 8), 14},
        {"tab", Char(NONE, 9), 14},
        {"typing", Char(NONE, 'x'), 0},
        {"Page Up", Special(NONE, KEY_PAGE_UP), 550},
        {"Enter", Char(NONE, 13), 0},
    };
    DropConsole& console = EditConsole();
    for (const auto& s : steps) {
        Press(console, s.key);
        EXPECT_EQ(console.nScrollPixels, s.pixels) << s.what;
    }
}
