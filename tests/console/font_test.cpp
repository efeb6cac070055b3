// GLFont: the glyph texture made from the table without disturbing the
// caller, released and forgotten; text added to the batch where glBitmap
// would put it, characters without a glyph taking no place, the cut at the
// right edge, and a batch that fills drawn in several calls.
#define GL_GLEXT_PROTOTYPES
#include "console/GLFont.h"
#include "console/Font8x13.h"
#include "cvars/CVar.h"
#include "tests/common/TestWindow.h"
#include "tests/console/render_reference.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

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

// One pixel per unit, origin at the window's lower left, black; the state
// the font draws with (the console sets it).
void PixelOrtho()
{
    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 0, 768, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
}

const ConsoleVars::GLColor kWhite = {1, 1, 1, 1};

// The text through glBitmap lists at raster position (x, y).
void DrawBitmaps(int x, int y, const std::string& text)
{
    glRasterPos2f((float)x, (float)y);
    render_reference::CallGlyphs(render_reference::TableGlyphLists(), "%s", text.c_str());
}

} // namespace

TEST(Font, TextureHoldsTheTableAndLeavesTheCallersState)
{
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    // The caller's binding, unpack state and pixel buffer stay as they were
    // and spoil nothing.
    GLuint own = 0, pixels = 0;
    glGenTextures(1, &own);
    glBindTexture(GL_TEXTURE_2D, own);
    glGenBuffers(1, &pixels);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixels);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 2);

    GLFont font;
    ASSERT_TRUE(font.CreateDeviceObjects());
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ASSERT_NE(font.texture, 0u);
    EXPECT_FALSE(font.bUntextured);
    GLint binding = 0, buffer = 0, rowLength = 0, alignment = 0, skipRows = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    EXPECT_EQ(binding, (GLint)own);
    EXPECT_EQ(buffer, (GLint)pixels);
    EXPECT_EQ(rowLength, 3);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(skipRows, 2);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);

    // Every glyph's bits in its cell: 16 cells a row of 8 x 16 texels.
    std::vector<unsigned char> texels(128 * 128);
    glBindTexture(GL_TEXTURE_2D, font.texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    int wrong = 0;
    for (int i = 0; i < 96; i++) {
        const FontGlyph& g = kFont8x13[i];
        for (int row = 0; row < 16; row++)
            for (int col = 0; col < 8; col++) {
                const bool ink = row < g.height && col < g.width && GlyphInk(g, col, row);
                wrong += (texels[((i / 16) * 16 + row) * 128 + (i % 16) * 8 + col] != 0) != ink;
            }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Font, DestroyDeletesOnlyItsTextureForgetTouchesNothing)
{
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    GLFont font;
    font.CreateDeviceObjects();
    const GLuint first = font.texture;
    GLuint neighbour = 0;
    glGenTextures(1, &neighbour);
    glBindTexture(GL_TEXTURE_2D, neighbour);
    glBindTexture(GL_TEXTURE_2D, 0);

    font.DestroyDeviceObjects();
    EXPECT_FALSE(font.bCreated);
    EXPECT_EQ(font.texture, 0u);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(neighbour));

    // Forgetting (the context is gone) makes no GL call: the texture of a
    // context that is in fact still there stays.
    font.CreateDeviceObjects();
    const GLuint second = font.texture;
    font.ForgetDeviceObjects();
    EXPECT_FALSE(font.bCreated);
    EXPECT_TRUE(glIsTexture(second));
    font.DestroyDeviceObjects(); // nothing left to delete
    EXPECT_TRUE(glIsTexture(second));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(Font, TextLandsWhereBitmapsWould)
{
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    struct Case {
        const char* text;
        int x, y;
    };
    const Case cases[] = {
        {"Ag", 6, 10},
        {"A%sB 100% {x}", 20, 100},
        {"\x01" "a\x1b" "b\xe9\x7f" "c", 300, 3}, // no glyph: no place
        {"at the window's edge", 1020, 765},
    };
    for (bool untextured : {false, true}) {
        GLFont font;
        font.bPreferUntextured = untextured;
        font.CreateDeviceObjects();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.text << (untextured ? ", untextured" : ""));
            PixelOrtho();
            DrawBitmaps(c.x, c.y, c.text);
            const Image expected = ReadBlock(0, 0, 1024, 768);
            ASSERT_TRUE(HasInk(expected));
            PixelOrtho();
            font.AddText(c.x, c.y, c.text, (int)strlen(c.text), kWhite, 1024);
            font.Flush();
            EXPECT_TRUE(ReadBlock(0, 0, 1024, 768) == expected);
        }
        font.DestroyDeviceObjects();
    }
}

TEST(Font, LengthAndRightEdgeCutTheText)
{
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    GLFont font;
    font.CreateDeviceObjects();
    struct Case {
        int length, clipRight;
        const char* shown;
    };
    const Case cases[] = {
        {3, 1024, "ABC"},
        {100, 1024, "ABCDEF"}, // stops at the terminating zero
        {6, 36, "ABC"},        // glyphs from x = 36 on are left out
        {6, 37, "ABCD"},
        {6, 12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        PixelOrtho();
        DrawBitmaps(12, 100, c.shown);
        const Image expected = ReadBlock(0, 90, 200, 20);
        PixelOrtho();
        font.AddText(12, 100, "ABCDEF", c.length, kWhite, c.clipRight);
        font.Flush();
        EXPECT_TRUE(ReadBlock(0, 90, 200, 20) == expected);
    }
    font.DestroyDeviceObjects();
}

TEST(Font, AFullBatchIsDrawnAndStartedAgain)
{
    ASSERT_TRUE(OpenTestWindow(1024, 768));
    for (bool untextured : {false, true}) {
        SCOPED_TRACE(untextured ? "untextured" : "textured");
        GLFont font;
        font.bPreferUntextured = untextured;
        font.CreateDeviceObjects();
        // 127 columns by 54 rows of 'W', twice over: more quads than one
        // batch holds (untextured, each of its ink runs is a quad).
        std::string row(127, 'W');
        PixelOrtho();
        for (int r = 0; r < 54; r++)
            DrawBitmaps(0, 3 + 14 * r, row);
        const Image expected = ReadBlock(0, 0, 1024, 768);

        PixelOrtho();
        const long long calls = font.nDrawCalls;
        for (int r = 0; r < 2 * 54; r++)
            font.AddText(0, 3 + 14 * (r % 54), row.c_str(), 127, kWhite, 1024);
        font.Flush();
        EXPECT_GT(font.nDrawCalls - calls, 1);
        EXPECT_TRUE(ReadBlock(0, 0, 1024, 768) == expected);
        font.DestroyDeviceObjects();
    }
}
