// One frame of the viewer at 1024 x 768 under Mesa's software renderer.
//
//   BM_StripFrame       RenderFrame on the full-grid strip path
//   BM_MinimalStrips    the floor for that path: the same frame steps and the
//                       same glNormal3f / glColor3f / glVertex3f calls, fed
//                       from an array prepared beforehand
//   BM_QuadtreeFrame    RenderFrame on the quadtree path
//   BM_EmptyFrame       clear, swap and finish only: what every frame costs
//                       before anything is drawn
//
// All three draw the same terrain (a fixed seed, activated over the whole
// grid) from the start-up camera. Every iteration ends with glFinish, so the
// drawing is timed, not queued. Counters: triangles drawn per frame.
#include "app/Application.h"
#include "terrain/VertexColor.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

static Application& BenchApp()
{
    static Application* app = nullptr;
    if (app)
        return *app;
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
    return *app;
}

static void BM_StripFrame(benchmark::State& state)
{
    Application& app = BenchApp();
    app.drawQuad = false;
    for (auto _ : state) {
        app.RenderFrame();
        glFinish();
    }
    state.counters["triangles"] = 2 * 512 * 512;
    state.counters["polyCount"] = app.polyCount;
}
BENCHMARK(BM_StripFrame)->Unit(benchmark::kMillisecond);

struct PreparedVertex {
    float nx, ny, nz;
    float r, g, b;
    float x, y, z;
};

static void BM_MinimalStrips(benchmark::State& state)
{
    Application& app = BenchApp();
    const Terrain& t = app.terrain;
    const int size = t.size;
    std::vector<PreparedVertex> strips;
    strips.reserve((size_t)(size - 1) * size * 2);
    for (int r = 0; r < size - 1; r++)
        for (int c = 0; c < size; c++)
            for (int row : {r, r + 1}) {
                const TerrainVertex& v = t.At(row, c);
                const Vec3& n = v.normal;
                const Vec3 color = VertexColor(n);
                strips.push_back({n.x, n.y, n.z, color.x, color.y, color.z,
                                  (float)c, v.height, (float)row});
            }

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
        const PreparedVertex* p = strips.data();
        for (int r = 0; r < size - 1; r++) {
            glBegin(GL_TRIANGLE_STRIP);
            for (int i = 0; i < 2 * size; i++, p++) {
                glNormal3f(p->nx, p->ny, p->nz);
                glColor3f(p->r, p->g, p->b);
                glVertex3f(p->x, p->y, p->z);
            }
            glEnd();
        }
        glGetError();
        SDL_GL_SwapBuffers();
        glFinish();
    }
    state.counters["triangles"] = 2 * 512 * 512;
}
BENCHMARK(BM_MinimalStrips)->Unit(benchmark::kMillisecond);

static void BM_QuadtreeFrame(benchmark::State& state)
{
    Application& app = BenchApp();
    app.drawQuad = true;
    for (auto _ : state) {
        app.RenderFrame();
        glFinish();
    }
    state.counters["triangles"] = app.terrain.quadPolyCount;
}
BENCHMARK(BM_QuadtreeFrame)->Unit(benchmark::kMillisecond);

static void BM_EmptyFrame(benchmark::State& state)
{
    BenchApp();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapBuffers();
        glFinish();
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
