// Construction at a size, TakeTerrain, and the memory check every size read
// from input passes before anything is allocated.
#include "terrain/Terrain.h"

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

bool IsGridSize(int n)
{
    for (int size : kGridSizes)
        if (n == size)
            return true;
    return false;
}

// What a limit on the process's address space (ulimit -v, a container's
// setting) leaves above what is mapped now; unlimited: the largest number.
static unsigned long long AddressSpaceLeft()
{
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return ~0ull;
    unsigned long long pages = 0;
    if (FILE* f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    const unsigned long long mapped = pages * (unsigned long long)sysconf(_SC_PAGESIZE);
    return mapped < limit.rlim_cur ? limit.rlim_cur - mapped : 0;
}

// MemAvailable counts the page cache the kernel can drop; without
// /proc, the free pages alone. A limit on the address space counts too.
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
    return bytes <= available && bytes <= AddressSpaceLeft();
}

unsigned long long TerrainBytes(int n)
{
    // The grid, the scratch heights, Activate's marks and flags, and an
    // import's outline.
    return (unsigned long long)n * n * (sizeof(TerrainVertex) + sizeof(float) + 3);
}

Terrain::Terrain(int n)
    : quadPolyCount(0), quadVertexCount(0), countsTaken(false),
      size(n), spacing(kTerrainSpan / (float)(n - 1)),
      grid((size_t)n * n, TerrainVertex{0.0f, {0.0f, 0.0f, 0.0f}, false}), normalsValid(false),
      scratch((size_t)n * n), activatePeakFrames(0), seed(0), revision(0), heightsRevision(0),
      appearanceRevision(0),
      dataColumns(n), dataRows(n), rangeLow(0.0f), rangeHigh(0.0f), rangeRevision(~0u)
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
    outside.swap(other.outside);
    std::swap(activatePeakFrames, other.activatePeakFrames);
    std::swap(datum, other.datum);
    const bool known = other.rangeRevision == other.heightsRevision;
    std::swap(rangeLow, other.rangeLow);
    std::swap(rangeHigh, other.rangeHigh);
    countsTaken = false;
    quadPolyCount = 0;
    Changed();
    other.Changed();
    if (known)
        rangeRevision = heightsRevision;
}
