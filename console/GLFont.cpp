// Placeholder until the font lands.
#include "console/GLFont.h"
int GLFont::nDisplayListBase = 0;
GLFont::GLFont(int w, int h, int n) : nCharWidth(w), nCharHeight(h), nNumLists(n), nListBase(0), bInitialized(false) {}
GLFont::~GLFont() {}
void GLFont::PrintAtWindow(int, int, const char*, ...) {}
void GLFont::PrintAtRaster(int, int, const char*, ...) {}
bool GLFontCheckInit(GLFont*) { return false; }
