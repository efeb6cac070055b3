// The console's drawing with one small GLSL program (built once for each of
// its three fills), a vertex array object and two buffer objects: what core-profile (3.2+), forward-compatible,
// OpenGL ES 3 and WebGL 2 contexts offer, where the fixed-function pipeline
// console/ConsoleRender.cpp draws with is missing. The same quads from the
// same batch (console/GLFont.h), the same pixels.
//
//   ContextHasFixedFunction   what the current context offers, read once
//   DefaultGLSLVersion        the shader's first line for the current context
//   CreateShaderObjects       programs, buffers, vertex array, R8 glyph texture
//   DestroyShaderObjects      deletes them (context current)
//   BeginShaderDrawing        sets what the drawing uses (the caller's state read
//                             only when not known: ForgetCallerState)
//   EndShaderDrawing          puts the caller's state back
//   DrawShaderQuads           quads of GLFontVertex in one draw call
//
// Private to the console library; nothing here is installed.
#pragma once

class GLFont;
struct GLFontVertex;

// What a quad's pixels take from the texture bound with it.
enum class QuadFill {
    Colour, // the vertex colour alone (the band, untextured ink)
    Ink,    // the colour where the glyph texture's red channel has ink
    Image,  // the texture's own colour where its alpha has ink (the row cache)
};
static const int kQuadFills = 3;

// Everything the shader drawing changes, as the caller had it. The viewport,
// the framebuffer bindings and the clear colour are not here: only the row
// cache's redraw changes them, and it puts them back itself. The clip
// distances are read at every drawing, the rest only when not known.
struct ShaderSavedState {
    int program, vertexArray, arrayBuffer, activeTexture, texture2D, sampler, unpackBuffer;
    int blendEquation[2], blendFunc[4];
    int scissorBox[4], polygonMode[2];
    unsigned char colourMask[4];
    unsigned int clipDistances; // bit i: GL_CLIP_DISTANCE0 + i was on
    unsigned char blend, depthTest, stencilTest, cullFace, scissorTest, primitiveRestart,
        framebufferSRGB, alphaToCoverage, rasterizerDiscard, logicOp, alphaTest;
};

struct ShaderRenderer {
    unsigned int programs[kQuadFills]; // the program for each QuadFill
    int scaleLocations[kQuadFills];
    float scale[2];                     // pixels to clip space for the viewport drawn in
    unsigned int vertexArray;
    unsigned int vertexBuffer; // a batch of quads, refilled by every draw
    unsigned int indexBuffer;  // two triangles per quad, made once
    bool es;            // OpenGL ES (or WebGL): no polygon mode, logic op, sRGB switch, restart
    bool compatibility; // the context also has the fixed-function pipeline (alpha test)
    int glVersion;      // major * 10 + minor
    int clipDistances;  // GL_MAX_CLIP_DISTANCES (0 for ES), at most 32
    // The program's first line as the program asked for it; empty: chosen
    // from each context (DefaultGLSLVersion).
    char glslVersion[32];
    // The caller's state, read from GL by the first drawing after the objects
    // are made or ForgetCallerState, and put back by every drawing after:
    // each glGet is a round trip to the GPU process in a browser.
    ShaderSavedState caller;
    bool callerKnown;
};


// False for OpenGL ES, forward-compatible and core-profile contexts (and a
// 3.1 context without GL_ARB_compatibility).
bool ContextHasFixedFunction();
// "#version 300 es" for ES, "#version 330 core" from desktop 3.3, "#version
// 150" for 3.2, "#version 130" below.
const char* DefaultGLSLVersion();

// Makes the renderer's objects and the font's glyph texture (GL_R8) in the
// current context, and marks the font created; false (nothing left behind)
// where the context cannot run the program (before OpenGL 3.0 / ES 3.0, or
// the shaders did not build: the reason goes to stderr).
bool CreateShaderObjects(ShaderRenderer& renderer, GLFont& font);
void DestroyShaderObjects(ShaderRenderer& renderer);
// Drops the objects unseen (their context is gone).
void ForgetShaderObjects(ShaderRenderer& renderer);

// One unit per pixel of the viewport from its lower left corner, texture unit
// 0, blending, depth, stencil, culling, user clip distances and the scissor
// test off, filled polygons; the caller then enables what it draws with.
// `saved` receives the caller's state as known (read from GL first when it
// is not).
void BeginShaderDrawing(ShaderRenderer& renderer, const int viewport[4], ShaderSavedState& saved);
void EndShaderDrawing(const ShaderRenderer& renderer, const ShaderSavedState& saved);
// The caller's GL state changed: the next drawing reads it again.
void ForgetCallerState(ShaderRenderer& renderer);

// Draws `quads` quads of four corners each (counter-clockwise or not: nothing
// is culled); `texture` is bound for Ink and Image.
void DrawShaderQuads(const ShaderRenderer& renderer, const GLFontVertex* corners, int quads,
                     QuadFill fill, unsigned int texture);
