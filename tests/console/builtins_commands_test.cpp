// Built-in commands typed at the console: what each shows, and its result.
// Help, find, save and load in full; the file wrappers in files_*_test.cpp.
#include "tests/console/builtins_fixture.h"

using ConsoleVars::RegisterCVar;

namespace {

// One line typed at the console, what Type should return for it, and the lines expected between
// that line's "Command:" echo and its "Function:" line.
struct CommandCase {
    std::string line;
    bool result;
    std::vector<std::string> output; // between the hidden history line and the echo
};

} // namespace

// Each case starts from an empty buffer. The save cases write cvars.xml and colors.xml in the
// working directory, and those files are checked after the loop.
TEST(Builtins, CommandsAndWhatTheyShow)
{
    DropConsole& console = TestConsole();
    // Its empty help string is what "help test.noHelp" reports as "No help available.". The
    // variable must also appear in the cvars.xml written by a plain "save".
    RegisterCVar<int>("test.noHelp", 1, "");

    // The order matters: "load colors.xml" relies on the earlier "save colors.xml" having made the
    // file, and the checks after the loop read what the save cases wrote.
    const CommandCase cases[] = {
        {"console.version", true, {"Log: Console v4.0.0"}},
        {"console.version 7 8", true, {"Log: Console v4.0.0"}},
        {"help help", true,
         {"Help: help for help",
          "Help: Gives help information about the console or more specifically about a CVar."}},
        {"help script.run", true, {"Help: help for script.run", "Help: No help available"}},
        {"help test.noHelp console.LineSpacing find", true,
         {"Help: help for test.noHelp", "Help: No help available.",
          "Help: help for console.LineSpacing", "Help: No help available",
          "Help: help for find",
          "Help: find 'name' will return the list of CVars containing 'name' as a substring."}},
        {"help nosuch console.version", false,
         {"Help: help for nosuch", "Help: Unknown variable nosuch."}},
        // Names made at construction come before the commands Init registers.
        {"find history", true,
         {"Log: console.history.MaxHistory", "Log: console.history.HistoryFileName",
          "Log: console.history.load", "Log: console.history.save",
          "Log: console.history.clear"}},
        {"find Version", true, {}},
        {"find", true, {}},
        {"find version .version", true, {"Log: console.version", "Log: console.version"}},
        {"find exit quit", true, {"Log: exit", "Log: quit"}},
        {"save", true, {"Log: Saving cvars to \"cvars.xml\"."}},
        {"save colors.xml console.colors", true, {"Log: Saving cvars to \"colors.xml\"."}},
        {"save .", false, {"Log: Saving cvars to \".\".", "Error: Error saving file.\n"}},
        {"load colors.xml", true, {"Log: Loading file \"colors.xml\"."}},
        {"load nosuch.xml", true,
         {"Log: Loading file \"nosuch.xml\".", "Error: Error: Could not load \"nosuch.xml\"."}},
        {"load .", true, {"Log: Loading file \".\".", "Error: Error: Could not load \".\"."}},
    };
    for (const CommandCase& c : cases) {
        // Clearing here means Shown returns only what this case's line produced.
        console.lines.clear();
        // Streaming the line into the message names the failing case.
        EXPECT_EQ(Type(console, c.line), c.result) << c.line;
        // The expected lines are the echo, the case's output, then the "Function:" line. For
        // example, "find" with no arguments yields just those two lines.
        std::vector<std::string> expected = {"Command: " + c.line};
        expected.insert(expected.end(), c.output.begin(), c.output.end());
        expected.push_back("Function: " + c.line);
        EXPECT_EQ(Shown(console), expected) << c.line;
    }

    // This is the file written by the plain "save" case, which saves without a name filter.
    const std::string all = ReadFile("cvars.xml");
    // rfind with a start position of 0 can only match at the front, so this checks that the file
    // starts with the opening tag.
    EXPECT_EQ(all.rfind("<cvars>\n", 0), 0u);
    // This pins the exact layout: four spaces of indent, and two spaces before and four after the
    // value 2.
    EXPECT_NE(all.find("    <console.LineSpacing>  2    </console.LineSpacing>\n"), std::string::npos);
    EXPECT_NE(all.find("<test.noHelp>"), std::string::npos);
    // "save colors.xml console.colors" limited the saved names, so colors.xml has the colour
    // settings and not LineSpacing.
    const std::string colors = ReadFile("colors.xml");
    EXPECT_NE(colors.find("<console.colors.LogColor>"), std::string::npos);
    EXPECT_EQ(colors.find("<console.LineSpacing>"), std::string::npos);
}

// The history is the buffer: clearing it leaves only the clear command's echo,
// and the recorded script is kept.
TEST(Builtins, HistoryClearEmptiesTheBufferButNotTheScript)
{
    // The console is the one shared by the whole process, so state left by earlier tests is still
    // there.
    DropConsole& console = TestConsole();
    // Recording starts first so that the lines typed next go into the script.
    Type(console, "script.record.start");
    Type(console, "console.version");
    Type(console, "console.history.clear");
    // The clear command's own "Command:" echo goes too, because it was buffered before the clear
    // ran; only its "Function:" line is added after.
    EXPECT_EQ(Shown(console), std::vector<std::string>{"Function: console.history.clear"});

    console.lines.clear();
    Type(console, "script.record.stop");
    Type(console, "script.show");
    // The recorded script holds console.version and console.history.clear, but neither
    // record.start nor record.stop. script.show prints it as "Command:" lines between its own echo
    // and its "Function:" line.
    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Command: script.record.stop", "Function: script.record.stop",
        "Command: script.show", "Command: console.version", "Command: console.history.clear",
        "Function: script.show"}));
}

namespace {

// name labels failures, present says whether helpfile.txt is written, contents is its text, and
// shown lists the Help lines expected between the echo and the "Function:" line.
struct HelpFileCase {
    const char* name;
    bool present;
    std::string contents;
    std::vector<std::string> shown;
};

} // namespace

TEST(Builtins, HelpWithAndWithoutHelpFile)
{
    DropConsole& console = TestConsole();
    // At 1500 characters this is longer than the 1023 that help keeps from one line.
    const std::string longLine(1500, 'x');
    // The file is shown split at line breaks. A final break adds one empty Help line, and an empty
    // file shows a single empty line. Once a line is cut to 1023 characters, nothing after it is
    // shown, so "after" never appears.
    const HelpFileCase cases[] = {
        {"no file", false, "",
         {"Help: ", "Help: ----------------- HELP -----------------",
          "Help: Press ~ key to open and close console",
          "Help: Press TAB to see the available commands and functions",
          "Help: Functions are shown in green and variables in yellow",
          "Help: Setting a value: [command] = value", "Help: Getting a value: [command]",
          "Help: Functions: [function] [arg1] [arg2] ...",
          "Help: Entering just the function name will give a description.",
          "Help: History: Up and Down arrow keys move through history.",
          "Help: Tab Completion: TAB does tab completion and makes suggestions.",
          "Help: ----------------- HELP -----------------", "Help: "}},
        {"final line break", true, "first line\nsecond line\n",
         {"Help: first line", "Help: second line", "Help: "}},
        {"no final line break", true, "first line\nsecond line",
         {"Help: first line", "Help: second line"}},
        {"empty file", true, "", {"Help: "}},
        {"long line cut, reading stops", true, "top\n" + longLine + "\nafter\n",
         {"Help: top", "Help: " + longLine.substr(0, 1023)}},
    };
    for (const HelpFileCase& c : cases) {
        // The file is removed first so a file left by the previous case cannot leak in; failing to
        // remove a file that is absent does no harm.
        std::remove("helpfile.txt");
        if (c.present)
            WriteFile("helpfile.txt", c.contents);
        console.lines.clear();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Type(console, "help")) << c.name;
        const std::string warning = testing::internal::GetCapturedStderr();

        std::vector<std::string> expected = {"Command: help"};
        expected.insert(expected.end(), c.shown.begin(), c.shown.end());
        expected.push_back("Function: help");
        EXPECT_EQ(Shown(console), expected) << c.name;
        // The warning is expected only when no helpfile.txt was written.
        EXPECT_EQ(warning, c.present ? ""
                                     : "WARNING: No custom helpfile.txt. Using default console help.\n")
            << c.name;
    }
}

// A null argument pointer is no arguments.
TEST(Builtins, NullArgumentsAreNoArguments)
{
    DropConsole& console = TestConsole();
    console.lines.clear();
    // Each command is called directly rather than through Type, so no "Command:" or "Function:"
    // lines appear. With no arguments, find lists nothing and the history save shows nothing.
    EXPECT_TRUE(ConsoleFind(nullptr));
    EXPECT_TRUE(ConsoleVersion(nullptr));
    EXPECT_TRUE(ConsoleSave(nullptr));
    EXPECT_TRUE(ConsoleHistorySave(nullptr));
    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Log: Console v4.0.0", "Log: Saving cvars to \"cvars.xml\"."}));
    // A null argument pointer makes both saves use their default file names.
    EXPECT_TRUE(FileExists("cvars.xml"));
    EXPECT_TRUE(FileExists(".cvar_history"));

    // The help warning on stderr is captured only to keep it off the output and is then discarded.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ConsoleHelp(nullptr));
    testing::internal::GetCapturedStderr();
    // That is 2 for the version and save lines, plus 13, the length of the default help listed in
    // HelpWithAndWithoutHelpFile.
    EXPECT_EQ(console.lines.size(), 2u + 13u);
}

// Without a console every command reports it and fails; none ends the process.
TEST(Builtins, WithoutConsoleEveryCommandFails)
{
    // ASSERT_EQ ends the test at once if a console exists, since the commands would then act on
    // it.
    ASSERT_EQ(CurrentConsole, nullptr);
    const ConsoleVars::CommandFunction commands[] = {
        ConsoleVersion, ConsoleHelp, ConsoleFind, ConsoleExit, ConsoleSave, ConsoleLoad,
        ConsoleHistoryLoad, ConsoleHistorySave, ConsoleHistoryClear, ConsoleSettingsLoad,
        ConsoleSettingsSave, ConsoleScriptRecordStart, ConsoleScriptRecordStop,
        ConsoleScriptRecordPause, ConsoleScriptShow, ConsoleScriptRun, ConsoleScriptSave,
        ConsoleScriptLoad,
    };
    std::vector<std::string> args = {"some.file"};
    for (ConsoleVars::CommandFunction command : commands) {
        testing::internal::CaptureStderr();
        // Every command must return false and write exactly this one error line to stderr.
        EXPECT_FALSE(command(&args));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "ERROR: console has not been initialized!\n");
    }
    EXPECT_FALSE(FileExists("some.file"));
}

// Init can run twice (its first viewport read was empty); the commands are
// registered only once, so the second run does not throw.
TEST(Builtins, RegisteringTwiceIsHarmless)
{
    DropConsole& console = TestConsole();
    // Init in TestConsole has already registered the commands, so this is the second registration.
    EXPECT_NO_THROW(RegisterBuiltinCommands());
    // Clearing the flag and the viewport width makes CheckInit run Init again, as it does when its
    // first viewport read was empty.
    console.bInitialised = false;
    console.viewport[2] = 0;
    EXPECT_NO_THROW(console.CheckInit());
    // Init rereads the width as 1024, the test window's width.
    EXPECT_EQ(console.viewport[2], 1024);
    EXPECT_TRUE(Type(console, "console.version"));
}

namespace {

// Holds every value handed to the change callback, in order.
std::vector<int> levelsSeen;
void SeeLevel(const int& value) { levelsSeen.push_back(value); }

} // namespace

// A bounded variable with a change callback set by each way the console
// changes variables: typed, loaded from a variable file, run from a script.
// The clamp note is a Log line just before the echo.
TEST(Builtins, CallbackAndBoundsForEveryWayOfSetting)
{
    DropConsole& console = TestConsole();
    // The reference is to the stored value itself. The default is 5, the bounds are 0 to 10, and
    // SeeLevel is the change callback.
    int& level = ConsoleVars::RegisterCVar<int>("test.level", 5, 0, 10, "Level", SeeLevel);
    WriteFile("levels.xml", "<cvars>\n<test.level>  7</test.level>\n</cvars>\n");
    // 11 is above the bound, so running this script must produce the clamp note.
    WriteFile("levels.script", "test.level = 11\n");

    struct Row {
        const char* line;
        int value;
        std::vector<std::string> shown;
    };
    // Typed assignments add no "Function:" line, while load and script.run do. The clamp note from
    // the script's line comes before script.run's own lines.
    const Row rows[] = {
        {"test.level = 3", 3, {"Log: test.level = 3"}},
        {"test.level = -1", 0, {"Log: test.level is bounded to [0, 10]: -1 clamped to 0",
                                "Log: test.level = 0"}},
        {"load levels.xml", 7, {"Log: Loading file \"levels.xml\".", "Function: load levels.xml"}},
        {"script.run levels.script", 10, {"Log: test.level is bounded to [0, 10]: 11 clamped to 10",
                                          "Log: test.level = 10", "Function: script.run levels.script"}},
        {"test.level = 10", 10, {"Log: test.level = 10"}},
    };
    for (const Row& r : rows) {
        console.lines.clear();
        Type(console, r.line);
        std::vector<std::string> shown;
        // Every "Command:" line is dropped, including those echoed for lines the script runs, so
        // only the Log and Function lines are compared.
        for (const std::string& line : Shown(console))
            if (line.compare(0, 9, "Command: ") != 0)
                shown.push_back(line);
        EXPECT_EQ(shown, r.shown) << r.line;
        EXPECT_EQ(level, r.value) << r.line;
    }
    // The callback gets the clamped values, 0 and 10 rather than -1 and 11. It is not called for
    // the last row, which sets 10 when the value is already 10, so only four values are seen.
    EXPECT_EQ(levelsSeen, (std::vector<int>{3, 0, 7, 10}));
}

// The console's own numbers take only values they can use: out of bounds, a
// value is clamped with the note.
TEST(Builtins, ConsoleSettingsBounded)
{
    DropConsole& console = TestConsole();
    // Each row gives the setting, a typed value outside its bounds, the value expected to be kept,
    // and the bounds text as the note prints it.
    const struct { const char* name; const char* typed; const char* kept; const char* bounds; } rows[] = {
        {"console.BlinkRate", "-1", "0", "[0, 60]"},
        {"console.AnimTime", "-0.5", "0", "[0, 10]"},
        {"console.history.MaxHistory", "0", "1", "[1, 100000]"},
        {"console.LineSpacing", "-20", "0", "[0, 100]"},
        {"console.LeftMargin", "-3", "0", "[0, 10000]"},
        {"console.VertMargin", "-8", "0", "[0, 10000]"},
        {"console.MaxLines", "0", "1", "[1, 10000]"},
        {"console.OverlayPercent", "0", "0.1", "[0.1, 1]"},
        {"console.OverlayPercent", "2", "1", "[0.1, 1]"},
        {"console.notify.lines", "1000000", "32", "[0, 32]"},
        {"console.notify.lines", "-1", "0", "[0, 32]"},
        {"console.notify.time", "3600", "60", "[0, 60]"},
    };
    // It is static because a lambda that converts to a plain function pointer cannot capture, so
    // it can only reach storage like this.
    static std::vector<std::string> notes;
    void (*const consoleNotes)(const std::string&) = ConsoleVars::NoteHandler;
    ConsoleVars::NoteHandler = [](const std::string& text) { notes.push_back(text); };
    for (const auto& r : rows) {
        const std::string name = r.name;
        notes.clear();
        Type(console, name + " = " + r.typed);
        // Each assignment must give exactly one note, naming the bounds, the typed value and the
        // kept value.
        EXPECT_EQ(notes, (std::vector<std::string>{name + " is bounded to " + r.bounds + ": " +
                                                   r.typed + " clamped to " + r.kept}));
        // ValueText shows how the kept value is written back, for example "0" for the float
        // AnimTime and "0.1" for OverlayPercent.
        EXPECT_EQ(ConsoleVars::RecordOf(ConsoleVars::GetTrie().Find(name))->ValueText(), r.kept);
        // Resetting returns the setting to its default, so the next row and later tests start from
        // the console's own value.
        Type(console, "reset " + name);
    }
    ConsoleVars::NoteHandler = consoleNotes;
}
