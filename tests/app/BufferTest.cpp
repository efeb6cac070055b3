// The terrain's vertex buffers as the driver takes or refuses them: the
// stored size asked with OpenGL 1.5's query (a driver without the 3.2 one
// stores them all the same), and a refused quadtree buffer reported once and
// not tried again every frame.
//
// glBufferData and glGetBufferParameteri64v are defined here, in the test
// program, so that the viewer's calls come here first; each passes on to the
// driver's own unless a test set it to act otherwise.
#define GL_GLEXT_PROTOTYPES
#include "tests/app/AppFixture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

namespace {
int bufferDataCalls = 0;      // glBufferData calls that gave data of this size or more
GLsizeiptr countFrom = 1;     // the size counted
bool refuseBuffers = false;   // glBufferData stores nothing, as a driver out of memory
int int64QueryCalls = 0;      // glGetBufferParameteri64v calls
bool int64QueryMissing = false; // it answers nothing, as a driver before 3.2
} // namespace

extern "C" void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    using Real = void (*)(GLenum, GLsizeiptr, const void*, GLenum);
    static const Real real = (Real)dlsym(RTLD_NEXT, "glBufferData");
    if (size >= countFrom)
        ++bufferDataCalls;
    if (refuseBuffers)
        real(target, 0, nullptr, usage);
    else
        real(target, size, data, usage);
}

extern "C" void glGetBufferParameteri64v(GLenum target, GLenum pname, GLint64* params)
{
    using Real = void (*)(GLenum, GLenum, GLint64*);
    static const Real real = (Real)dlsym(RTLD_NEXT, "glGetBufferParameteri64v");
    ++int64QueryCalls;
    if (!int64QueryMissing)
        real(target, pname, params);
}

class Buffers : public AppWindowTest {
protected:
    void SetUp() override
    {
        AppWindowTest::SetUp();
        UseSeededTerrain(app, 3u);
        app.drawQuad = true;
        app.drawNormals = false;
        app.replayPrepared = true;
        app.console.lines.clear();
        bufferDataCalls = 0;
        int64QueryCalls = 0;
    }
    void TearDown() override
    {
        refuseBuffers = false;
        int64QueryMissing = false;
        countFrom = 1;
    }

    int ErrorLines() const
    {
        int errors = 0;
        for (const ConsoleLine& line : app.console.lines)
            errors += line.kind == Error;
        return errors;
    }
};

// Quadtree and strips are stored and drawn, and the 3.2 query is never asked.
TEST_F(Buffers, StoredWithoutTheOpenGL32Query)
{
    int64QueryMissing = true;
    for (bool quad : {true, false}) {
        app.drawQuad = quad;
        Frame();
        EXPECT_TRUE(quad ? app.quadMesh.buffer != 0 : app.stripMesh.buffer != 0) << "quad " << quad;
        EXPECT_GT(quad ? app.quadMesh.triangles : app.polyCount, 0) << "quad " << quad;
    }
    EXPECT_TRUE(app.drawQuad == false); // the strips were not refused
    EXPECT_EQ(int64QueryCalls, 0);
    EXPECT_EQ(ErrorLines(), 0);
}

// A quadtree buffer the driver refuses: one Error line, nothing drawn, and
// no new try in the frames after; the next terrain is tried again (once).
TEST_F(Buffers, RefusedQuadtreeBufferTriedOncePerTerrain)
{
    countFrom = 1 << 16; // the fans' buffer, not the console's small ones
    refuseBuffers = true;
    for (int i = 0; i < 5; i++)
        Frame();
    EXPECT_EQ(bufferDataCalls, 1);
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_EQ(LastOutput(app.console, Error),
              "Error: the driver could not store the 513 x 513 terrain's mesh; nothing is drawn "
              "until the terrain changes.");
    EXPECT_EQ(app.quadMesh.buffer, 0u);
    EXPECT_EQ(app.quadMesh.triangles, 0);

    refuseBuffers = false;
    UseSeededTerrain(app, 4u);
    for (int i = 0; i < 3; i++)
        Frame();
    EXPECT_EQ(bufferDataCalls, 2);
    EXPECT_EQ(ErrorLines(), 1);
    EXPECT_NE(app.quadMesh.buffer, 0u);
    EXPECT_GT(app.quadMesh.triangles, 0);
}
