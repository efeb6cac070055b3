// Frame rendering under Xvfb: colours from normals under the light, the two
// terrain paths and their counts, wireframe, the normals overlay, the OpenGL
// error check.
#include "tests/app/AppFixture.h"
#include "tests/common/TestWindow.h"

#include <GL/gl.h>
#include <cstdio>
#include <string>

// A flat terrain seen from (0, height, 0) at the given pitch, console closed.
static Application& FlatView(float height, float pitch)
{
    Application& app = TheAppWithWindow();
    MakeFlat(app.terrain);
    app.camera = Camera{0, pitch, 0, height, 0, 1};
    app.wireframe = false;
    app.drawNormals = false;
    app.lighting = true;
    return app;
}

// One pass without events. RenderFrame ends with the swap, so the picture
// is read from the front buffer: what the window shows.
static void DrawFrame(Application& app)
{
    app.UpdateMovement();
    app.RenderFrame();
}

static Pixel FrontPixel(int x, int y)
{
    Pixel p = {0, 0, 0};
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, &p);
    return p;
}

// Pixels of the front buffer inside the box that are pure black.
static int BlackPixels(int x0, int y0, int w, int h)
{
    static unsigned char rgb[1024 * 768 * 3];
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    int black = 0;
    for (int i = 0; i < w * h; i++)
        black += rgb[3 * i] == 0 && rgb[3 * i + 1] == 0 && rgb[3 * i + 2] == 0;
    return black;
}

// Normal (0, 1, 0) gives the colour (0, 1, 0): lit, it is green between the
// ambient floor and full brightness; unlit it is pure green.
TEST(Render, FlatTerrainIsGreen)
{
    struct Row { bool quad; bool lighting; int minGreen, maxGreen; };
    const Row rows[] = {
        {false, true, 60, 230},
        {true, true, 60, 230},
        {false, false, 255, 255},
    };
    for (const Row& r : rows) {
        Application& app = FlatView(10.0f, -60.0f);
        app.drawQuad = r.quad;
        app.lighting = r.lighting;
        DrawFrame(app);
        const Pixel p = FrontPixel(512, 384);
        EXPECT_EQ(p.r, 0) << "quad " << r.quad << " lighting " << r.lighting;
        EXPECT_EQ(p.b, 0) << "quad " << r.quad << " lighting " << r.lighting;
        EXPECT_GE(p.g, r.minGreen) << "quad " << r.quad << " lighting " << r.lighting;
        EXPECT_LE(p.g, r.maxGreen) << "quad " << r.quad << " lighting " << r.lighting;
    }
}

TEST(Render, NormalAlongXIsRed)
{
    Application& app = FlatView(10.0f, -60.0f);
    for (TerrainVertex& v : app.terrain.grid)
        v.normal = Vec3{1.0f, 0.0f, 0.0f};
    app.drawQuad = false;
    app.lighting = false;
    DrawFrame(app);
    const Pixel p = FrontPixel(512, 384);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
}

// Close above the ground, grid lines are far apart: outlines leave most of
// the picture black, filled polygons none of it.
TEST(Render, WireframeDrawsOutlines)
{
    Application& app = FlatView(3.0f, -89.0f);
    app.drawQuad = false;
    app.wireframe = false;
    DrawFrame(app);
    EXPECT_EQ(BlackPixels(412, 284, 200, 200), 0);

    app.wireframe = true;
    DrawFrame(app);
    const int black = BlackPixels(412, 284, 200, 200);
    EXPECT_GT(black, 200 * 200 * 9 / 10);
    EXPECT_LT(black, 200 * 200);
}

// The overlay's lines are black and drawn with lighting off; the next pass
// turns lighting back on from the variable.
TEST(Render, NormalsOverlayBlackAndUnlit)
{
    Application& app = FlatView(4.0f, -30.0f);
    app.drawQuad = false;
    DrawFrame(app);
    EXPECT_EQ(BlackPixels(0, 0, 1024, 384), 0);

    app.drawNormals = true;
    DrawFrame(app);
    EXPECT_GT(BlackPixels(0, 0, 1024, 384), 1000);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    app.UpdateMovement();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST(Render, StripPathCounts)
{
    Application& app = TheAppWithWindow();
    app.drawQuad = false;
    app.polyCount = -1;
    app.RenderFrame();
    EXPECT_EQ(app.polyCount, 525312);
    EXPECT_FALSE(app.terrain.countsTaken);
    app.drawQuad = true;
    app.RenderFrame();
    EXPECT_EQ(app.polyCount, 0);
}

// The first quadtree frame fixes the triangle count; the vertex count grows by
// one mesh per quadtree frame, strip frames in between leave both alone.
TEST(Render, QuadtreeCountsTakenOnce)
{
    Application& app = TheAppWithWindow();
    app.drawQuad = true;
    EXPECT_FALSE(app.terrain.countsTaken);
    app.RenderFrame();
    EXPECT_TRUE(app.terrain.countsTaken);
    const int polys = app.terrain.quadPolyCount;
    const long long verts = app.terrain.quadVertexCount;
    EXPECT_GT(polys, 0);
    EXPECT_GT(verts, polys);

    app.drawQuad = false;
    app.RenderFrame();
    EXPECT_EQ(app.terrain.quadPolyCount, polys);
    EXPECT_EQ(app.terrain.quadVertexCount, verts);

    app.drawQuad = true;
    app.RenderFrame();
    EXPECT_TRUE(app.terrain.countsTaken);
    EXPECT_EQ(app.terrain.quadPolyCount, polys);
    EXPECT_EQ(app.terrain.quadVertexCount, 2 * verts);
}

// An error raised before the check is reported on stdout; the pass still
// finishes and the loop ends after it.
TEST(Render, OpenGLErrorEndsLoopAfterFrame)
{
    Application& app = TheAppWithWindow();
    glEnable(0x1234); // not an enable cap: GL_INVALID_ENUM
    testing::internal::CaptureStdout();
    int frames = 0;
    while (app.running && frames < 5) {
        app.RunFrame();
        frames++;
    }
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenGL Error: invalid enumerant\n");
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(app.running);
}
