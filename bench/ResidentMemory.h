// Resident memory of this process, for the benchmarks' memory counters.
#pragma once

#include <cstdio>
#include <unistd.h>

// Megabytes of this process resident in memory (0 when /proc cannot be read).
inline double ResidentMB()
{
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    fclose(statm);
    return resident * (double)sysconf(_SC_PAGESIZE) / (1024 * 1024);
}
