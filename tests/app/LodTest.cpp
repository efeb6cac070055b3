// terrain.lod 1 in a real window against the full-resolution strips: no
// cracks seen from above, few pixels changed at one pixel of error; its
// counts in polyCount; the new names, camera.setPos and hud.fps.
#include "tests/app/AppFixture.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestWindow.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using ConsoleVars::CVarHelp;
using ConsoleVars::GetTrie;

namespace {

// The terrain the comparisons use: rough, so that chunks of every level and
// large errors meet; `size` samples a side.
Application& RoughApp(int size = 513)
{
    Application& app = TheAppWithWindow();
    Terrain rough(size);
    rough.GenerateFromSeed(4242u, 0.0f, 100.0f, 2.0f);
    app.terrain.TakeTerrain(rough);
    app.wireframe = false;
    app.drawNormals = false;
    app.lighting = true;
    app.drawQuad = false;
    app.console.bIsOpen = false;
    app.console.bIsAnimating = false;
    *app.hudFps = 0;
    return app;
}

std::vector<unsigned char> FrontRgb()
{
    std::vector<unsigned char> rgb((size_t)kWindowWidth * kWindowHeight * 3);
    ReadShownPixels(0, 0, kWindowWidth, kWindowHeight, rgb.data());
    return rgb;
}

std::vector<unsigned char> QuadFrame(Application& app)
{
    *app.lodMode = 0;
    app.drawQuad = true;
    app.UpdateMovement();
    app.RenderFrame();
    app.drawQuad = false;
    return FrontRgb();
}

std::vector<unsigned char> StripFrame(Application& app)
{
    *app.lodMode = 0;
    app.UpdateMovement();
    app.RenderFrame();
    return FrontRgb();
}

// Frames until the chunk tree has arrived and every chunk the view asks for
// is built; the last one's picture.
std::vector<unsigned char> LodFrame(Application& app, float pixelError)
{
    *app.lodMode = 1;
    *app.pixelError = pixelError;
    for (int i = 0; i < 100; i++) {
        app.UpdateMovement();
        app.RenderFrame();
        if (!app.lod.waiting && app.lod.selection.wanted.empty())
            break;
        app.lod.builder.Wait();
    }
    EXPECT_TRUE(app.lod.selection.wanted.empty());
    return FrontRgb();
}

bool Clear(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

} // namespace

// Straight down on a whole 1025 x 1025 terrain at 8 pixels of error: every
// pixel the strips cover, the chunks cover too (a crack would show the clear
// colour).
TEST(Lod, NoCracksFromAbove)
{
    Application& app = RoughApp(1025);
    app.camera = Camera{0.0f, -89.0f, 0.0f, 700.0f, 0.0f, 1};
    const std::vector<unsigned char> strips = StripFrame(app);
    const int stripTriangles = app.polyCount;
    const std::vector<unsigned char> lod = LodFrame(app, 8.0f);
    int covered = 0, cracks = 0;
    for (size_t i = 0; i < strips.size(); i += 3) {
        covered += !Clear(&strips[i]);
        cracks += !Clear(&strips[i]) && Clear(&lod[i]);
    }
    EXPECT_GT(covered, kWindowWidth * kWindowHeight / 4);
    EXPECT_EQ(cracks, 0) << "of " << covered << " covered pixels";
    for (size_t i = 0, shown = 0; i < strips.size() && shown < 5; i += 3)
        if (!Clear(&strips[i]) && Clear(&lod[i])) {
            printf("crack at %zu, %zu\n", (i / 3) % kWindowWidth, (i / 3) / kWindowWidth);
            shown++;
        }
    EXPECT_LT(app.lod.triangles, stripTriangles / 4) << "8 pixels of error should leave a coarse mesh";
}

// Across the terrain at low angles, where the gaps between chunks of
// different detail open sideways (the skirts assume neighbours differ by one
// level): at 8 pixels of error no pixel the strips cover shows the clear
// colour through the chunks while the chunks cover the pixels just above it.
// (From a camera above the terrain a ray that misses it has only misses
// above it; the outline, where detail may lower a ridge, has the clear
// colour above.)
TEST(Lod, NoCracksSeenObliquely)
{
    Application& app = RoughApp(1025);
    const Camera views[] = {
        Camera{45.0f, -20.0f, -230.0f, 160.0f, -230.0f, 1},
        Camera{200.0f, -12.0f, 180.0f, 120.0f, 60.0f, 1},
        Camera{-70.0f, -30.0f, -40.0f, 220.0f, 200.0f, 1},
    };
    const int above = 3;
    for (int v = 0; v < 3; v++) {
        app.camera = views[v];
        const std::vector<unsigned char> strips = StripFrame(app);
        const std::vector<unsigned char> lod = LodFrame(app, 8.0f);
        int covered = 0, cracks = 0;
        for (int y = 0; y + above < kWindowHeight; y++)
            for (int x = 0; x < kWindowWidth; x++) {
                const size_t i = ((size_t)y * kWindowWidth + x) * 3, up = i + (size_t)above * kWindowWidth * 3;
                covered += !Clear(&strips[i]);
                const bool crack = !Clear(&strips[i]) && Clear(&lod[i]) && !Clear(&lod[up]);
                if (crack && cracks < 5)
                    printf("view %d: crack at %d, %d\n", v, x, y);
                cracks += crack;
            }
        EXPECT_GT(covered, kWindowWidth * kWindowHeight / 4) << "view " << v;
        EXPECT_EQ(cracks, 0) << "view " << v << ", " << app.lod.selection.draw.size() << " chunks";
    }
}

// At one pixel of error, from three views, at most 5 % of the pixels the
// strips cover differ from them by more than 16 of 255 in a channel.
TEST(Lod, FaithfulAtOnePixel)
{
    Application& app = RoughApp();
    struct Row { Camera camera; };
    const Row rows[] = {
        {Camera{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1}}, // replaced by the start-up place
        {Camera{45.0f, -25.0f, -220.0f, 140.0f, -220.0f, 1}},
        {Camera{170.0f, -10.0f, 200.0f, 60.0f, -60.0f, 1}},
    };
    for (int v = 0; v < 3; v++) {
        app.camera = rows[v].camera;
        if (v == 0)
            app.PlaceCameraAboveCentre();
        const std::vector<unsigned char> strips = StripFrame(app);
        const std::vector<unsigned char> lod = LodFrame(app, 1.0f);
        int covered = 0, differ = 0;
        for (size_t i = 0; i < strips.size(); i += 3) {
            if (Clear(&strips[i]))
                continue;
            covered++;
            bool far = false;
            for (int c = 0; c < 3; c++)
                far = far || std::abs(strips[i + c] - lod[i + c]) > 16;
            differ += far;
        }
        const double share = covered ? 100.0 * differ / covered : 100.0;
        printf("view %d: %d of %d covered pixels differ (%.2f %%), %d triangles\n", v, differ, covered,
               share, app.lod.triangles);
        EXPECT_GT(covered, 10000) << "view " << v;
        EXPECT_LE(share, 5.0) << "view " << v;
    }
}

// polyCount reports the last frame's chunks; switching back gives today's
// counts again.
TEST(Lod, PolyCountShowsTheLastFrame)
{
    Application& app = RoughApp();
    app.PlaceCameraAboveCentre();
    LodFrame(app, 2.0f);
    ASSERT_GT(app.lod.triangles, 0);
    EXPECT_EQ(app.lod.triangles, (int)app.lod.selection.draw.size() * ChunkTriangles());
    char want[96];
    snprintf(want, sizeof(want), "Polys: %i \t Verts: %i", app.lod.triangles, app.lod.vertices);
    EXPECT_EQ(Execute(app, "polyCount"), want);
    EXPECT_EQ(app.TrianglesLastFrame(), app.lod.triangles);

    StripFrame(app);
    EXPECT_EQ(Execute(app, "polyCount"), "Polys: 525312");
    EXPECT_EQ(app.TrianglesLastFrame(), 525312);
}

// While the chunk tree is being built (its builder held back) every frame
// is drawn, with the quadtree; the chunks follow once it has arrived.
TEST(Lod, FramesGoOnWhileTheTreeIsBuilt)
{
    Application& app = RoughApp();
    app.PlaceCameraAboveCentre();
    const std::vector<unsigned char> quad = QuadFrame(app);
    app.lod.builder.hold = true;
    *app.lodMode = 1;
    for (int i = 0; i < 3; i++) {
        app.RenderFrame();
        EXPECT_TRUE(app.lod.waiting) << "frame " << i;
        EXPECT_EQ(app.lod.triangles, app.quadMesh.triangles) << "frame " << i;
        EXPECT_TRUE(FrontRgb() == quad) << "frame " << i << " is not the quadtree's picture";
    }
    app.lod.builder.hold = false;
    LodFrame(app, 1.0f);
    EXPECT_FALSE(app.lod.waiting);
    EXPECT_EQ(app.lod.heightsRevision, app.terrain.heightsRevision);
    EXPECT_EQ(app.lod.triangles, (int)app.lod.selection.draw.size() * ChunkTriangles());
}

// Colours and palettes dress the same heights: the chunk tree stays (no
// frame falls back to the quadtree while one is built) and the first frame
// after the change is already the picture of a tree built afresh in the new
// colours. New heights still build a new tree.
TEST(Lod, ColoursKeepTheTreeAndHeightsRebuildIt)
{
    Application& app = RoughApp();
    app.PlaceCameraAboveCentre();
    WriteFile("ramp.txt", "0% 255 0 0\n100% 0 0 255\n");
    LodFrame(app, 1.0f);
    struct Row { const char* line; bool rebuilds; };
    const Row rows[] = {
        {"terrain.colors = 1", false},
        {"terrain.palette ramp.txt", false},
        {"terrain.colors = 2", false},
        {"terrain.palette", false},
        {"terrain.colors = 0", false},
        {"terrain.generate", true},
    };
    for (const Row& r : rows) {
        app.lod.builder.hold = true; // a tree started now waits: the frame shows it
        Execute(app, r.line);
        ASSERT_EQ(LastOutput(app.console, Error), "(none)") << r.line;
        app.RenderFrame();
        EXPECT_EQ(app.lod.waiting, r.rebuilds) << r.line;
        const std::vector<unsigned char> first = FrontRgb();
        app.lod.builder.hold = false;
        if (!r.rebuilds) {
            app.lod.prepared = false; // the tree and every chunk built again from nothing
            EXPECT_TRUE(LodFrame(app, 1.0f) == first) << r.line << ": the chunks kept their old colours";
        }
        LodFrame(app, 1.0f);
        EXPECT_EQ(app.lod.heightsRevision, app.terrain.heightsRevision) << r.line;
    }
}

// A terrain replaced while its tree is still being built, in place or taken
// whole: the frames never use that tree, and the one drawn at last is the
// new terrain's, exactly as built on the spot.
TEST(Lod, NeverDrawsTheTreeOfAReplacedTerrain)
{
    struct Row { const char* how; int size; };
    const Row rows[] = {{"generated in place", 513}, {"taken whole", 257}};
    for (const Row& r : rows) {
        Application& app = RoughApp();
        app.PlaceCameraAboveCentre();
        app.lod.builder.hold = true;
        *app.lodMode = 1;
        app.RenderFrame(); // starts the held build of the rough terrain
        ASSERT_TRUE(app.lod.waiting) << r.how;
        if (r.size == app.terrain.size) {
            app.terrain.GenerateFromSeed(99u, 0.0f, 100.0f, 2.5f);
        } else {
            Terrain next(r.size);
            next.GenerateFromSeed(99u, 0.0f, 100.0f, 2.5f);
            app.terrain.TakeTerrain(next);
        }
        app.RenderFrame();
        EXPECT_TRUE(app.lod.waiting) << r.how;
        app.lod.builder.hold = false;
        LodFrame(app, 1.0f);
        ChunkTree want;
        BuildChunkTree(app.terrain, want);
        ASSERT_EQ(app.lod.tree.nodes.size(), want.nodes.size()) << r.how;
        EXPECT_EQ(app.lod.tree.gridSize, r.size) << r.how;
        for (size_t i = 0; i < want.nodes.size(); i++)
            ASSERT_EQ(app.lod.tree.nodes[i].error, want.nodes[i].error) << r.how << ", node " << i;
    }
}

// Without glMultiDrawElementsBaseVertex the chunks are drawn one call each:
// the same pixels, from each of the three views.
TEST(Lod, SamePixelsWithoutBaseVertex)
{
    Application& app = RoughApp();
    const Camera views[] = {
        Camera{0.0f, -30.0f, 0.0f, 0.0f, 0.0f, 1}, // above the centre
        Camera{45.0f, -25.0f, -220.0f, 140.0f, -220.0f, 1},
        Camera{170.0f, -10.0f, 200.0f, 60.0f, -60.0f, 1},
    };
    ASSERT_TRUE(app.gl.baseVertex) << "this context should have base-vertex draws";
    for (int v = 0; v < 3; v++) {
        app.camera = views[v];
        if (v == 0)
            app.PlaceCameraAboveCentre();
        app.gl.baseVertex = true;
        const std::vector<unsigned char> normal = LodFrame(app, 1.0f);
        app.gl.baseVertex = false;
        const std::vector<unsigned char> fallback = LodFrame(app, 1.0f);
        app.gl.baseVertex = true;
        EXPECT_GT(app.lod.selection.draw.size(), 10u) << "view " << v;
        EXPECT_TRUE(normal == fallback) << "view " << v << " differs";
    }
}

TEST(Lod, NamesRegisteredLastInOrder)
{
    struct Row { const char* name; const char* value; const char* help; };
    const Row rows[] = {
        {"terrain.lod", "0", "1: draw with view-dependent detail (terrain.pixelError); 0: the quadtree or strips"},
        {"terrain.pixelError", "1", "Largest on-screen height error in pixels with terrain.lod"},
        {"camera.setPos", nullptr, "Places the camera: camera.setPos X Y Z [YAW PITCH] (degrees)"},
        {"hud.fps", "0", "1: shows frames per second, frame time and triangles drawn"},
    };
    TheApp();
    const std::vector<std::string>& names = GetTrie().names;
    const size_t first = std::find(names.begin(), names.end(), "terrain.lod") - names.begin();
    ASSERT_LT(first + 3, names.size());
    EXPECT_LT(std::find(names.begin(), names.end(), "screenshot") - names.begin(), (long)first);
    for (int i = 0; i < 4; i++) {
        const Row& r = rows[i];
        EXPECT_EQ(names[first + i], r.name);
        EXPECT_EQ(CVarHelp(r.name), r.help) << r.name;
        ConsoleVars::TrieNode* leaf = GetTrie().Find(r.name);
        ASSERT_NE(leaf, nullptr) << r.name;
        EXPECT_EQ(ConsoleVars::IsCommand(leaf), r.value == nullptr) << r.name;
        if (r.value) {
            EXPECT_EQ(ConsoleVars::RecordOf(leaf)->ValueText(), r.value) << r.name;
        }
    }
}

// Position in camera.getPos's units, then the yaw, then the pitch (clamped
// and wrapped as the mouse look does); anything else is an error that moves
// nothing.
TEST(Lod, CameraSetPos)
{
    const char* usage = "Error: usage: camera.setPos X Y Z [YAW PITCH] (degrees)";
    struct Row { const char* line; bool ok; Camera want; };
    const Camera start = {20.0f, -5.0f, 1.0f, 2.0f, 3.0f, 4};
    const Row rows[] = {
        {"camera.setPos 10 20.5 -30", true, {20.0f, -5.0f, 10.0f, 20.5f, -30.0f, 4}},
        {"camera.setPos 1 2 3 90", true, {90.0f, -5.0f, 1.0f, 2.0f, 3.0f, 4}},
        {"camera.setPos 1 2 3 -45 30", true, {-45.0f, 30.0f, 1.0f, 2.0f, 3.0f, 4}},
        {"camera.setPos 1 2 3 370 -120", true, {10.0f, -89.0f, 1.0f, 2.0f, 3.0f, 4}},
        {"camera.setPos 1 2 3 1e30 95", true, {std::fmod(1e30f, 360.0f), 89.0f, 1.0f, 2.0f, 3.0f, 4}},
        {"camera.setPos", false, start},
        {"camera.setPos 1 2", false, start},
        {"camera.setPos 1 2 3 4 5 6", false, start},
        {"camera.setPos 1 two 3", false, start},
        {"camera.setPos 1 2 3x", false, start},
        {"camera.setPos 1 2 3 nan", false, start},
        {"camera.setPos 1 2 1e40", false, start},
    };
    Application& app = TheAppWithWindow();
    for (const Row& r : rows) {
        app.camera = start;
        app.console.lines.clear();
        Execute(app, r.line);
        const Camera& c = app.camera;
        EXPECT_EQ(LastOutput(app.console, Error), r.ok ? "(none)" : usage) << r.line;
        EXPECT_EQ(c.x, r.want.x) << r.line;
        EXPECT_EQ(c.y, r.want.y) << r.line;
        EXPECT_EQ(c.z, r.want.z) << r.line;
        EXPECT_FLOAT_EQ(c.yaw, r.want.yaw) << r.line;
        EXPECT_EQ(c.pitch, r.want.pitch) << r.line;
        EXPECT_EQ(c.speed, 4) << r.line;
    }
    Execute(app, "camera.setPos 12.5 -3 7");
    EXPECT_EQ(Execute(app, "camera.getPos"), "Camera Pos: (12.50, -3.00, 7.00)");
}

TEST(Lod, HudText)
{
    struct Row { double ms; int triangles; const char* text; };
    const Row rows[] = {
        {16.4, 51234, "61 fps  16.4 ms  51234 tris"},
        {1000.0 / 60, 0, "60 fps  16.7 ms  0 tris"},
        {250.0, 524288, "4 fps  250.0 ms  524288 tris"},
        {0.0, 7, "0 fps  0.0 ms  7 tris"},
    };
    for (const Row& r : rows) {
        char text[64];
        FormatHudFps(text, sizeof(text), r.ms, r.triangles);
        EXPECT_STREQ(text, r.text);
    }
}

// The first figure after one frame, then the average of each half second.
TEST(Lod, HudFrameClockAveragesHalfSeconds)
{
    FrameClock clock;
    TickFrameClock(clock, 100.0);
    EXPECT_EQ(clock.shownMs, 0.0);
    TickFrameClock(clock, 100.04);
    EXPECT_NEAR(clock.shownMs, 40.0, 1e-6);
    double t = 100.04;
    for (int i = 0; i < 16; i++) { // 0.48 s at 30 ms: not yet half a second
        t += 0.03;
        TickFrameClock(clock, t);
    }
    EXPECT_NEAR(clock.shownMs, 40.0, 1e-6);
    t += 0.03;
    TickFrameClock(clock, t);
    EXPECT_NEAR(clock.shownMs, 30.0, 1e-6);
    for (int i = 0; i < 60; i++) {
        t += 0.01;
        TickFrameClock(clock, t);
    }
    EXPECT_NEAR(clock.shownMs, 10.0, 1e-6);
}

// Looking at the empty sky: the line shows at the top-right only with
// hud.fps 1, in white, under the console when it is open.
TEST(Lod, HudDrawnTopRight)
{
    Application& app = RoughApp();
    app.PlaceCameraAboveCentre();
    app.camera.pitch = 89.0f;
    const auto lit = [](const std::vector<unsigned char>& rgb, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += rgb[((size_t)y * kWindowWidth + x) * 3] > 200;
        return n;
    };
    for (int hud : {0, 1}) {
        *app.hudFps = hud;
        StripFrame(app);
        const std::vector<unsigned char> rgb = StripFrame(app);
        const int topRight = lit(rgb, kWindowWidth - 300, kWindowWidth, kWindowHeight - 24, kWindowHeight);
        const int elsewhere = lit(rgb, 0, kWindowWidth, 0, kWindowHeight) - topRight;
        EXPECT_EQ(topRight > 50, hud == 1) << "hud.fps " << hud;
        EXPECT_EQ(elsewhere, 0) << "hud.fps " << hud;
    }
    *app.hudFps = 0;
}
