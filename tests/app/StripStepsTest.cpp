// The strips handed to the driver a step at a time: a software renderer keeps
// every scene it once had in flight, so a frame sent at once leaves as much
// memory behind as it could queue. Each step ends with a fence and the next
// waits for the step before last, so only a small part of the frame is ever
// unfinished in the driver; the picture stays the one drawn in one call.
//
// glMultiDrawArrays and the fence calls are defined here, in the test
// program, so that the viewer's calls come here first; each is counted and
// passed on to the driver's own.
#define GL_GLEXT_PROTOTYPES
#include "tests/app/AppFixture.h"
#include "tests/common/TestWindow.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <dlfcn.h>
#include <map>
#include <vector>

namespace {
long long sentVertices = 0;           // by glMultiDrawArrays since the test began
long long mostUnfinished = 0;         // the most vertices sent after the last fence waited for
long long finishedAt = 0;             // sentVertices at the last fence waited for
std::map<GLsync, long long> fences;   // live fences and sentVertices when each was set
int fencesMade = 0, fencesDeleted = 0;
} // namespace

extern "C" void glMultiDrawArrays(GLenum mode, const GLint* first, const GLsizei* count, GLsizei drawcount)
{
    using Real = void (*)(GLenum, const GLint*, const GLsizei*, GLsizei);
    static const Real real = (Real)dlsym(RTLD_NEXT, "glMultiDrawArrays");
    for (GLsizei i = 0; i < drawcount; i++)
        sentVertices += count[i];
    mostUnfinished = std::max(mostUnfinished, sentVertices - finishedAt);
    real(mode, first, count, drawcount);
}

extern "C" GLsync glFenceSync(GLenum condition, GLbitfield flags)
{
    using Real = GLsync (*)(GLenum, GLbitfield);
    static const Real real = (Real)dlsym(RTLD_NEXT, "glFenceSync");
    const GLsync fence = real(condition, flags);
    fences[fence] = sentVertices;
    ++fencesMade;
    return fence;
}

extern "C" GLenum glClientWaitSync(GLsync fence, GLbitfield flags, GLuint64 timeout)
{
    using Real = GLenum (*)(GLsync, GLbitfield, GLuint64);
    static const Real real = (Real)dlsym(RTLD_NEXT, "glClientWaitSync");
    const GLenum result = real(fence, flags, timeout);
    if ((result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) && fences.count(fence))
        finishedAt = std::max(finishedAt, fences[fence]);
    return result;
}

extern "C" void glDeleteSync(GLsync fence)
{
    using Real = void (*)(GLsync);
    static const Real real = (Real)dlsym(RTLD_NEXT, "glDeleteSync");
    fencesDeleted += fences.erase(fence) ? 1 : 0;
    real(fence);
}

class StripSteps : public AppWindowTest {
protected:
    void SetUp() override
    {
        AppWindowTest::SetUp();
        Terrain rough(1025); // 2,099,200 strip vertices a frame
        rough.GenerateFromSeed(9u, 0.0f, 100.0f, 2.5f);
        app.terrain.TakeTerrain(rough);
        app.PlaceCameraAboveCentre();
        app.camera.pitch = -30.0f;
        app.drawQuad = false;
        app.drawNormals = false;
        app.replayPrepared = true;
        Frame(); // the strips prepared and uploaded
        sentVertices = mostUnfinished = finishedAt = 0;
        fencesMade = fencesDeleted = 0;
    }
    void TearDown() override { app.gl = QueryGLFeatures(); }

    std::vector<unsigned char> Picture()
    {
        std::vector<unsigned char> rgb(1024 * 768 * 3);
        ReadShownPixels(0, 0, 1024, 768, rgb.data());
        return rgb;
    }
};

// Every strip is drawn, the driver never holds more than a quarter of the
// frame unfinished, and no fence is left behind, frame after frame, by
// either of the scene's renderers.
TEST_F(StripSteps, OnlyAFewStepsUnfinishedInTheDriver)
{
    ASSERT_TRUE(app.gl.fences) << "llvmpipe offers OpenGL 3.2's fences";
    const long long frameVertices = (long long)(app.terrain.size - 1) * app.terrain.size * 2;
    for (SceneRenderer renderer : {SceneRenderer::Fixed, SceneRenderer::Shader}) {
        app.rendererChoice = renderer;
        Frame(); // the shader path's objects made
        sentVertices = mostUnfinished = finishedAt = 0;
        fencesMade = fencesDeleted = 0;
        const char* name = renderer == SceneRenderer::Fixed ? "fixed" : "shader";
        for (int frame = 1; frame <= 3; frame++) {
            app.RenderFrame();
            EXPECT_EQ(sentVertices, frame * frameVertices) << name;
            EXPECT_LE(mostUnfinished, frameVertices / 4) << name << ", frame " << frame;
            EXPECT_GT(fencesMade, 0) << name;
            EXPECT_EQ(fencesDeleted, fencesMade) << name << ", frame " << frame;
            EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << name;
        }
    }
}

// In steps or in one call (a context without fences), the same picture,
// solid and in wireframe, over the whole grid and over an outline's runs.
TEST_F(StripSteps, SamePictureAsOneCall)
{
    for (int mode = 0; mode < 4; mode++) {
        app.wireframe = mode & 1;
        if (mode & 2) { // a diagonal of holes: rows of several runs each
            Terrain& t = app.terrain;
            t.outside.assign((size_t)t.size * t.size, 0);
            for (int c = 0; c < t.size; c += 7)
                t.outside[(size_t)c * t.size + c] = 1;
            t.Changed();
        }
        app.gl.fences = false;
        Frame();
        const std::vector<unsigned char> oneCall = Picture();
        app.gl.fences = true;
        Frame();
        const std::vector<unsigned char> inSteps = Picture();
        EXPECT_TRUE(oneCall == inSteps) << "wireframe " << (mode & 1) << ", outline " << (mode >> 1);
    }
}
