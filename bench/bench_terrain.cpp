// Terrain benchmarks: generation (optimised against the plain one-sample-at-
// a-time rules), its steps, activation of the whole grid at three roughnesses
// (with the work stack's peak), one quadtree frame under Mesa, and the
// export files built in memory (heightmap PNG, OBJ of either path, a
// screenshot's PNG).
// Each runs 10 repetitions and reports mean, median and spread.
//   build/bench/bench_terrain            (DrawQuad needs a display: Xvfb)
#include "terrain/Export.h"
#include "terrain/Png.h"
#include "tests/common/TestWindow.h"
#include "tests/terrain/TerrainReference.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <memory>

namespace {

const unsigned int kSeed = 1;

std::unique_ptr<Terrain> GeneratedTerrain(float scaleDiv)
{
    auto t = std::make_unique<Terrain>();
    t->GenerateFromSeed(kSeed, 0.0f, 100.0f, scaleDiv);
    return t;
}

void BM_GeneratePlainRules(benchmark::State& state)
{
    auto t = std::make_unique<Terrain>();
    for (auto _ : state) {
        reference::Generate(*t, kSeed, 0.0f, 100.0f, 2.5f);
        benchmark::DoNotOptimize(t->grid[256].normal);
    }
}

void BM_GenerateFromSeed(benchmark::State& state)
{
    auto t = std::make_unique<Terrain>();
    for (auto _ : state) {
        t->GenerateFromSeed(kSeed, 0.0f, 100.0f, 2.5f);
        benchmark::DoNotOptimize(t->grid[256].normal);
    }
}

void BM_DiamondSquare(benchmark::State& state)
{
    auto t = std::make_unique<Terrain>();
    for (auto _ : state) {
        t->DiamondSquare(kSeed, 0.0f, 100.0f, 2.5f);
        benchmark::DoNotOptimize(t->grid[256].height);
    }
}

void BM_Smooth(benchmark::State& state)
{
    auto t = GeneratedTerrain(2.5f);
    for (auto _ : state) {
        t->Smooth();
        benchmark::DoNotOptimize(t->grid[256].height);
    }
}

void BM_ComputeNormals(benchmark::State& state)
{
    auto t = GeneratedTerrain(2.5f);
    for (auto _ : state) {
        t->normalsValid = false;
        t->ComputeNormals();
        benchmark::DoNotOptimize(t->grid[256].normal);
    }
}

// Activation of the whole grid from no marks; arg = scaleDiv * 10.
void BM_Activate(benchmark::State& state)
{
    auto t = GeneratedTerrain((float)state.range(0) / 10.0f);
    int active = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (TerrainVertex& v : t->grid)
            v.active = false;
        state.ResumeTiming();
        t->Activate(0, 0, t->size - 1);
    }
    for (const TerrainVertex& v : t->grid)
        active += v.active;
    state.counters["active"] = active;
    state.counters["peakFrames"] = t->activatePeakFrames;
    state.counters["peakBytes"] = t->activatePeakFrames * 6.0; // a frame is three shorts
}

// One quadtree frame of the default terrain as the viewer draws it: lit,
// coloured, depth-tested, 1024 x 768, finished (llvmpipe rasterises on
// glFinish). arg 0: the start-up view from 10 units above the centre
// looking along +x; arg 1: the whole grid from above.
void BM_DrawQuadFrame(benchmark::State& state)
{
    if (!OpenTestWindow()) {
        state.SkipWithError("no window (no display?)");
        return;
    }
    auto t = GeneratedTerrain(2.5f);
    t->Activate(0, 0, t->size - 1);

    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, 1.3333333333333333, 1.0, 2000.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    const GLfloat lightPosition[] = {1.0f, 1.0f, 0.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);

    const float eyeY = t->At(256, 256).height + 10.0f;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        if (state.range(0) == 0)
            gluLookAt(0.0, eyeY, 0.0, 1.0, eyeY, 0.0, 0.0, 1.0, 0.0);
        else
            gluLookAt(0.0, 600.0, 0.1, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
        glTranslatef(-256.5f, 0.0f, -256.5f);
        t->DrawQuad(0, 0, t->size - 1);
        t->countsTaken = true;
        glFinish();
    }
    state.counters["triangles"] = t->quadPolyCount;
    state.counters["vertices"] = (double)t->quadVertexCount / (double)state.iterations();
}

void BM_HeightmapPng(benchmark::State& state)
{
    auto t = GeneratedTerrain(2.5f);
    std::string png;
    for (auto _ : state) {
        HeightmapPng(*t, png);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = (double)png.size();
}

// arg 0: the strip path's whole grid; arg 1: the quadtree's fans.
void BM_MeshObj(benchmark::State& state)
{
    auto t = GeneratedTerrain(2.5f);
    t->Activate(0, 0, t->size - 1);
    std::string obj;
    for (auto _ : state) {
        obj = MeshObj(*t, DrawnMesh(*t, state.range(0) == 1));
        benchmark::DoNotOptimize(obj.data());
    }
    state.counters["bytes"] = (double)obj.size();
}

// A 1024 x 768 RGB frame of a smooth gradient, as a screenshot encodes it.
void BM_ScreenshotPng(benchmark::State& state)
{
    std::vector<unsigned char> rgb(1024 * 768 * 3);
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = (unsigned char)((i / 3 % 1024 + i / 3 / 1024 * (i % 3)) / 8);
    std::string png;
    for (auto _ : state) {
        EncodePng(rgb.data(), 1024, 768, 3, 8, true, png);
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = (double)png.size();
}

} // namespace

BENCHMARK(BM_GeneratePlainRules)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_GenerateFromSeed)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_DiamondSquare)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_Smooth)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_ComputeNormals)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_Activate)->Arg(25)->Arg(10)->Arg(5)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_DrawQuadFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(10);

BENCHMARK(BM_HeightmapPng)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_MeshObj)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(10);
BENCHMARK(BM_ScreenshotPng)->Unit(benchmark::kMillisecond)->Repetitions(10);

BENCHMARK_MAIN();
