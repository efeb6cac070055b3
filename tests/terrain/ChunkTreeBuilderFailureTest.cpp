// A chunk-tree build that cannot be done: memory refused on the worker
// thread, or no thread to be had. The builder reports it once, hands out
// nothing, does not start again by itself, and the next Start builds.
#include "terrain/ChunkTreeBuilder.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<bool> refuseOffMainThread{false};
const std::thread::id mainThread = std::this_thread::get_id(); // static initialisation: main
} // namespace

// While refuseOffMainThread is set, every allocation on another thread fails.
void* operator new(std::size_t n)
{
    if (refuseOffMainThread && std::this_thread::get_id() != mainThread)
        throw std::bad_alloc();
    void* const p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
// (g++ takes the free of what this operator new returned for a mismatch.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

std::unique_ptr<Terrain> Rough()
{
    auto t = NewTerrain();
    t->GenerateFromSeed(7, 0.0f, 100.0f, 2.0f);
    return t;
}

// After a failed Start(terrain, 1): one failure, no tree, still "building"
// that terrain (so that a caller does not start it again every frame); then a
// build once the cause is gone.
void ExpectFailedOnceThenBuilt(ChunkTreeBuilder& builder, const Terrain& terrain,
                               void (*restore)())
{
    builder.Wait();
    ChunkTree tree;
    EXPECT_FALSE(builder.Take(tree));
    EXPECT_TRUE(builder.Building(1));
    EXPECT_TRUE(builder.TakeFailure());
    EXPECT_FALSE(builder.TakeFailure()) << "reported twice";
    restore();
    builder.Start(terrain, 2);
    builder.Wait();
    EXPECT_FALSE(builder.TakeFailure());
    ASSERT_TRUE(builder.Take(tree));
    EXPECT_FALSE(tree.nodes.empty());
}

} // namespace

TEST(ChunkTreeBuilderFailure, MemoryRefusedOnTheWorker)
{
    auto t = Rough();
    ChunkTreeBuilder builder;
    refuseOffMainThread = true;
    builder.Start(*t, 1);
    ExpectFailedOnceThenBuilt(builder, *t, [] { refuseOffMainThread = false; });
}

// The address space limited to a little above what is mapped: the heights'
// copy (1 MB) fits, the worker's stack (8 MB) does not. (A test process of its own: no
// joined thread's stack is cached for reuse.)
TEST(ChunkTreeBuilderFailure, NoThreadToBeHad)
{
    auto t = Rough();
    ChunkTreeBuilder builder;
    long pages = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    ASSERT_TRUE(f && fscanf(f, "%ld", &pages) == 1);
    fclose(f);
    const rlim_t mapped = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE);
    const rlimit limit = {mapped + (4u << 20), RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    builder.Start(*t, 1);
    ExpectFailedOnceThenBuilt(builder, *t, [] {
        const rlimit none = {RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &none);
    });
}
