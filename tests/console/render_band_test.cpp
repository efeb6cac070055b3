// The console's band: open/close animation, height and background blending.
#include "tests/console/render_fixture.h"

#include <cmath>

using namespace render_test;

namespace {

// The band's lower edge found on a column right of any text: the lowest row
// that is no longer the black scene.
int BandHeight()
{
    // Rows are scanned from the bottom up, because glReadPixels counts from the bottom. The first
    // pixel that is not black marks the band's lower edge, so the height is kHeight minus that
    // row. For example, a full band starting at row 192 gives 768 - 192 = 576.
    for (int y = 0; y < kHeight; y++) {
        const Pixel p = ReadPixel(900, y);
        if (p.r || p.g || p.b)
            return kHeight - y;
    }
    // A column that is black all the way up means a closed console, so the height is 0.
    return 0;
}

// A toggle `seconds` ago, from a finished open or closed state.
void ToggleAgo(DropConsole& con, bool open, double seconds)
{
    // Reaches the finished `open` state first, so that the toggle below always runs in the
    // opposite direction.
    if (con.bIsOpen != open)
        con.ToggleConsole();
    // One second is past every animation time in the cases (at most 0.1 s), and ConsoleHeight then
    // notices that the animation has ended.
    AgeTimer(con.animTimer, 1.0);
    con.ConsoleHeight();
    // This is the toggle under test, started `seconds` ago by aging the timer instead of by
    // waiting.
    con.ToggleConsole();
    AgeTimer(con.animTimer, seconds);
}

} // namespace

TEST(RenderBand, HeightFollowsTheAnimation)
{
    DropConsole& con = Console();
    struct Case {
        bool opening;
        float animTime;
        double seconds; // since the toggle
        int lowest, highest;
        bool animating;
    };
    // The ranges expect a linear slide. Opening for 0.05 s of 0.1 s gives half of 576, which is
    // 288, and 0.025 s gives 144. The extra pixels allow for time that passes before the frame is
    // drawn, so opening ranges have slack upwards and closing ranges downwards.
    const Case cases[] = {
        {true, 0.1f, 1.0, 576, 576, false},
        {true, 0.1f, 0.05, 288, 290, true},
        {true, 0.1f, 0.025, 144, 146, true},
        {false, 0.1f, 0.05, 286, 288, true},
        {false, 0.1f, 1.0, 0, 0, false},
        {true, 0.0f, 0.001, 576, 576, false}, // no animation: final state at once
        {false, 0.0f, 0.001, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.opening ? "opening " : "closing ")
                                        << c.seconds << " s of " << c.animTime);
        con.fAnimTime = c.animTime;
        // Starts from the finished state opposite to c.opening, so the toggle moves the band in
        // the case's direction.
        ToggleAgo(con, !c.opening, c.seconds);
        DrawFrame(con);
        const int h = BandHeight();
        EXPECT_GE(h, c.lowest);
        EXPECT_LE(h, c.highest);
        // The console is still animating only while `seconds` is below the animation time.
        EXPECT_EQ(con.bIsAnimating, c.animating);
        EXPECT_EQ(con.bIsOpen, c.opening);
    }
}

TEST(RenderBand, ClosedConsoleLeavesTheFrameAlone)
{
    DropConsole& con = Console();
    // Console() returns the same object for the whole process, and the last case above ends with
    // it closed.
    ASSERT_FALSE(con.bIsOpen);
    const Pixel scene = {200, 100, 50};
    DrawFrame(con, scene);
    // The rows cover the band's area and the area below it. A closed console must leave every one
    // of them as the cleared scene.
    for (int y : {0, 200, 400, 767}) {
        const Pixel p = ReadPixel(10, y);
        EXPECT_EQ(p.r, 200);
        EXPECT_EQ(p.g, 100);
        EXPECT_EQ(p.b, 50);
    }
}

TEST(RenderBand, BackgroundBlendsTheConsoleColourOverTheScene)
{
    DropConsole& con = OpenConsole();
    const Pixel scene = {200, 100, 50};
    struct Case {
        ConsoleVars::GLColor color;
    };
    const Case cases[] = {
        {{25 / 255.0f, 60 / 255.0f, 130 / 255.0f, 120 / 255.0f}}, // the default
        {{1.0f, 0.0f, 0.5f, 0.25f}},
    };
    for (const Case& c : cases) {
        con.consoleColor = c.color;
        DrawFrame(con, scene);
        const float a = c.color.a;
        const Pixel inside = ReadPixel(900, 500);
        EXPECT_NEAR(inside.r, c.color.r * 255 * a + 200 * (1 - a), 1.5);
        EXPECT_NEAR(inside.g, c.color.g * 255 * a + 100 * (1 - a), 1.5);
        EXPECT_NEAR(inside.b, c.color.b * 255 * a + 50 * (1 - a), 1.5);
        // Below the band and in the column left of the scissor box: the scene.
        for (const Pixel& p : {ReadPixel(900, kHeight - kBand - 1), ReadPixel(0, 500)}) {
            EXPECT_EQ(p.r, 200);
            EXPECT_EQ(p.g, 100);
            EXPECT_EQ(p.b, 50);
        }
    }
}

TEST(RenderBand, StateIsRestoredAfterDrawing)
{
    DropConsole& con = OpenConsole();
    // Each setting differs from what a band drawing would need, so the test catches any setting
    // the console leaves changed.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    DrawFrame(con);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Scissor was off before the draw, so the console must turn it off again after clipping to its
    // box.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLint mode = 0, viewport[4] = {};
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
