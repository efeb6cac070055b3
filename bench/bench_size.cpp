// Terrains of any size: generation at 4097 against 513 (the same work per
// sample, so 4097 should cost 64 times 513), the import of a real SRTM tile
// to 2049 with its parts, the elevation colours prepared after either, and the viewer's resident memory with a 4097
// terrain (quadtree path, then the strip path's buffer on top).
//   build/bench/bench_size       (the viewer benchmark needs a display: Xvfb)
// scripts/bench prints the ratio and the figures from the medians.
#include "bench/ResidentMemory.h"
#include "app/Application.h"
#include "terrain/Import.h"
#include "terrain/TerrainColors.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char* const kSrtmTile = "/work/shared/data/dem/N44W072.hgt";

// arg: samples per side.
void BM_Generate(benchmark::State& state)
{
    const int n = (int)state.range(0);
    auto t = std::make_unique<Terrain>(n);
    for (auto _ : state) {
        t->GenerateFromSeed(1, 0.0f, 100.0f, 2.5f);
        benchmark::DoNotOptimize(t->grid[256].normal);
    }
    state.counters["nsPerSample"] =
        benchmark::Counter((double)n * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The 1201 x 1201 White Mountains tile to 2049 x 2049; counters: each part
// in milliseconds.
void BM_ImportSrtm(benchmark::State& state)
{
    FILE* probe = fopen(kSrtmTile, "rb");
    if (!probe) {
        state.SkipWithError("../shared/data/dem/N44W072.hgt is absent");
        return;
    }
    fclose(probe);
    ImportReport report = {}, sum = {};
    for (auto _ : state) {
        std::string reason;
        std::unique_ptr<Terrain> t = ImportTerrain(kSrtmTile, 2049, 1.0f, report, reason);
        if (!t) {
            state.SkipWithError(reason.c_str());
            return;
        }
        sum.readSeconds += report.readSeconds;
        sum.fillSeconds += report.fillSeconds;
        sum.resampleSeconds += report.resampleSeconds;
        sum.normalsSeconds += report.normalsSeconds;
        sum.activateSeconds += report.activateSeconds;
    }
    const double ms = 1000.0 / (double)state.iterations();
    state.counters["readMs"] = sum.readSeconds * ms;
    state.counters["fillMs"] = sum.fillSeconds * ms;
    state.counters["resampleMs"] = sum.resampleSeconds * ms;
    state.counters["normalsMs"] = sum.normalsSeconds * ms;
    state.counters["activateMs"] = sum.activateSeconds * ms;
}

// terrain.colors 1 prepared (the built-in tint: its height range and table)
// on what BM_Generate/513 and BM_ImportSrtm make: arg 513, a generated
// terrain, whose range generation kept; 2049, the tile imported, whose range
// is found each time, as after an import. The aim: under 5 % of the
// generation or the import it follows.
void BM_ComputeColors(benchmark::State& state)
{
    const int n = (int)state.range(0);
    std::unique_ptr<Terrain> t;
    if (n == 2049) {
        ImportReport report;
        std::string reason;
        t = ImportTerrain(kSrtmTile, 2049, 1.0f, report, reason);
        if (!t) {
            state.SkipWithError(reason.c_str());
            return;
        }
    } else {
        t = std::make_unique<Terrain>(n);
        t->GenerateFromSeed(1, 0.0f, 100.0f, 2.5f);
    }
    for (auto _ : state) {
        if (n == 2049)
            t->Changed(); // an import keeps no range
        ComputeColors(*t, ColorMode::Elevation, nullptr);
        benchmark::DoNotOptimize(t->tint.ramp.data());
    }
}

// The vertices of the strips at 513 as PrepareStrips makes them, arg the
// colour mode (0: from normals, 1: the built-in tint, 2: relief): what the
// tint adds to preparing the geometry, where its per-vertex work is done.
void BM_StripVertices(benchmark::State& state)
{
    auto t = std::make_unique<Terrain>(513);
    t->GenerateFromSeed(1, 0.0f, 100.0f, 2.5f);
    ComputeColors(*t, (ColorMode)state.range(0), nullptr);
    std::vector<MeshVertex> vertices((size_t)512 * 513 * 2);
    for (auto _ : state) {
        MeshVertex* out = vertices.data();
        for (int r = 0; r < 512; r++)
            for (int c = 0; c < 513; c++) {
                *out++ = t->MeshVertexAt(c, r);
                *out++ = t->MeshVertexAt(c, r + 1);
            }
        benchmark::DoNotOptimize(vertices.data());
    }
}

// The viewer as the user gets it: terrain.size = 4097, terrain.generate, a
// quadtree frame (each iteration one frame). Then the strip path once: the
// memory its prepared buffer adds, the time it takes to prepare, and what
// is left of it after the next quadtree frame (which gives it back). The
// figures are taken in the first repetition (preparing the strips at 4097
// takes tens of seconds) and reported in every one.
void BM_Viewer4097(benchmark::State& state)
{
    struct Figures { double startMB, residentMB, quadTriangles, stripPrepareS, stripExtraMB, stripKeptMB; };
    // Leaked: the registry is process-wide. The allocator set first, as the viewer's main does.
    static Application* app = (KeepFrameMemory(), new Application());
    static Figures f = {};
    if (!app->screen && !app->InitGraphics()) {
        state.SkipWithError("no window (no display?)");
        return;
    }
    const bool first = f.residentMB == 0.0;
    if (first) {
        f.startMB = ResidentMB();
        *app->terrainSize = 4097;
        *app->terrainSeed = 1;
        GenerateCommand(nullptr);
        app->drawQuad = true;
        app->RenderFrame();
        glFinish();
    }
    for (auto _ : state) {
        app->RenderFrame();
        glFinish();
    }
    if (first) {
        f.residentMB = ResidentMB();
        f.quadTriangles = app->terrain.quadPolyCount;
        app->drawQuad = false;
        const auto start = std::chrono::steady_clock::now();
        app->RenderFrame();
        glFinish();
        f.stripPrepareS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        app->RenderFrame();
        glFinish();
        f.stripExtraMB = ResidentMB() - f.residentMB;
        app->drawQuad = true;
        app->RenderFrame();
        glFinish();
        f.stripKeptMB = ResidentMB() - f.residentMB;
    }
    state.counters["startMB"] = f.startMB;
    state.counters["residentMB"] = f.residentMB;
    state.counters["bytesPerSample"] = f.residentMB * 1024 * 1024 / (4097.0 * 4097.0);
    state.counters["quadTriangles"] = f.quadTriangles;
    state.counters["stripPrepareS"] = f.stripPrepareS;
    state.counters["stripExtraMB"] = f.stripExtraMB;
    state.counters["stripKeptMB"] = f.stripKeptMB;
}

} // namespace

BENCHMARK(BM_Generate)->Arg(513)->Arg(4097)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSrtm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeColors)->Arg(513)->Arg(2049)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripVertices)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Viewer4097)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
