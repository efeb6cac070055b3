// The history file: what a save writes, what a load enters, and loading at
// start-up before which the settings are loaded.
#include "tests/console/builtins_fixture.h"

#include <sys/stat.h>

TEST(HistoryFile, SaveWritesTheCommandLinesOldestFirst)
{
    DropConsole& console = TestConsole();
    Type(console, "console.LineSpacing = 3");
    Type(console, "console.version");
    Type(console, "find zzz");
    EXPECT_TRUE(Type(console, "console.history.save"));
    EXPECT_EQ(ReadFile(".cvar_history"),
              "console.LineSpacing = 3\nconsole.version\nfind zzz\nconsole.history.save\n");

    // Only the first file name counts.
    EXPECT_TRUE(Type(console, "console.history.save first.txt second.txt"));
    EXPECT_TRUE(FileExists("first.txt"));
    EXPECT_FALSE(FileExists("second.txt"));
}

// Loading only enters the lines: exit does not end the process, the
// assignment changes nothing, history.clear clears nothing.
TEST(HistoryFile, LoadEntersTheLinesWithoutRunningThem)
{
    DropConsole& console = TestConsole();
    WriteFile("old_history", "console.LineSpacing = 9\nexit\nconsole.history.clear\n");
    console.lines.clear();
    EXPECT_TRUE(Type(console, "console.history.load old_history"));
    EXPECT_EQ(console.nLineSpacing, 2);
    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Command: console.history.load old_history",
        "Command: console.LineSpacing = 9", "Log: console.LineSpacing = 9",
        "Command: exit", "Function: exit",
        "Command: console.history.clear", "Function: console.history.clear",
        "Function: console.history.load old_history"}));
}

// The start-up order: settings (a Log line), then the history (not run), which
// the Up key then walks newest first.
TEST(HistoryFile, StartLoadsSettingsThenHistory)
{
    WriteFile(".console_settings",
              "<cvars>\n"
              "    <console.LineSpacing>  7    </console.LineSpacing>\n"
              "    <console.colors.LogColor>  [ 10, 20, 30, 40 ]    </console.colors.LogColor>\n"
              "</cvars>\n");
    WriteFile(".cvar_history", "console.LineSpacing = 9\nexit\nconsole.version\n");
    DropConsole& console = TestConsole();

    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Log: Loading file \".console_settings\".",
        "Command: console.LineSpacing = 9", "Log: console.LineSpacing = 9",
        "Command: exit", "Function: exit",
        "Command: console.version", "Function: console.version"}));
    EXPECT_EQ(console.nLineSpacing, 7);
    EXPECT_EQ((int)(console.logColor.r * 255 + 0.5f), 10);
    EXPECT_EQ((int)(console.logColor.a * 255 + 0.5f), 40);

    console.bIsOpen = true;
    const char* const walked[] = {"console.version", "exit", "console.LineSpacing = 9"};
    for (const char* expected : walked) {
        console.SpecialFunc(ConsoleKey::Up, 0);
        EXPECT_EQ(console.lineLeft + console.lineRight, expected);
    }
}

// A settings file without variables to read is reported at start-up too; the
// history still loads after it.
TEST(HistoryFile, StartWithBrokenSettingsReportsItThenLoadsHistory)
{
    WriteFile(".console_settings", "<settings/>");
    WriteFile(".cvar_history", "console.version\n");
    DropConsole& console = TestConsole();
    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Log: Loading file \".console_settings\".",
        "Error: Error: Could not load \".console_settings\".",
        "Command: console.version", "Function: console.version"}));
}

TEST(HistoryFile, FirstStartWithoutFilesAddsNothing)
{
    DropConsole& console = TestConsole();
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(console.nLineSpacing, 2);
}

TEST(HistoryFile, InitialScriptRunsAtStart)
{
    WriteFile("initial.script", "console.LineSpacing = 5\n");
    DropConsole& console = TestConsole();
    EXPECT_EQ(console.nLineSpacing, 5);
}

// A directory of that name is no script: nothing runs and nothing is said.
TEST(HistoryFile, InitialScriptDirectoryIsSkippedSilently)
{
    ASSERT_EQ(mkdir("initial.script", 0755), 0);
    DropConsole& console = TestConsole();
    EXPECT_TRUE(console.lines.empty());
}

// A million lines load in one pass; the buffer keeps the newest 100 lines.
TEST(HistoryFile, MillionLineFileKeepsTheNewestLines)
{
    DropConsole& console = TestConsole();
    {
        std::ofstream file("huge_history", std::ios::binary);
        for (int i = 0; i < 1000000; i++)
            file << "console.version\n";
        file << "find last\n";
    }
    EXPECT_TRUE(Type(console, "console.history.load huge_history"));
    ASSERT_EQ(console.lines.size(), 100u);
    EXPECT_EQ(Shown(console)[97], "Command: find last");
    EXPECT_EQ(Shown(console)[98], "Function: find last");
}
