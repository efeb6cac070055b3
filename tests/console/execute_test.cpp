// Command execution: each row is a typed line and what the console shows for
// it (the hidden history line included), and the result.
#include "console/DropConsole.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

#include <ostream>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

namespace {

// One console line as these tests compare it: its text, its kind and whether it is displayed.
struct Shown {
    std::string text;
    LineKind kind;
    bool display;
    bool operator==(const Shown& o) const
    {
        return text == o.text && kind == o.kind && display == o.display;
    }
};

// Lets gtest print a mismatched line as its text, kind name and a hidden mark.
std::ostream& operator<<(std::ostream& out, const Shown& line)
{
    // Indexed by the kind's value, so the names must stay in the order of LineKind's values.
    static const char* const kinds[] = {"Log", "Command", "Function", "Error", "Help"};
    return out << "{\"" << line.text << "\", " << kinds[line.kind]
               << (line.display ? "" : ", hidden") << "}";
}

// Prints its arguments in brackets, so empty ones show.
bool RecordArgs(std::vector<std::string>* args)
{
    // Example: "test.record a  b" splits into a, an empty argument and b, printed as "args: [a] []
    // [b]".
    std::string text = "args:";
    for (const std::string& arg : *args)
        text += " [" + arg + "]";
    CurrentConsole->Printf("%s", text.c_str());
    return true;
}

// Returning false makes the line's result false, while its echo is still shown.
bool Fail(std::vector<std::string>*) { return false; }

// Makes the console on the first call and registers the two test commands and the bool
// test.lighting with it, once per process.
DropConsole& ExecConsole()
{
    if (!CurrentConsole) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        new DropConsole(); // lives until the process ends
        CurrentConsole->CheckInit();
        RegisterCVar<CommandFunction>("test.record", RecordArgs);
        RegisterCVar<CommandFunction>("test.fail", Fail);
        RegisterCVar<bool>("test.lighting", true);
    }
    return *CurrentConsole;
}

// The lines a call added, oldest first.
std::vector<Shown> Added(const DropConsole& console)
{
    std::vector<Shown> added;
    // console.lines is newest first, so walking it backwards gives the lines in the order they
    // were added; the caller empties lines first so only one call's lines are seen.
    for (auto it = console.lines.rbegin(); it != console.lines.rend(); ++it)
        added.push_back(Shown{it->text, it->kind, it->display});
    return added;
}

// left and right are the edit line's text before and after the cursor, run as one line; execute
// off is the history-loading mode; result is what ExecuteCommandLine returns.
struct ExecuteCase {
    std::string left, right;
    bool execute;
    bool result;
    std::vector<Shown> shown;
};

// The history copy of a typed line: a Command line that is not displayed.
Shown Hidden(const std::string& text) { return Shown{text, Command, false}; }
Shown LogLine(const std::string& text) { return Shown{text, Log, true}; }
Shown Echo(const std::string& text) { return Shown{text, Function, true}; }
Shown Err(const std::string& text) { return Shown{text, Error, true}; }

} // namespace

TEST(Execute, LinesAndWhatTheyShow)
{
    DropConsole& console = ExecConsole();
    // Rows run in order: later queries show what earlier rows set.
    const ExecuteCase cases[] = {
        {"", "", true, true, {LogLine(" ")}},
        {"   ", "", true, false, {Hidden("   "), Err("-console: : function not found")}},
        {"console.LineSpacing", "", true, true,
         {Hidden("console.LineSpacing"), LogLine("console.LineSpacing = 2")}},
        {"console.Line", "Spacing = 4", true, true,
         {Hidden("console.LineSpacing = 4"), LogLine("console.LineSpacing = 4")}},
        {"  console.LineSpacing=  3  ", "", true, true,
         {Hidden("console.LineSpacing=  3"), LogLine("console.LineSpacing = 3")}},
        {"console.LineSpacing", "", true, true,
         {Hidden("console.LineSpacing"), LogLine("console.LineSpacing = 3")}},
        {"console.LineSpacing =", "", true, false,
         {Hidden("console.LineSpacing ="), Err("-console: console.LineSpacing: command not found")}},
        {"nosuchname", "", true, false,
         {Hidden("nosuchname"), Err("-console: nosuchname: command not found")}},
        {"console.LineSpacing 4", "", true, false,
         {Hidden("console.LineSpacing 4"), Err("-console: console.LineSpacing: function not found")}},
        {"nosuchcmd a b", "", true, false,
         {Hidden("nosuchcmd a b"), Err("-console: nosuchcmd: function not found")}},
        // Command calls: the command's output comes before its echo.
        {"test.record a  b", "", true, true,
         {Hidden("test.record a  b"), LogLine("args: [a] [] [b]"), Echo("test.record a  b")}},
        {"test.record", "", true, true,
         {Hidden("test.record"), LogLine("args:"), Echo("test.record")}},
        {"test.fail", "", true, false, {Hidden("test.fail"), Echo("test.fail")}},
        // An assignment to a command is echoed and calls nothing.
        {"test.record = 5", "", true, true, {Hidden("test.record = 5"), LogLine("test.record = 5")}},
        // The echo shows the value held afterwards, not the text typed; a
        // value the type cannot read gets an Error line after it.
        {"test.lighting = false", "", true, false,
         {Hidden("test.lighting = false"), LogLine("test.lighting = 1"),
          Err("test.lighting: \"false\" is not a valid bool")}},
        {"test.lighting = 0", "", true, true,
         {Hidden("test.lighting = 0"), LogLine("test.lighting = 0")}},
        {"console.LineSpacing = seven", "", true, false,
         {Hidden("console.LineSpacing = seven"), LogLine("console.LineSpacing = 3"),
          Err("console.LineSpacing: \"seven\" is not a valid int")}},
        // Assigning to a name nothing bears fails; "=" in a command's
        // arguments is an argument.
        {"nosuch.name = 4", "", true, false,
         {Hidden("nosuch.name = 4"), Err("-console: nosuch.name: command not found")}},
        {"test.record x=1", "", true, true,
         {Hidden("test.record x=1"), LogLine("args: [x=1]"), Echo("test.record x=1")}},
        // History loading: echoes as typed, nothing set or called, no errors.
        {"console.LineSpacing = 9", "", false, true,
         {Hidden("console.LineSpacing = 9"), LogLine("console.LineSpacing = 9")}},
        {"test.lighting = 1", "", false, true,
         {Hidden("test.lighting = 1"), LogLine("test.lighting = 1")}},
        {"test.record a b", "", false, true, {Hidden("test.record a b"), Echo("test.record a b")}},
        {"test.fail", "", false, true, {Hidden("test.fail"), Echo("test.fail")}},
        {"console.LineSpacing", "", false, true,
         {Hidden("console.LineSpacing"), LogLine("console.LineSpacing = 3")}},
        {"test.lighting", "", false, true, {Hidden("test.lighting"), LogLine("test.lighting = 0")}},
        {"nosuchname", "", false, false, {Hidden("nosuchname")}},
        {"nosuch.name = 4", "", false, false, {Hidden("nosuch.name = 4")}},
        {"console.LineSpacing =", "", false, false, {Hidden("console.LineSpacing =")}},
        {"console.LineSpacing 4", "", false, false, {Hidden("console.LineSpacing 4")}},
        {"", "", false, true, {LogLine(" ")}},
    };
    // Traced: "console.Line" + "Spacing = 4" runs as one line and sets 4; "  console.LineSpacing=
    // 3  " keeps its inner blanks in the hidden copy but is echoed as "console.LineSpacing = 3"; "
    // " keeps its three blanks, since Trim leaves an all-blank line as it is, and fails with an
    // empty name.
    for (const ExecuteCase& c : cases) {
        SCOPED_TRACE("line \"" + c.left + c.right + "\" execute " + (c.execute ? "on" : "off"));
        console.lines.clear();
        console.lineLeft = c.left;
        console.lineRight = c.right;
        // With execute off, names are looked up and echoed but nothing is set or called, so the
        // later queries still show 3 and 0.
        EXPECT_EQ(console.ExecuteCommandLine(c.execute), c.result);
        EXPECT_EQ(Added(console), c.shown);
        EXPECT_EQ(console.lineLeft, c.left); // the caller clears the line
        EXPECT_EQ(console.lineRight, c.right);
    }
}

// Trim works in place: it removes spaces at both ends but keeps inner runs, a leading tab, and a
// line made only of blanks.
TEST(Execute, TrimRemovesOuterBlanksOnly)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"   ", "   "},
        {"  a  b  ", "a  b"},
        {"\tx ", "\tx"},
        {"word", "word"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        DropConsole::Trim(text);
        EXPECT_EQ(text, c.out) << "trimming \"" << c.in << "\"";
    }
}
