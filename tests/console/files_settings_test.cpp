// The settings file, file-name fallbacks, and saves and loads that fail:
// each failure is an Error line (or silence for a missing file to load), and
// the user's old file is never lost.
#include "tests/console/builtins_fixture.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>

using ConsoleVars::RegisterCVar;

// The file is checked line by line. The first line must be "<cvars>", and every line up to
// "</cvars>" must start with four spaces and a console. or script. tag. The "test.value" variable
// registered above must not appear, even though it is registered like the others.
TEST(SettingsFile, SaveWritesOnlyConsoleAndScriptVariables)
{
    DropConsole& console = TestConsole();
    RegisterCVar<int>("test.value", 1);
    // Clearing the lines first means Shown holds only this command's echo, log and function lines.
    console.lines.clear();
    EXPECT_TRUE(Type(console, "console.settings.save"));
    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Command: console.settings.save", "Log: Saving cvars to \".console_settings\".",
        "Function: console.settings.save"}));

    std::istringstream file(ReadFile(".console_settings"));
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "<cvars>");
    int variables = 0;
    // If the file ends before "</cvars>", the loop stops on the failed read and the check below
    // fails.
    while (std::getline(file, line) && line != "</cvars>") {
        EXPECT_TRUE(line.rfind("    <console.", 0) == 0 || line.rfind("    <script.", 0) == 0)
            << line;
        variables++;
    }
    EXPECT_EQ(line, "</cvars>");
    EXPECT_GE(variables, 18);
    const std::string text = ReadFile(".console_settings");
    // One known entry is matched exactly, so the layout is pinned too: two spaces after the
    // opening tag and four before the closing one.
    EXPECT_NE(text.find("    <script.ScriptFileName>  default.script    </script.ScriptFileName>\n"),
              std::string::npos);
    EXPECT_EQ(text.find("test.value"), std::string::npos);
}

namespace {

// setting points at the console's own string member, so the loop can empty it just before running
// the command.
struct EmptyNameCase {
    std::string* setting;
    const char* line;
    const char* file; // written by the command, or "" when nothing is written
    const char* warning;
};

} // namespace

// An empty file-name setting is put back to its default, with a warning, and
// the command goes on with the default.
TEST(SettingsFile, EmptyFileNameSettingFallsBackToDefault)
{
    DropConsole& console = TestConsole();
    // The save cases also name the default file they should then write; the load cases name no
    // file.
    const EmptyNameCase cases[] = {
        {&console.sHistoryFileName, "console.history.save", ".cvar_history",
         "Error: Warning: No default name. Resetting history filename to: \".cvar_history\"."},
        {&console.sHistoryFileName, "console.history.load", "",
         "Error: Warning: No default name. Resetting history filename to: \".cvar_history\"."},
        {&console.sScriptFileName, "script.load", "",
         "Error: Warning: No default name. Resetting script filename to: \"default.script\"."},
        {&console.sSettingsFileName, "console.settings.save", ".console_settings",
         "Error: Warning: No default name. Resetting settings filename to: \".console_settings\"."},
        {&console.sSettingsFileName, "console.settings.load", "",
         "Error: Warning: No default name. Resetting settigns filename to: \".console_settings\"."},
    };
    const std::string defaults[] = {".cvar_history", "default.script", ".console_settings"};
    for (const EmptyNameCase& c : cases) {
        c.setting->clear();
        console.lines.clear();
        Type(console, c.line);
        // This is an assert rather than an expect because element 1 is read next; element 0 is the
        // "Command:" echo.
        ASSERT_GE(console.lines.size(), 2u);
        EXPECT_EQ(Shown(console)[1], c.warning) << c.line;
        EXPECT_FALSE(c.setting->empty()) << c.line;
        // A non-empty file name means the command writes, and only then is the file's presence
        // checked.
        if (*c.file) {
            EXPECT_TRUE(FileExists(c.file)) << c.line;
        }
    }
    // After all five cases, each of the three settings holds its default again, though the history
    // and settings names were each emptied twice.
    EXPECT_EQ(console.sHistoryFileName, defaults[0]);
    EXPECT_EQ(console.sScriptFileName, defaults[1]);
    EXPECT_EQ(console.sSettingsFileName, defaults[2]);

    // script.save takes the setting as it is: empty fails at opening.
    console.sScriptFileName.clear();
    console.lines.clear();
    EXPECT_FALSE(Type(console, "script.save"));
    EXPECT_EQ(Shown(console)[1], "Error: Error: could not open \"\" for saving.");
    EXPECT_TRUE(console.sScriptFileName.empty());
}

namespace {

struct BadNameCase {
    const char* line;
    bool result;
    std::vector<std::string> output; // between the hidden history line and the echo
};

} // namespace

TEST(SettingsFile, DirectoriesAndUnwritablePlaces)
{
    DropConsole& console = TestConsole();
    // "." is a directory, and nodir is a directory that does not exist. /dev/full opens but
    // refuses every write, so those saves fail at writing rather than opening. Loads of a
    // directory or a missing file add no output, while script.run reports that it aborted.
    const BadNameCase cases[] = {
        {"console.history.save .", false, {"Error: Error: could not open \".\" for saving."}},
        {"console.history.save nodir/h", false,
         {"Error: Error: could not open \"nodir/h\" for saving."}},
        {"console.history.save /dev/full", false, {"Error: Error: could not write \"/dev/full\"."}},
        {"script.save .", false, {"Error: Error: could not open \".\" for saving."}},
        {"console.settings.save .", false, {"Error: Error: could not open \".\" for saving."}},
        {"console.settings.save nodir/s", false,
         {"Error: Error: could not open \"nodir/s\" for saving."}},
        {"console.settings.save /dev/full", false,
         {"Log: Saving cvars to \"/dev/full\".", "Error: Error saving file.\n"}},
        {"console.history.load .", false, {}},
        {"console.history.load nosuch", false, {}},
        {"script.load .", false, {}},
        {"script.run .", false, {"Error: Aborting script run"}},
        {"console.settings.load .", false, {}},
        {"console.settings.load nosuch", false, {}},
    };
    for (const BadNameCase& c : cases) {
        console.lines.clear();
        EXPECT_EQ(Type(console, c.line), c.result) << c.line;
        // The expected output is the echo, then the case's own lines, then the "Function:" line.
        std::vector<std::string> expected = {"Command: " + std::string(c.line)};
        expected.insert(expected.end(), c.output.begin(), c.output.end());
        expected.push_back("Function: " + std::string(c.line));
        EXPECT_EQ(Shown(console), expected) << c.line;
        // bFileBusy is checked after every failing command, whichever failure path the command
        // left by.
        EXPECT_FALSE(console.bFileBusy) << c.line;
    }
}

// A file without a <cvars> element to read loads nothing and says so in the
// console as well as on stderr, whether typed as load or as the settings load.
TEST(SettingsFile, FileWithoutVariablesIsReported)
{
    DropConsole& console = TestConsole();
    // Each of the three files lacks a <cvars> root: one is empty, one is plain text, and one is
    // XML under another root.
    WriteFile("empty.xml", "");
    WriteFile("text.xml", "console.LineSpacing = 9\n");
    WriteFile("other.xml", "<vars><console.LineSpacing>9</console.LineSpacing></vars>");
    struct Row { const char* line; const char* file; };
    const Row rows[] = {
        {"load empty.xml", "empty.xml"},
        {"load text.xml", "text.xml"},
        {"load other.xml", "other.xml"},
        {"console.settings.load empty.xml", "empty.xml"},
        {"console.settings.load other.xml", "other.xml"},
    };
    for (const Row& r : rows) {
        const std::string line = r.line, file = r.file;
        console.lines.clear();
        // Capturing stderr around the single command ties exactly one "<cvars> node" message to
        // each load.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Type(console, line)) << line;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Could not find <cvars> node.\n") << line;
        EXPECT_EQ(Shown(console), (std::vector<std::string>{
            "Command: " + line, "Log: Loading file \"" + file + "\".",
            "Error: Error: Could not load \"" + file + "\".", "Function: " + line})) << line;
        // The line spacing stays at 2, even though text.xml and other.xml both give 9.
        EXPECT_EQ(console.nLineSpacing, 2) << line;
    }
}

namespace {

struct FailedWriteCase {
    const char* line;
    const char* file;
    const char* error;
};

// This lists the names in the working directory, without "." and "..". The names are sorted so
// that two listings compare equal whatever order readdir gives; the list is empty if the directory
// cannot be opened.
std::vector<std::string> DirectoryEntries()
{
    std::vector<std::string> names;
    DIR* const dir = opendir(".");
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    if (dir)
        closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A save whose writing fails (the file-size limit stops it) reports it, fails,
// and leaves the old file as it was, with no temporary file behind.
TEST(SettingsFile, FailedWriteKeepsTheOldFile)
{
    DropConsole& console = TestConsole();
    // A recorded 200-character command makes both the history and the script far longer than the
    // 16-byte limit set below.
    Type(console, "script.record.start");
    Type(console, "console.version " + std::string(200, 'x'));
    Type(console, "script.record.stop");
    const FailedWriteCase cases[] = {
        {"console.history.save", ".cvar_history", "Error: Error: could not write \".cvar_history\"."},
        {"script.save", "default.script", "Error: Error: could not write \"default.script\"."},
        {"console.settings.save", ".console_settings", "Error: Error saving file.\n"},
    };
    // The 13-byte old contents are written before the limit is set.
    for (const FailedWriteCase& c : cases)
        WriteFile(c.file, "old contents\n");
    // The listing is taken after the old files exist, so any temporary file a save leaves behind
    // shows up as an extra name.
    const std::vector<std::string> before = DirectoryEntries();

    // Checked after the limit is lifted: test output may go to a file too.
    struct Outcome {
        bool result;
        std::vector<std::string> shown;
        std::string contents;
    };
    std::vector<Outcome> outcomes;
    // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of ending
    // the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit drops to 16 bytes; the hard limit stays, so the old limit can be put
    // back below.
    const rlimit small = {16, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    for (const FailedWriteCase& c : cases) {
        console.lines.clear();
        const bool result = Type(console, c.line);
        // Reading is not bound by the size limit, so each file's contents can be taken while the
        // limit still holds.
        outcomes.push_back(Outcome{result, Shown(console), ReadFile(c.file)});
    }
    setrlimit(RLIMIT_FSIZE, &limit);

    for (size_t i = 0; i < outcomes.size(); i++) {
        const FailedWriteCase& c = cases[i];
        EXPECT_FALSE(outcomes[i].result) << c.line;
        const std::vector<std::string>& shown = outcomes[i].shown;
        // The error may be anywhere in the output, since each command also echoes and may log
        // before failing.
        EXPECT_NE(std::find(shown.begin(), shown.end(), c.error), shown.end()) << c.line;
        EXPECT_EQ(outcomes[i].contents, "old contents\n") << c.line;
    }
    // The same sorted names before and after show that no save left a new file behind.
    EXPECT_EQ(DirectoryEntries(), before);
}
