// GLFont: building the glyph lists on first use, drawing text at a window
// pixel or a raster position, the 511-character cut, releasing lists.
#include "console/GLFont.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Glyphs are 8 x 14 cells reaching 3 pixels below their origin.
typedef std::vector<unsigned char> Image;

Image ReadBlock(int x, int y, int width, int height)
{
    Image rgb(width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

bool HasInk(const Image& image)
{
    for (unsigned char v : image)
        if (v)
            return true;
    return false;
}

// One pixel per unit, origin at the window's lower left; white glyphs on black.
void PixelOrtho()
{
    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 0, 768, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
}

// A window, and a font built the way the console builds its own.
GLFont& BuiltFont()
{
    static GLFont* font = nullptr;
    if (!font) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        font = new GLFont(8, 13, 96);
        GLFontCheckInit(font);
        EXPECT_TRUE(font->bInitialized);
    }
    return *font;
}

} // namespace

TEST(Font, FirstCallBuildsTheLists)
{
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    GLFont font(8, 13, 96);
    EXPECT_FALSE(font.bInitialized);
    // The call that builds the lists answers false ...
    EXPECT_FALSE(GLFontCheckInit(&font));
    ASSERT_TRUE(font.bInitialized);
    const int base = font.nListBase;
    EXPECT_GT(base, 0);
    EXPECT_EQ(GLFont::nDisplayListBase, base);
    for (int c = 32; c < 128; c++)
        EXPECT_TRUE(glIsList(base + c - 32)) << c;
    // ... the next one true, without reserving more lists.
    EXPECT_TRUE(GLFontCheckInit(&font));
    EXPECT_EQ(font.nListBase, base);
    const GLuint after = glGenLists(1);
    EXPECT_EQ(after, (GLuint)(base + 96));
}

TEST(Font, DestructorReleasesExactlyItsLists)
{
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    GLFont* font = new GLFont(8, 13, 96);
    GLFontCheckInit(font);
    const int base = font->nListBase;
    const GLuint next = glGenLists(1); // a neighbour that must survive
    glNewList(next, GL_COMPILE);
    glEndList();
    ASSERT_EQ(next, (GLuint)(base + 96));

    delete font;
    for (int i = 0; i < 96; i++)
        EXPECT_FALSE(glIsList(base + i)) << i;
    EXPECT_TRUE(glIsList(next));

    GLFont never(8, 13, 96); // never built: deletes nothing when it goes
}

TEST(Font, TextIsDrawnAsDataGlyphForGlyph)
{
    GLFont& font = BuiltFont();
    struct Case {
        const char* text;
    };
    const Case cases[] = {{"A%sB"}, {"100%"}, {"%d%n%%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int n = (int)strlen(c.text);
        PixelOrtho();
        font.PrintAtRaster(20, 100, "%s", c.text);
        const Image whole = ReadBlock(20, 97, 8 * n + 16, 14);

        PixelOrtho();
        for (int i = 0; i < n; i++)
            font.PrintAtRaster(20 + 8 * i, 100, "%c", c.text[i]);
        const Image single = ReadBlock(20, 97, 8 * n + 16, 14);
        EXPECT_TRUE(HasInk(whole));
        EXPECT_TRUE(whole == single);
    }
}

TEST(Font, WindowAndRasterPositions)
{
    GLFont& font = BuiltFont();
    // Reference: "Ag" at raster (6, 10) in the pixel projection.
    PixelOrtho();
    font.PrintAtRaster(6, 10, "%s", "Ag");
    const Image reference = ReadBlock(0, 0, 40, 30);
    ASSERT_TRUE(HasInk(reference));

    // PrintAtWindow at (7, 11) lands on the same pixel whatever the matrices
    // and viewport, and leaves the viewport and matrices as they were.
    PixelOrtho();
    glViewport(100, 200, 300, 40);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(3, 4, -5);
    font.PrintAtWindow(7, 11, "%s", "Ag");
    EXPECT_TRUE(ReadBlock(0, 0, 40, 30) == reference);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 100);
    EXPECT_EQ(viewport[2], 300);
    GLfloat modelview[16] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(modelview[12], 3.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)); // both leave depth testing on
}

TEST(Font, LongTextIsCutAt511Characters)
{
    GLFont& font = BuiltFont();
    // Codes below 32 draw nothing and do not move the raster position, so
    // the characters at 509, 510 and 511 land side by side from x = 20.
    std::string text(509, '\x01');
    text += "AB";
    text += std::string(89, 'C');
    ASSERT_EQ(text.size(), 600u);

    struct Case {
        bool window;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.window ? "PrintAtWindow" : "PrintAtRaster");
        PixelOrtho();
        font.PrintAtRaster(20, 100, "%s", "AB");
        const Image expected = ReadBlock(20, 97, 48, 14);

        PixelOrtho();
        if (c.window)
            font.PrintAtWindow(21, 101, "%s", text.c_str());
        else
            font.PrintAtRaster(20, 100, "%s", text.c_str());
        EXPECT_TRUE(ReadBlock(20, 97, 48, 14) == expected);
    }
}
