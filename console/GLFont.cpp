// GLFont: the 8 x 13 bitmap font in display lists.
//
//   GLFontCheckInit  builds one list per character once GLUT is ready
//   PrintAtWindow    text at a window pixel, whatever the matrices and viewport
//   PrintAtRaster    text at a raster position through the current matrices
//   ~GLFont          releases the font's block of lists
#include "console/GLFont.h"

#include <GL/freeglut.h>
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

// freeglut ends the process when a glyph is drawn before glutInit, so the
// first readiness probe initialises it. Its elapsed time counts from
// glutInit and is therefore 0 on that call: the lists are built by a later one.
// Once per process: freeglut tears itself down at exit before the console's
// font is destroyed, and a second glutInit there would open a new display
// connection (and end the process if the X server is gone).
static void InitGlutOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static char name[] = "terrainview";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    glutInit(&argc, argv);
}

bool GLFontCheckInit(GLFont* font)
{
    InitGlutOnce();
    if (glutGet(GLUT_ELAPSED_TIME) <= 0)
        return false;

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
    for (int i = font->nListBase; i < font->nListBase + font->nNumLists; i++) {
        glNewList(i, GL_COMPILE);
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, i - font->nListBase + 32);
        glEndList();
    }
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
