// Fixed-width bitmap font: one display list per character from GLUT's 8 x 13
// glyphs, built on first use once GLUT is ready.
#pragma once

class GLFont {
public:
    int nCharWidth;  // glyph advance in pixels
    int nCharHeight; // glyph height in pixels
    int nNumLists;   // glyph lists, characters 32 .. 32 + nNumLists - 1
    int nListBase;   // first list name, valid once built
    bool bInitialized;

    static int nDisplayListBase; // list base of the font that was built

    GLFont(int charWidth, int charHeight, int numLists);
    ~GLFont();

    // Draws at window pixel (x - 1, y - 1) whatever the matrices and viewport.
    void PrintAtWindow(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Draws at raster position (x, y) through the current matrices.
    void PrintAtRaster(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
};

// Builds the glyph lists on the first call that finds GLUT ready; true only
// when the lists already existed before the call.
bool GLFontCheckInit(GLFont* font);
