// What the console adds to a frame on a 1024 x 768 window.
//
//   BM_FrameWithoutConsole   clear and finish: the frame the console sits on
//   BM_FrameConsoleClosed    the same with RenderConsole on a closed console
//   BM_FrameConsoleOpenEmpty the console open with an empty buffer: the
//                            translucent band and the input row only
//   BM_FrameConsoleOpen      the console open over a full buffer of 100
//                            lines of 300 characters, each wrapped over 3
//                            rows, and a typed command line
//
// The cost of the console is the difference to BM_FrameWithoutConsole.
// Every iteration ends with glFinish, so the drawing is timed, not queued.
#include "console/DropConsole.h"
#include "tests/common/TestWindow.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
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

static void DrawOpen(benchmark::State& state, DropConsole& console)
{
    console.bIsOpen = true;
    console.bIsAnimating = false;
    for (auto _ : state) {
        ClearScene();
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

BENCHMARK(BM_FrameWithoutConsole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameConsoleClosed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameConsoleOpenEmpty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameConsoleOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
