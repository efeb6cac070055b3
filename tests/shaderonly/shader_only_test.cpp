// The console built without its fixed-function renderer
// (DROPCONSOLE_FIXED_FUNCTION=0, as every WebGL build is), in a context that
// has that pipeline: asking for it draws with the shaders, says so once on
// stderr, and the picture is the shader renderer's; nothing aborts.
#include "console/DropConsole.h"
#include "console/GLFont.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::vector<unsigned char> Band(DropConsole& console)
{
    glClearColor(0.2f, 0.3f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    console.RenderConsole();
    glFinish();
    std::vector<unsigned char> rgb(1024 * 768 * 3);
    glReadPixels(0, 0, 1024, 768, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

TEST(ShaderOnly, FixedFunctionAskedDrawsWithShadersAndSaysSo)
{
    ASSERT_TRUE(OpenTestWindow());
    DropConsole console;
    for (int i = 0; i < 40; i++)
        console.Printf("line %d of the log, long enough to show ink", i);
    console.bIsOpen = true;
    console.bIsAnimating = false;
    console.fBlinkRate = 0.0f; // the cursor held still

    console.SetRenderer(ConsoleRenderer::Shader);
    const std::vector<unsigned char> shaders = Band(console);

    const struct {
        const char* name;
        ConsoleRenderer asked;
        const char* said; // on stderr at the first drawing
    } cases[] = {
        {"fixed-function asked", ConsoleRenderer::FixedFunction,
         "console: this build has no fixed-function renderer; drawing with shaders\n"},
        {"said once: a second drawing", ConsoleRenderer::FixedFunction, ""},
        {"auto", ConsoleRenderer::Auto, ""},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (first || c.asked != ConsoleRenderer::FixedFunction)
            console.SetRenderer(c.asked);
        first = false;
        testing::internal::CaptureStderr();
        const std::vector<unsigned char> picture = Band(console);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        ASSERT_TRUE(console.pFont && console.pFont->bCreated);
        EXPECT_TRUE(console.pFont->bShader);
        EXPECT_TRUE(picture == shaders);
    }
}
