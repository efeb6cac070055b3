// Scripts: recording, showing, saving, running, and the rules for reading a
// script file's lines.
#include "tests/console/builtins_fixture.h"

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

namespace {

// Each test.log call's joined arguments, in the order they ran; tests clear it before the run they
// check.
std::vector<std::string> logged;

// "test.log a b" notes "a b", so a test sees which script lines ran.
bool TestLog(std::vector<std::string>* args)
{
    // Joins with single spaces: "test.log a b" notes "a b"; with no arguments an empty string is
    // noted.
    std::string text;
    for (const std::string& arg : *args)
        text += (text.empty() ? "" : " ") + arg;
    logged.push_back(text);
    return true;
}

DropConsole& ScriptConsole()
{
    DropConsole& console = TestConsole();
    // The comma expression registers test.log once per process, however many tests call this.
    static const bool registered = (RegisterCVar<CommandFunction>("test.log", TestLog), true);
    (void)registered;
    return console;
}

} // namespace

TEST(Script, RecordStopShowSaveRun)
{
    DropConsole& console = ScriptConsole();
    Type(console, "script.record.start");
    Type(console, "console.LineSpacing = 4");
    Type(console, "console.version");
    Type(console, "script.record.stop");

    // Cleared so the check sees only what script.show adds: the recorded lines as Command lines
    // between its hidden copy and its echo.
    console.lines.clear();
    Type(console, "script.show");
    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Command: script.show", "Command: console.LineSpacing = 4",
        "Command: console.version", "Function: script.show"}));

    // With no file name the script goes to default.script, one recorded line per text line, oldest
    // first.
    EXPECT_TRUE(Type(console, "script.save"));
    EXPECT_EQ(ReadFile("default.script"), "console.LineSpacing = 4\nconsole.version\n");

    // Sets the spacing back to 2 so the replay's setting of 4 can be seen.
    Type(console, "console.LineSpacing = 2");
    console.lines.clear();
    EXPECT_TRUE(Type(console, "script.run"));
    EXPECT_EQ(console.nLineSpacing, 4);
    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Command: script.run",
        "Command: console.LineSpacing = 4", "Log: console.LineSpacing = 4",
        "Command: console.version", "Log: Console v4.0.0", "Function: console.version",
        "Function: script.run"}));
}

namespace {

struct RecordCase {
    const char* name;
    std::vector<std::string> typed; // after script.record.start
    std::vector<std::string> recorded;
};

} // namespace

// What ends up in the recorded script: the script commands never do, and the
// command before a stop that produced only an error is dropped with it.
TEST(Script, WhatIsRecorded)
{
    DropConsole& console = ScriptConsole();
    const RecordCase cases[] = {
        {"failed command before stop", {"console.version", "nosuch", "script.record.stop"},
         {"console.version"}},
        {"pause and resume",
         {"console.LineSpacing = 3", "script.record.pause", "console.LineSpacing = 5",
          "script.record.pause", "console.version", "script.record.stop"},
         {"console.LineSpacing = 3", "console.version"}},
        {"replay not recorded again",
         {"console.version", "script.run", "script.record.stop"}, {"console.version"}},
        {"show and save while recording",
         {"console.version", "script.show", "script.save rec.script", "test.log x",
          "script.record.stop"},
         {"console.version", "test.log x"}},
    };
    // Each case starts a new recording and ends it with script.record.stop, so recording is off
    // afterwards; in "pause and resume" the second pause resumes, so the line between the two
    // pauses is left out.
    for (const RecordCase& c : cases) {
        Type(console, "script.record.start");
        for (const std::string& line : c.typed)
            Type(console, line);
        EXPECT_FALSE(console.bIsRecording) << c.name;
        std::vector<std::string> recorded;
        // scriptLines is newest first; it is walked backwards and only its Command lines are kept.
        for (auto line = console.scriptLines.rbegin(); line != console.scriptLines.rend(); ++line)
            if (line->kind == Command)
                recorded.push_back(line->text);
        EXPECT_EQ(recorded, c.recorded) << c.name;
    }
    // Written by the save inside the last case, when only console.version had been recorded;
    // script.show and script.save are not recorded themselves.
    EXPECT_EQ(ReadFile("rec.script"), "console.version\n");
}

// Pause with nothing recorded does not start recording.
TEST(Script, PauseWithEmptyScriptStaysOff)
{
    DropConsole& console = ScriptConsole();
    Type(console, "script.record.pause");
    EXPECT_FALSE(console.bIsRecording);
}

namespace {

struct LineRuleCase {
    const char* name;
    std::string contents;
    std::vector<std::string> ran;
};

} // namespace

TEST(Script, LineRulesWhenLoading)
{
    DropConsole& console = ScriptConsole();
    // "test.log " is 9 characters, so these lines are exactly 1023 and 1024 characters long: the
    // 1023 line runs, while a 1024 line stops the load, so neither it nor the lines after it run.
    const std::string longArg1023(1023 - 9, 'x'); // "test.log " + arg: 1023 characters
    const std::string longArg1024(1024 - 9, 'y');
    const LineRuleCase cases[] = {
        {"plain", "test.log one\ntest.log two\n", {"one", "two"}},
        {"no final line break", "test.log one\ntest.log two", {"one"}},
        {"empty lines", "\n\ntest.log one\n", {"one"}},
        {"1023 characters", "test.log " + longArg1023 + "\ntest.log two\n", {longArg1023, "two"}},
        {"1024 characters stop", "test.log one\ntest.log " + longArg1024 + "\ntest.log two\n",
         {"one"}},
        {"NUL ends the line's text", std::string("test.log a") + '\0' + "b\ntest.log c\n", {"a", "c"}},
        {"binary bytes", "\xff\xfe\x01\x80\ntest.log d\n", {"d"}},
        {"empty file", "", {}},
    };
    // Each row rewrites the same file; a last line without a line break is not run, a NUL ends a
    // line's text so "a" is noted, and a line of binary bytes is skipped while the next one runs.
    for (const LineRuleCase& c : cases) {
        WriteFile("rules.script", c.contents);
        logged.clear();
        EXPECT_TRUE(Type(console, "script.load rules.script")) << c.name;
        EXPECT_EQ(logged, c.ran) << c.name;
        // The load must clear the busy-file flag after each row, whatever the file held.
        EXPECT_FALSE(console.bFileBusy) << c.name;
    }
}

// Files named inside a file being read are skipped silently, and so are saves
// of the history and the script.
TEST(Script, NestedFilesAreSkipped)
{
    DropConsole& console = ScriptConsole();
    WriteFile("inner.script", "test.log inner\n");
    // Every file command inside outer.script is skipped, so only its last line runs.
    WriteFile("outer.script",
              "script.load inner.script\n"
              "console.history.load inner.script\n"
              "console.history.save from_script\n"
              "script.save from_script\n"
              "test.log outer\n");
    logged.clear();
    console.lines.clear();
    EXPECT_TRUE(Type(console, "script.load outer.script"));
    EXPECT_EQ(logged, std::vector<std::string>{"outer"});
    EXPECT_FALSE(FileExists("from_script"));
    // rfind with start 0 tests whether the line begins with "Error": the skipped files must report
    // nothing.
    for (const std::string& line : Shown(console))
        EXPECT_EQ(line.rfind("Error", 0), std::string::npos) << line;
}

// script.run with a file runs it, then replays the recorded script.
TEST(Script, RunWithFileThenReplay)
{
    DropConsole& console = ScriptConsole();
    Type(console, "script.record.start");
    Type(console, "test.log recorded");
    Type(console, "script.record.stop");
    WriteFile("file.script", "test.log from file\n");
    logged.clear();
    // The named file runs first, then the recorded script is replayed.
    EXPECT_TRUE(Type(console, "script.run file.script"));
    EXPECT_EQ(logged, (std::vector<std::string>{"from file", "recorded"}));

    logged.clear();
    console.lines.clear();
    // A file that cannot be opened fails the command with one Error line and replays nothing.
    EXPECT_FALSE(Type(console, "script.run nosuch.script"));
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Command: script.run nosuch.script", "Error: Aborting script run",
        "Function: script.run nosuch.script"}));
}

// A replayed line that empties the script buffer: the replay stops reading
// entries that are gone instead of running past the buffer's end.
TEST(Script, ReplayThatEmptiesTheBuffer)
{
    DropConsole& console = ScriptConsole();
    const char* const script[] = {"test.log first", "script.record.start", "test.log gone",
                                  "test.log gone too"};
    // scriptLines is newest first, so push_front leaves the array's first line oldest and replayed
    // first; script.record.start then empties the buffer mid-replay, so only "first" is noted.
    console.scriptLines.clear();
    for (const char* line : script)
        console.scriptLines.push_front(ConsoleLine{line, Command, false});
    logged.clear();
    EXPECT_TRUE(Type(console, "script.run"));
    EXPECT_EQ(logged, std::vector<std::string>{"first"});
    EXPECT_FALSE(console.bIsRecording);
}

// A recorded script.run does not replay the script from inside its own replay.
TEST(Script, RecordedScriptRunDoesNotReplayItself)
{
    DropConsole& console = ScriptConsole();
    // Built oldest first: test.log once, then script.run; replaying that inner script.run does not
    // start another replay, so "once" is noted a single time.
    console.scriptLines.clear();
    console.scriptLines.push_front(ConsoleLine{"test.log once", Command, false});
    console.scriptLines.push_front(ConsoleLine{"script.run", Command, false});
    logged.clear();
    EXPECT_TRUE(Type(console, "script.run"));
    EXPECT_EQ(logged, std::vector<std::string>{"once"});
}
