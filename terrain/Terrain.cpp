// Construction at a size, TakeTerrain, and the memory check every size read
// from input passes before anything is allocated.
#include "terrain/Terrain.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

bool IsGridSize(int n)
{
    for (int size : kGridSizes)
        if (n == size)
            return true;
    return false;
}

// MemAvailable counts the page cache the kernel can drop; without
// /proc, the free pages alone.
bool MemoryAllows(unsigned long long bytes)
{
    unsigned long long available = 0;
    if (FILE* f = fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long long kb;
        while (fgets(line, sizeof(line), f))
            if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                available = kb * 1024ull;
                break;
            }
        fclose(f);
    }
    if (available == 0)
        available = (unsigned long long)sysconf(_SC_AVPHYS_PAGES) * (unsigned long long)sysconf(_SC_PAGESIZE);
    return bytes <= available;
}

unsigned long long TerrainBytes(int n)
{
    // The grid, the scratch heights, and Activate's marks and flags.
    return (unsigned long long)n * n * (sizeof(TerrainVertex) + sizeof(float) + 2);
}

Terrain::Terrain(int n)
    : quadPolyCount(0), quadVertexCount(0), countsTaken(false),
      size(n), spacing(kTerrainSpan / (float)(n - 1)),
      grid((size_t)n * n, TerrainVertex{0.0f, {0.0f, 0.0f, 0.0f}, false}), normalsValid(false),
      scratch((size_t)n * n), activatePeakFrames(0), seed(0), revision(0),
      dataColumns(n), dataRows(n)
{
}

void Terrain::TakeTerrain(Terrain& other)
{
    std::swap(size, other.size);
    std::swap(spacing, other.spacing);
    grid.swap(other.grid);
    scratch.swap(other.scratch);
    std::swap(normalsValid, other.normalsValid);
    std::swap(seed, other.seed);
    std::swap(dataColumns, other.dataColumns);
    std::swap(dataRows, other.dataRows);
    std::swap(activatePeakFrames, other.activatePeakFrames);
    countsTaken = false;
    quadPolyCount = 0;
    Changed();
    other.Changed();
}
