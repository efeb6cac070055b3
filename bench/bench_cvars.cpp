// The variable registry at scale: 10,000 dotted names.
//   BM_TrieFind / BM_HashFind   one lookup per name, trie against
//                               std::unordered_map over the same names
//   BM_FindRatio                both in the same iteration; the counter
//                               "trie/hash" is the ratio of their times
//   BM_Save / BM_Load           a file of all 10,000 variables (and the
//                               registry's own three)
#include "cvars/CVar.h"
#include "cvars/CVarFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace ConsoleVars;

namespace {

const int count = 10000;

// Names shaped like the program's own: groups, subgroups, a camel-case word.
const std::vector<std::string>& Names()
{
    // Built on the first call only. Each name ends in its own n, so all 10,000 are distinct: n =
    // 1234 gives groups[1234 % 5 = 4], group 1234 / 50 % 20 = 4, and so
    // "script.group4.settingValue1234".
    static std::vector<std::string> names;
    if (names.empty()) {
        const char* const groups[] = { "console", "terrain", "camera", "render", "script" };
        for (int n = 0; n < count; ++n)
            names.push_back(std::string(groups[n % 5]) + ".group" + std::to_string(n / 50 % 20) +
                            ".settingValue" + std::to_string(n));
    }
    return names;
}

// Registers the names once (the registry only grows), a mix of types.
void Register()
{
    // The benchmarks share one process, so only the first one to run registers the names and makes
    // the folder; the later ones see done and return.
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::vector<std::string>& names = Names();
    for (int n = 0; n < count; ++n) {
        // The type follows n % 4 (int, float, string, GLColor), so each type gets 2,500 names.
        switch (n % 4) {
        case 0: RegisterCVar<int>(names[n], n); break;
        case 1: RegisterCVar<float>(names[n], n * 0.25f); break;
        case 2: RegisterCVar<std::string>(names[n], "value" + std::to_string(n)); break;
        default: RegisterCVar<GLColor>(names[n], GLColor{ 1.0f, 0.5f, 0.25f, 1.0f }); break;
        }
    }
    // mkdtemp writes the folder's name over the X's in place, so dir must be a writable array that
    // outlives the atexit handler. If mkdtemp or chdir fails, bench.xml goes to the current folder
    // and is never removed.
    static char dir[] = "/tmp/bench-cvars-XXXXXX";
    if (mkdtemp(dir) && chdir(dir) == 0)
        atexit([] { unlink("bench.xml"); rmdir(dir); });
}

const std::unordered_map<std::string, void*>& HashOfNames()
{
    // Each entry holds the trie's data pointer for that name, so both lookups lead to the same
    // objects. Callers run Register first, so every Find here has a name to find.
    static std::unordered_map<std::string, void*> map;
    if (map.empty())
        for (const std::string& name : Names())
            map[name] = GetTrie().Find(name)->data;
    return map;
}

void BM_TrieFind(benchmark::State& state)
{
    Register();
    const Trie& trie = GetTrie();
    for (auto _ : state)
        for (const std::string& name : Names())
            benchmark::DoNotOptimize(trie.Find(name));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TrieFind)->Unit(benchmark::kMicrosecond);

void BM_HashFind(benchmark::State& state)
{
    Register();
    const auto& map = HashOfNames();
    for (auto _ : state)
        for (const std::string& name : Names())
            benchmark::DoNotOptimize(map.find(name));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HashFind)->Unit(benchmark::kMicrosecond);

void BM_FindRatio(benchmark::State& state)
{
    Register();
    const Trie& trie = GetTrie();
    const auto& map = HashOfNames();
    using Clock = std::chrono::steady_clock;
    double trieSeconds = 0, hashSeconds = 0;
    // Timing both loops inside the same iteration puts the two lookups under the same machine
    // load, so their ratio holds even when the absolute times drift.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const std::string& name : Names())
            benchmark::DoNotOptimize(trie.Find(name));
        const auto t1 = Clock::now();
        for (const std::string& name : Names())
            benchmark::DoNotOptimize(map.find(name));
        const auto t2 = Clock::now();
        trieSeconds += std::chrono::duration<double>(t1 - t0).count();
        hashSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Per-lookup figures: 100 iterations make 1,000,000 lookups, and 0.02 s of trie time gives
    // trie_ns = 20.
    const double lookups = double(state.iterations()) * count;
    state.counters["trie_ns"] = trieSeconds / lookups * 1e9;
    state.counters["hash_ns"] = hashSeconds / lookups * 1e9;
    state.counters["trie/hash"] = trieSeconds / hashSeconds;
}
BENCHMARK(BM_FindRatio)->Unit(benchmark::kMicrosecond);

void BM_Save(benchmark::State& state)
{
    Register();
    // Every iteration writes the whole registry. Nine repetitions are reported only as their
    // aggregates.
    for (auto _ : state)
        if (!SaveCVars("bench.xml", {}))
            state.SkipWithError("save failed");
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Load(benchmark::State& state)
{
    Register();
    // The file is written here as well, so the load still has a file when BM_Save is filtered out
    // or has not run.
    if (!SaveCVars("bench.xml", {}))
        state.SkipWithError("save failed");
    for (auto _ : state)
        LoadCVars("bench.xml", {});
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
