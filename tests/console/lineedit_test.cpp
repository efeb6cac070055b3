// Line editing keys: cursor moves, backspace and delete, modifiers, words and
// the kill buffer, history browsing, scroll-back, the wheel and Ctrl+L.
#include "console/DropConsole.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

namespace {

// The value HeldModifiers reports to the console as the held modifiers; EditConsole sets it back
// to 0.
int heldModifiers = 0;
int HeldModifiers() { return heldModifiers; }

// Makes one window and one console the first time, then reuses them. The object made by new is not
// kept in a variable: the code reads it back through CurrentConsole. Each call resets the console
// to open, with an empty line, no lines, history position 0 and no scroll-back.
DropConsole& EditConsole()
{
    if (!CurrentConsole) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        new DropConsole(); // lives until the process ends
        CurrentConsole->CheckInit();
    }
    DropConsole& console = *CurrentConsole;
    // Reinstalls this file's modifier source, since a test below replaces getModifiers with its
    // own function and with nullptr.
    console.getModifiers = HeldModifiers;
    heldModifiers = 0;
    console.bIsOpen = true;
    // Also empties the command history, which the Ctrl+L test shows is kept in lines as entries
    // with display false.
    console.lines.clear();
    console.lineLeft.clear();
    console.lineRight.clear();
    console.nHistoryIndex = 0;
    console.nScrollPixels = 0;
    return console;
}

// Sends each character through the one-argument KeyboardFunc, which takes its modifiers from
// getModifiers. A '\r' (13) submits the line, which is how the history tests enter commands.
void Type(DropConsole& console, const std::string& text)
{
    for (const char c : text)
        console.KeyboardFunc((unsigned char)c);
}

// One key: a character or a special key, with modifiers held.
struct Key {
    int modifiers;
    bool special;
    ConsoleKey key;
    unsigned char character;
};
// Modifier bits, combined with | for keys such as Shift+Ctrl.
const int NONE = 0, SHIFT = ConsoleMod::Shift, CTRL = ConsoleMod::Ctrl, ALT = ConsoleMod::Alt;
Key Char(int mods, unsigned char c) { return Key{mods, false, ConsoleKey::Left, c}; }
Key Special(int mods, ConsoleKey key) { return Key{mods, true, key, 0}; }

// Calls the two-argument entry points, so the modifiers come from the Key and getModifiers is not
// asked.
void Press(DropConsole& console, const Key& key)
{
    if (key.special)
        console.SpecialFunc(key.key, key.modifiers);
    else
        console.KeyboardFunc(key.character, key.modifiers);
}

} // namespace

// Each row starts from the line "abc|def" (cursor after c).
TEST(LineEdit, KeysOnTheLine)
{
    // Shift+Ctrl+x types a plain x, and Shift+Ctrl+A inserts the raw byte 1 instead of moving
    // home. Ctrl+Alt+left moves one character like plain left, while Alt+x, Alt+home and
    // Shift+left change nothing. Byte 200 is inserted as it is.
    const struct {
        const char* what;
        Key key;
        const char* left;
        const char* right;
    } cases[] = {
        {"left", Special(NONE, ConsoleKey::Left), "ab", "cdef"},
        {"right", Special(NONE, ConsoleKey::Right), "abcd", "ef"},
        {"home", Special(NONE, ConsoleKey::Home), "", "abcdef"},
        {"end", Special(NONE, ConsoleKey::End), "abcdef", ""},
        {"Ctrl+A", Char(CTRL, 1), "", "abcdef"},
        {"Ctrl+E", Char(CTRL, 5), "abcdef", ""},
        {"Ctrl+X", Char(CTRL, 24), "abc", "def"},
        {"Alt+x", Char(ALT, 'x'), "abc", "def"},
        {"Shift+X", Char(SHIFT, 'X'), "abcX", "def"},
        {"Shift+Ctrl+x", Char(SHIFT | CTRL, 'x'), "abcx", "def"},
        {"Shift+Ctrl+A", Char(SHIFT | CTRL, 1), "abc\x01", "def"},
        {"Ctrl+left", Special(CTRL, ConsoleKey::Left), "", "abcdef"},
        {"Ctrl+right", Special(CTRL, ConsoleKey::Right), "abcdef", ""},
        {"Insert", Special(NONE, ConsoleKey::Insert), "abc", "def"},
        {"Ctrl+G outside a search", Char(CTRL, 7), "abc", "def"},
        {"Alt+home", Special(ALT, ConsoleKey::Home), "abc", "def"},
        {"Shift+left", Special(SHIFT, ConsoleKey::Left), "abc", "def"},
        {"Ctrl+Alt+left", Special(CTRL | ALT, ConsoleKey::Left), "ab", "cdef"},
        {"backspace", Char(NONE, 8), "ab", "def"},
        {"delete", Char(NONE, 127), "abc", "ef"},
        {"code 200", Char(NONE, 200), "abc\xc8", "def"},
        {"F1 (no action)", Special(NONE, (ConsoleKey)1), "abc", "def"},
    };
    // All rows share one console, but both halves of the line are set before each key, so no row
    // depends on the one before.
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
        {"left at the start", "", "abc", Special(NONE, ConsoleKey::Left)},
        {"right at the end", "abc", "", Special(NONE, ConsoleKey::Right)},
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
    // Closed after EditConsole opened it, so each call below meets a closed console.
    console.bIsOpen = false;
    console.KeyboardFunc('x');
    console.KeyboardFunc(13);
    console.SpecialFunc(ConsoleKey::Left, 0);
    console.SpecialFunc(ConsoleKey::PageUp, 0);
    // Even the direct scroll and cursor methods do nothing while the console is closed.
    console.ScrollUpLine();
    console.CursorToStart();
    EXPECT_EQ(console.lineLeft, "abc");
    EXPECT_EQ(console.lineRight, "");
    EXPECT_EQ(console.nScrollPixels, 0);
    // Enter (13) added neither a history entry nor a log line.
    EXPECT_TRUE(console.lines.empty());
}

// The one-argument entry points take the modifiers from getModifiers, and
// ask only while the console is open.
TEST(LineEdit, OneArgumentKeysAskGetModifiers)
{
    // A static counter, because the lambda must capture nothing to convert to the plain function
    // pointer that getModifiers holds.
    static int asked = 0;
    DropConsole& console = EditConsole();
    console.getModifiers = [] { ++asked; return heldModifiers; };
    Type(console, "ab cd");
    heldModifiers = CTRL;
    // With Ctrl held, "ab cd|" moves back one word to "ab |cd".
    console.SpecialFunc((int)ConsoleKey::Left);
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "ab |cd");
    // Byte 1 with Ctrl held acts as Ctrl+A and moves to the start of the line.
    console.KeyboardFunc(1); // Ctrl+A
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "|ab cd");
    asked = 0;
    console.bIsOpen = false;
    console.SpecialFunc((int)ConsoleKey::Left);
    console.KeyboardFunc('x');
    // A closed console returns before asking for modifiers.
    EXPECT_EQ(asked, 0);
    console.getModifiers = nullptr; // no modifiers
    console.bIsOpen = true;
    // Without a modifier source no Ctrl is held, so byte 5 is inserted as a character instead of
    // acting as Ctrl+E.
    console.KeyboardFunc(5);
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "\x05|ab cd");
}

TEST(LineEdit, HistoryBrowsing)
{
    DropConsole& console = EditConsole();
    // Three commands entered with '\r'; Up recalls the newest first.
    Type(console, "a\rb\rc\r");
    Type(console, "xy");
    // A draft with the cursor inside it, to check that browsing back restores its text.
    console.SpecialFunc(ConsoleKey::Left, 0); // the line being typed is "x|y"

    // Down before browsing does nothing.
    console.SpecialFunc(ConsoleKey::Down, 0);
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "x|y");

    // Each recalled line is put entirely left of the cursor. Up past the oldest command and Down
    // at position 0 change nothing, and returning to position 0 restores the draft "xy" with the
    // cursor at its end.
    const struct {
        ConsoleKey key;
        const char* line;
        int position;
    } steps[] = {
        {ConsoleKey::Up, "c", 1},   {ConsoleKey::Up, "b", 2},    {ConsoleKey::Up, "a", 3},   {ConsoleKey::Up, "a", 3},
        {ConsoleKey::Down, "b", 2}, {ConsoleKey::Down, "c", 1}, {ConsoleKey::Down, "xy", 0}, {ConsoleKey::Down, "xy", 0},
    };
    int step = 0;
    for (const auto& s : steps) {
        console.SpecialFunc(s.key, 0);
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
    console.SpecialFunc(ConsoleKey::Up, 0);
    console.SpecialFunc(ConsoleKey::Up, 0);
    // Two Ups reach "first". Typing edits the recalled text and ends browsing, returning the index
    // to 0.
    Type(console, "X");
    EXPECT_EQ(console.lineLeft, "firstX");
    EXPECT_EQ(console.nHistoryIndex, 0);
    // Back at position 0, down has nothing to restore.
    console.SpecialFunc(ConsoleKey::Down, 0);
    EXPECT_EQ(console.lineLeft, "firstX");
    // Up starts browsing afresh from the edited line.
    console.SpecialFunc(ConsoleKey::Up, 0);
    // Up starts again from the newest command, and the edited line becomes the draft that Down
    // brings back.
    EXPECT_EQ(console.lineLeft, "second");
    console.SpecialFunc(ConsoleKey::Down, 0);
    EXPECT_EQ(console.lineLeft, "firstX");
}

TEST(LineEdit, HistoryBackWithoutCommands)
{
    DropConsole& console = EditConsole();
    console.lineLeft = "ab";
    console.lineRight = "cd";
    // With no history, Up recalls nothing but still moves the cursor to the end, so "ab|cd"
    // becomes "abcd|".
    console.SpecialFunc(ConsoleKey::Up, 0);
    EXPECT_EQ(console.lineLeft, "abcd");
    EXPECT_EQ(console.lineRight, "");
    EXPECT_EQ(console.nHistoryIndex, 0);
}

// One row step is 14 pixels and one page 550 on a 1024 x 768 viewport with
// the default settings.
TEST(LineEdit, ScrollBack)
{
    // Two Page Ups give 1100. Shift+Down takes away 14, giving 1086, Page Down takes away 550,
    // giving 536, and the next Page Down stops at 0 instead of going below it. Shift+Page Up
    // changes nothing, and backspace and tab keep the scroll, while typing a character or Enter
    // returns to the bottom.
    const struct {
        const char* what;
        Key key;
        int pixels;
    } steps[] = {
        {"Shift+Up", Special(SHIFT, ConsoleKey::Up), 14},
        {"Shift+Up", Special(SHIFT, ConsoleKey::Up), 28},
        {"Shift+Down", Special(SHIFT, ConsoleKey::Down), 14},
        {"Shift+Down", Special(SHIFT, ConsoleKey::Down), 0},
        {"Shift+Down at 0", Special(SHIFT, ConsoleKey::Down), 0},
        {"Page Down at 0", Special(NONE, ConsoleKey::PageDown), 0},
        {"Page Up", Special(NONE, ConsoleKey::PageUp), 550},
        {"Page Up", Special(NONE, ConsoleKey::PageUp), 1100},
        {"Shift+Down", Special(SHIFT, ConsoleKey::Down), 1086},
        {"Page Down", Special(NONE, ConsoleKey::PageDown), 536},
        {"Page Down", Special(NONE, ConsoleKey::PageDown), 0},
        {"Shift+Page Up", Special(SHIFT, ConsoleKey::PageUp), 0},
        {"Shift+Up", Special(SHIFT, ConsoleKey::Up), 14},
        {"backspace", Char(NONE, 8), 14},
        {"tab", Char(NONE, 9), 14},
        {"typing", Char(NONE, 'x'), 0},
        {"Page Up", Special(NONE, ConsoleKey::PageUp), 550},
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
    // In these rows letters, digits and '_' stay inside a word, while '.', '=' and blanks separate
    // words. Ctrl+Left and Ctrl+W first pass the separators before the cursor and then one word,
    // so "a = 12 = |x" loses "12 = ". A kill replaces the buffer, while a key that kills nothing
    // leaves "old". Ctrl+Y inserts the buffer and keeps it.
    const struct {
        const char* what;
        const char* line;
        Key key;
        const char* after;
        const char* killed;
    } cases[] = {
        {"Ctrl+Left from the end", "terrain.scaleDiv|", Special(CTRL, ConsoleKey::Left), "terrain.|scaleDiv", "old"},
        {"Ctrl+Left over the dot", "terrain.|scaleDiv", Special(CTRL, ConsoleKey::Left), "|terrain.scaleDiv", "old"},
        {"Ctrl+Left inside a word", "max_Lines2|0 = 1", Special(CTRL, ConsoleKey::Left), "|max_Lines20 = 1", "old"},
        {"Ctrl+Left over blanks", "a = 12  |", Special(CTRL, ConsoleKey::Left), "a = |12  ", "old"},
        {"Ctrl+Left at the start", "|abc", Special(CTRL, ConsoleKey::Left), "|abc", "old"},
        {"Ctrl+Right from the start", "|terrain.scaleDiv", Special(CTRL, ConsoleKey::Right), "terrain|.scaleDiv", "old"},
        {"Ctrl+Right over the dot", "terrain|.scaleDiv", Special(CTRL, ConsoleKey::Right), "terrain.scaleDiv|", "old"},
        {"Ctrl+Right inside a word", "a = 1|2  b", Special(CTRL, ConsoleKey::Right), "a = 12|  b", "old"},
        {"Ctrl+Right at the end", "abc|", Special(CTRL, ConsoleKey::Right), "abc|", "old"},
        {"Ctrl+W", "terrain.scaleDiv|", Char(CTRL, 23), "terrain.|", "scaleDiv"},
        {"Ctrl+W takes the dot", "terrain.|scaleDiv", Char(CTRL, 23), "|scaleDiv", "terrain."},
        {"Ctrl+W takes blanks and signs", "a = 12 = |x", Char(CTRL, 23), "a = |x", "12 = "},
        {"Ctrl+W at the start", "|abc", Char(CTRL, 23), "|abc", "old"},
        {"Alt+Backspace as Ctrl+W", "terrain.scaleDiv|", Char(ALT, 8), "terrain.|", "scaleDiv"},
        {"Alt+Backspace at the start", "|abc", Char(ALT, 8), "|abc", "old"},
        {"Alt+a types nothing", "ab|", Char(ALT, 'a'), "ab|", "old"},
        {"Ctrl+U", "help fi|nd", Char(CTRL, 21), "|nd", "help fi"},
        {"Ctrl+U at the start", "|abc", Char(CTRL, 21), "|abc", "old"},
        {"Ctrl+K", "help fi|nd", Char(CTRL, 11), "help fi|", "nd"},
        {"Ctrl+K at the end", "abc|", Char(CTRL, 11), "abc|", "old"},
        {"Ctrl+Y", "ab|cd", Char(CTRL, 25), "abold|cd", "old"},
        {"Shift+Ctrl+W types", "ab|", Char(SHIFT | CTRL, 23), "ab\x17|", "old"},
        {"Alt+Left", "ab cd|", Special(ALT, ConsoleKey::Left), "ab cd|", "old"},
    };
    DropConsole& console = EditConsole();
    for (const auto& c : cases) {
        const std::string line = c.line;
        // The '|' only marks the cursor and is not part of the line: the text before it goes left
        // of the cursor, the text after it right.
        const size_t cursor = line.find('|');
        console.lineLeft = line.substr(0, cursor);
        console.lineRight = line.substr(cursor + 1);
        // Reset for each row, so "old" in the killed column means the key killed nothing.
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
    // Each yank inserts the buffer at the cursor and leaves the buffer as it is, so two yanks give
    // the killed text twice.
    Press(console, Char(CTRL, 25));
    Press(console, Char(CTRL, 25));
    EXPECT_EQ(console.lineLeft, "terrain.scaleDiv = terrain.scaleDiv = ");
    EXPECT_EQ(console.killBuffer, "terrain.scaleDiv = ");
}

// Three rows of 14 pixels a notch.
TEST(LineEdit, WheelScrollsThreeRows)
{
    // Each notch is 42 pixels. Scrolling down stops at 0, so -5 from 84 ends at 0 rather than
    // below it.
    const struct {
        int notches;
        int pixels;
    } steps[] = {{1, 42}, {1, 84}, {-1, 42}, {-1, 0}, {-1, 0}, {2, 84}, {-5, 0}};
    DropConsole& console = EditConsole();
    for (const auto& s : steps) {
        console.ScrollWheel(s.notches);
        EXPECT_EQ(console.nScrollPixels, s.pixels) << s.notches;
    }
    // A closed console ignores the wheel.
    console.bIsOpen = false;
    console.ScrollWheel(1);
    EXPECT_EQ(console.nScrollPixels, 0);
}

TEST(LineEdit, CtrlLClearsTheLogButKeepsTheHistory)
{
    DropConsole& console = EditConsole();
    Type(console, "first\rsecond = 2\rhelp\r");
    console.Printf("a log line");
    // Saved before Ctrl+L, so the file written afterwards can be compared with it.
    console.HistorySave("before.history");
    // Scrolled back and holding a draft, to check that Ctrl+L resets the scroll and keeps the
    // draft.
    console.SpecialFunc(ConsoleKey::PageUp, 0);
    Type(console, "draft");

    // Byte 12 with Ctrl held is Ctrl+L.
    Press(console, Char(CTRL, 12));
    EXPECT_EQ(console.lineLeft, "draft");
    EXPECT_EQ(console.nScrollPixels, 0);
    std::string commands;
    // Only the hidden history entries remain, newest first, and the Printf line is gone.
    for (const ConsoleLine& line : console.lines) {
        EXPECT_FALSE(line.display) << line.text;
        commands += line.text + ";";
    }
    EXPECT_EQ(commands, "help;second = 2;first;");

    console.HistorySave("after.history");
    // The history file is the same before and after, with the oldest command first.
    EXPECT_EQ(ReadFile("after.history"), ReadFile("before.history"));
    EXPECT_EQ(ReadFile("after.history"), "first\nsecond = 2\nhelp\n");
    // After the clear, Up still recalls the commands newest first.
    for (const char* recalled : {"help", "second = 2", "first"}) {
        console.SpecialFunc(ConsoleKey::Up, 0);
        EXPECT_EQ(console.lineLeft, recalled);
    }
}
