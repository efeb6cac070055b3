// Seconds since the last Reset, on the monotonic clock.
#pragma once

#include <ctime>

struct Stopwatch {
    int firstCall = 1; // 1 until the first Reset or Elapsed
    double start = 0.0;

    static double Now()
    {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
    }
    void Reset()
    {
        start = Now();
        firstCall = 0;
    }
    // 0.0 on a stopwatch that was never reset (and arms nothing).
    double Elapsed()
    {
        if (firstCall == 1) {
            firstCall = 0;
            return 0.0;
        }
        return Now() - start;
    }
};
