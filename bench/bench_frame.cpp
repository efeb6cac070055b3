// One frame of the viewer at 1024 x 768 under Mesa's software renderer, each
// beside the floor it is held against in the same run.
//
//   BM_QuadtreeFrame       RenderFrame on the quadtree path
//   BM_QuadtreeFloor       the same frame steps, view and state, and the same
//                          triangles, normals and colours from one vertex
//                          buffer object (the samples; an index buffer says
//                          which) in one draw call
//   BM_StripFrame          RenderFrame on the full-grid strip path
//   BM_StripFloor          its floor, made the same way
//   BM_QuadtreeChanged     RenderFrame after a change of the terrain: the
//                          frame plus preparing the geometry again
//   BM_StripChanged        the same on the strip path
//   BM_EmptyFrame          clear, swap and finish only
//   BM_LookFrame/N         the quadtree frame with terrain.colors, sky and fog
//                          off (0), or on as N says: 1 terrain.colors 1,
//                          2 sky 1, 4 fog 300, summed (7: all three)
//   BM_LookChanged/0, /1   BM_QuadtreeChanged with terrain.colors 0 and 1:
//                          what the tint adds to preparing the geometry
//   BM_ConsoleMemory       resident memory after 100 frames with the console
//                          open over an empty log, then after 100 frames over a
//                          full band (counters, in MB)
//   BM_ConsoleClosed       the quadtree frame with the console closed
//   BM_ConsoleOpenEmpty    ... open over an empty log
//   BM_ConsoleOpenFull     ... open over a full band of help texts and wrapped
//                          250-character lines, a command being typed
//   BM_ConsoleNewLine      ... a full band with a line added every frame
//   BM_ConsoleOpenFullUncached  ... a full band, its text drawn every frame
//   BM_LodFrame/N          RenderFrame with terrain.lod 1 on an N x N terrain,
//                          start-up view, every chunk it asks for built
//   BM_LodViews/N          the three fixed views of the level-of-detail aims,
//                          one frame each (an iteration is the three)
//   BM_LodSelect/N         choosing the chunks alone (SelectChunks), start-up view
//   BM_LodRecolour/N       BM_LodFrame with terrain.colors switched between 0
//                          and 1 before every frame: the tree kept, every
//                          cached chunk built again in the new colours
//
// All draw the same terrain (a fixed seed, activated over the whole grid)
// from the start-up camera, with the viewer's allocator settings
// (KeepFrameMemory). Every iteration ends with glFinish, so the
// drawing is timed, not queued. scripts/bench prints the ratios.
#define GL_GLEXT_PROTOTYPES
#include "bench/ResidentMemory.h"
#include "app/Application.h"
#include "terrain/QuadWalk.h"
#include "terrain/VertexColor.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <vector>

static Application& BenchApp()
{
    static Application* app = nullptr;
    if (app)
        return *app;
    KeepFrameMemory(); // as the viewer's main does, first
    app = new Application(); // leaked: the registry is process-wide
    if (!app->InitGraphics()) {
        fprintf(stderr, "no window: %s (set DISPLAY to a running X server)\n", SDL_GetError());
        exit(1);
    }
    Terrain& t = app->terrain;
    t.GenerateFromSeed(12345u, 0.0f, 100.0f, 2.5f);
    for (TerrainVertex& v : t.grid)
        v.active = false;
    t.Activate(0, 0, t.size - 1);
    app->PlaceCameraAboveCentre();
    app->console.CheckInit(); // the console's first use is not part of a frame
    app->console.bIsOpen = false;
    app->console.bIsAnimating = false;
    return *app;
}

// Every sample once, row by row: the floors index into it.
static std::vector<MeshVertex> GridVertices(const Terrain& t)
{
    std::vector<MeshVertex> vertices;
    vertices.reserve((size_t)t.size * t.size);
    for (int r = 0; r < t.size; r++)
        for (int c = 0; c < t.size; c++)
            vertices.push_back(t.MeshVertexAt(c, r));
    return vertices;
}

static GLuint Index(const Terrain& t, int column, int row) { return (GLuint)(row * t.size + column); }

// The triangles of the strips: two per cell, in strip order.
static void StripTriangles(const Terrain& t, std::vector<GLuint>& out)
{
    for (int r = 0; r < t.size - 1; r++)
        for (int c = 0; c < t.size - 1; c++) {
            const GLuint a = Index(t, c, r), b = Index(t, c, r + 1);
            const GLuint d = Index(t, c + 1, r), e = Index(t, c + 1, r + 1);
            out.insert(out.end(), {a, b, d, d, b, e});
        }
}

// The triangles of the quadtree fans, from the walk DrawQuad draws.
static void QuadTriangles(const Terrain& t, std::vector<GLuint>& out)
{
    WalkQuadTriangles(t, 0, 0, t.size - 1, [&](FanCorner a, FanCorner b, FanCorner c) {
        out.insert(out.end(), {Index(t, a.column, a.row), Index(t, b.column, b.row),
                               Index(t, c.column, c.row)});
    });
}

// The floor: RenderFrame's steps around one glDrawElements of the triangles,
// from a vertex buffer of the samples (and a buffer of the indices).
static void RunFloor(benchmark::State& state, const std::vector<GLuint>& indices)
{
    Application& app = BenchApp();
    const std::vector<MeshVertex> vertices = GridVertices(app.terrain);
    GLuint buffers[2] = {0, 0};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glNormalPointer(GL_FLOAT, stride, (const void*)offsetof(MeshVertex, nx));
    glColorPointer(3, GL_FLOAT, stride, (const void*)offsetof(MeshVertex, r));
    glVertexPointer(3, GL_FLOAT, stride, (const void*)offsetof(MeshVertex, x));
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);

    const Camera& cam = app.camera;
    const Vec3 view = cam.Direction(0.0f, 0.0f);
    const Vec3 up = cam.Direction(0.0f, 90.0f);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gluLookAt(cam.x, cam.y, cam.z, cam.x + view.x, cam.y + view.y, cam.z + view.z,
                  up.x, 1.0, up.z);
        glTranslatef(-256.5f, 0.0f, -256.5f);
        glDrawElements(GL_TRIANGLES, (GLsizei)indices.size(), GL_UNSIGNED_INT, nullptr);
        glGetError();
        SDL_GL_SwapBuffers();
        glFinish();
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    state.counters["triangles"] = (double)(indices.size() / 3);
}

static void RunFrames(benchmark::State& state, Application& app)
{
    for (auto _ : state) {
        app.RenderFrame();
        glFinish();
    }
}

static void BM_QuadtreeFrame(benchmark::State& state)
{
    Application& app = BenchApp();
    app.drawQuad = true;
    RunFrames(state, app);
    state.counters["triangles"] = app.quadMesh.triangles;
}

static void BM_QuadtreeFloor(benchmark::State& state)
{
    Application& app = BenchApp();
    std::vector<GLuint> triangles;
    QuadTriangles(app.terrain, triangles);
    app.drawQuad = true;
    app.RenderFrame(); // prepares the mesh, whose count the walk must match
    if ((int)triangles.size() / 3 != app.quadMesh.triangles)
        state.SkipWithError("the fan walk does not match the quadtree drawing");
    RunFloor(state, triangles);
}

static void BM_StripFrame(benchmark::State& state)
{
    Application& app = BenchApp();
    app.drawQuad = false;
    RunFrames(state, app);
    state.counters["triangles"] = 2 * 512 * 512;
    state.counters["polyCount"] = app.polyCount;
}

static void BM_StripFloor(benchmark::State& state)
{
    Application& app = BenchApp();
    std::vector<GLuint> triangles;
    StripTriangles(app.terrain, triangles);
    RunFloor(state, triangles);
}

static void RunChanged(benchmark::State& state, bool quad)
{
    Application& app = BenchApp();
    app.drawQuad = quad;
    for (auto _ : state) {
        app.terrain.Changed();
        app.RenderFrame();
        glFinish();
    }
}

// arg: 1 terrain.colors 1, 2 sky 1, 4 fog 300, summed; 0: all three off.
static Application& LookApp(int on)
{
    Application& app = BenchApp();
    *app.colorMode = on & 1;
    *app.sky = on >> 1 & 1;
    *app.fog = on & 4 ? 300.0f : 0.0f;
    app.drawQuad = true;
    app.RenderFrame(); // prepares the colours and the mesh
    return app;
}

// Counter processMs: processor time of every thread (Mesa draws on several)
// per frame, steadier than the wall clock on a machine shared with others.
static void BM_LookFrame(benchmark::State& state)
{
    Application& app = LookApp((int)state.range(0));
    timespec start, end;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    RunFrames(state, app);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    const double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) * 1e-6;
    state.counters["processMs"] = ms / (double)state.iterations();
}

static void BM_LookChanged(benchmark::State& state)
{
    LookApp((int)state.range(0));
    RunChanged(state, true);
}

static void BM_QuadtreeChanged(benchmark::State& state) { RunChanged(state, true); }
static void BM_StripChanged(benchmark::State& state) { RunChanged(state, false); }

static void BM_EmptyFrame(benchmark::State& state)
{
    BenchApp();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapBuffers();
        glFinish();
    }
}

// A band full of what help and long lines leave: help texts (coloured as
// help) and 250-character lines wrapped over two rows.
static void FillBand(DropConsole& con)
{
    std::string longLine;
    for (int i = 0; i < 250; i++)
        longLine += (char)('!' + i % 90);
    con.lines.clear();
    for (int i = 0; i < 60; i++) {
        if (i % 3 == 0)
            con.AddLine(longLine, Log, true);
        else
            con.PrintHelp("terrain.generate%d: Generates a new terrain with arguments "
                          "(baseHeight, randScale, scaleDiv)", i);
    }
    con.lineLeft = "terrain.generate 12";
    con.lineRight = " 34";
}

static Application& ConsoleApp(bool open, bool full)
{
    Application& app = BenchApp();
    app.drawQuad = true;
    DropConsole& con = app.console;
    con.bIsOpen = open;
    con.bIsAnimating = false;
    if (full)
        FillBand(con);
    else
        con.lines.clear();
    return app;
}

static void BM_ConsoleMemory(benchmark::State& state)
{
    double empty = 0, full = 0;
    for (auto _ : state) {
        Application& app = ConsoleApp(true, false);
        for (int i = 0; i < 100; i++) {
            app.RenderFrame();
            glFinish();
        }
        empty = ResidentMB();
        ConsoleApp(true, true);
        for (int i = 0; i < 100; i++) {
            app.RenderFrame();
            glFinish();
        }
        full = ResidentMB();
    }
    state.counters["emptyMB"] = empty;
    state.counters["fullMB"] = full;
    state.counters["growthMB"] = full - empty;
}

static void BM_ConsoleClosed(benchmark::State& state) { RunFrames(state, ConsoleApp(false, true)); }
static void BM_ConsoleOpenEmpty(benchmark::State& state) { RunFrames(state, ConsoleApp(true, false)); }
static void BM_ConsoleOpenFull(benchmark::State& state) { RunFrames(state, ConsoleApp(true, true)); }

static void BM_ConsoleNewLine(benchmark::State& state)
{
    Application& app = ConsoleApp(true, true);
    int n = 0;
    for (auto _ : state) {
        app.console.Printf("Polys: %i \t Verts: %i", n, n);
        n++;
        app.RenderFrame();
        glFinish();
    }
}

// The full band's text drawn every frame (glyph quads), without the cache.
static void BM_ConsoleOpenFullUncached(benchmark::State& state)
{
    Application& app = ConsoleApp(true, true);
    app.console.bCacheText = false;
    RunFrames(state, app);
    app.console.bCacheText = true;
}

// The level-of-detail benchmarks' terrain: the bench terrain, or one of the
// size asked for made through the console (terrain.size), or skipped where
// the viewer cannot make that size.
static Application* LodApp(benchmark::State& state)
{
    Application& app = BenchApp();
    const int size = (int)state.range(0);
    if (app.terrain.size != size) {
        char line[64];
        snprintf(line, sizeof(line), "terrain.size = %d", size);
        for (const char* text : {(const char*)line, "terrain.seed = 12345", "terrain.generate"}) {
            app.console.lineLeft = text;
            app.console.lineRight.clear();
            app.console.ExecuteCommandLine(true);
        }
        app.console.lineLeft.clear();
    }
    if (app.terrain.size != size) {
        state.SkipWithError("this terrain size is not available");
        return nullptr;
    }
    app.drawQuad = true;
    *app.lodMode = 1;
    *app.pixelError = 1.0f;
    return &app;
}

// The three views of the aims, in camera coordinates (the terrain spans
// -256 .. 256 around the start-up camera): the start-up view, a high view
// across the diagonal, a low view from near an edge. {x, y, z, yaw, pitch}
static const float kLodViews[3][5] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {-220.0f, 140.0f, -220.0f, 45.0f, -25.0f},
    {200.0f, 60.0f, -60.0f, 170.0f, -10.0f},
};

static void PlaceLodView(Application& app, int view)
{
    const float* v = kLodViews[view];
    if (view == 0) {
        app.PlaceCameraAboveCentre();
        app.camera.yaw = 0.0f;
        app.camera.pitch = 0.0f;
        return;
    }
    app.camera.x = v[0];
    app.camera.y = v[1];
    app.camera.z = v[2];
    app.camera.yaw = v[3];
    app.camera.pitch = v[4];
}

// Frames until the chunk tree has arrived and the view asks for nothing
// more, so a benchmark times the steady frame and not the building.
static void SettleLod(Application& app)
{
    for (int i = 0; i < 1000; i++) {
        app.RenderFrame();
        if (!app.lod.waiting && app.lod.selection.wanted.empty())
            break;
        app.lod.builder.Wait();
    }
    glFinish();
}

static void BM_LodFrame(benchmark::State& state)
{
    Application* app = LodApp(state);
    if (!app)
        return;
    PlaceLodView(*app, 0);
    SettleLod(*app);
    RunFrames(state, *app);
    state.counters["triangles"] = app->lod.triangles;
    state.counters["chunks"] = (double)app->lod.selection.draw.size();
    *app->lodMode = 0;
}

// The same frames with either renderer, at 513 from the start view. arg 0:
// 0 quadtree, 1 strips, 2 terrain.lod 1, 3 quadtree with fog 300; arg 1:
// 0 renderer fixed, 1 shader. Counter processMs as BM_LookFrame's.
static void BM_RendererFrame(benchmark::State& state)
{
    Application& app = BenchApp();
    const int scene = (int)state.range(0);
    app.rendererChoice = state.range(1) ? SceneRenderer::Shader : SceneRenderer::Fixed;
    app.drawQuad = scene != 1;
    *app.fog = scene == 3 ? 300.0f : 0.0f;
    *app.lodMode = scene == 2 ? 1 : 0;
    *app.pixelError = 1.0f;
    if (scene == 2)
        SettleLod(app);
    else
        app.RenderFrame(); // prepares the mesh
    timespec start, end;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    RunFrames(state, app);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    const double ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) * 1e-6;
    state.counters["processMs"] = ms / (double)state.iterations();
    app.rendererChoice = SceneRenderer::Auto;
    app.drawQuad = true;
    *app.fog = 0.0f;
    *app.lodMode = 0;
}

static void BM_LodViews(benchmark::State& state)
{
    Application* app = LodApp(state);
    if (!app)
        return;
    int triangles = 0;
    for (int v = 0; v < 3; v++) {
        PlaceLodView(*app, v);
        SettleLod(*app);
        triangles += app->lod.triangles;
    }
    for (auto _ : state) {
        for (int v = 0; v < 3; v++) {
            PlaceLodView(*app, v);
            app->RenderFrame();
        }
        glFinish();
    }
    state.counters["triangles"] = triangles;
    PlaceLodView(*app, 0);
    *app->lodMode = 0;
}

static void BM_LodSelect(benchmark::State& state)
{
    Application* app = LodApp(state);
    if (!app)
        return;
    PlaceLodView(*app, 0);
    SettleLod(*app);
    float modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const LodView view = MakeLodView(modelview, projection, kWindowWidth, 1.0f);
    LodSelection selection = app->lod.selection;
    for (auto _ : state) {
        SelectChunks(app->lod.tree, view, app->lod.cache.built.data(), selection);
        benchmark::DoNotOptimize(selection.draw.data());
    }
    state.counters["chunks"] = (double)selection.draw.size();
    *app->lodMode = 0;
}

static void BM_LodRecolour(benchmark::State& state)
{
    Application* app = LodApp(state);
    if (!app)
        return;
    PlaceLodView(*app, 0);
    SettleLod(*app);
    for (auto _ : state) {
        *app->colorMode = 1 - *app->colorMode;
        app->RenderFrame();
        glFinish();
    }
    state.counters["cachedChunks"] = app->lod.cache.Count();
    state.counters["waiting"] = app->lod.waiting;
    *app->colorMode = 0;
    *app->lodMode = 0;
}

BENCHMARK(BM_QuadtreeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererFrame)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadtreeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadtreeChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConsoleClosed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleOpenEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleOpenFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleNewLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleOpenFullUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LodFrame)->Arg(513)->Arg(4097)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LodViews)->Arg(513)->Arg(4097)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LodSelect)->Arg(513)->Arg(4097)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LodRecolour)->Arg(513)->Arg(4097)->Unit(benchmark::kMillisecond);
// Last: they leave the look's names set.
BENCHMARK(BM_LookFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_LookChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);

BENCHMARK_MAIN();
