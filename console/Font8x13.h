// The console's 8 x 13 bitmap font as data: one glyph for each character
// code 32..127, in the form glBitmap takes it. The table (Font8x13.cpp) was
// generated once from freeglut's GLUT_BITMAP_8_BY_13 by tools/DumpFont8x13.cpp.
//
// A glyph drawn at raster position (x, y) covers the pixel columns
// x - xorig .. x - xorig + width - 1 and rows y - yorig .. y - yorig + height - 1,
// and moves the raster position to (x + advance, y). rows[0] is the bottom
// pixel row; in each row byte the most significant bit is the leftmost pixel.
// Every glyph of this font is 8 x 14 with its origin 3 rows above the bottom
// (descenders) and an advance of 8.
#pragma once

const int kFont8x13First = 32; // character code of kFont8x13[0]
const int kFont8x13Count = 96; // codes 32..127
const int kFont8x13Rows = 14;  // the most rows a glyph has

struct FontGlyph {
    int width;  // bitmap width in pixels, at most 8: one byte per row
    int height; // bitmap rows, at most kFont8x13Rows
    int xorig;  // the raster position's column in the bitmap, from its left
    int yorig;  // the raster position's row in the bitmap, from its bottom
    int advance;
    unsigned char rows[kFont8x13Rows]; // bottom row first
};

extern const FontGlyph kFont8x13[kFont8x13Count];

// The glyph of a character code, or null for a code outside 32..127.
inline const FontGlyph* Font8x13Glyph(int code)
{
    const int i = code - kFont8x13First;
    return i >= 0 && i < kFont8x13Count ? &kFont8x13[i] : nullptr;
}

// Whether the glyph sets the pixel in column col (from the left) and row row
// (from the bottom) of its bitmap.
inline bool GlyphInk(const FontGlyph& glyph, int col, int row)
{
    return (glyph.rows[row] >> (7 - col)) & 1;
}
