// Reverse search (Ctrl+R): the input row as drawn while searching, the keys
// that end or cancel the search, and Enter running the match.
#include "tests/console/render_fixture.h"

using namespace render_test;

namespace {

// NONE is 0, so a key built with it is pressed with no modifier held.
const int NONE = 0, SHIFT = ConsoleMod::Shift, CTRL = ConsoleMod::Ctrl, ALT = ConsoleMod::Alt;

// One key with modifiers held: a character or a special key.
struct Key {
    // Passed unchanged to the console as its modifier argument.
    int modifiers;
    // Chooses the console entry point: SpecialFunc when true, KeyboardFunc when false.
    bool special;
    int code; // the character or the ConsoleKey
};
Key Char(int mods, unsigned char c) { return Key{mods, false, c}; }
Key Special(int mods, ConsoleKey key) { return Key{mods, true, (int)key}; }
const Key ctrlR = Char(CTRL, 18), ctrlG = Char(CTRL, 7), backspace = Char(NONE, 8);

// Press only routes the key. A control key is given as its character with CTRL also set, as ctrlR
// shows.
void Press(DropConsole& con, const Key& key)
{
    if (key.special)
        con.SpecialFunc((ConsoleKey)key.code, key.modifiers);
    else
        con.KeyboardFunc((unsigned char)key.code, key.modifiers);
}

// An open console whose history holds, oldest first, the commands below and
// whose line is "dr|aft"; the cursor is held shown.
DropConsole& SearchConsole()
{
    // OpenConsole hands back a console shared by every test. So the history, search flag, history
    // index and both line halves are reset here, not left from the test before.
    DropConsole& con = OpenConsole();
    HoldCursor(con, true);
    con.lines.clear();
    // The last two commands are equal. With the query 'wi', a second Ctrl+R steps from "wireframe
    // = 0" to "wireframe = 1" rather than to the repeat.
    for (const char* command : {"console.MaxLines = 150", "terrain.generate", "wireframe = 1",
                                "help", "wireframe = 0", "wireframe = 0"})
        con.AddLine(command, Command, false);
    con.bSearching = false;
    con.nHistoryIndex = 0;
    con.lineLeft = "dr";
    con.lineRight = "aft";
    return con;
}

// Marks the cursor with '|'. For example, left "dr" and right "aft" give "dr|aft".
std::string Line(const DropConsole& con)
{
    return con.lineLeft + "|" + con.lineRight;
}

} // namespace

// Each step presses its key and then draws. The input row is compared unless the step's row is
// null; Shift+Up is such a step, pressed only so that the next steps run scrolled.
TEST(ReverseSearch, InputRowWhileSearching)
{
    const struct {
        const char* what;
        Key key;
        const char* row; // as drawn, the cursor '_' included
    } steps[] = {
        {"Ctrl+R shows the line", ctrlR, "(reverse-i-search)'': draft_"},
        {"w: newest match", Char(NONE, 'w'), "(reverse-i-search)'w': wireframe = 0_"},
        {"i", Char(NONE, 'i'), "(reverse-i-search)'wi': wireframe = 0_"},
        {"Ctrl+R passes the repeat", ctrlR, "(reverse-i-search)'wi': wireframe = 1_"},
        {"Ctrl+R, nothing older", ctrlR, "(failed reverse-i-search)'wi': wireframe = 1_"},
        {"r searches from the newest", Char(NONE, 'r'), "(reverse-i-search)'wir': wireframe = 0_"},
        {"Shift+E", Char(SHIFT, 'E'), "(failed reverse-i-search)'wirE': wireframe = 0_"},
        {"backspace", backspace, "(reverse-i-search)'wir': wireframe = 0_"},
        {"backspace", backspace, "(reverse-i-search)'wi': wireframe = 0_"},
        {"backspace", backspace, "(reverse-i-search)'w': wireframe = 0_"},
        {"backspace to no query", backspace, "(reverse-i-search)'': draft_"},
        {"backspace without a query", backspace, "(reverse-i-search)'': draft_"},
        {"Ctrl+R, empty query: newest", ctrlR, "(reverse-i-search)'': wireframe = 0_"},
        {"Ctrl+R, empty query: older", ctrlR, "(reverse-i-search)'': help_"},
        {"a dot", Char(NONE, '.'), "(reverse-i-search)'.': terrain.generate_"},
        {"Ctrl+R", ctrlR, "(reverse-i-search)'.': console.MaxLines = 150_"},
        {"Ctrl+R at the oldest", ctrlR, "(failed reverse-i-search)'.': console.MaxLines = 150_"},
        {"Shift+Up scrolls, still searching", Special(SHIFT, ConsoleKey::Up), nullptr},
        {"Page Down", Special(NONE, ConsoleKey::PageDown), "(failed reverse-i-search)'.': console.MaxLines = 150_"},
        {"Alt+x does nothing", Char(ALT, 'x'), "(failed reverse-i-search)'.': console.MaxLines = 150_"},
        {"Ctrl+B, unbound, does nothing", Char(CTRL, 2), "(failed reverse-i-search)'.': console.MaxLines = 150_"},
        {"Ctrl+Up does nothing", Special(CTRL, ConsoleKey::Up), "(failed reverse-i-search)'.': console.MaxLines = 150_"},
        {"Ctrl+G restores the line", ctrlG, "> dr?ft"},
    };
    DropConsole& con = SearchConsole();
    for (const auto& s : steps) {
        Press(con, s.key);
        if (!s.row)
            continue;
        // The scroll that Shift+Up left is zeroed before each drawing.
        con.nScrollPixels = 0;
        DrawFrame(con);
        EXPECT_EQ(InputRow(80), s.row) << s.what;
    }
    // Ctrl+G has ended the search and given back the line as it was before Ctrl+R.
    EXPECT_FALSE(con.bSearching);
    EXPECT_EQ(Line(con), "dr|aft");
}

// With no history, any query fails, and the match shown is empty.
TEST(ReverseSearch, NoHistory)
{
    DropConsole& con = SearchConsole();
    con.lines.clear();
    con.lineLeft.clear();
    con.lineRight.clear();
    Press(con, ctrlR);
    Press(con, Char(NONE, 'x'));
    DrawFrame(con);
    EXPECT_EQ(InputRow(80), "(failed reverse-i-search)'x': _");
}

// Each row searches "wireframe = 1" ('= 1') and then presses the key.
TEST(ReverseSearch, KeysThatEndTheSearch)
{
    // historyIndex is 0 for each case but Up, which starts browsing again from the newest command
    // at index 1.
    const struct {
        const char* what;
        Key key;
        const char* line;
        int historyIndex;
    } cases[] = {
        {"Escape keeps the match", Char(NONE, 27), "wireframe = 1|", 0},
        {"Left", Special(NONE, ConsoleKey::Left), "wireframe = |1", 0},
        {"Right", Special(NONE, ConsoleKey::Right), "wireframe = 1|", 0},
        {"Home", Special(NONE, ConsoleKey::Home), "|wireframe = 1", 0},
        {"End", Special(NONE, ConsoleKey::End), "wireframe = 1|", 0},
        {"Ctrl+A", Char(CTRL, 1), "|wireframe = 1", 0},
        {"Ctrl+E", Char(CTRL, 5), "wireframe = 1|", 0},
        {"Ctrl+Left", Special(CTRL, ConsoleKey::Left), "wireframe = |1", 0},
        {"Ctrl+W", Char(CTRL, 23), "wireframe = |", 0},
        {"Up browses from the newest", Special(NONE, ConsoleKey::Up), "wireframe = 0|", 1},
        {"Delete", Char(NONE, 127), "wireframe = 1|", 0},
        {"Ctrl+G", ctrlG, "dr|aft", 0},
    };
    for (const auto& c : cases) {
        // Each case takes a freshly reset console, because each key leaves the line and the index
        // differently.
        DropConsole& con = SearchConsole();
        // The query "= 1" matches only "wireframe = 1". The ASSERT below stops the case if it did
        // not.
        for (const Key& key : {ctrlR, Char(NONE, '='), Char(NONE, ' '), Char(NONE, '1')})
            Press(con, key);
        ASSERT_EQ(Line(con), "wireframe = 1|") << c.what;
        Press(con, c.key);
        EXPECT_FALSE(con.bSearching) << c.what;
        EXPECT_EQ(Line(con), c.line) << c.what;
        EXPECT_EQ(con.nHistoryIndex, c.historyIndex) << c.what;
    }
}

// The query "Max" matches only "console.MaxLines = 150". Enter runs it, which sets nMaxLines to
// 150.
TEST(ReverseSearch, EnterRunsTheMatch)
{
    DropConsole& con = SearchConsole();
    for (const Key& key : {ctrlR, Char(NONE, 'M'), Char(NONE, 'a'), Char(NONE, 'x'), Char(NONE, 13)})
        Press(con, key);
    EXPECT_FALSE(con.bSearching);
    EXPECT_EQ(con.nMaxLines, 150);
    EXPECT_EQ(Line(con), "|");
    // Running the command leaves the Command line at index 1 and the Log line at index 0.
    ASSERT_GE(con.lines.size(), 2u);
    EXPECT_EQ(con.lines[1].text, "console.MaxLines = 150");
    EXPECT_EQ(con.lines[1].kind, Command);
    EXPECT_EQ(con.lines[0].text, "console.MaxLines = 150");
    EXPECT_EQ(con.lines[0].kind, Log);
    // Sets nMaxLines away from the 150 the command set, on the shared console that later tests
    // reuse.
    con.nMaxLines = 200;
}
