// ShaderRenderer: the console's quads through one GLSL program.
//
//   ContextHasFixedFunction, DefaultGLSLVersion   what the context offers
//   CreateShaderObjects, DestroyShaderObjects, ForgetShaderObjects
//   BeginShaderDrawing, EndShaderDrawing          the GL state, set and put back
//   ForgetCallerState                             the caller's state read again
//   DrawShaderQuads                               one glDrawElements of quads
//
// Only what OpenGL ES 3.0 and WebGL 2 accept is used on the drawing path:
// a red-channel glyph texture (its ink read from .r in the shader), clamp to
// edge, attribute locations bound before linking, and no state query an ES
// context refuses (polygon mode, logic op, sRGB writes and primitive restart
// are desktop switches, touched only there). Texture coordinates, colours
// and the projection are the fixed-function renderer's, and ink is cut out
// at alpha 0.5 as its alpha test does, so both give the same pixels.
#define GL_GLEXT_PROTOTYPES
#include "console/ShaderRenderer.h"

#include "console/GLFont.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

static const int kIndexCount = GLFont::kBatchQuads * 6;

// What the version string says: ES or not, major * 10 + minor.
static int ContextVersion(bool& es)
{
    const char* text = (const char*)glGetString(GL_VERSION);
    es = false;
    if (!text)
        return 0;
    static const char kES[] = "OpenGL ES ";
    if (strncmp(text, kES, sizeof(kES) - 1) == 0) {
        es = true;
        text += sizeof(kES) - 1;
    }
    int major = 0, minor = 0;
    if (sscanf(text, "%d.%d", &major, &minor) != 2)
        return 0;
    return major * 10 + minor;
}

static bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; i++) {
        const char* extension = (const char*)glGetStringi(GL_EXTENSIONS, (GLuint)i);
        if (extension && strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

bool ContextHasFixedFunction()
{
    bool es = false;
    const int version = ContextVersion(es);
    if (es)
        return false;
    if (version < 30)
        return true;
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if (flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT)
        return false;
    if (version == 31)
        return HasExtension("GL_ARB_compatibility");
    if (version >= 32) {
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        return (profile & GL_CONTEXT_CORE_PROFILE_BIT) == 0;
    }
    return true;
}

const char* DefaultGLSLVersion()
{
    bool es = false;
    const int version = ContextVersion(es);
    if (es)
        return "#version 300 es";
    if (version >= 33)
        return "#version 330 core";
    return version >= 32 ? "#version 150" : "#version 130";
}

// Positions in viewport pixels, as the fixed-function renderer's
// glOrtho(0, W, 0, H, -1, 1) maps them.
static const char kVertexShader[] =
    "uniform vec2 uScale;\n"
    "in vec2 aPosition;\n"
    "in vec2 aUV;\n"
    "in vec4 aColour;\n"
    "out vec2 vUV;\n"
    "out vec4 vColour;\n"
    "void main()\n"
    "{\n"
    "    vUV = aUV;\n"
    "    vColour = aColour;\n"
    "    gl_Position = vec4(aPosition * uScale - 1.0, 0.0, 1.0);\n"
    "}\n";

// FILL (a QuadFill, defined in the line after the version line): 0 the
// colour, 1 glyph ink from the red channel, 2 the texture's own colour. Ink
// at alpha 0.5 or less is cut out, as by the alpha test. The fill is a
// constant, one program per fill, not a uniform: a software renderer runs
// both sides of a branch on a uniform, some 20 % more per frame.
static const char kFragmentShader[] =
    "precision highp float;\n"
    "uniform sampler2D uTexture;\n"
    "const int uFill = FILL;\n"
    "in vec2 vUV;\n"
    "in vec4 vColour;\n"
    "out vec4 outColour;\n"
    "void main()\n"
    "{\n"
    "    vec4 colour = vColour;\n"
    "    if (uFill == 1)\n"
    "        colour.a *= texture(uTexture, vUV).r;\n"
    "    else if (uFill == 2)\n"
    "        colour = texture(uTexture, vUV);\n"
    "    if (uFill != 0 && colour.a <= 0.5)\n"
    "        discard;\n"
    "    outColour = colour;\n"
    "}\n";

static GLuint CompileShader(GLenum kind, const char* versionLine, const char* fillLine,
                            const char* body)
{
    const GLuint shader = glCreateShader(kind);
    const char* parts[4] = {versionLine, "\n", fillLine, body};
    glShaderSource(shader, 4, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        fprintf(stderr, "console: %s shader with \"%s\" did not compile: %s\n",
                kind == GL_VERTEX_SHADER ? "vertex" : "fragment", versionLine, log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

static GLuint LinkProgram(const ShaderRenderer& renderer, QuadFill fill)
{
    const char* versionLine = renderer.glslVersion[0] ? renderer.glslVersion : DefaultGLSLVersion();
    char fillLine[32];
    snprintf(fillLine, sizeof(fillLine), "#define FILL %d\n", (int)fill);
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, versionLine, "", kVertexShader);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, versionLine, fillLine, kFragmentShader);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, 0, "aPosition");
        glBindAttribLocation(program, 1, "aUV");
        glBindAttribLocation(program, 2, "aColour");
#ifndef __EMSCRIPTEN__ // WebGL has no such call: its one output is location 0
        if (!renderer.es)
            glBindFragDataLocation(program, 0, "outColour");
#endif
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[512] = "";
            glGetProgramInfoLog(program, sizeof(log), nullptr, log);
            fprintf(stderr, "console: shader program did not link: %s\n", log);
            glDeleteProgram(program);
            program = 0;
        }
    }
    glDeleteShader(vertex); // zero is silently ignored; attached shaders go with the program
    glDeleteShader(fragment);
    return program;
}

// The glyph atlas as GL_R8 into the texture bound to GL_TEXTURE_2D, the
// caller's unpack state (and pixel buffer) out of the way and put back.
static void UploadAtlasR8()
{
    GLint unpackBuffer = 0, alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kGlyphAtlasSize, kGlyphAtlasSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, GlyphAtlasTexels());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)unpackBuffer);
}

// The glyph texture. GL_R8 is a format every OpenGL 3.0 and ES 3.0 context
// must take, and 128 x 128 is far under their least maximum size, so there
// is no failure to look for (ES has no glGetTexLevelParameteriv to see one).
static GLuint CreateGlyphTexture()
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    UploadAtlasR8();
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    return name;
}

// Two triangles per quad over the corners 0 1 2 3, for every quad of a batch.
static void FillIndexBuffer()
{
    static unsigned short indices[kIndexCount];
    for (int q = 0; q < GLFont::kBatchQuads; q++) {
        const unsigned short v = (unsigned short)(4 * q);
        const unsigned short quad[6] = {v, (unsigned short)(v + 1), (unsigned short)(v + 2),
                                        v, (unsigned short)(v + 2), (unsigned short)(v + 3)};
        memcpy(&indices[6 * q], quad, sizeof(quad));
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
}

bool CreateShaderObjects(ShaderRenderer& renderer, GLFont& font)
{
    renderer.glVersion = ContextVersion(renderer.es);
    if (renderer.glVersion < 30)
        return false;
    renderer.compatibility = !renderer.es && ContextHasFixedFunction();
    renderer.callerKnown = false;
    renderer.clipDistances = 0;
    if (!renderer.es) {
        glGetIntegerv(GL_MAX_CLIP_DISTANCES, &renderer.clipDistances);
        if (renderer.clipDistances > 32)
            renderer.clipDistances = 32;
    }
    for (int fill = 0; fill < kQuadFills; fill++) {
        renderer.programs[fill] = LinkProgram(renderer, (QuadFill)fill);
        if (!renderer.programs[fill]) {
            DestroyShaderObjects(renderer);
            return false;
        }
        renderer.scaleLocations[fill] = glGetUniformLocation(renderer.programs[fill], "uScale");
    }

    // The buffers and the vertex array set up once; the program's bindings,
    // the scene's vertex array and buffers are put back after.
    GLint program = 0, vertexArray = 0, arrayBuffer = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    for (GLuint fillProgram : renderer.programs) {
        glUseProgram(fillProgram);
        glUniform1i(glGetUniformLocation(fillProgram, "uTexture"), 0);
    }
    glGenVertexArrays(1, &renderer.vertexArray);
    glGenBuffers(1, &renderer.vertexBuffer);
    glGenBuffers(1, &renderer.indexBuffer);
    glBindVertexArray(renderer.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, renderer.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(font.batch), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, renderer.indexBuffer); // held by the vertex array
    FillIndexBuffer();
    const GLsizei stride = sizeof(GLFontVertex);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(GLFontVertex, x));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(GLFontVertex, u));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (const void*)offsetof(GLFontVertex, r));
    for (GLuint i = 0; i < 3; i++)
        glEnableVertexAttribArray(i);
    glBindVertexArray((GLuint)vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)arrayBuffer);
    glUseProgram((GLuint)program);

    font.glVersion = renderer.glVersion;
    font.nTextureUnits = 1;
    font.bFramebuffers = true; // part of OpenGL 3.0 and ES 3.0
    font.nQuads = 0;
    font.texture = font.bPreferUntextured ? 0 : CreateGlyphTexture();
    font.bUntextured = font.texture == 0;
    font.bShader = true;
    font.bCreated = true;
    return true;
}

void DestroyShaderObjects(ShaderRenderer& renderer)
{
    for (GLuint program : renderer.programs)
        if (program)
            glDeleteProgram(program);
    if (renderer.vertexArray)
        glDeleteVertexArrays(1, &renderer.vertexArray);
    if (renderer.vertexBuffer)
        glDeleteBuffers(1, &renderer.vertexBuffer);
    if (renderer.indexBuffer)
        glDeleteBuffers(1, &renderer.indexBuffer);
    ForgetShaderObjects(renderer);
}

void ForgetShaderObjects(ShaderRenderer& renderer)
{
    for (GLuint& program : renderer.programs)
        program = 0;
    renderer.vertexArray = 0;
    renderer.vertexBuffer = 0;
    renderer.indexBuffer = 0;
}

// Desktop GL only (the callers look at renderer.es); WebGL has no such call
// to link.
static void SetPolygonMode(GLenum face, GLenum mode)
{
#ifndef __EMSCRIPTEN__
    glPolygonMode(face, mode);
#else
    (void)face, (void)mode;
#endif
}

static unsigned char Enabled(GLenum capability)
{
    return glIsEnabled(capability) ? 1 : 0;
}

static void Enable(GLenum capability, unsigned char on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// The caller's state the drawing changes, read from GL: a glGet each, a
// synchronous round trip in a browser, so it runs only when the state is not
// known (the first drawing in a context, or after ForgetCallerState).
static void ReadCallerState(const ShaderRenderer& renderer, ShaderSavedState& saved)
{
    const bool desktop = !renderer.es;
    glGetIntegerv(GL_CURRENT_PROGRAM, &saved.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &saved.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved.arrayBuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &saved.unpackBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.texture2D);
    saved.sampler = 0;
    if (renderer.es || renderer.glVersion >= 33)
        glGetIntegerv(GL_SAMPLER_BINDING, &saved.sampler);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &saved.blendEquation[0]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &saved.blendEquation[1]);
    glGetIntegerv(GL_BLEND_SRC_RGB, &saved.blendFunc[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &saved.blendFunc[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &saved.blendFunc[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &saved.blendFunc[3]);
    glGetIntegerv(GL_SCISSOR_BOX, saved.scissorBox);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; i++)
        saved.colourMask[i] = mask[i];
    saved.blend = Enabled(GL_BLEND);
    saved.depthTest = Enabled(GL_DEPTH_TEST);
    saved.stencilTest = Enabled(GL_STENCIL_TEST);
    saved.cullFace = Enabled(GL_CULL_FACE);
    saved.scissorTest = Enabled(GL_SCISSOR_TEST);
    saved.alphaToCoverage = Enabled(GL_SAMPLE_ALPHA_TO_COVERAGE);
    saved.rasterizerDiscard = Enabled(GL_RASTERIZER_DISCARD);
    saved.polygonMode[0] = saved.polygonMode[1] = GL_FILL;
    saved.primitiveRestart = saved.framebufferSRGB = saved.logicOp = saved.alphaTest = 0;
    if (desktop) {
        glGetIntegerv(GL_POLYGON_MODE, saved.polygonMode);
        saved.primitiveRestart = renderer.glVersion >= 31 ? Enabled(GL_PRIMITIVE_RESTART) : 0;
        saved.framebufferSRGB = Enabled(GL_FRAMEBUFFER_SRGB);
        saved.logicOp = Enabled(GL_COLOR_LOGIC_OP);
        if (renderer.compatibility)
            saved.alphaTest = Enabled(GL_ALPHA_TEST);
    }
}

void ForgetCallerState(ShaderRenderer& renderer)
{
    renderer.callerKnown = false;
}

void BeginShaderDrawing(ShaderRenderer& renderer, const int viewport[4], ShaderSavedState& saved)
{
    const bool desktop = !renderer.es;
    if (!renderer.callerKnown) {
        ReadCallerState(renderer, renderer.caller);
        renderer.callerKnown = true;
    }
    saved = renderer.caller;

    // The program's clip distances would cut the console's quads (its
    // shader writes none), as clip planes would the fixed-function drawing.
    // Read at every drawing, as a program turns them on and off within its
    // scene: only desktop GL has them (none in ES or WebGL), where a read is
    // no round trip.
    saved.clipDistances = 0;
    for (int i = 0; i < renderer.clipDistances; i++)
        if (glIsEnabled(GL_CLIP_DISTANCE0 + i)) {
            saved.clipDistances |= 1u << i;
            glDisable(GL_CLIP_DISTANCE0 + i);
        }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(renderer.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, renderer.vertexBuffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0); // the row cache's texture is made with no pixels
    if (renderer.es || renderer.glVersion >= 33)
        glBindSampler(0, 0);
    for (GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE,
                              GL_SCISSOR_TEST, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_RASTERIZER_DISCARD})
        glDisable(capability);
    glBlendEquation(GL_FUNC_ADD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (desktop) {
        SetPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (renderer.glVersion >= 31)
            glDisable(GL_PRIMITIVE_RESTART);
        glDisable(GL_FRAMEBUFFER_SRGB);
        glDisable(GL_COLOR_LOGIC_OP);
        if (renderer.compatibility)
            glDisable(GL_ALPHA_TEST);
    }
    renderer.scale[0] = 2.0f / (float)viewport[2];
    renderer.scale[1] = 2.0f / (float)viewport[3];
}

void EndShaderDrawing(const ShaderRenderer& renderer, const ShaderSavedState& saved)
{
    glUseProgram((GLuint)saved.program);
    glBindVertexArray((GLuint)saved.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)saved.arrayBuffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)saved.unpackBuffer);
    glBindTexture(GL_TEXTURE_2D, (GLuint)saved.texture2D);
    if (renderer.es || renderer.glVersion >= 33)
        glBindSampler(0, (GLuint)saved.sampler);
    glActiveTexture((GLenum)saved.activeTexture);
    glBlendEquationSeparate((GLenum)saved.blendEquation[0], (GLenum)saved.blendEquation[1]);
    glBlendFuncSeparate((GLenum)saved.blendFunc[0], (GLenum)saved.blendFunc[1],
                        (GLenum)saved.blendFunc[2], (GLenum)saved.blendFunc[3]);
    glScissor(saved.scissorBox[0], saved.scissorBox[1], saved.scissorBox[2], saved.scissorBox[3]);
    glColorMask(saved.colourMask[0], saved.colourMask[1], saved.colourMask[2], saved.colourMask[3]);
    Enable(GL_BLEND, saved.blend);
    Enable(GL_DEPTH_TEST, saved.depthTest);
    Enable(GL_STENCIL_TEST, saved.stencilTest);
    Enable(GL_CULL_FACE, saved.cullFace);
    Enable(GL_SCISSOR_TEST, saved.scissorTest);
    Enable(GL_SAMPLE_ALPHA_TO_COVERAGE, saved.alphaToCoverage);
    Enable(GL_RASTERIZER_DISCARD, saved.rasterizerDiscard);
    if (!renderer.es) {
        // A core context keeps one mode for both faces; a compatibility
        // context may hold two.
        if (saved.polygonMode[0] == saved.polygonMode[1]) {
            SetPolygonMode(GL_FRONT_AND_BACK, (GLenum)saved.polygonMode[0]);
        } else {
            SetPolygonMode(GL_FRONT, (GLenum)saved.polygonMode[0]);
            SetPolygonMode(GL_BACK, (GLenum)saved.polygonMode[1]);
        }
        if (renderer.glVersion >= 31)
            Enable(GL_PRIMITIVE_RESTART, saved.primitiveRestart);
        Enable(GL_FRAMEBUFFER_SRGB, saved.framebufferSRGB);
        Enable(GL_COLOR_LOGIC_OP, saved.logicOp);
        if (renderer.compatibility)
            Enable(GL_ALPHA_TEST, saved.alphaTest);
    }
    for (int i = 0; i < renderer.clipDistances; i++)
        if (saved.clipDistances & (1u << i))
            glEnable(GL_CLIP_DISTANCE0 + i);
}

void DrawShaderQuads(const ShaderRenderer& renderer, const GLFontVertex* corners, int quads,
                     QuadFill fill, unsigned int texture)
{
    if (quads <= 0)
        return;
    glUseProgram(renderer.programs[(int)fill]);
    glUniform2f(renderer.scaleLocations[(int)fill], renderer.scale[0], renderer.scale[1]);
    if (fill != QuadFill::Colour)
        glBindTexture(GL_TEXTURE_2D, texture);
    glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)quads * 4 * sizeof(GLFontVertex), corners);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
}
