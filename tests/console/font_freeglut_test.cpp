// The console font against freeglut's GLUT_BITMAP_8_BY_13, where its glyph
// table came from: every glyph through the glyph texture, and a console frame
// with a line of each kind and the input row with its cursor, draw the same
// pixels as glutBitmapCharacter; and the table's bits, read the way
// console/Font8x13.h describes them, are the pixels freeglut draws.
#include "console/Font8x13.h"
#include "console/GLFont.h"
#include "tests/console/render_fixture.h"
#include "tests/console/render_reference.h"

#include <GL/freeglut.h>

#include <cstdio>

using namespace render_test;

namespace {

typedef std::vector<unsigned char> Image;

Image ReadImage(int height = kHeight)
{
    Image rgb(kWidth * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// "" for equal images, else the first pixel that differs.
std::string FirstDifference(const Image& a, const Image& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) {
            const size_t pixel = i / 3;
            char text[64];
            snprintf(text, sizeof(text), "pixel (%d, %d) differs",
                     (int)(pixel % kWidth), (int)(pixel / kWidth));
            return text;
        }
    return "";
}

bool HasInk(const Image& image)
{
    for (unsigned char v : image)
        if (v)
            return true;
    return false;
}

bool HasColour(const Image& image, Pixel colour)
{
    for (size_t i = 0; i + 2 < image.size(); i += 3)
        if (image[i] == colour.r && image[i + 1] == colour.g && image[i + 2] == colour.b)
            return true;
    return false;
}

// glutBitmapCharacter ends the process unless glutInit ran first.
void InitGlut()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static char name[] = "font_freeglut_test";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
}

// One pixel per unit, origin at the window's lower left; white on black.
void PixelOrtho()
{
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D); // left on by the glyph texture's drawing
    glDisable(GL_ALPHA_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
}

float RasterX()
{
    GLfloat position[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    return position[0];
}

// Each glyph alone in a cell of a 32-column grid, then all 96 as one text
// from (16, 40), through `draw`.
template <typename Draw>
void DrawEveryGlyph(Draw draw)
{
    PixelOrtho();
    for (int i = 0; i < 96; i++)
        draw(16 + 12 * (i % 32), 100 + 20 * (i / 32), std::string(1, (char)(32 + i)));
    std::string all;
    for (int c = 32; c < 128; c++)
        all += (char)c;
    draw(16, 40, all);
    glFinish();
}

} // namespace

TEST(FontFreeglut, EveryGlyphAsFreeglutDrawsIt)
{
    ASSERT_TRUE(OpenTestWindow(kWidth, kHeight));
    InitGlut();
    // The texture is uploaded from the table: the caller's unpack state must
    // neither spoil the glyphs nor be changed by the upload.
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    GLFont font;
    font.CreateDeviceObjects();
    ASSERT_NE(font.texture, 0u);
    GLint lsbFirst = 0, rowLength = 0, alignment = 0;
    glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsbFirst);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(lsbFirst, GL_TRUE);
    EXPECT_EQ(rowLength, 3);
    EXPECT_EQ(alignment, 8);

    const ConsoleVars::GLColor white = {1, 1, 1, 1};
    DrawEveryGlyph([&](int x, int y, const std::string& text) {
        font.AddText(x, y, text.c_str(), (int)text.size(), white, kWidth);
        font.Flush();
    });
    const Image table = ReadImage(200);

    DrawEveryGlyph([](int x, int y, const std::string& text) {
        glRasterPos2f((float)x, (float)y);
        for (char c : text)
            glutBitmapCharacter(GLUT_BITMAP_8_BY_13, (unsigned char)c);
    });
    const Image glut = ReadImage(200);

    EXPECT_TRUE(HasInk(glut));
    EXPECT_EQ(FirstDifference(table, glut), "");
    EXPECT_EQ(RasterX(), 16.0f + 96 * 8);
}

TEST(FontFreeglut, ConsoleFrameAsFreeglutDrawsIt)
{
    DropConsole& con = OpenConsole();
    con.fBlinkRate = 0; // the cursor stays on: both frames show it
    struct Case {
        const char* text;
        LineKind kind;
    };
    const Case cases[] = {
        {"Help: find text ... lists the names containing a text", Help},
        {"ERROR: unknown name 'terrain.generat' (~`|\\) #$%^&*", Error},
        {"terrain.generate 1.5 -2 [0.25] {x} <y> @z", Function},
        {"wireframe = 1; lighting = 0 \"quoted\" ?!", Command},
        {"Camera Pos: (256.00, 180.25, 256.00) _+=/,.", Log},
    };
    for (const Case& c : cases)
        con.AddLine(c.text, c.kind, true);
    con.lineLeft = "terrain.gen";
    con.lineRight = "erate 12 34";

    const Pixel scene = {40, 90, 60};
    DrawFrame(con, scene);
    const Image table = ReadImage();
    // Every line kind's colour and the input row's are on screen.
    const Pixel colours[] = {{255, 255, 64}, {255, 255, 255}, {64, 255, 64},
                             {255, 128, 64}, {110, 130, 200}};
    for (const Pixel& c : colours)
        EXPECT_TRUE(HasColour(table, c)) << (int)c.r << " " << (int)c.g << " " << (int)c.b;
    EXPECT_EQ(InputRow(), "> terrain.gen?rate 12 34"); // '?': the cursor over the 'e'

    // The frame as it was drawn glyph by glyph, each glyph from freeglut.
    InitGlut();
    const GLuint base = glGenLists(96);
    for (int i = 0; i < 96; i++) {
        glNewList(base + i, GL_COMPILE);
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, 32 + i);
        glEndList();
    }
    render_reference::DrawReferenceFrame(con, scene, base);
    EXPECT_EQ(FirstDifference(table, ReadImage()), "");
}

TEST(FontFreeglut, TableBitsAreThePixelsFreeglutDraws)
{
    ASSERT_TRUE(OpenTestWindow(kWidth, kHeight));
    InitGlut();
    const int x0 = 100, y0 = 100, margin = 8;
    for (int code = 32; code < 128; code++) {
        SCOPED_TRACE(code);
        const FontGlyph* g = Font8x13Glyph(code);
        ASSERT_TRUE(g);
        PixelOrtho();
        glRasterPos2f((float)x0, (float)y0);
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, code);
        EXPECT_EQ(RasterX(), (float)(x0 + g->advance));
        glFinish();

        // The glyph's box and a margin around it, which must stay blank.
        const int left = x0 - g->xorig, bottom = y0 - g->yorig;
        const int width = g->width + 2 * margin, height = g->height + 2 * margin;
        std::vector<Pixel> block(width * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(left - margin, bottom - margin, width, height, GL_RGB, GL_UNSIGNED_BYTE,
                     block.data());
        int wrong = 0;
        for (int row = -margin; row < g->height + margin; row++)
            for (int col = -margin; col < g->width + margin; col++) {
                const bool inBox = col >= 0 && col < g->width && row >= 0 && row < g->height;
                const bool ink = inBox && GlyphInk(*g, col, row);
                const Pixel p = block[(row + margin) * width + col + margin];
                wrong += ink != (p.r + p.g + p.b > 0);
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(Font8x13Glyph(31), nullptr);
    EXPECT_EQ(Font8x13Glyph(128), nullptr);
}
