// The console's 8 x 13 font on the GPU: the 96 glyphs of the glyph table
// (console/Font8x13.h) in one alpha texture, and a batch of quads that text
// is added to and drawn from a vertex array in as few calls as it holds.
//
// A glyph is drawn where glBitmap would put it with the raster position at
// its origin: columns x - xorig .., rows y - yorig .., whole pixels, in the
// current projection (the console's is one unit per pixel of the viewport).
// Without a glyph texture (it could not be made) each glyph's ink is sent as
// untextured quads, one per run of pixels: slower, the same picture.
//
// GL objects are made by CreateDeviceObjects in the context current then;
// DestroyDeviceObjects deletes them (that context current), ForgetDeviceObjects
// drops them without a GL call (the context is gone). Nothing here saves or
// restores GL state: the caller does (console/ConsoleRender.cpp).
//
// Two renderers draw the batch: the fixed-function pipeline (client arrays,
// alpha texture, alpha test) where the context has it, and a GLSL program
// (console/ShaderRenderer.h, a red-channel texture) where it does not.
#pragma once

#include "console/ShaderRenderer.h"

// The fixed-function renderer is built where the target's GL can have that
// pipeline. WebGL never has it (its calls would not even link there); a
// build may also leave it out with -DDROPCONSOLE_FIXED_FUNCTION=0.
#ifndef DROPCONSOLE_FIXED_FUNCTION
#ifdef __EMSCRIPTEN__
#define DROPCONSOLE_FIXED_FUNCTION 0
#else
#define DROPCONSOLE_FIXED_FUNCTION 1
#endif
#endif

namespace ConsoleVars {
struct GLColor;
}

struct GLFontVertex {
    float x, y;       // pixel corner
    float u, v;       // glyph texture coordinates
    float r, g, b, a; // the text's colour
};

class GLFont {
public:
    static const int kBatchQuads = 8192; // a full 1024 x 768 band is about 5,000 glyphs

    int nCharWidth;  // glyph advance in pixels: text is 8 pixels a character
    int nCharHeight; // nominal glyph height (the cells are 14 rows, 3 below the origin)

    // Device objects, valid while bCreated.
    bool bCreated;
    unsigned int texture; // 0 when drawing untextured
    bool bUntextured;     // no glyph texture: ink as untextured quads
    bool bPreferUntextured; // set before creation: untextured even where a texture can be made
    // What the context offers beyond OpenGL 1.1, read when the objects are made.
    int glVersion;        // major * 10 + minor
    int nTextureUnits;    // fixed-function texture units (1 before OpenGL 1.3)
    bool bFramebuffers;   // framebuffer objects (OpenGL 3.0 or ARB_framebuffer_object)

    // Which renderer draws: rendererAsked is a ConsoleRenderer (Auto: chosen
    // from the context when the objects are made); bShader says which one
    // made the objects now in use.
    int rendererAsked;
    bool bShader;
    ShaderRenderer shader;
    // Made in a context where neither renderer can draw (no fixed-function
    // pipeline, and no shader program): nothing is drawn there.
    bool bNoRenderer;
    // Built without the fixed-function renderer: the fallback from a
    // request for it was said (once per process).
    bool bFallbackSaid;

    int nQuads;           // quads waiting in the batch
    long long nDrawCalls; // glDrawArrays calls so far (tests, benchmarks)
    GLFontVertex batch[kBatchQuads * 4];

    GLFont();

    // Makes the glyph texture in the current context (or falls back to
    // untextured quads when it cannot) for the fixed-function renderer; true
    // once the font can draw, false in a build without that renderer.
    bool CreateDeviceObjects();
    void DestroyDeviceObjects();
    void ForgetDeviceObjects();

    // Adds the glyphs of the first `length` characters of text (fewer at a
    // terminating zero) from origin (x, y), 8 pixels apart. Characters without
    // a glyph (below 32, above 127) draw nothing and take no place; glyphs
    // that start at or right of clipRight are left out (nothing of them would
    // show). Draws the batch when it fills. Returns the origin after the text.
    int AddText(int x, int y, const char* text, int length, const ConsoleVars::GLColor& colour,
                 int clipRight);
    // Draws and empties the batch. Sets the texture, texture environment,
    // alpha test and vertex arrays it draws with; the caller has disabled
    // blending, depth test, lighting and the like, and restores it all.
    void Flush();
};

// The glyph atlas's texels, one byte each (255: ink), kGlyphAtlasSize rows of
// kGlyphAtlasSize, bottom row first; built on the first call.
static const int kGlyphAtlasSize = 128;
const unsigned char* GlyphAtlasTexels();

// The four corners of an axis-aligned quad, counter-clockwise from (x0, y0).
void SetQuad(GLFontVertex* corners, float x0, float y0, float x1, float y1, float u0, float v0,
             float u1, float v1, float r, float g, float b, float a);
