// SceneShader: the scene through one GLSL program (SceneShader.h).
//
//   the matrices GLU would make; the version line; the program's sources
//   CreateSceneShader, DestroySceneShader, ForgetSceneShader
//   BeginSceneShader, EndSceneShader
//   the index lists: fans (restart-separated, or triangles), outlines of
//   fans, strips and chunks (every triangle's three edges, as a polygon mode
//   of lines draws them), the chunks a frame draws joined into one strip
//   DrawSceneFans, DrawSceneStrips, DrawSceneChunks, DrawSceneNormals, DrawSceneSky
//
// Desktop contexts (core profiles too) draw the fans, the strips and the
// chunks with glMultiDrawArrays / glMultiDrawElements, as the fixed path
// does; ES 3.0 and WebGL 2 have neither, and there (or with multiDraw
// cleared) the fans go through restart-separated indices, the strips a call
// each and the chunks as one joined strip.
//
// Only what OpenGL ES 3.0 and WebGL 2 accept is used otherwise: no client
// arrays, no display lists, no polygon mode for the outlines (lines from
// index lists), 32-bit indices, primitive restart at the largest index
// (always on in WebGL 2, a switch in ES 3.0, an index to set on the
// desktop). Base-vertex draws only where the context has them (desktop
// 3.2 on): there the chunks share one 16-bit strip, as the fixed path's
// do; elsewhere, and for chunks with strips of their own, each chunk's
// strip is offset on the CPU into one index list, made again only when the
// selection changed. At 4097 that list (some 350 chunks of 238 indices in
// the views measured: a third of a megabyte) is read again every frame,
// where the shared strip is under half a kilobyte that stays cached.
#define GL_GLEXT_PROTOTYPES
#include "app/SceneShader.h"

#include "app/SkyDome.h"
#include "app/StripSteps.h"
#include "terrain/ChunkLod.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

static const uint32_t kRestart = 0xFFFFFFFFu;

static void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; i++)
            v[i] /= length;
}

static void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void LookAtMatrix(const float eye[3], const float centre[3], const float up[3], float out[16])
{
    float forward[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    Normalise(forward);
    float side[3], above[3];
    Cross(forward, up, side);
    Normalise(side);
    Cross(side, forward, above);
    memset(out, 0, 16 * sizeof(float));
    for (int i = 0; i < 3; i++) {
        out[4 * i + 0] = side[i];
        out[4 * i + 1] = above[i];
        out[4 * i + 2] = -forward[i];
    }
    out[15] = 1.0f;
    TranslateMatrix(out, -eye[0], -eye[1], -eye[2]);
}

void PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar, float out[16])
{
    const double radians = fovy / 2 * 3.14159265358979323846 / 180.0;
    const double f = std::cos(radians) / std::sin(radians);
    memset(out, 0, 16 * sizeof(float));
    out[0] = (float)(f / aspect);
    out[5] = (float)f;
    out[10] = (float)(-(zFar + zNear) / (zFar - zNear));
    out[11] = -1.0f;
    out[14] = (float)(-2.0 * zNear * zFar / (zFar - zNear));
}

void TranslateMatrix(float m[16], float x, float y, float z)
{
    for (int r = 0; r < 4; r++)
        m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
}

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

const char* SceneGLSLVersion()
{
    bool es = false;
    const int version = ContextVersion(es);
    if (es)
        return "#version 300 es";
    if (version >= 33)
        return "#version 330 core";
    return version >= 32 ? "#version 150" : "#version 130";
}

// The fixed pipeline as the viewer sets it up (Application::InitGraphics):
// light 0 directional from (1, 1, 0) in eye coordinates, white diffuse, no
// light ambient, global ambient 0.2, colour material for ambient and
// diffuse, no specular material, no emission. Per vertex: the colour times
// (0.2 + max(n . l, 0)), clamped. The view only rotates normals (and
// GL_NORMALIZE is off), so n_eye . l is n . l_model with the light turned
// back into terrain coordinates once a frame (uLight). Unlit: uAmbient 1 and
// no light, the colour itself, with no branch.
//
// FOG (defined in the line after the version line): 1 mixes towards the
// fog colour linearly from the range's start to its end (uFogRange: start
// and 1 / (end - start)) in eye depth, |z| in eye coordinates (uEyeZ: the
// model-view's third row), as GL_LINEAR fog does. The factor is linear in
// the depth until it is clamped, so it is worked out per vertex, unclamped,
// and clamped and mixed per pixel: exactly the fixed pipeline's fog, also
// on the large triangles of gentle ground, where a factor clamped at the
// vertices fogged pixels nearer than the fog's start (3 levels of 255 on
// 40 % of the frame of an imported slope). A constant, one program each: a
// software renderer runs both sides of a branch on a uniform.
//
// DRAPE 1: an image laid over the terrain (terrain.colors 3) modulates the
// lit vertex colour, as GL_MODULATE does, before the fog. Its coordinates
// are made from the position, as object-linear glTexGen makes them, and
// interpolated; the texture's own filters sample it, so both ways take the
// same texels from the same mip-map level.
static const char kVertexShader[] =
    "uniform mat4 uModelViewProjection;\n"
    "uniform vec3 uLight;\n"
    "uniform float uAmbient;\n"
    "uniform vec4 uEyeZ;\n"
    "uniform vec2 uFogRange;\n"
    "in vec3 aPosition;\n"
    "in vec3 aNormal;\n"
    "in vec3 aColour;\n"
    "out vec3 vColour;\n"
    "#if FOG\n"
    "out float vFog;\n"
    "#endif\n"
    "#if DRAPE\n"
    "uniform vec4 uDrapeS;\n"
    "uniform vec4 uDrapeT;\n"
    "out vec2 vTexCoord;\n"
    "#endif\n"
    "void main()\n"
    "{\n"
    "    vec4 position = vec4(aPosition, 1.0);\n"
    "    vColour = min(aColour * (uAmbient + max(dot(aNormal, uLight), 0.0)), 1.0);\n"
    "#if FOG\n"
    "    vFog = 1.0 - (abs(dot(uEyeZ, position)) - uFogRange.x) * uFogRange.y;\n"
    "#endif\n"
    "#if DRAPE\n"
    "    vTexCoord = vec2(dot(uDrapeS, position), dot(uDrapeT, position));\n"
    "#endif\n"
    "    gl_Position = uModelViewProjection * position;\n"
    "}\n";

static const char kFragmentShader[] =
    "precision highp float;\n"
    "in vec3 vColour;\n"
    "#if FOG\n"
    "uniform vec3 uFogColour;\n"
    "in float vFog;\n"
    "#endif\n"
    "#if DRAPE\n"
    "uniform sampler2D uDrape;\n"
    "in vec2 vTexCoord;\n"
    "#endif\n"
    "out vec4 outColour;\n"
    "void main()\n"
    "{\n"
    "    vec3 colour = vColour;\n"
    "#if DRAPE\n"
    "    colour *= texture(uDrape, vTexCoord).rgb;\n"
    "#endif\n"
    "#if FOG\n"
    "    colour = mix(uFogColour, colour, clamp(vFog, 0.0, 1.0));\n"
    "#endif\n"
    "    outColour = vec4(colour, 1.0);\n"
    "}\n";

enum Attribute { kPosition = 0, kNormal = 1, kColour = 2 };

static GLuint CompileShader(GLenum kind, const char* versionLine, const char* defineLine, const char* body)
{
    const GLuint shader = glCreateShader(kind);
    const char* parts[4] = {versionLine, "\n", defineLine, body};
    glShaderSource(shader, 4, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        fprintf(stderr, "terrainview: %s shader with \"%s\" did not compile: %s\n",
                kind == GL_VERTEX_SHADER ? "vertex" : "fragment", versionLine, log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

static bool LinkProgram(SceneProgram& p, bool es, int fog, int drape)
{
    const char* versionLine = SceneGLSLVersion();
    char defines[64];
    snprintf(defines, sizeof(defines), "#define FOG %d\n#define DRAPE %d\n", fog, drape);
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, versionLine, defines, kVertexShader);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, versionLine, defines, kFragmentShader);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, kPosition, "aPosition");
        glBindAttribLocation(program, kNormal, "aNormal");
        glBindAttribLocation(program, kColour, "aColour");
        if (!es)
            glBindFragDataLocation(program, 0, "outColour");
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[512] = "";
            glGetProgramInfoLog(program, sizeof(log), nullptr, log);
            fprintf(stderr, "terrainview: scene program did not link: %s\n", log);
            glDeleteProgram(program);
            program = 0;
        }
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    p.program = program;
    if (!program)
        return false;
    p.modelviewProjection = glGetUniformLocation(program, "uModelViewProjection");
    p.light = glGetUniformLocation(program, "uLight");
    p.ambient = glGetUniformLocation(program, "uAmbient");
    p.eyeZ = glGetUniformLocation(program, "uEyeZ");
    p.fogRange = glGetUniformLocation(program, "uFogRange");
    p.fogColour = glGetUniformLocation(program, "uFogColour");
    p.drapeS = glGetUniformLocation(program, "uDrapeS");
    p.drapeT = glGetUniformLocation(program, "uDrapeT");
    if (drape) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "uDrape"), 0); // texture unit 0
        glUseProgram(0);
    }
    return true;
}

bool CreateSceneShader(SceneShader& shader)
{
    bool es = false;
    const int version = ContextVersion(es);
    if (version < 30) {
        fprintf(stderr, "terrainview: the scene's shaders need OpenGL 3.0 or OpenGL ES 3.0\n");
        return false;
    }
    shader.es = es;
    shader.glVersion = version;
    shader.restart = es || version >= 31;
    shader.multiDraw = !es;
    shader.fences = !es && version >= 32;
    for (int i = 0; i < 4; i++)
        if (!LinkProgram(shader.programs[i], es, i & 1, i >> 1)) {
            DestroySceneShader(shader);
            return false;
        }
    glGenVertexArrays(1, &shader.vertexArray);
    glGenBuffers(1, &shader.skyBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, shader.skyBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(SkyDome()), SkyDome(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    std::vector<unsigned short> strip;
    ChunkIndices(strip);
    shader.chunkStrip.assign(strip.begin(), strip.end());
    shader.baseVertex = !es && version >= 32;
    shader.created = true;
    return true;
}

static void DeleteIndices(SceneIndices& indices)
{
    glDeleteBuffers(1, &indices.buffer);
    indices = SceneIndices{};
}

void DestroySceneShader(SceneShader& shader)
{
    for (SceneProgram& p : shader.programs)
        glDeleteProgram(p.program); // zero is silently ignored
    glDeleteVertexArrays(1, &shader.vertexArray);
    glDeleteBuffers(1, &shader.skyBuffer);
    glDeleteBuffers(1, &shader.normalsBuffer);
    for (SceneIndices* indices : {&shader.fans, &shader.fanLines, &shader.stripLines, &shader.chunks,
                                  &shader.chunkLines})
        DeleteIndices(*indices);
    ForgetSceneShader(shader);
}

void ForgetSceneShader(SceneShader& shader)
{
    shader = SceneShader{};
}

// out = a * b, column-major.
static void Multiply(const float a[16], const float b[16], float out[16])
{
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
}

// The light's direction in eye coordinates, normalised (1, 1, 0).
static const float kLightEye[3] = {0.70710678f, 0.70710678f, 0.0f};

// The program's view uniforms for `modelview` (the frame's, or the sky's).
static void SetView(const SceneProgram& p, const float modelview[16], const float projection[16], bool lighting)
{
    float mvp[16];
    Multiply(projection, modelview, mvp);
    glUniformMatrix4fv(p.modelviewProjection, 1, GL_FALSE, mvp);
    float light[3] = {0.0f, 0.0f, 0.0f};
    if (lighting)
        for (int i = 0; i < 3; i++) // the rotation's transpose: column i of it dotted with the light
            light[i] = modelview[4 * i] * kLightEye[0] + modelview[4 * i + 1] * kLightEye[1] +
                       modelview[4 * i + 2] * kLightEye[2];
    glUniform3fv(p.light, 1, light);
    glUniform1f(p.ambient, lighting ? 0.2f : 1.0f);
    glUniform4f(p.eyeZ, modelview[2], modelview[6], modelview[10], modelview[14]);
}

static void UseProgram(SceneShader& shader, bool fog, bool lighting, bool drape = false)
{
    const SceneProgram& p = shader.programs[(fog ? 1 : 0) + (drape ? 2 : 0)];
    if (shader.current == &p && shader.currentLighting == lighting)
        return;
    if (shader.current != &p) {
        glUseProgram(p.program);
        const SceneView& v = shader.view;
        if (fog) {
            const float range = v.fogEnd - v.fogStart;
            glUniform2f(p.fogRange, v.fogStart, range > 0.0f ? 1.0f / range : 0.0f);
            glUniform3fv(p.fogColour, 1, v.fogColour);
        }
        if (drape) {
            glUniform4fv(p.drapeS, 1, v.drapeS);
            glUniform4fv(p.drapeT, 1, v.drapeT);
        }
    }
    SetView(p, shader.view.modelview, shader.view.projection, lighting);
    shader.current = &p;
    shader.currentLighting = lighting;
}

void BeginSceneShader(SceneShader& shader, const SceneView& view)
{
    shader.view = view;
    shader.current = nullptr;
    glBindVertexArray(shader.vertexArray);
    if (view.drapeTexture != 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, view.drapeTexture);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    if (!shader.es) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (shader.restart) {
            glEnable(GL_PRIMITIVE_RESTART);
            glPrimitiveRestartIndex(kRestart);
        }
    }
#ifndef __EMSCRIPTEN__ // WebGL 2 restarts at the largest index always, and refuses the switch
    else {
        glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    }
#endif
}

void EndSceneShader(SceneShader& shader)
{
    if (!shader.es && shader.restart)
        glDisable(GL_PRIMITIVE_RESTART);
#ifndef __EMSCRIPTEN__
    if (shader.es)
        glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
#endif
    if (shader.view.drapeTexture != 0)
        glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    shader.current = nullptr;
}

// The terrain's program for the frame's fog and lighting, the vertex array's
// attributes on `buffer`'s MeshVertex from vertex `first` on.
static void PointAtMesh(SceneShader& shader, unsigned int buffer, size_t first)
{
    UseProgram(shader, shader.view.fogEnd > 0.0f, shader.view.lighting, shader.view.drapeTexture != 0);
    const GLsizei stride = sizeof(MeshVertex);
    const size_t at = first * sizeof(MeshVertex);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, (const void*)(at + offsetof(MeshVertex, x)));
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, (const void*)(at + offsetof(MeshVertex, nx)));
    glVertexAttribPointer(kColour, 3, GL_FLOAT, GL_FALSE, stride, (const void*)(at + offsetof(MeshVertex, r)));
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kNormal);
    glEnableVertexAttribArray(kColour);
}

static bool Current(const SceneIndices& indices, unsigned int buffer, unsigned int revision)
{
    return indices.made && indices.meshBuffer == buffer && indices.revision == revision;
}

// Into the element buffer bound to the vertex array.
static void Upload(SceneIndices& indices, const std::vector<uint32_t>& list, GLenum usage)
{
    if (indices.buffer == 0)
        glGenBuffers(1, &indices.buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.buffer);
    const int bytes = (int)(list.size() * sizeof(uint32_t));
    if (usage == GL_STATIC_DRAW || bytes > indices.capacity) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, list.data(), usage);
        indices.capacity = bytes;
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, list.data());
    }
    indices.count = (int)list.size();
    indices.made = true;
}

// The three edges of triangle (a, b, c), in its order.
static void PushEdges(std::vector<uint32_t>& out, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t edges[6] = {a, b, b, c, c, a};
    out.insert(out.end(), edges, edges + 6);
}

// The edges of the strip `strip` (its indices plus `base`), triangle by
// triangle, odd triangles in the order the strip turns them.
static void PushStripEdges(std::vector<uint32_t>& out, const uint32_t* strip, size_t count, uint32_t base)
{
    for (size_t k = 2; k < count; k++) {
        const uint32_t a = strip[k - 2] + base, b = strip[k - 1] + base, c = strip[k] + base;
        if (k % 2 == 0)
            PushEdges(out, a, b, c);
        else
            PushEdges(out, b, a, c);
    }
}

// Fans as fans (primitive restart between them) where the GL draws them;
// a browser's WebGL (ANGLE) has no fans underneath and rewrites the whole
// index list into triangles on the CPU at every draw (at 513 the start-up
// frame took 240 ms under SwiftShader, 77 ms for the 525,000 triangles of
// the strips): there the list is triangles, made once.
#ifdef __EMSCRIPTEN__
static const bool kFansDrawnAsFans = false;
#else
static const bool kFansDrawnAsFans = true;
#endif

static void MakeFanIndices(SceneShader& shader, const SceneMesh& fans, bool lines)
{
    std::vector<uint32_t> list; // once per change of the terrain: gone after the upload
    for (int i = 0; i < fans.primitives; i++) {
        const uint32_t first = (uint32_t)fans.first[i], count = (uint32_t)fans.count[i];
        if (!lines && shader.restart && kFansDrawnAsFans) {
            if (!list.empty())
                list.push_back(kRestart);
            for (uint32_t j = 0; j < count; j++)
                list.push_back(first + j);
            continue;
        }
        for (uint32_t j = 1; j + 1 < count; j++) {
            if (lines)
                PushEdges(list, first, first + j, first + j + 1);
            else
                list.insert(list.end(), {first, first + j, first + j + 1});
        }
    }
    SceneIndices& indices = lines ? shader.fanLines : shader.fans;
    Upload(indices, list, GL_STATIC_DRAW);
    indices.meshBuffer = fans.buffer;
    indices.revision = fans.revision;
}

void DrawSceneFans(SceneShader& shader, const SceneMesh& fans)
{
    const bool lines = shader.view.wireframe;
    SceneIndices& indices = lines ? shader.fanLines : shader.fans;
    if (fans.primitives == 0)
        return; // no buffer to point at (one the driver refused)
    PointAtMesh(shader, fans.buffer, 0);
    if (!lines && shader.multiDraw) {
        glMultiDrawArrays(GL_TRIANGLE_FAN, fans.first, fans.count, fans.primitives);
        return;
    }
    if (!Current(indices, fans.buffer, fans.revision))
        MakeFanIndices(shader, fans, lines);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.buffer);
    const GLenum mode = lines ? GL_LINES : shader.restart && kFansDrawnAsFans ? GL_TRIANGLE_FAN : GL_TRIANGLES;
    glDrawElements(mode, indices.count, GL_UNSIGNED_INT, nullptr);
}

// Strips are drawn a call each (a call per row of the grid) where there is
// no multiple draw: no index list of the size of the vertices is kept for
// them. Their outlines come from one row's edges, the attributes moved to
// each row.
void DrawSceneStrips(SceneShader& shader, const SceneMesh& strips)
{
    if (strips.primitives == 0)
        return;
    if (!shader.view.wireframe) {
        PointAtMesh(shader, strips.buffer, 0);
        if (shader.multiDraw && shader.fences) {
            DrawStripsInSteps(strips.first, strips.count, strips.primitives);
            return;
        }
        if (shader.multiDraw) {
            glMultiDrawArrays(GL_TRIANGLE_STRIP, strips.first, strips.count, strips.primitives);
            return;
        }
        for (int i = 0; i < strips.primitives; i++)
            glDrawArrays(GL_TRIANGLE_STRIP, strips.first[i], strips.count[i]);
        return;
    }
    int longest = 0;
    for (int i = 0; i < strips.primitives; i++)
        longest = strips.count[i] > longest ? strips.count[i] : longest;
    SceneIndices& indices = shader.stripLines;
    if (!indices.made || indices.count < 6 * (longest - 2)) {
        std::vector<uint32_t> order((size_t)longest), list;
        for (int k = 0; k < longest; k++)
            order[(size_t)k] = (uint32_t)k;
        PushStripEdges(list, order.data(), order.size(), 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        Upload(indices, list, GL_STATIC_DRAW);
    }
    for (int i = 0; i < strips.primitives; i++) {
        PointAtMesh(shader, strips.buffer, (size_t)strips.first[i]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.buffer);
        glDrawElements(GL_LINES, 6 * (strips.count[i] - 2), GL_UNSIGNED_INT, nullptr);
    }
}

// Chunk i's strip (its own, or the shared one) appended to `list` moved to
// its vertices: as lines (every triangle's edges), or as a strip, joined to
// the strip before it by repeating an index at each end when the strips go
// into one call (the shared strip has an even length, so every chunk keeps
// its winding; an own strip may not, which only culling would show).
template <typename Index>
static void AppendChunk(std::vector<uint32_t>& list, const Index* strip, size_t length, uint32_t base, bool lines,
                        bool join)
{
    if (lines) {
        for (size_t k = 2; k < length; k++) {
            const uint32_t a = strip[k - 2] + base, b = strip[k - 1] + base, c = strip[k] + base;
            if (k % 2 == 0)
                PushEdges(list, a, b, c);
            else
                PushEdges(list, b, a, c);
        }
        return;
    }
    if (join && !list.empty()) {
        const uint32_t ends[2] = {list.back(), strip[0] + base};
        list.insert(list.end(), ends, ends + 2);
    }
    for (size_t k = 0; k < length; k++)
        list.push_back(strip[k] + base);
}

// One index list for every chunk drawn: each chunk's strip moved to its
// vertices; with multiple draws a strip each, without them the strips
// joined into one; outlines as lines. Made again only when the chunks drawn
// or their own strips changed.
void DrawSceneChunks(SceneShader& shader, const SceneChunks& chunks)
{
    const bool lines = shader.view.wireframe;
    const bool own = chunks.strip != nullptr;
    if (!lines && !own && shader.multiDraw && shader.baseVertex) {
        // Every chunk from its first vertex with the mesh's shared strip,
        // one call. The counts and offsets are the same for every chunk.
        if (shader.sharedCounts.size() < (size_t)chunks.chunks) {
            shader.sharedCounts.resize((size_t)chunks.chunks, (int)shader.chunkStrip.size());
            shader.sharedOffsets.resize((size_t)chunks.chunks, nullptr);
        }
        PointAtMesh(shader, chunks.vertexBuffer, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunks.sharedStrip);
        if (chunks.chunks > 0)
            glMultiDrawElementsBaseVertex(GL_TRIANGLE_STRIP, shader.sharedCounts.data(), GL_UNSIGNED_SHORT,
                                          shader.sharedOffsets.data(), (GLsizei)chunks.chunks, chunks.firstVertex);
        return;
    }
    if (lines && !own && shader.chunkLineStrip.empty())
        PushStripEdges(shader.chunkLineStrip, shader.chunkStrip.data(), shader.chunkStrip.size(), 0);
    SceneIndices& indices = lines ? shader.chunkLines : shader.chunks;
    const int form = lines ? 2 : shader.multiDraw ? 1 : 0;
    const bool same = indices.made && shader.chunkForm == form && shader.drawnOwnStrips == own &&
                      (!own || shader.drawnStripRevision == chunks.revision) &&
                      shader.drawnChunks.size() == (size_t)chunks.chunks &&
                      std::equal(shader.drawnChunks.begin(), shader.drawnChunks.end(), chunks.firstVertex);
    PointAtMesh(shader, chunks.vertexBuffer, 0);
    const bool apart = !lines && shader.multiDraw;
    if (!same) {
        std::vector<uint32_t>& list = shader.frameIndices;
        list.clear();
        if (apart) {
            shader.chunkCounts.clear();
            shader.chunkOffsets.clear();
        }
        for (int i = 0; i < chunks.chunks; i++) {
            const uint32_t base = (uint32_t)chunks.firstVertex[i];
            const size_t before = list.size();
            if (own)
                AppendChunk(list, chunks.strip[i], (size_t)chunks.stripLength[i], base, lines, !apart);
            else if (lines) // the shared outline, made once
                for (uint32_t index : shader.chunkLineStrip)
                    list.push_back(index + base);
            else
                AppendChunk(list, shader.chunkStrip.data(), shader.chunkStrip.size(), base, false, !apart);
            if (apart) {
                shader.chunkCounts.push_back((int)(list.size() - before));
                shader.chunkOffsets.push_back((const void*)(before * sizeof(uint32_t)));
            }
        }
        Upload(indices, list, GL_STREAM_DRAW);
        shader.drawnChunks.assign(chunks.firstVertex, chunks.firstVertex + chunks.chunks);
        shader.drawnOwnStrips = own;
        shader.drawnStripRevision = chunks.revision;
        shader.chunkForm = form;
        // The other list no longer matches the selection it was made for.
        (lines ? shader.chunks : shader.chunkLines).made = false;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.buffer);
    if (apart) {
        // A strip each, as the fixed path draws them.
        if (!shader.chunkCounts.empty())
            glMultiDrawElements(GL_TRIANGLE_STRIP, shader.chunkCounts.data(), GL_UNSIGNED_INT,
                                shader.chunkOffsets.data(), (GLsizei)shader.chunkCounts.size());
    } else if (indices.count > 0) {
        glDrawElements(lines ? GL_LINES : GL_TRIANGLE_STRIP, indices.count, GL_UNSIGNED_INT, nullptr);
    }
}

// Both ends of every line, made once per change of the terrain.
static void MakeNormals(SceneShader& shader, const Terrain& terrain)
{
    std::vector<float> points;
    points.reserve((size_t)terrain.dataRows * terrain.dataColumns * 6);
    for (int r = 0; r < terrain.dataRows; r++)
        for (int c = 0; c < terrain.dataColumns; c++) {
            if (terrain.OutsideData(c, r))
                continue;
            const TerrainVertex& v = terrain.At(r, c);
            const float x = c * terrain.spacing, z = r * terrain.spacing;
            const float line[6] = {x, v.height, z, x + 2.5f * v.normal.x, v.height + 2.5f * v.normal.y,
                                   z + 2.5f * v.normal.z};
            points.insert(points.end(), line, line + 6);
        }
    if (shader.normalsBuffer == 0)
        glGenBuffers(1, &shader.normalsBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, shader.normalsBuffer);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(points.size() * sizeof(float)), points.data(), GL_STATIC_DRAW);
    shader.normalsVertices = (int)(points.size() / 3);
    shader.normalsRevision = terrain.revision;
    shader.normalsMade = true;
}

// Position alone from the bound buffer; the colour a constant.
static void PointAtPositions(GLsizei stride, size_t offset, const float rgb[3])
{
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, (const void*)offset);
    glEnableVertexAttribArray(kPosition);
    glDisableVertexAttribArray(kNormal);
    glVertexAttrib3f(kNormal, 0.0f, 1.0f, 0.0f);
    if (rgb) {
        glDisableVertexAttribArray(kColour);
        glVertexAttrib3f(kColour, rgb[0], rgb[1], rgb[2]);
    }
}

void DrawSceneNormals(SceneShader& shader, const Terrain& terrain)
{
    if (!shader.normalsMade || shader.normalsRevision != terrain.revision)
        MakeNormals(shader, terrain);
    UseProgram(shader, shader.view.fogEnd > 0.0f, false);
    glBindBuffer(GL_ARRAY_BUFFER, shader.normalsBuffer);
    const float black[3] = {0.0f, 0.0f, 0.0f};
    PointAtPositions(3 * sizeof(float), 0, black);
    glDrawArrays(GL_LINES, 0, shader.normalsVertices);
}

void DrawSceneSky(SceneShader& shader, const float at[3])
{
    float modelview[16];
    memcpy(modelview, shader.view.modelview, sizeof(modelview));
    TranslateMatrix(modelview, at[0], at[1], at[2]);
    const SceneProgram& p = shader.programs[0];
    glUseProgram(p.program);
    SetView(p, modelview, shader.view.projection, false);
    shader.current = nullptr; // its model-view is the dome's
    glBindBuffer(GL_ARRAY_BUFFER, shader.skyBuffer);
    PointAtPositions(sizeof(SkyPoint), offsetof(SkyPoint, xyz), nullptr);
    glVertexAttribPointer(kColour, 3, GL_FLOAT, GL_FALSE, sizeof(SkyPoint), (const void*)offsetof(SkyPoint, rgb));
    glEnableVertexAttribArray(kColour);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    if (shader.es)
        glDepthRangef(1.0f, 1.0f);
    else
        glDepthRange(1.0, 1.0);
    for (int i = 0; i < kSkyStrips; i++)
        glDrawArrays(GL_TRIANGLE_STRIP, i * kSkyStripPoints, kSkyStripPoints);
    if (shader.es)
        glDepthRangef(0.0f, 1.0f);
    else
        glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}
