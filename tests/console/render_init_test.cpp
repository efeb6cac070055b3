// The console's initialisation and GL objects against the window's life:
// first use before the window has a viewport (the console initialises fully
// once one exists), a minimised window's empty frame, exit while minimised,
// and a window closed and opened again.
#include "console/DropConsole.h"
#include "console/GLFont.h"
#include "tests/common/TestWindow.h"
#include "tests/console/render_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>

TEST(RenderInit, EmptyViewportDefersInitialisation)
{
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    // The history file and the initial script must each be used once.
    FILE* history = fopen(".cvar_history", "w");
    ASSERT_TRUE(history);
    fputs("console.BlinkRate\n", history);
    fclose(history);
    FILE* script = fopen("initial.script", "w");
    ASSERT_TRUE(script);
    fputs("console.MaxLines = 150\n", script);
    fclose(script);

    glViewport(0, 0, 0, 0);
    DropConsole* con = new DropConsole(); // leaked: one console per process
    con->Printf("before the window");
    EXPECT_EQ(con->viewport[2], 0);
    con->RenderConsole();
    EXPECT_EQ(con->viewport[2], 0);

    glViewport(0, 0, 1024, 768);
    EXPECT_NO_THROW(con->ToggleConsole());
    EXPECT_EQ(con->viewport[2], 1024);
    EXPECT_EQ(con->viewport[3], 768);
    EXPECT_TRUE(con->bIsOpen);
    EXPECT_NO_THROW(con->RenderConsole());
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    int historyLines = 0, scriptLines = 0;
    for (const ConsoleLine& line : con->lines) {
        historyLines += line.kind == Command && line.text == "console.BlinkRate";
        scriptLines += line.kind == Command && line.text == "console.MaxLines = 150";
    }
    EXPECT_EQ(historyLines, 1);
    EXPECT_EQ(scriptLines, 1);
    EXPECT_EQ(con->nMaxLines, 150);
    int early = 0;
    for (const ConsoleLine& line : con->lines)
        early += line.text == "before the window";
    EXPECT_EQ(early, 1);
}

namespace {

void WriteFile(const char* name, const char* text)
{
    FILE* f = fopen(name, "w");
    ASSERT_TRUE(f);
    fputs(text, f);
    fclose(f);
}

std::vector<unsigned char> Picture()
{
    std::vector<unsigned char> rgb(1024 * 768 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

} // namespace

// A minimised window gives a 0 x 0 viewport for a frame: nothing is drawn,
// nothing changes, and the console is not initialised a second time.
TEST(RenderInit, EmptyFrameBetweenTwoChangesNothing)
{
    WriteFile(".cvar_history", "console.BlinkRate\n");
    WriteFile("initial.script", "console.MaxLines = 150\n");
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    DropConsole& con = *new DropConsole(); // leaked: one console per process
    con.ToggleConsole();
    render_test::AgeTimer(con.animTimer, 1.0);
    render_test::HoldCursor(con, true);
    con.lineLeft = "typed";
    render_test::DrawFrame(con);
    const std::vector<unsigned char> first = Picture();
    const std::deque<ConsoleLine> lines = con.lines;
    ASSERT_FALSE(lines.empty()); // the history and the script ran

    glViewport(0, 0, 0, 0);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<unsigned char> cleared = Picture();
    con.RenderConsole();
    con.DrawScreenText(0, 0, "not drawn", con.logColor);
    glFinish();
    EXPECT_TRUE(Picture() == cleared);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(con.bIsOpen);
    EXPECT_EQ(con.viewport[2], 1024);

    glViewport(0, 0, 1024, 768);
    render_test::DrawFrame(con);
    EXPECT_TRUE(Picture() == first);
    ASSERT_EQ(con.lines.size(), lines.size());
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(con.lines[i].text, lines[i].text);
    EXPECT_EQ(con.lineLeft, "typed");
    EXPECT_EQ(con.nMaxLines, 150);
}

// Exiting while minimised still saves the history of a console that was
// initialised.
TEST(RenderInit, ExitWhileMinimisedSavesTheHistory)
{
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    DropConsole* con = new DropConsole();
    con->ToggleConsole();
    con->lineLeft = "console.LineSpacing";
    con->ExecuteCommandLine(true);
    glViewport(0, 0, 0, 0);
    con->RenderConsole();
    delete con;
    FILE* history = fopen(".cvar_history", "r");
    ASSERT_TRUE(history);
    char line[64] = {};
    EXPECT_TRUE(fgets(line, sizeof(line), history));
    fclose(history);
    EXPECT_STREQ(line, "console.LineSpacing\n");
}

// A program that closes its window and opens a new one (a new context, the
// glyph texture gone with the old) tells the console, which makes its
// objects again: by ReleaseGL before, or ContextLost after.
TEST(RenderInit, NewWindowStillDrawsText)
{
    DropConsole& con = render_test::OpenConsole();
    render_test::HoldCursor(con, false);
    con.lineLeft = "abc";
    con.AddLine("a line", Log, true);
    render_test::DrawFrame(con);
    ASSERT_EQ(render_test::InputRow(), "> abc");

    for (bool release : {true, false}) {
        SCOPED_TRACE(release ? "ReleaseGL before" : "ContextLost after");
        const GLuint old = con.pFont->texture;
        if (release)
            con.ReleaseGL();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
        ASSERT_TRUE(SDL_SetVideoMode(1024, 768, 32, SDL_OPENGL));
        glViewport(0, 0, 1024, 768);
        EXPECT_FALSE(glIsTexture(old)); // a new context indeed
        if (!release)
            con.ContextLost();
        render_test::DrawFrame(con);
        EXPECT_EQ(render_test::InputRow(), "> abc");
        EXPECT_EQ(render_test::LogRow(0), "a line");
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}
