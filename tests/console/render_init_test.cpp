// First use of the console before the window has a viewport: the console
// stays uninitialised and initialises fully once a viewport exists.
#include "console/DropConsole.h"
#include "tests/common/TestWindow.h"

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
