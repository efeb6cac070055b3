// condump: the shown lines of the log, oldest first, as plain text.
#include "console/DropConsole.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Makes the test window and console on the first call only; later calls reuse them, and every call
// empties the lines so a dump counts only the current test's lines.
DropConsole& DumpConsole()
{
    if (!CurrentConsole) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        new DropConsole(); // lives until the process ends
        CurrentConsole->CheckInit();
    }
    CurrentConsole->lines.clear();
    return *CurrentConsole;
}

// Runs the line as if typed with the cursor at its end, then empties the edit line, which
// ExecuteCommandLine leaves as it found it.
bool Typed(DropConsole& console, const std::string& line)
{
    console.lineLeft = line;
    console.lineRight.clear();
    const bool ok = console.ExecuteCommandLine(true);
    console.lineLeft.clear();
    return ok;
}

} // namespace

TEST(Condump, ShownLinesOldestFirst)
{
    DropConsole& console = DumpConsole();
    console.Printf("one");
    // A line added with display off, like the hidden copy kept of each typed command, is left out
    // of the dump.
    console.AddLine("typed only", Command, false);
    console.PrintError("two: an error");
    console.PrintHelp("three  with  blanks ");
    Typed(console, "console.notify.lines");
    EXPECT_TRUE(Typed(console, "condump dump.txt"));
    EXPECT_EQ(ReadFile("dump.txt"),
              "one\ntwo: an error\nthree  with  blanks \nconsole.notify.lines = 3\n");
    ASSERT_GE(console.lines.size(), 2u);
    // Lines are held newest first: lines[0] is the echo of the condump command and lines[1] is its
    // report just before it.
    EXPECT_EQ(console.lines[1].text, "Dumped 4 lines to \"dump.txt\".");
    EXPECT_EQ(console.lines[1].kind, Log);
    // A second dump holds the first one's lines too; the file is replaced whole.
    EXPECT_TRUE(Typed(console, "condump dump.txt"));
    // 6 is the first dump's 4 shown lines plus its report and its echo; the hidden command copies
    // still add nothing.
    EXPECT_EQ(console.lines[1].text, "Dumped 6 lines to \"dump.txt\".");
}

TEST(Condump, Errors)
{
    DropConsole& console = DumpConsole();
    // The result is ignored: the rows below need only that a directory of this name exists.
    mkdir("adir", 0755);
    struct Row { const char* line; const char* error; };
    const Row rows[] = {
        {"condump nodir/dump.txt", "Error: could not save \"nodir/dump.txt\": No such file or directory."},
        {"condump adir", "Error: could not save \"adir\": Is a directory."},
        {"condump", "usage: condump FILE"},
    };
    for (const Row& r : rows) {
        // Cleared per row so lines[1] is this row's report, just before the command's echo.
        console.lines.clear();
        EXPECT_FALSE(Typed(console, r.line)) << r.line;
        ASSERT_GE(console.lines.size(), 2u) << r.line;
        EXPECT_EQ(console.lines[1].text, r.error) << r.line;
        EXPECT_EQ(console.lines[1].kind, Error) << r.line;
    }
    EXPECT_FALSE(FileExists("nodir/dump.txt"));
    struct stat info;
    ASSERT_EQ(stat("adir", &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}
