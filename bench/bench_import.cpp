// Importing a mosaic against importing the same samples as one file: the
// White Mountains tile (1201 x 1201) as one GeoTIFF and as four GeoTIFF
// quarters (overlapping by one sample, as SRTM tiles do), both to 2049.
// The files are made once by gdal_translate before the timing. Aim: the
// four-tile mosaic <= 1.2 x the one file.
#include "terrain/Import.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const kSrtmTile = "/work/shared/data/dem/N44W072.hgt";

// The fixtures in the working directory (scripts/bench runs in a fresh one).
bool MakeFiles()
{
    static const bool made = [] {
        struct stat st;
        if (stat(kSrtmTile, &st) != 0)
            return false;
        std::string command = std::string("gdal_translate -q -of GTiff ") + kSrtmTile + " whole.tif";
        const int windows[4][4] = {{0, 0, 601, 601}, {600, 0, 601, 601}, {0, 600, 601, 601}, {600, 600, 601, 601}};
        for (int i = 0; i < 4; i++) {
            char piece[160];
            snprintf(piece, sizeof(piece), " && gdal_translate -q -of GTiff -srcwin %d %d %d %d %s piece%d.tif",
                     windows[i][0], windows[i][1], windows[i][2], windows[i][3], kSrtmTile, i);
            command += piece;
        }
        return system(command.c_str()) == 0;
    }();
    return made;
}

void Import(benchmark::State& state, const std::vector<std::string>& files)
{
    if (!MakeFiles()) {
        state.SkipWithError("../shared/data/dem/N44W072.hgt or gdal_translate is absent");
        return;
    }
    double read = 0.0, rest = 0.0;
    for (auto _ : state) {
        ImportReport report;
        std::string reason;
        std::unique_ptr<Terrain> t = ImportTerrain(files, 2049, 1.0f, report, reason);
        if (!t) {
            state.SkipWithError(reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(t->grid[1000].height);
        read += report.readSeconds;
        rest += report.fillSeconds + report.resampleSeconds + report.normalsSeconds + report.activateSeconds;
    }
    // Where the difference lies: reading (GDAL's part) or the rest.
    state.counters["readMs"] = 1000.0 * read / (double)state.iterations();
    state.counters["restMs"] = 1000.0 * rest / (double)state.iterations();
}

void BM_ImportOneFile(benchmark::State& state)
{
    Import(state, {"whole.tif"});
}

void BM_ImportFourTiles(benchmark::State& state)
{
    Import(state, {"piece0.tif", "piece1.tif", "piece2.tif", "piece3.tif"});
}

} // namespace

BENCHMARK(BM_ImportOneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFourTiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
