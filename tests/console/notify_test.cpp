// Notify lines: which lines show (the newest, within their time, only those
// added while closed), read back from the frame at the top-left, in their
// colours, over a wireframe scene too, with the GL state left as it was.
#include "tests/console/render_fixture.h"

#include "console/SDLInput.h"
#include "tests/common/TestEvents.h"

#include <fstream>

using namespace render_test;

namespace {

// Notify row i (0: the top one): its cells' top row is 8 + 14 i pixels
// below the window's top, which puts the glyph origin 10 rows lower.
std::string NotifyRow(int i)
{
    return ReadRow(kLogX, kHeight - 1 - (8 + 14 * i) - 10, 60);
}

// The console closed, no lines, the settings at their defaults.
DropConsole& ClosedConsole()
{
    DropConsole& con = Console();
    if (con.bIsOpen)
        con.ToggleConsole();
    AgeTimer(con.animTimer, 1.0);
    con.ConsoleHeight();
    con.lines.clear();
    con.notify.Clear();
    *con.notify.maxLines = 3;
    *con.notify.seconds = 3.0f;
    return con;
}

void Age(DropConsole& con, double seconds)
{
    for (NotifyLine& line : con.notify.lines)
        line.time -= seconds;
}

} // namespace

TEST(Notify, WhichLinesAreVisible)
{
    struct Row { const char* name; std::vector<double> ages; int maxLines; float seconds; int visible; };
    const Row rows[] = {
        {"none", {}, 3, 3.0f, 0},
        {"all young", {2.0, 1.0, 0.0}, 3, 3.0f, 3},
        {"the newest of five", {0.4, 0.3, 0.2, 0.1, 0.0}, 3, 3.0f, 3},
        {"the old ones drop", {3.5, 2.9, 0.0}, 3, 3.0f, 2},
        {"exactly at the time", {3.0, 0.0}, 3, 3.0f, 1},
        {"all old", {9.0, 8.0}, 3, 3.0f, 0},
        {"off", {0.0}, 0, 3.0f, 0},
        {"negative count", {0.0}, -2, 3.0f, 0},
        {"zero time", {0.0}, 3, 0.0f, 0},
        {"one line", {1.0, 0.5}, 1, 3.0f, 1},
    };
    for (const Row& r : rows) {
        int maxLines = 10;
        float seconds = r.seconds;
        NotifyLines notify;
        notify.maxLines = &maxLines;
        notify.seconds = &seconds;
        const double now = 100.0;
        for (double age : r.ages)
            notify.Add("x", Log, now - age);
        maxLines = r.maxLines;
        EXPECT_EQ(notify.Visible(now), r.visible) << r.name;
    }
    // Only as many lines as may show are kept.
    int maxLines = 2;
    float seconds = 3.0f;
    NotifyLines notify{{}, &maxLines, &seconds};
    for (const char* text : {"a", "b", "c"})
        notify.Add(text, Log, 0.0);
    ASSERT_EQ(notify.lines.size(), 2u);
    EXPECT_EQ(notify.lines.front().text, "b");
}

TEST(Notify, NewestLinesAtTheTopLeftUntilTheirTime)
{
    DropConsole& con = ClosedConsole();
    con.Printf("first");
    con.Printf("second");
    con.PrintError("third is an error");
    con.AddLine("history only", Command, false);
    con.PrintHelp("fourth");
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "second");
    EXPECT_EQ(NotifyRow(1), "third is an error");
    EXPECT_EQ(NotifyRow(2), "fourth");
    EXPECT_EQ(NotifyRow(3), "");
    // In the lines' colours: the error's first glyph and the log line's.
    const auto inkOf = [](int row) {
        const int y0 = kHeight - 1 - (8 + 14 * row) - 10;
        for (int y = y0 - 3; y < y0 + 11; y++)
            for (int x = kLogX; x < kLogX + 8; x++) {
                const Pixel p = ReadPixel(x, y);
                if (p.r + p.g + p.b > 250)
                    return p;
            }
        return Pixel{0, 0, 0};
    };
    const Pixel log = inkOf(0), error = inkOf(1);
    EXPECT_EQ((int)log.r, 255);
    EXPECT_EQ((int)log.g, 255);
    EXPECT_EQ((int)log.b, 64);
    EXPECT_EQ((int)error.r, 255);
    EXPECT_EQ((int)error.g, 128);
    EXPECT_EQ((int)error.b, 64);

    Age(con, 2.0);
    con.Printf("fifth");
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "third is an error");
    EXPECT_EQ(NotifyRow(2), "fifth");
    Age(con, 1.5); // the three older ones are 3.5 s old now
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "fifth");
    EXPECT_EQ(NotifyRow(1), "");
    Age(con, 2.0);
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "");

    // The settings act at once.
    con.Printf("sixth");
    *con.notify.seconds = 0.5f;
    Age(con, 0.6);
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "");
    *con.notify.seconds = 3.0f;
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "sixth");
    *con.notify.maxLines = 0;
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "");
}

// Lines shown before the console opened, and lines added while it was open,
// do not show once it closes: they are in the log.
TEST(Notify, NothingFromWhileTheConsoleWasOpen)
{
    DropConsole& con = ClosedConsole();
    con.Printf("before");
    con.ToggleConsole();
    con.Printf("while open");
    con.ToggleConsole();
    AgeTimer(con.animTimer, 1.0);
    con.ConsoleHeight();
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "");
    con.Printf("after");
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "after");
}

// What a bound key's command prints shows; the key's own line does not.
TEST(Notify, TheOutputOfABoundKey)
{
    DropConsole& con = ClosedConsole();
    con.lineLeft = "bind f5 \"console.notify.time; echo two\"";
    con.ExecuteCommandLine(true);
    con.lineLeft.clear();
    con.notify.Clear();
    EXPECT_TRUE(ConsoleHandleSDLEvent(con, KeyDown(SDLK_F5)));
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "console.notify.time = 3");
    EXPECT_EQ(NotifyRow(1), "two");
    EXPECT_EQ(NotifyRow(2), "");
}

// Over a wireframe, lit, textured, depth-tested scene the text is drawn filled
// and the scene's state is as it was afterwards.
TEST(Notify, FilledOverAWireframeSceneStateKept)
{
    DropConsole& con = ClosedConsole();
    con.Printf("Wide Mm");
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glColor3f(0.25f, 0.5f, 0.75f);
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "Wide Mm");
    GLint mode[2];
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_LINE);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
}

// The history read at start echoes last run's lines into the log; they are
// not shown over the scene.
TEST(Notify, NotTheHistoryReadAtStart)
{
    std::ofstream(".cvar_history") << "console.notify.lines\nfind notify\n";
    DropConsole& con = Console();
    EXPECT_TRUE(con.notify.lines.empty());
    DrawFrame(con);
    EXPECT_EQ(NotifyRow(0), "");
}
