// What the console adds to a frame on a 1024 x 768 window.
//
//   BM_FrameWithoutConsole   clear and finish: the frame the console sits on
//   BM_FrameConsoleClosed    the same with RenderConsole on a closed console
//   BM_FrameConsoleOpenEmpty the console open with an empty buffer: the
//                            translucent band and the input row only
//   BM_FrameConsoleOpen      the console open over a full buffer of 100
//                            lines of 300 characters, each wrapped over 3
//                            rows, and a typed command line
//   BM_MemoryTypedLine       resident memory as a user meets it: the console
//                            open on an empty log for 100 frames, then the
//                            input row typed out to 250 characters, a key a
//                            frame (counters in MB; growthMB the difference)
//   BM_MemoryBandFilled      the same with the band filled line by line, a
//                            250-character line or a help text a frame
//   BM_MemoryShaderFullBand  the shader renderer over the full buffer: resident
//                            memory before and after 1,000 frames, the log rows
//                            from the cache (growthMB) and drawn every frame
//                            (uncachedGrowthMB); after the two above, so it
//                            does not change their figures: run it alone
//                            (--benchmark_filter) for its own
//   BM_FrameConsoleOpenShader  BM_FrameConsoleOpen with the shader renderer
//   BM_ShaderOverFixed       the two renderers' full-band frames interleaved in
//                            one run: milliseconds a frame of each, processor
//                            time (all threads) and wall time, and their ratios
//
// The cost of the console is the difference to BM_FrameWithoutConsole.
// Every iteration ends with glFinish, so the drawing is timed, not queued.
// The memory benchmarks run first, and measure once per process: the C
// library keeps what it once held, so a repetition would measure nothing.
#include "bench/ResidentMemory.h"
#include "console/DropConsole.h"
#include "tests/common/TestWindow.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

static DropConsole& BenchConsole()
{
    static DropConsole* console = nullptr;
    if (console)
        return *console;
    if (!OpenTestWindow(1024, 768)) {
        fprintf(stderr, "no window: set DISPLAY to a running X server\n");
        exit(1);
    }
    console = new DropConsole(); // leaked: the registry is process-wide
    console->CheckInit();

    std::string text;
    for (int i = 0; i < 300; i++)
        text += (char)('!' + i % 90);
    const LineKind kinds[] = {Log, Function, Error, Help};
    console->lines.clear();
    for (int i = 0; i < console->nMaxHistory; i++)
        console->AddLine(text, kinds[i % 4], true);
    console->lineLeft = "terrain.generate 12";
    console->lineRight = " 34";
    return *console;
}

static void ClearScene()
{
    glClearColor(0.3f, 0.4f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

static void BM_FrameWithoutConsole(benchmark::State& state)
{
    BenchConsole();
    for (auto _ : state) {
        ClearScene();
        glFinish();
    }
}

static void BM_FrameConsoleClosed(benchmark::State& state)
{
    DropConsole& console = BenchConsole();
    console.bIsOpen = false;
    console.bIsAnimating = false;
    for (auto _ : state) {
        ClearScene();
        console.RenderConsole();
        glFinish();
    }
}

// readState: the GL state read at every frame (GLStateChanged before each),
// as the shader renderer did before it kept what it read.
static void DrawOpen(benchmark::State& state, DropConsole& console, bool readState = false)
{
    console.bIsOpen = true;
    console.bIsAnimating = false;
    for (auto _ : state) {
        ClearScene();
        if (readState)
            console.GLStateChanged();
        console.RenderConsole();
        glFinish();
    }
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("OpenGL error while drawing the console");
}

static void BM_FrameConsoleOpenEmpty(benchmark::State& state)
{
    DropConsole& console = BenchConsole();
    std::deque<ConsoleLine> full;
    full.swap(console.lines);
    DrawOpen(state, console);
    full.swap(console.lines);
}

static void BM_FrameConsoleOpen(benchmark::State& state)
{
    DrawOpen(state, BenchConsole());
}

static void OpenFrames(DropConsole& console, int frames)
{
    console.bIsOpen = true;
    console.bIsAnimating = false;
    for (int i = 0; i < frames; i++) {
        ClearScene();
        console.RenderConsole();
        glFinish();
    }
}

// Empty log, 100 frames; then `step` before each of `frames` frames.
template <class Step>
static void MeasureGrowth(benchmark::State& state, double measured[2], int frames, Step step)
{
    DropConsole& console = BenchConsole();
    for (auto _ : state) {
        if (measured[0] > 0)
            continue;
        std::deque<ConsoleLine> full;
        full.swap(console.lines);
        const std::string left = console.lineLeft, right = console.lineRight;
        console.lineLeft.clear();
        console.lineRight.clear();
        OpenFrames(console, 100);
        measured[0] = ResidentMB();
        for (int i = 0; i < frames; i++) {
            step(console, i);
            OpenFrames(console, 1);
        }
        measured[1] = ResidentMB();
        full.swap(console.lines);
        console.lineLeft = left;
        console.lineRight = right;
    }
    state.counters["emptyMB"] = measured[0];
    state.counters["afterMB"] = measured[1];
    state.counters["growthMB"] = measured[1] - measured[0];
}

static void BM_MemoryTypedLine(benchmark::State& state)
{
    static double measured[2];
    MeasureGrowth(state, measured, 250, [](DropConsole& console, int i) {
        console.KeyboardFunc((unsigned char)('a' + i % 26));
    });
}

static void BM_MemoryBandFilled(benchmark::State& state)
{
    static double measured[2];
    std::string line;
    for (int i = 0; i < 250; i++)
        line += (char)('!' + i % 90);
    MeasureGrowth(state, measured, 60, [&line](DropConsole& console, int i) {
        if (i % 3 == 0)
            console.Printf("%s", line.c_str());
        else
            console.PrintHelp("terrain.generate%d: Generates a new terrain with arguments "
                              "(baseHeight, randScale, scaleDiv)", i);
    });
}

static void BM_MemoryShaderFullBand(benchmark::State& state)
{
    static double measured[3];
    DropConsole& console = BenchConsole();
    for (auto _ : state) {
        if (measured[0] > 0)
            continue;
        console.SetRenderer(ConsoleRenderer::Shader);
        OpenFrames(console, 100);
        measured[0] = ResidentMB();
        OpenFrames(console, 1000);
        measured[1] = ResidentMB();
        console.bCacheText = false;
        OpenFrames(console, 1000);
        measured[2] = ResidentMB();
        console.bCacheText = true;
        console.SetRenderer(ConsoleRenderer::Auto);
    }
    state.counters["startMB"] = measured[0];
    state.counters["growthMB"] = measured[1] - measured[0];
    state.counters["uncachedGrowthMB"] = measured[2] - measured[1];
}

static void BM_FrameConsoleOpenShader(benchmark::State& state)
{
    DropConsole& console = BenchConsole();
    console.SetRenderer(ConsoleRenderer::Shader);
    DrawOpen(state, console);
    console.SetRenderer(ConsoleRenderer::Auto);
}

static void BM_FrameConsoleOpenShaderReadingState(benchmark::State& state)
{
    DropConsole& console = BenchConsole();
    console.SetRenderer(ConsoleRenderer::Shader);
    DrawOpen(state, console, true);
    console.SetRenderer(ConsoleRenderer::Auto);
}

static double Seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Each iteration: 10 frames of one renderer, then of the other (the first
// frame after a switch, which makes the objects, untimed). Interleaving keeps
// the load of a shared machine the same for both.
static void BM_ShaderOverFixed(benchmark::State& state)
{
    DropConsole& console = BenchConsole();
    const int kFrames = 10;
    double cpu[2] = {0, 0}, wall[2] = {0, 0};
    long frames = 0;
    for (auto _ : state) {
        for (int r = 0; r < 2; r++) {
            console.SetRenderer(r == 0 ? ConsoleRenderer::FixedFunction : ConsoleRenderer::Shader);
            OpenFrames(console, 1);
            const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = Seconds(CLOCK_MONOTONIC);
            OpenFrames(console, kFrames);
            cpu[r] += Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
            wall[r] += Seconds(CLOCK_MONOTONIC) - wall0;
        }
        frames += kFrames;
    }
    console.SetRenderer(ConsoleRenderer::Auto);
    state.counters["fixedCpuMs"] = 1e3 * cpu[0] / frames;
    state.counters["shaderCpuMs"] = 1e3 * cpu[1] / frames;
    state.counters["cpuRatio"] = cpu[1] / cpu[0];
    state.counters["wallRatio"] = wall[1] / wall[0];
}

BENCHMARK(BM_MemoryTypedLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryBandFilled)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryShaderFullBand)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FrameWithoutConsole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameConsoleClosed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameConsoleOpenEmpty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameConsoleOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameConsoleOpenShader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameConsoleOpenShaderReadingState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShaderOverFixed)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
