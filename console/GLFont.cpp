// GLFont: the 8 x 13 bitmap font in display lists.
//
//   GLFontCheckInit  builds one list per character from the glyph table
//   PrintAtWindow    text at a window pixel, whatever the matrices and viewport
//   PrintAtRaster    text at a raster position through the current matrices
//   ~GLFont          releases the font's block of lists
#include "console/GLFont.h"

#include "console/Font8x13.h"

#include <GL/gl.h>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>

int GLFont::nDisplayListBase = 0;

GLFont::GLFont(int charWidth, int charHeight, int numLists)
    : nCharWidth(charWidth), nCharHeight(charHeight), nNumLists(numLists),
      nListBase(0), bInitialized(false)
{
}

GLFont::~GLFont()
{
    if (bInitialized && GLFontCheckInit(this))
        glDeleteLists(nListBase, nNumLists);
}

// Compiles one list per character from the glyph table. A display list keeps
// a bitmap as it was unpacked when compiled, so the unpack state is set to the
// table's packing (a byte per row, leftmost pixel in the high bit) for that
// and the caller's state restored after. Codes past the table get empty lists.
static void CompileGlyphLists(int listBase, int numLists)
{
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < numLists; i++) {
        glNewList(listBase + i, GL_COMPILE);
        if (const FontGlyph* g = Font8x13Glyph(32 + i))
            glBitmap(g->width, g->height, (float)g->xorig, (float)g->yorig,
                     (float)g->advance, 0.0f, g->rows);
        glEndList();
    }
    glPopClientAttrib();
}

bool GLFontCheckInit(GLFont* font)
{
    if (font->bInitialized) {
        assert(GLFont::nDisplayListBase > 0);
        font->nListBase = GLFont::nDisplayListBase;
        return true;
    }

    font->nListBase = (int)glGenLists(font->nNumLists);
    if (font->nListBase == 0) {
        fprintf(stderr, "GLFontCheckInit() -- out of display lists\n");
        return false;
    }
    CompileGlyphLists(font->nListBase, font->nNumLists);
    GLFont::nDisplayListBase = font->nListBase;
    font->bInitialized = true;
    return false;
}

static const int kTextBuffer = 512;

// Calls the glyph lists of the text's characters. A character without a glyph,
// and any character before the lists exist, draws nothing and moves nothing:
// its list number may belong to another drawing (the terrain keeps lists too).
static void CallGlyphs(const GLFont& font, char* text)
{
    if (!font.bInitialized)
        return;
    int n = 0;
    for (const char* p = text; *p; p++) {
        const unsigned char c = (unsigned char)*p;
        if (c >= 32 && c < 32 + font.nNumLists)
            text[n++] = (char)c;
    }
    glListBase(font.nListBase - 32);
    glCallLists(n, GL_UNSIGNED_BYTE, text);
}

void GLFont::PrintAtWindow(int x, int y, const char* format, ...)
{
    GLFontCheckInit(this);
    if (!format)
        return;
    char text[kTextBuffer];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args); // longer texts are cut to 511 characters
    va_end(args);

    glDisable(GL_DEPTH_TEST);
    glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // With identity matrices and an empty viewport at (x - 1, y - 1) the raster
    // position lands on that pixel and stays valid outside the real viewport.
    glViewport(x - 1, y - 1, 0, 0);
    glRasterPos4f(0, 0, 0, 1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();

    glPushAttrib(GL_LIST_BIT);
    CallGlyphs(*this, text);
    glPopAttrib();
    glEnable(GL_DEPTH_TEST);
}

void GLFont::PrintAtRaster(int x, int y, const char* format, ...)
{
    GLFontCheckInit(this);
    if (!format)
        return;
    char text[kTextBuffer];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args); // longer texts are cut to 511 characters
    va_end(args);

    glDisable(GL_DEPTH_TEST);
    glRasterPos2f((float)x, (float)y);
    CallGlyphs(*this, text);
    glEnable(GL_DEPTH_TEST);
}
