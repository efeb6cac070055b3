// Console typing costs with a large registry.
//
//   BM_TabCompleteEmptyLine   tab on an empty line with 10,000 single-word
//                             names (half variables, half commands): every
//                             name is its own listing entry, the worst case
//   BM_ExecuteQuery           Enter on "console.LineSpacing"
//   BM_ExecuteAssignment      Enter on "console.LineSpacing = 2"
//   BM_PasteLines             a full 64 KiB paste of assignments, one a line
//   BM_PasteOneLine           a full 64 KiB paste without a line break
#include "console/DropConsole.h"
#include "tests/common/TestWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

static bool Nothing(std::vector<std::string>*) { return true; }

static const int kNames = 10000;

// The console and the registry are process-wide: built once, on first use.
static DropConsole& BenchConsole()
{
    static DropConsole* console = nullptr;
    if (console)
        return *console;
    if (!OpenTestWindow(1024, 768)) {
        fprintf(stderr, "no window: set DISPLAY to a running X server\n");
        exit(1);
    }
    console = new DropConsole();
    console->CheckInit();
    console->bIsOpen = true;
    char name[32];
    for (int i = 0; i < kNames; ++i) {
        snprintf(name, sizeof(name), "w%05d", i);
        if (i % 2)
            RegisterCVar<CommandFunction>(name, Nothing);
        else
            RegisterCVar<int>(name, i);
    }
    return *console;
}

static void TabOn(benchmark::State& state, const char* line)
{
    DropConsole& console = BenchConsole();
    for (auto _ : state) {
        console.lineLeft = line;
        console.lineRight.clear();
        console.TabComplete();
        benchmark::DoNotOptimize(console.lines.front().text.data());
    }
}

static void BM_TabCompleteEmptyLine(benchmark::State& state) { TabOn(state, ""); }

static void ExecuteLine(benchmark::State& state, const char* line)
{
    DropConsole& console = BenchConsole();
    for (auto _ : state) {
        console.lineLeft = line;
        console.lineRight.clear();
        benchmark::DoNotOptimize(console.ExecuteCommandLine(true));
    }
}

static void BM_ExecuteQuery(benchmark::State& state) { ExecuteLine(state, "console.LineSpacing"); }
static void BM_ExecuteAssignment(benchmark::State& state)
{
    ExecuteLine(state, "console.LineSpacing = 2");
}

static void PasteText(benchmark::State& state, const std::string& line)
{
    DropConsole& console = BenchConsole();
    std::string text;
    while (text.size() < DropConsole::kMaxPasteBytes)
        text += line;
    for (auto _ : state) {
        console.lineLeft.clear();
        console.lineRight.clear();
        console.PasteText(text);
        benchmark::DoNotOptimize(console.lineLeft.data());
    }
}

static void BM_PasteLines(benchmark::State& state) { PasteText(state, "console.LineSpacing = 2\n"); }
static void BM_PasteOneLine(benchmark::State& state) { PasteText(state, "console.LineSpacing = 2 "); }

BENCHMARK(BM_TabCompleteEmptyLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecuteQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecuteAssignment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteOneLine)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
