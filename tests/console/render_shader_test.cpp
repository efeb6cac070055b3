// The shader renderer against the fixed-function renderer in a context that
// has both: the same pixels for every picture the console makes (the band
// and its text over the cases of render_cases.h, notify lines, screen text),
// the log rows cached and drawn every frame, with the glyph texture and
// without, and no GL error.
#include "console/GLFont.h"
#include "tests/console/render_cases.h"
#include "tests/console/render_fixture.h"

using namespace render_test;

namespace {

const Pixel kScene = {90, 140, 60};

// The picture `draw` makes with the renderer given, from objects made anew.
std::vector<unsigned char> PictureWith(DropConsole& con, ConsoleRenderer renderer,
                                       const std::function<void(DropConsole&)>& draw)
{
    con.SetRenderer(renderer);
    draw(con);
    glFinish();
    EXPECT_EQ(con.pFont->bShader, renderer == ConsoleRenderer::Shader);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    return Picture();
}

void DrawOverScene(DropConsole& con)
{
    DrawFrame(con, kScene);
}

} // namespace

TEST(RenderShader, SamePixelsAsFixedFunction)
{
    DropConsole& con = OpenConsole();
    struct Case {
        std::string name;
        std::function<void(DropConsole&)> set;
        std::function<void(DropConsole&)> draw;
    };
    std::vector<Case> cases;
    for (const PictureCase& c : PictureCases())
        cases.push_back({c.name, c.set, DrawOverScene});
    cases.push_back({"notify lines over the closed console",
                     [](DropConsole& c) {
                         c.bIsOpen = false;
                         c.bIsAnimating = false;
                         c.Printf("a log line");
                         c.PrintError("an error line");
                         c.PrintHelp("%s", Text(140, 5).c_str());
                     },
                     DrawOverScene});
    cases.push_back({"screen text in a viewport away from the origin", [](DropConsole&) {},
                     [](DropConsole& c) {
                         DrawFrame(c, kScene);
                         glViewport(200, 100, 500, 400);
                         c.DrawScreenText(16, 7, "Fps: 60 \x01\xe9 ~|}", {0.25f, 1.0f, 0.5f, 1.0f});
                         c.DrawScreenText(-4, 390, Text(80, 9).c_str(), {1, 1, 1, 1});
                         glViewport(0, 0, kWidth, kHeight);
                     }});
    for (bool untextured : {false, true})
        for (bool cached : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name + (untextured ? ", untextured" : "") + (cached ? ", cached" : ""));
                con.pFont->bPreferUntextured = untextured;
                con.bCacheText = cached;
                Defaults(con);
                OpenConsole();
                FillVariedLog(con);
                c.set(con);
                HoldCursor(con, true);
                const std::vector<unsigned char> fixed = PictureWith(con, ConsoleRenderer::FixedFunction, c.draw);
                const std::vector<unsigned char> shader = PictureWith(con, ConsoleRenderer::Shader, c.draw);
                EXPECT_EQ(Differing(fixed, shader), 0);
                EXPECT_EQ(con.pFont->texture == 0, untextured);
            }
    con.SetRenderer(ConsoleRenderer::Auto);
}
