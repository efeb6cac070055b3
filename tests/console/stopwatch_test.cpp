// Stopwatch: seconds since the last Reset.
#include "console/Stopwatch.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(Stopwatch, NewStopwatchReadsZero)
{
    Stopwatch watch;
    EXPECT_EQ(watch.Elapsed(), 0.0);
}

TEST(Stopwatch, MeasuresSecondsSinceReset)
{
    Stopwatch watch;
    watch.Reset();
    const double atOnce = watch.Elapsed();
    EXPECT_GE(atOnce, 0.0);
    EXPECT_LT(atOnce, 0.05);
    usleep(250000);
    const double later = watch.Elapsed();
    EXPECT_GT(later, 0.24);
    EXPECT_LT(later, 0.6);

    // Reading does not restart it; Reset does.
    usleep(100000);
    EXPECT_GT(watch.Elapsed() - later, 0.09);
    watch.Reset();
    EXPECT_LT(watch.Elapsed(), 0.05);
}
