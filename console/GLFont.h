// Fixed-width bitmap font: one display list per character from the 8 x 13
// glyph table (console/Font8x13.h), built on first use; needs only a current
// OpenGL context.
#pragma once

class GLFont {
public:
    int nCharWidth;  // glyph advance in pixels
    int nCharHeight; // glyph height in pixels
    int nNumLists;   // glyph lists, characters 32 .. 32 + nNumLists - 1 (empty past 127)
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

// Builds the glyph lists on the first call (with a current OpenGL context);
// true only when the lists already existed before the call.
bool GLFontCheckInit(GLFont* font);
