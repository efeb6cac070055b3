// The console in the contexts most programs make today, which have no
// fixed-function pipeline: an OpenGL 3.3 core-profile context and an OpenGL
// ES 3.0 context. It chooses its shader renderer there by itself, draws the
// compatibility renderer's picture with no GL error, puts back every piece of
// state it changes under an awkward scene, draws nothing into an empty
// viewport, and makes its objects again after ReleaseGL or ContextLost.
#define GL_GLEXT_PROTOTYPES
#include "console/GLFont.h"
#include "tests/console/render_cases.h"
#include "tests/contexts/Contexts.h"

#include <GL/glext.h>

#include <map>

using namespace render_test;

namespace {

typedef std::vector<unsigned char> Image;

struct ModernContext {
    const char* name;
    ContextKind kind;
    bool es;
};
const ModernContext kModern[] = {{"3.3 core", ContextKind::Core33, false},
                                 {"ES 3.0", ContextKind::ES30, true}};

// Each frame case's picture in a compatibility context, drawn by the
// fixed-function renderer, the log rows cached or drawn every frame.
std::vector<Image> CompatibilityPictures(DropConsole& con, const std::vector<FrameCase>& cases)
{
    std::vector<Image> pictures;
    for (bool cached : {false, true})
        for (const FrameCase& c : cases) {
            con.bCacheText = cached;
            PrepareFrame(con, c);
            c.draw(con);
            glFinish();
            EXPECT_FALSE(con.pFont->bShader) << c.name;
            pictures.push_back(Picture());
        }
    return pictures;
}

// Leaves the console's current context for a new one of `kind`.
void SwitchContext(DropConsole& con, ContextKind kind)
{
    con.ReleaseGL();
    ASSERT_TRUE(UseContext(kind));
}

} // namespace

TEST(ModernContexts, SamePictureAsTheCompatibilityRenderer)
{
    DropConsole& con = OpenConsole();
    const std::vector<FrameCase> cases = FrameCases();
    const std::vector<Image> compatibility = CompatibilityPictures(con, cases);
    for (const ModernContext& context : kModern) {
        SwitchContext(con, context.kind);
        size_t i = 0;
        for (bool cached : {false, true})
            for (const FrameCase& c : cases) {
                SCOPED_TRACE(std::string(context.name) + ": " + c.name + (cached ? ", cached" : ""));
                con.bCacheText = cached;
                PrepareFrame(con, c);
                c.draw(con);
                EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
                glFinish();
                EXPECT_TRUE(con.pFont->bShader);
                EXPECT_EQ(Differing(compatibility[i++], Picture()), 0);
            }
    }
}

namespace {

// The scene's own objects, made in the current context.
struct SceneObjects {
    GLuint program, vertexArray, arrayBuffer, elementBuffer, unpackBuffer, texture, texture3,
        sampler, framebuffer, target;
};

GLuint SceneProgram(bool es)
{
    const char* version = es ? "#version 300 es\n" : "#version 330 core\n";
    const char* vertex = "in vec4 p;\nvoid main() { gl_Position = p; }\n";
    const char* fragment = "precision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    const GLuint program = glCreateProgram();
    for (GLenum kind : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER}) {
        const GLuint shader = glCreateShader(kind);
        const char* source[2] = {version, kind == GL_VERTEX_SHADER ? vertex : fragment};
        glShaderSource(shader, 2, source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

SceneObjects MakeSceneObjects(bool es)
{
    SceneObjects s;
    s.program = SceneProgram(es);
    glGenVertexArrays(1, &s.vertexArray);
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    s.arrayBuffer = buffers[0];
    s.elementBuffer = buffers[1];
    s.unpackBuffer = buffers[2];
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, s.unpackBuffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    GLuint textures[3];
    glGenTextures(3, textures);
    s.texture = textures[0];
    s.texture3 = textures[1];
    s.target = textures[2];
    glBindTexture(GL_TEXTURE_2D, s.target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &s.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGenSamplers(1, &s.sampler);
    glSamplerParameteri(s.sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(s.sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(s.sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    return s;
}

// A scene's leftovers, each able to spoil the console's picture or to be
// spoilt by it: its own program, vertex array and buffers bound, a sampler
// and textures on units 0 and 3 (3 active), scissor, culling of both faces,
// depth and stencil tests that pass nothing, blending off with odd
// functions, odd unpack state and an unpack buffer, and on desktop GL
// wireframe, primitive restart at index 0 and sRGB writes.
void SetAwkwardState(const SceneObjects& s, bool es)
{
    glUseProgram(s.program);
    glBindVertexArray(s.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.arrayBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.elementBuffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, s.unpackBuffer);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glBindSampler(0, s.sampler);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, s.texture3);
    glEnable(GL_SCISSOR_TEST);
    glScissor(3, 4, 50, 60);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NEVER, 0, 0xff);
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_DST_COLOR, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_MAX);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    if (!es) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnable(GL_PRIMITIVE_RESTART);
        glPrimitiveRestartIndex(0);
        glEnable(GL_FRAMEBUFFER_SRGB);
    }
}

void ClearAwkwardState(bool es)
{
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (GLenum cap : {GL_SCISSOR_TEST, GL_CULL_FACE, GL_DEPTH_TEST, GL_STENCIL_TEST})
        glDisable(cap);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kWidth, kHeight);
    if (!es) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_PRIMITIVE_RESTART);
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
}

// The state a frame may change, by name: bindings and switches read with
// glGet, texture unit 0's binding read by switching to it and back.
typedef std::map<std::string, std::vector<int>> Snapshot;

Snapshot TakeSnapshot(bool es)
{
    struct Query {
        const char* name;
        GLenum pname;
        int count;
        bool desktopOnly;
    };
    const Query queries[] = {
        {"program", GL_CURRENT_PROGRAM, 1, false},
        {"vertex array", GL_VERTEX_ARRAY_BINDING, 1, false},
        {"array buffer", GL_ARRAY_BUFFER_BINDING, 1, false},
        {"element buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING, 1, false},
        {"pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING, 1, false},
        {"active texture", GL_ACTIVE_TEXTURE, 1, false},
        {"active unit's texture", GL_TEXTURE_BINDING_2D, 1, false},
        {"blend equation rgb", GL_BLEND_EQUATION_RGB, 1, false},
        {"blend equation alpha", GL_BLEND_EQUATION_ALPHA, 1, false},
        {"blend src rgb", GL_BLEND_SRC_RGB, 1, false},
        {"blend dst rgb", GL_BLEND_DST_RGB, 1, false},
        {"blend src alpha", GL_BLEND_SRC_ALPHA, 1, false},
        {"blend dst alpha", GL_BLEND_DST_ALPHA, 1, false},
        {"scissor box", GL_SCISSOR_BOX, 4, false},
        {"viewport", GL_VIEWPORT, 4, false},
        {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1, false},
        {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1, false},
        {"unpack alignment", GL_UNPACK_ALIGNMENT, 1, false},
        {"unpack row length", GL_UNPACK_ROW_LENGTH, 1, false},
        {"cull face mode", GL_CULL_FACE_MODE, 1, false},
        {"polygon mode", GL_POLYGON_MODE, 2, true},
        {"primitive restart index", GL_PRIMITIVE_RESTART_INDEX, 1, true},
    };
    Snapshot snap;
    for (const Query& q : queries) {
        if (q.desktopOnly && es)
            continue;
        std::vector<int> values(4, -1);
        glGetIntegerv(q.pname, values.data());
        values.resize(q.count);
        snap[q.name] = values;
    }
    const struct {
        const char* name;
        GLenum capability;
        bool desktopOnly;
    } switches[] = {
        {"blend", GL_BLEND, false},           {"depth test", GL_DEPTH_TEST, false},
        {"stencil test", GL_STENCIL_TEST, false}, {"cull face", GL_CULL_FACE, false},
        {"scissor test", GL_SCISSOR_TEST, false}, {"primitive restart", GL_PRIMITIVE_RESTART, true},
        {"sRGB writes", GL_FRAMEBUFFER_SRGB, true},
    };
    for (const auto& s : switches)
        if (!(s.desktopOnly && es))
            snap[s.name] = {glIsEnabled(s.capability) ? 1 : 0};
    GLint active = 0, unit0 = 0, sampler0 = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit0);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler0);
    glActiveTexture((GLenum)active);
    snap["unit 0's texture"] = {unit0};
    snap["unit 0's sampler"] = {sampler0};
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    snap["clear colour x 1000"] = {(int)(clear[0] * 1000), (int)(clear[1] * 1000),
                                   (int)(clear[2] * 1000), (int)(clear[3] * 1000)};
    return snap;
}

void ClearToScene()
{
    glClearColor(kPictureScene.r / 255.0f, kPictureScene.g / 255.0f, kPictureScene.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

} // namespace

// Every kind of frame, under the awkward state: the state as it was, no GL
// error, and the picture the same frame makes under a clean state (in the
// scene's own framebuffer: the clean picture read from there).
TEST(ModernContexts, StateAsFoundUnderAnAwkwardScene)
{
    DropConsole& con = OpenConsole();
    struct Case {
        const char* name;
        std::function<void(DropConsole&, const SceneObjects&)> prepare;
        std::function<void(DropConsole&)> draw;
        bool drawsNothing;
    };
    const auto render = [](DropConsole& c) { c.RenderConsole(); };
    const auto none = [](DropConsole&, const SceneObjects&) {};
    const Case cases[] = {
        {"first frame", [](DropConsole& c, const SceneObjects&) { c.ReleaseGL(); }, render, false},
        {"later frame", none, render, false},
        {"band sliding", [](DropConsole& c, const SceneObjects&) { OpenPart(c, 0.4); }, render, false},
        {"rows drawn every frame", [](DropConsole& c, const SceneObjects&) { c.bCacheText = false; }, render, false},
        {"closed, notify lines",
         [](DropConsole& c, const SceneObjects&) {
             c.bIsOpen = false;
             c.bIsAnimating = false;
             c.Printf("a notify line");
         },
         render, false},
        {"screen text, first use", [](DropConsole& c, const SceneObjects&) { c.ReleaseGL(); },
         [](DropConsole& c) { c.DrawScreenText(10, 20, "fps 60", {1, 0, 0, 1}); }, false},
        {"empty viewport", [](DropConsole&, const SceneObjects&) { glViewport(0, 0, 0, 0); }, render, true},
        {"into the scene's framebuffer, away from the origin",
         [](DropConsole& c, const SceneObjects& s) {
             c.ReleaseGL(); // the row cache made while the scene's framebuffer is bound
             glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
             glViewport(30, 40, 700, 500);
         },
         render, false},
    };
    for (const ModernContext& context : kModern) {
        SwitchContext(con, context.kind);
        const SceneObjects scene = MakeSceneObjects(context.es);
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        for (const Case& c : cases) {
            Image clean;
            for (bool awkward : {false, true}) {
                SCOPED_TRACE(std::string(context.name) + ": " + c.name + (awkward ? ", awkward" : ", clean"));
                con.bCacheText = true;
                Defaults(con);
                OpenConsole();
                FillVariedLog(con);
                HoldCursor(con, true);
                c.prepare(con, scene);
                ClearToScene();
                const Image cleared = Picture();
                if (awkward)
                    SetAwkwardState(scene, context.es);
                // The scene's state differs from the last frame's, so the
                // program says so (the renderer reads it once, not every frame).
                con.GLStateChanged();
                const Snapshot before = TakeSnapshot(context.es);
                c.draw(con);
                EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
                const Snapshot after = TakeSnapshot(context.es);
                for (const auto& entry : before)
                    EXPECT_EQ(after.at(entry.first), entry.second) << entry.first;
                glFinish();
                const Image picture = Picture();
                if (c.drawsNothing) {
                    EXPECT_EQ(Differing(cleared, picture), 0);
                } else {
                    EXPECT_GT(Differing(cleared, picture), 50);
                }
                if (awkward) {
                    EXPECT_EQ(Differing(clean, picture), 0);
                }
                clean = picture;
                ClearAwkwardState(context.es);
            }
        }
    }
}

// The state is read at the first drawing and after GLStateChanged, and
// otherwise put back as read: a change the program did not announce is
// undone (the proof that nothing was read), an announced one kept.
TEST(ModernContexts, StatePutBackAsReadUntilTheProgramSaysItChanged)
{
    DropConsole& con = OpenConsole();
    struct Case {
        const char* name;
        bool announced;
        int expectedBlendSource; // GL_BLEND_SRC_RGB after the second frame
        int expectedScissorX;
    };
    const Case cases[] = {
        {"changed, not announced: the state read first put back", false, GL_ONE, 0},
        {"changed and announced: kept", true, GL_DST_COLOR, 7},
    };
    for (const ModernContext& context : kModern) {
        SwitchContext(con, context.kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(context.name) + ": " + c.name);
            Defaults(con);
            OpenConsole();
            FillVariedLog(con);
            con.ReleaseGL();
            glBlendFunc(GL_ONE, GL_ZERO);
            glScissor(0, 0, kWidth, kHeight);
            con.RenderConsole(); // reads the state
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            glScissor(7, 8, 9, 10);
            if (c.announced)
                con.GLStateChanged();
            con.RenderConsole();
            GLint source = 0, box[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_BLEND_SRC_RGB, &source);
            glGetIntegerv(GL_SCISSOR_BOX, box);
            EXPECT_EQ(source, c.expectedBlendSource);
            EXPECT_EQ(box[0], c.expectedScissorX);
            EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
            glBlendFunc(GL_ONE, GL_ZERO);
            glScissor(0, 0, kWidth, kHeight);
        }
    }
}

// One console through a run of contexts, each new one announced by
// ReleaseGL before or ContextLost after: the renderer Auto picks (or the one
// asked for, with its GLSL version line) draws the same open band, no error.
TEST(ModernContexts, ObjectsMadeAgainInEachNewContext)
{
    DropConsole& con = OpenConsole();
    struct Case {
        const char* name;
        ContextKind kind;
        bool lost; // ContextLost after the switch, not ReleaseGL before
        ConsoleRenderer renderer;
        const char* glslVersion;
        bool shader;
    };
    const Case cases[] = {
        {"compatibility", ContextKind::Compatibility, false, ConsoleRenderer::Auto, nullptr, false},
        {"core, released", ContextKind::Core33, false, ConsoleRenderer::Auto, nullptr, true},
        {"ES, lost", ContextKind::ES30, true, ConsoleRenderer::Auto, nullptr, true},
        {"compatibility, lost", ContextKind::Compatibility, true, ConsoleRenderer::Auto, nullptr, false},
        {"compatibility, shader asked", ContextKind::Compatibility, false, ConsoleRenderer::Shader, "#version 130", true},
        {"core, version asked", ContextKind::Core33, true, ConsoleRenderer::Shader, "#version 150", true},
        {"ES, version asked", ContextKind::ES30, false, ConsoleRenderer::Shader, "#version 300 es", true},
        {"compatibility, fixed function asked", ContextKind::Compatibility, true, ConsoleRenderer::FixedFunction, "", false},
    };
    Image first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lost) {
            ASSERT_TRUE(UseContext(c.kind));
            con.ContextLost();
        } else {
            SwitchContext(con, c.kind);
        }
        con.SetRenderer(c.renderer, c.glslVersion);
        Defaults(con);
        OpenConsole();
        FillVariedLog(con);
        HoldCursor(con, true);
        DrawFrame(con, kPictureScene);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(con.pFont->bShader, c.shader);
        const Image picture = Picture();
        if (first.empty())
            first = picture;
        EXPECT_EQ(Differing(first, picture), 0);
    }
}

// Where the context has no fixed-function pipeline, a renderer that cannot
// draw there (a shader program that does not build, the fixed-function
// renderer asked for) draws nothing, raises no GL error, frame after frame,
// and says why once.
TEST(ModernContexts, NothingDrawnWhereNoRendererCan)
{
    DropConsole& con = OpenConsole();
    struct Case {
        const char* name;
        ConsoleRenderer renderer;
        const char* glslVersion;
        const char* said; // once on stderr
    };
    const Case cases[] = {
        {"a shader version the context refuses", ConsoleRenderer::Shader, "#version 110",
         "vertex shader with \"#version 110\" did not compile"},
        {"fixed function asked", ConsoleRenderer::FixedFunction, "", "needs a context with the fixed-function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchContext(con, ContextKind::Core33);
        con.SetRenderer(c.renderer, c.glslVersion);
        Defaults(con);
        OpenConsole();
        FillVariedLog(con);
        ClearToScene();
        const Image cleared = Picture();
        testing::internal::CaptureStderr();
        for (int frame = 0; frame < 3; frame++) {
            con.RenderConsole();
            con.DrawScreenText(10, 20, "fps 60", {1, 0, 0, 1});
            EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << frame;
        }
        con.bIsOpen = false;
        con.Printf("a notify line");
        con.RenderConsole();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        const std::string said = testing::internal::GetCapturedStderr();
        glFinish();
        EXPECT_EQ(Differing(cleared, Picture()), 0);
        size_t times = 0;
        for (size_t at = said.find(c.said); at != std::string::npos; at = said.find(c.said, at + 1))
            times++;
        EXPECT_EQ(times, 1u) << said;
        con.SetRenderer(ConsoleRenderer::Auto);
    }
}

// User clip distances the program left on (clip planes, in a compatibility
// context) do not cut the console, whichever renderer draws, and are on
// again after it. The plane keeps only the lower half of the window, below
// the band.
TEST(ModernContexts, ClipDistancesDoNotCutTheConsole)
{
    DropConsole& con = OpenConsole();
    struct Case {
        const char* name;
        ContextKind kind;
        ConsoleRenderer renderer;
    };
    const Case cases[] = {
        {"core", ContextKind::Core33, ConsoleRenderer::Auto},
        {"compatibility, shader renderer", ContextKind::Compatibility, ConsoleRenderer::Shader},
        {"compatibility, fixed function", ContextKind::Compatibility, ConsoleRenderer::FixedFunction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchContext(con, c.kind);
        con.SetRenderer(c.renderer);
        Defaults(con);
        OpenConsole();
        FillVariedLog(con);
        HoldCursor(con, true);
        DrawFrame(con, kPictureScene);
        const Image unclipped = Picture();
        if (c.kind == ContextKind::Compatibility) {
            const GLdouble lowerHalf[4] = {0.0, -1.0, 0.0, 0.0};
            glClipPlane(GL_CLIP_PLANE0, lowerHalf);
            glClipPlane(GL_CLIP_PLANE3, lowerHalf);
        }
        glEnable(GL_CLIP_DISTANCE0);
        glEnable(GL_CLIP_DISTANCE3);
        DrawFrame(con, kPictureScene);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(Differing(unclipped, Picture()), 0);
        EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE0));
        EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE1));
        EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE3));
        glDisable(GL_CLIP_DISTANCE0);
        glDisable(GL_CLIP_DISTANCE3);
        con.SetRenderer(ConsoleRenderer::Auto);
    }
}
