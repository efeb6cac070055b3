// GLFont: the glyph texture and the batch of glyph quads.
//
//   CreateDeviceObjects   the 96 glyphs into one 128 x 128 alpha texture
//   DestroyDeviceObjects  deletes it; ForgetDeviceObjects drops it unseen
//   AddText               a text's glyphs into the batch
//   Flush                 one glDrawArrays of the batch
#define GL_GLEXT_PROTOTYPES
#include "console/GLFont.h"

#include "console/Font8x13.h"
#include "cvars/CVar.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdio>
#include <cstring>

// The atlas: 16 glyphs a row, 6 rows, each glyph in a cell of 8 x 16 texels
// with its bottom row first, as the table stores it.
static const int kAtlasSize = kGlyphAtlasSize;
// Sixteen cells of 8 texels fill the 128-texel width exactly; 96 glyphs make 6 rows of 16 texels,
// so 96 of the 128 rows are used.
static const int kAtlasColumns = 16;
static const int kCellWidth = 8, kCellHeight = 16;

// glVersion 11 and one texture unit stand for plain OpenGL 1.1 until CreateDeviceObjects reads the
// context; no GL call is made here, so a font can exist before any context does.
GLFont::GLFont()
    : nCharWidth(8), nCharHeight(13), bCreated(false), texture(0), bUntextured(false),
      bPreferUntextured(false), glVersion(11), nTextureUnits(1),
      bFramebuffers(false), rendererAsked(0), bShader(false), shader(), bNoRenderer(false),
      bFallbackSaid(false), nQuads(0), nDrawCalls(0)
{
}

// Fills a static buffer on the first call only; texels outside every glyph's width and height keep
// the zero of static storage. Glyph i lands in cell column i % 16, row i / 16: glyph 17 starts at
// x0 = 8, y0 = 16. AddText finds the same cell as code - kFont8x13First, so the table's order must
// be its code order.
const unsigned char* GlyphAtlasTexels()
{
    static unsigned char texels[kAtlasSize * kAtlasSize];
    static bool built = false;
    if (built)
        return texels;
    for (int i = 0; i < kFont8x13Count; i++) {
        const FontGlyph& g = kFont8x13[i];
        const int x0 = (i % kAtlasColumns) * kCellWidth, y0 = (i / kAtlasColumns) * kCellHeight;
        for (int row = 0; row < g.height; row++)
            for (int col = 0; col < g.width; col++)
                texels[(y0 + row) * kAtlasSize + x0 + col] = GlyphInk(g, col, row) ? 255 : 0;
    }
    built = true;
    return texels;
}

#if DROPCONSOLE_FIXED_FUNCTION
// "2.1 Mesa" gives 21, "4.6.0" gives 46; a missing or unparsable string counts as 1.1 (11).
static int ReadGLVersion()
{
    const char* text = (const char*)glGetString(GL_VERSION);
    int major = 1, minor = 1;
    if (!text || sscanf(text, "%d.%d", &major, &minor) != 2)
        return 11;
    return major * 10 + minor;
}

// Uploads the glyph table into the texture bound to GL_TEXTURE_2D, with the
// caller's unpack state (and any pixel buffer bound by it) out of the way.
static void UploadAtlas(int glVersion)
{
    const unsigned char* texels = GlyphAtlasTexels();
    // A pixel unpack buffer (OpenGL 2.1 on) would make the texel pointer an offset into it, so it
    // is unbound for the upload and bound again afterwards.
    GLint unpackBuffer = 0;
    if (glVersion >= 21) {
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    // The caller's pixel-store settings are pushed and set to defaults with byte alignment, so the
    // table's tightly packed rows are read as they are; the pop puts them back.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // These two pixel-store settings exist only from OpenGL 1.2 on.
    if (glVersion >= 12) {
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kAtlasSize, kAtlasSize, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, texels);
    glPopClientAttrib();
    if (glVersion >= 21)
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)unpackBuffer);
}

bool GLFont::CreateDeviceObjects()
{
    glVersion = ReadGLVersion();
    nTextureUnits = 1;
    // The texture-unit count can be queried only from OpenGL 1.3 on, and is kept at 1 or more.
    if (glVersion >= 13) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        nTextureUnits = units > 1 ? units : 1;
    }
    const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
    bFramebuffers = glVersion >= 30 ||
                    (extensions && strstr(extensions, "GL_ARB_framebuffer_object") != nullptr);
    // The font is marked created and untextured before any texture is tried, so each early return
    // below leaves a font that draws its ink as quads.
    nQuads = 0;
    texture = 0;
    bUntextured = true;
    bCreated = true;
    if (bPreferUntextured)
        return true;

    GLint bound = 0, maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A context whose largest texture is under 128 texels cannot hold the atlas.
    if (maxSize < kAtlasSize)
        return true;
    // The caller's 2D binding is saved here and restored once the upload is checked.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint name = 0;
    glGenTextures(1, &name);
    // A zero name means no texture could be generated.
    if (name == 0)
        return true;
    glBindTexture(GL_TEXTURE_2D, name);
    // Nearest filtering keeps each atlas texel one whole screen pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    UploadAtlas(glVersion);
    // Where the texture could not be made (out of memory, a format the
    // driver refuses) the level stays empty: draw without it.
    GLint width = 0;
    // The level's width reads 128 only if the upload took.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    if (width != kAtlasSize) {
        glDeleteTextures(1, &name);
        return true;
    }
    texture = name;
    bUntextured = false;
    return true;
}
#else
// Without the fixed-function renderer there is nothing to create here; the shader renderer has to
// draw.
bool GLFont::CreateDeviceObjects()
{
    return false;
}
#endif

// GL deletes happen only for objects this font made, and only while the context that made them is
// current; the fields are then reset so a later CreateDeviceObjects starts fresh.
void GLFont::DestroyDeviceObjects()
{
    if (bCreated && texture != 0)
        glDeleteTextures(1, &texture);
    if (bCreated && bShader)
        DestroyShaderObjects(shader);
    ForgetDeviceObjects();
}

// Makes no GL call; rendererAsked, bPreferUntextured and nDrawCalls keep their values.
void GLFont::ForgetDeviceObjects()
{
    ForgetShaderObjects(shader);
    bShader = false;
    bNoRenderer = false;
    bCreated = false;
    texture = 0;
    bUntextured = false;
    nQuads = 0;
}

// A glyph with no set row, such as the space, still advances the origin but adds no quad.
static bool HasInk(const FontGlyph& g)
{
    for (int row = 0; row < g.height; row++)
        if (g.rows[row])
            return true;
    return false;
}

void SetQuad(GLFontVertex* v, float x0, float y0, float x1, float y1, float u0, float v0,
             float u1, float v1, float r, float g, float b, float a)
{
    const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (int i = 0; i < 4; i++)
        v[i] = GLFontVertex{corners[i][0], corners[i][1], corners[i][2], corners[i][3], r, g, b, a};
}

// With x = 10, a glyph with xorig 0 and advance 8 starts at column 10 and leaves x at 18. The clip
// test comes before the advance, so the returned x is the origin of the first glyph left out.
int GLFont::AddText(int x, int y, const char* text, int length,
                     const ConsoleVars::GLColor& colour, int clipRight)
{
    for (int i = 0; i < length && text[i]; i++) {
        const int code = (unsigned char)text[i];
        const FontGlyph* g = Font8x13Glyph(code);
        if (!g)
            continue; // no glyph, no place: as glCallLists skips a missing list
        const int left = x - g->xorig, bottom = y - g->yorig;
        if (left >= clipRight)
            return x;
        x += g->advance;
        if (!HasInk(*g))
            continue;
        if (!bUntextured) {
            // Flushing before a quad is written keeps nQuads at or below kBatchQuads.
            if (nQuads == kBatchQuads)
                Flush();
            const int cell = code - kFont8x13First;
            // For cell 17, u0 = 8 / 128 = 0.0625 and v0 = 16 / 128 = 0.125; the far corner adds
            // the glyph's width and height over 128.
            const float u0 = (float)((cell % kAtlasColumns) * kCellWidth) / kAtlasSize;
            const float v0 = (float)((cell / kAtlasColumns) * kCellHeight) / kAtlasSize;
            SetQuad(&batch[4 * nQuads++], (float)left, (float)bottom, (float)(left + g->width),
                    (float)(bottom + g->height), u0, v0, u0 + (float)g->width / kAtlasSize,
                    v0 + (float)g->height / kAtlasSize, colour.r, colour.g, colour.b, 1.0f);
            continue;
        }
        // One quad per run of set pixels in each row of the bitmap.
        for (int row = 0; row < g->height; row++)
            for (int col = 0; col < g->width;) {
                // A row inked in columns 1-3 and 5-6 gives two one-pixel-tall quads: left+1 to
                // left+4 and left+5 to left+7.
                if (!GlyphInk(*g, col, row)) {
                    col++;
                    continue;
                }
                int end = col;
                while (end < g->width && GlyphInk(*g, end, row))
                    end++;
                if (nQuads == kBatchQuads)
                    Flush();
                SetQuad(&batch[4 * nQuads++], (float)(left + col), (float)(bottom + row),
                        (float)(left + end), (float)(bottom + row + 1), 0, 0, 0, 0, colour.r,
                        colour.g, colour.b, 1.0f);
                col = end;
            }
    }
    return x;
}

void GLFont::Flush()
{
    // An empty batch makes no draw and is not counted.
    if (nQuads == 0)
        return;
    if (bShader) {
        // With a glyph texture the shader fills by the texture's ink; without one each quad is
        // solid colour.
        DrawShaderQuads(shader, batch, nQuads, texture != 0 ? QuadFill::Ink : QuadFill::Colour, texture);
        nQuads = 0;
        nDrawCalls++;
        return;
    }
#if DROPCONSOLE_FIXED_FUNCTION
    // Position, colour and texture coordinates are read interleaved from the same vertices, one
    // GLFontVertex apart.
    const GLsizei stride = sizeof(GLFontVertex);
    glVertexPointer(2, GL_FLOAT, stride, &batch[0].x);
    glColorPointer(4, GL_FLOAT, stride, &batch[0].r);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (texture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Modulate multiplies the vertex colour by the alpha texture, and the alpha test then
        // drops texels of 0 while keeping those of 255, so glyph edges need no blending.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.5f);
        glTexCoordPointer(2, GL_FLOAT, stride, &batch[0].u);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        // Untextured quads are the ink themselves, so texturing, the alpha test and texture
        // coordinates are turned off.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Four vertices per quad, so a full batch is 32768 vertices.
    glDrawArrays(GL_QUADS, 0, nQuads * 4);
#endif
    nQuads = 0;
    nDrawCalls++;
}
