// Frame rendering under Xvfb: colours from normals under the light, the two
// terrain paths and their counts, wireframe, the normals overlay, the OpenGL
// error check.
#include "tests/app/AppFixture.h"
#include "tests/common/TestWindow.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>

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
// is read from what the window shows.
// Any OpenGL error, also one raised after RenderFrame's own check, fails.
static void DrawFrame(Application& app)
{
    app.running = true;
    app.UpdateMovement();
    app.RenderFrame();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(app.running) << "the frame met an OpenGL error";
}

static Pixel FrontPixel(int x, int y)
{
    Pixel p = {0, 0, 0};
    ReadShownPixels(x, y, 1, 1, &p.r);
    return p;
}

// Pixels shown inside the box that are pure black.
static int BlackPixels(int x0, int y0, int w, int h)
{
    static unsigned char rgb[1024 * 768 * 3];
    ReadShownPixels(x0, y0, w, h, rgb);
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
    app.terrain.Changed();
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

// What the window shows after a frame, whole.
static std::vector<unsigned char> FrontPicture()
{
    std::vector<unsigned char> rgb(1024 * 768 * 3);
    ReadShownPixels(0, 0, 1024, 768, rgb.data());
    return rgb;
}

// The counters both drawings keep, in one comparable piece.
struct Counts {
    int polyCount, quadPolyCount;
    long long quadVertexCount;
    bool countsTaken;
    bool operator==(const Counts& o) const
    {
        return polyCount == o.polyCount && quadPolyCount == o.quadPolyCount &&
               quadVertexCount == o.quadVertexCount && countsTaken == o.countsTaken;
    }
};

static Counts TakeCounts(const Application& app)
{
    const Terrain& t = app.terrain;
    return Counts{app.polyCount, t.quadPolyCount, t.quadVertexCount, t.countsTaken};
}

static void ResetCounts(Application& app)
{
    Terrain& t = app.terrain;
    app.polyCount = 0;
    t.quadPolyCount = 0;
    t.quadVertexCount = 0;
    t.countsTaken = false;
}

// A rough seeded terrain with marks over the whole grid, seen at a slant so
// that slopes, far and near triangles and the horizon all show.
static Application& SlantView()
{
    Application& app = TheAppWithWindow();
    app.terrain.GenerateFromSeed(777u, 0.0f, 100.0f, 1.5f);
    for (TerrainVertex& v : app.terrain.grid)
        v.active = false;
    app.terrain.Activate(0, 0, app.terrain.size - 1);
    app.PlaceCameraAboveCentre();
    app.camera.pitch = -25.0f;
    app.camera.yaw = 30.0f;
    return app;
}

// The same frame drawn call by call and replayed from the prepared lists.
static void ExpectSamePicture(Application& app, const char* what)
{
    app.replayPrepared = false;
    DrawFrame(app);
    const std::vector<unsigned char> reference = FrontPicture();
    app.replayPrepared = true;
    DrawFrame(app);
    const std::vector<unsigned char> replayed = FrontPicture();
    int differing = 0;
    for (size_t i = 0; i < reference.size(); i++)
        differing += reference[i] != replayed[i];
    EXPECT_EQ(differing, 0) << what;
}

TEST(Render, PreparedTerrainDrawsTheSamePictureInEveryMode)
{
    Application& app = SlantView();
    for (int mode = 0; mode < 16; mode++) {
        app.drawQuad = mode & 1;
        app.wireframe = mode & 2;
        app.lighting = mode & 4;
        app.drawNormals = mode & 8;
        ExpectSamePicture(app, (std::string("quad ") + std::to_string(mode & 1) +
                                " wireframe " + std::to_string((mode >> 1) & 1) +
                                " lighting " + std::to_string((mode >> 2) & 1) +
                                " normals " + std::to_string((mode >> 3) & 1)).c_str());
    }
}

// Every way the heights, normals or marks change is picked up by the next
// frame on both paths and in the overlay.
TEST(Render, PreparedTerrainFollowsEveryChange)
{
    Application& app = SlantView();
    app.drawNormals = true;
    struct Change {
        const char* name;
        void (*apply)(Terrain&);
    };
    const Change changes[] = {
        {"generate", [](Terrain& t) { t.GenerateFromSeed(4242u, 20.0f, 150.0f, 2.0f); }},
        {"diamond-square alone", [](Terrain& t) { t.DiamondSquare(99u, 0.0f, 100.0f, 2.5f); }},
        {"smooth", [](Terrain& t) { t.Smooth(); }},
        {"normals", [](Terrain& t) { t.ComputeNormals(); }},
        {"marks of one quarter",
         [](Terrain& t) {
             for (TerrainVertex& v : t.grid)
                 v.active = false;
             t.Changed();
             t.Activate(0, 0, 256);
         }},
        {"grid written directly", [](Terrain& t) { MakeFlat(t); }},
    };
    for (const Change& c : changes) {
        for (bool quad : {true, false}) {
            app.drawQuad = quad;
            DrawFrame(app); // prepared from the terrain before the change
            c.apply(app.terrain);
            ExpectSamePicture(app, (std::string(c.name) + (quad ? ", quadtree" : ", strips")).c_str());
        }
    }
}

// Replayed frames move the counters exactly as drawn frames do, also across
// a change of the terrain and between the paths.
TEST(Render, PreparedTerrainKeepsTheCounters)
{
    Application& app = SlantView();
    const bool sequence[] = {false, true, true, false, true};
    Counts after[2][6];
    for (int prepared = 0; prepared < 2; prepared++) {
        SlantView();
        ResetCounts(app);
        app.replayPrepared = prepared;
        for (int i = 0; i < 5; i++) {
            if (i == 3)
                app.terrain.GenerateFromSeed(31u, 0.0f, 100.0f, 1.0f);
            app.drawQuad = sequence[i];
            app.RenderFrame();
            after[prepared][i] = TakeCounts(app);
        }
    }
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(after[0][i] == after[1][i]) << "frame " << i;
    EXPECT_GT(after[1][1].quadPolyCount, 0);
    EXPECT_EQ(after[1][2].quadVertexCount, 2 * after[1][1].quadVertexCount);
}

// Resident memory of this process, in MB.
static double ResidentMB()
{
    long pages = 0, resident = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// A 1025 x 1025 terrain drawn once with the quadtree: its mesh is prepared.
static Application& LargeTerrainView()
{
    Application& app = TheAppWithWindow();
    Execute(app, "terrain.size = 1025");
    Execute(app, "terrain.seed = 5");
    Execute(app, "terrain.generate");
    EXPECT_EQ(app.terrain.size, 1025);
    app.drawQuad = true;
    DrawFrame(app);
    return app;
}

// Strips the memory cannot hold (here: a limit on the address space below
// their 150 MB) are refused with one Error line; the quadtree is drawn, the
// frame meets no OpenGL error and the viewer goes on.
TEST(Render, StripsBeyondMemoryRefused)
{
    Application& app = LargeTerrainView();
    long pages = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    ASSERT_TRUE(f && fscanf(f, "%ld", &pages) == 1);
    fclose(f);
    const rlim_t mapped = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE);
    const rlimit limit = {mapped + (100u << 20), RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    app.console.lines.clear();
    Execute(app, "terrain.drawQuad = 0");
    DrawFrame(app);
    DrawFrame(app);
    EXPECT_TRUE(app.drawQuad);
    EXPECT_EQ(Execute(app, "terrain.drawQuad"), "terrain.drawQuad = 1");
    int errors = 0;
    for (const ConsoleLine& line : app.console.lines)
        errors += line.kind == Error;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(LastOutput(app.console, Error),
              "Error: not enough memory to draw the 1025 x 1025 terrain as strips; terrain.drawQuad stays 1.");
    EXPECT_EQ(app.stripMesh.buffer, 0u);
    EXPECT_GT(app.terrain.quadPolyCount, 0);
}

// Back on the quadtree the strips' buffer (75 MB here, and the driver's
// copy) is given back at once, not kept for a later switch.
TEST(Render, QuadtreeGivesTheStripsMemoryBack)
{
    Application& app = LargeTerrainView();
    const double before = ResidentMB();
    app.drawQuad = false;
    DrawFrame(app);
    EXPECT_NE(app.stripMesh.buffer, 0u);
    const double withStrips = ResidentMB();
    EXPECT_GT(withStrips - before, 60.0);
    app.drawQuad = true;
    DrawFrame(app);
    EXPECT_EQ(app.stripMesh.buffer, 0u);
    EXPECT_LT(ResidentMB() - before, 20.0) << "with strips " << withStrips - before << " MB more";
}

// With the viewer's allocator settings, memory freed below the trim
// threshold stays with the process; what the driver left in the heap while
// the strips were drawn (about 40 MB at 4097, stood for here by 96 MB freed in
// 1 MB blocks) goes back at the switch to the quadtree.
TEST(Render, QuadtreeGivesTheHeapBack)
{
    KeepFrameMemory();
    Application& app = TheAppWithWindow();
    UseSeededTerrain(app, 5u);
    app.drawQuad = false;
    DrawFrame(app);
    std::vector<char*> blocks;
    for (int i = 0; i < 96; i++) {
        blocks.push_back(static_cast<char*>(malloc(1u << 20)));
        memset(blocks.back(), 1, 1u << 20);
    }
    for (char* block : blocks)
        free(block);
    const double freed = ResidentMB();
    app.drawQuad = true;
    DrawFrame(app);
    EXPECT_LT(ResidentMB(), freed - 80.0);
}
