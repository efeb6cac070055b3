// The console's line buffer: size limit, script recording and the formatted
// print operations.
#include "console/DropConsole.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

namespace {

// Returns one console shared by every test in the process, built on the first call after opening a
// 1024x768 test window, so its lines and nMaxHistory carry over from one test to the next.
DropConsole& Console()
{
    static DropConsole* console = nullptr;
    if (!console) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        console = new DropConsole(); // leaked: one console per process
        console->CheckInit();
        console->lines.clear();
    }
    return *console;
}

void AddNumbered(DropConsole& con, int from, int count)
{
    // Prints "line from" up to "line from+count-1"; each Printf puts its line at the front, so the
    // highest number ends up newest.
    for (int i = from; i < from + count; i++)
        con.Printf("line %d", i);
}

} // namespace

TEST(LogBuffer, MaxHistoryLimitsTheBuffer)
{
    DropConsole& con = Console();
    struct Case {
        int maxHistory; // set before adding
        int add;
        size_t size;     // afterwards
        const char* oldest;
    };
    const Case cases[] = {
        {100, 150, 100, "line 50"},  // the oldest lines go
        {10, 5, 100, "line 55"},     // lowered: no growth, no shrinking
        {1000, 3, 103, "line 55"},   // raised: grows again
        {0, 4, 103, "line 59"},      // 0: each line replaces the oldest
    };
    // Carries the numbering across cases, so the newest line in each case is "line next-1".
    int next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxHistory);
        con.nMaxHistory = c.maxHistory;
        AddNumbered(con, next, c.add);
        next += c.add;
        EXPECT_EQ(con.lines.size(), c.size);
        // back() is the oldest line and front() the newest.
        EXPECT_EQ(con.lines.back().text, c.oldest);
        EXPECT_EQ(con.lines.front().text, "line " + std::to_string(next - 1));
    }
}

TEST(LogBuffer, LimitOfZeroKeepsOneLine)
{
    DropConsole& con = Console();
    // Zero and negative limits both keep exactly the newest line in a buffer that starts empty.
    for (int limit : {0, -5}) {
        con.lines.clear();
        con.nMaxHistory = limit;
        AddNumbered(con, 0, 3);
        ASSERT_EQ(con.lines.size(), 1u);
        EXPECT_EQ(con.lines.front().text, "line 2");
    }
}

TEST(LogBuffer, RecordingCopiesEveryKindButErrors)
{
    DropConsole& con = Console();
    con.bIsRecording = true;
    con.Printf("log %d", 1);
    con.PrintError("error %d", 2);
    con.PrintHelp("help %d", 3);
    con.AddLine("terrain.generate", Command, false);
    con.AddLine("function echo", Function, true);
    con.bIsRecording = false;
    con.Printf("not recorded");

    struct Row {
        const char* text;
        LineKind kind;
        bool display;
    };
    // Error lines go to lines but never to scriptLines; the order is newest first, like lines.
    const Row recorded[] = {// newest first
        {"function echo", Function, true},
        {"terrain.generate", Command, false},
        {"help 3", Help, true},
        {"log 1", Log, true},
    };
    ASSERT_EQ(con.scriptLines.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(con.scriptLines[i].text, recorded[i].text);
        EXPECT_EQ(con.scriptLines[i].kind, recorded[i].kind);
        EXPECT_EQ(con.scriptLines[i].display, recorded[i].display);
    }
    // The five lines above plus "not recorded": index 0 is "not recorded", so the error sits at 4
    // and the first log line at 5.
    EXPECT_EQ(con.lines.size(), 6u);
    EXPECT_EQ(con.lines[4].text, "error 2");
    EXPECT_EQ(con.lines[4].kind, Error);
}

TEST(LogBuffer, FormattedLinesAreCutAt1023Characters)
{
    DropConsole& con = Console();
    const std::string long2000(2000, 'x');
    // 2000 characters are cut to 1023, while 1022 'e's plus '!' come to exactly 1023 and stay
    // whole.
    con.Printf("%s", long2000.c_str());
    con.PrintError("%s!", std::string(1022, 'e').c_str());
    const char* none = nullptr;
    con.Printf(none); // adds nothing
    con.PrintHelp("%d%%", 100);

    ASSERT_EQ(con.lines.size(), 3u);
    EXPECT_EQ(con.lines[2].text, std::string(1023, 'x'));
    EXPECT_EQ(con.lines[1].text, std::string(1022, 'e') + "!");
    EXPECT_EQ(con.lines[0].text, "100%");
    EXPECT_EQ(con.lines[0].kind, Help);
    EXPECT_TRUE(con.lines[0].display);
}
