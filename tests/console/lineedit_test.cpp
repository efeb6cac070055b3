// Line editing keys: cursor moves, backspace and delete, modifiers, words and
// the kill buffer, history browsing, scroll-back, the wheel and Ctrl+L.
#include "console/DropConsole.h"
#include "tests/common/TestFiles.h"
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
        {"Ctrl+left", Special(CTRL, KEY_LEFT), "", "abcdef"},
        {"Ctrl+right", Special(CTRL, KEY_RIGHT), "abcdef", ""},
        {"Insert", Special(NONE, KEY_INSERT), "abc", "def"},
        {"Ctrl+G outside a search", Char(CTRL, 7), "abc", "def"},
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

// Each row starts from its line, '|' marking the cursor, and a kill buffer
// holding "old".
TEST(LineEdit, WordsAndKillBuffer)
{
    const struct {
        const char* what;
        const char* line;
        Key key;
        const char* after;
        const char* killed;
    } cases[] = {
        {"Ctrl+Left from the end", "terrain.scaleDiv|", Special(CTRL, KEY_LEFT), "terrain.|scaleDiv", "old"},
        {"Ctrl+Left over the dot", "terrain.|scaleDiv", Special(CTRL, KEY_LEFT), "|terrain.scaleDiv", "old"},
        {"Ctrl+Left inside a word", "max_Lines2|0 = 1", Special(CTRL, KEY_LEFT), "|max_Lines20 = 1", "old"},
        {"Ctrl+Left over blanks", "a = 12  |", Special(CTRL, KEY_LEFT), "a = |12  ", "old"},
        {"Ctrl+Left at the start", "|abc", Special(CTRL, KEY_LEFT), "|abc", "old"},
        {"Ctrl+Right from the start", "|terrain.scaleDiv", Special(CTRL, KEY_RIGHT), "terrain|.scaleDiv", "old"},
        {"Ctrl+Right over the dot", "terrain|.scaleDiv", Special(CTRL, KEY_RIGHT), "terrain.scaleDiv|", "old"},
        {"Ctrl+Right inside a word", "a = 1|2  b", Special(CTRL, KEY_RIGHT), "a = 12|  b", "old"},
        {"Ctrl+Right at the end", "abc|", Special(CTRL, KEY_RIGHT), "abc|", "old"},
        {"Ctrl+W", "terrain.scaleDiv|", Char(CTRL, 23), "terrain.|", "scaleDiv"},
        {"Ctrl+W takes the dot", "terrain.|scaleDiv", Char(CTRL, 23), "|scaleDiv", "terrain."},
        {"Ctrl+W takes blanks and signs", "a = 12 = |x", Char(CTRL, 23), "a = |x", "12 = "},
        {"Ctrl+W at the start", "|abc", Char(CTRL, 23), "|abc", "old"},
        {"Ctrl+U", "help fi|nd", Char(CTRL, 21), "|nd", "help fi"},
        {"Ctrl+U at the start", "|abc", Char(CTRL, 21), "|abc", "old"},
        {"Ctrl+K", "help fi|nd", Char(CTRL, 11), "help fi|", "nd"},
        {"Ctrl+K at the end", "abc|", Char(CTRL, 11), "abc|", "old"},
        {"Ctrl+Y", "ab|cd", Char(CTRL, 25), "abold|cd", "old"},
        {"Shift+Ctrl+W types", "ab|", Char(SHIFT | CTRL, 23), "ab\x17|", "old"},
        {"Alt+Left", "ab cd|", Special(ALT, KEY_LEFT), "ab cd|", "old"},
    };
    DropConsole& console = EditConsole();
    for (const auto& c : cases) {
        const std::string line = c.line;
        const size_t cursor = line.find('|');
        console.lineLeft = line.substr(0, cursor);
        console.lineRight = line.substr(cursor + 1);
        console.killBuffer = "old";
        Press(console, c.key);
        EXPECT_EQ(console.lineLeft + "|" + console.lineRight, c.after) << c.what;
        EXPECT_EQ(console.killBuffer, c.killed) << c.what;
    }
}

TEST(LineEdit, YankPutsBackWhatWasKilled)
{
    DropConsole& console = EditConsole();
    Type(console, "terrain.scaleDiv = 3");
    Press(console, Char(CTRL, 23)); // "terrain.scaleDiv = "
    Press(console, Char(CTRL, 21)); // "" (the kill replaces "3")
    Press(console, Char(CTRL, 25));
    Press(console, Char(CTRL, 25));
    EXPECT_EQ(console.lineLeft, "terrain.scaleDiv = terrain.scaleDiv = ");
    EXPECT_EQ(console.killBuffer, "terrain.scaleDiv = ");
}

// Three rows of 14 pixels a notch.
TEST(LineEdit, WheelScrollsThreeRows)
{
    const struct {
        int notches;
        int pixels;
    } steps[] = {{1, 42}, {1, 84}, {-1, 42}, {-1, 0}, {-1, 0}, {2, 84}, {-5, 0}};
    DropConsole& console = EditConsole();
    for (const auto& s : steps) {
        console.ScrollWheel(s.notches);
        EXPECT_EQ(console.nScrollPixels, s.pixels) << s.notches;
    }
    console.bIsOpen = false;
    console.ScrollWheel(1);
    EXPECT_EQ(console.nScrollPixels, 0);
}

TEST(LineEdit, CtrlLClearsTheLogButKeepsTheHistory)
{
    DropConsole& console = EditConsole();
    Type(console, "first\rsecond = 2\rhelp\r");
    console.Printf("a log line");
    console.HistorySave("before.history");
    console.SpecialFunc(KEY_PAGE_UP);
    Type(console, "draft");

    Press(console, Char(CTRL, 12));
    EXPECT_EQ(console.lineLeft, "draft");
    EXPECT_EQ(console.nScrollPixels, 0);
    std::string commands;
    for (const ConsoleLine& line : console.lines) {
        EXPECT_FALSE(line.display) << line.text;
        commands += line.text + ";";
    }
    EXPECT_EQ(commands, "help;second = 2;first;");

    console.HistorySave("after.history");
    EXPECT_EQ(ReadFile("after.history"), ReadFile("before.history"));
    EXPECT_EQ(ReadFile("after.history"), "first\nsecond = 2\nhelp\n");
    for (const char* recalled : {"help", "second = 2", "first"}) {
        console.SpecialFunc(KEY_UP);
        EXPECT_EQ(console.lineLeft, recalled);
    }
}
