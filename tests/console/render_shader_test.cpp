// The shader renderer against the fixed-function renderer in a context that
// has both: the same pixels for every picture the console makes (the frames
// of render_cases.h: the band and its text, notify lines, screen text),
// the log rows cached and drawn every frame, with the glyph texture and
// without, and no GL error.
#include "console/GLFont.h"
#include "tests/console/render_cases.h"
#include "tests/console/render_fixture.h"

using namespace render_test;

namespace {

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

} // namespace

TEST(RenderShader, SamePixelsAsFixedFunction)
{
    DropConsole& con = OpenConsole();
    const std::vector<FrameCase> cases = FrameCases();
    for (bool untextured : {false, true})
        for (bool cached : {false, true})
            for (const FrameCase& c : cases) {
                SCOPED_TRACE(c.name + (untextured ? ", untextured" : "") + (cached ? ", cached" : ""));
                con.pFont->bPreferUntextured = untextured;
                con.bCacheText = cached;
                PrepareFrame(con, c);
                const std::vector<unsigned char> fixed = PictureWith(con, ConsoleRenderer::FixedFunction, c.draw);
                const std::vector<unsigned char> shader = PictureWith(con, ConsoleRenderer::Shader, c.draw);
                EXPECT_EQ(Differing(fixed, shader), 0);
                EXPECT_EQ(con.pFont->texture == 0, untextured);
            }
    con.SetRenderer(ConsoleRenderer::Auto);
}
