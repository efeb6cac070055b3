// ChunkTreeBuilder: one worker thread per build, joined before the next
// starts. See ChunkTreeBuilder.h.
#include "terrain/ChunkTreeBuilder.h"

#include <chrono>
#include <exception>
#include <utility>

void ChunkTreeBuilder::Start(const Terrain& terrain, unsigned int revision)
{
    Cancel();
    // The copy is the price of never sharing the grid with the worker: the
    // console may regenerate or replace the terrain in place at any frame.
    // Its memory is kept for the next build (64 MB at 4097): taken fresh
    // from the kernel, its pages would cost the frame ten times the copy.
    finished = false;
    failed = false;
    failureTaken = false;
    cancel = false;
    started = true;
    startedRevision = revision;
    try {
        TerrainHeights(terrain, heights);
        grid = ChunkHeightsOf(terrain, heights);
        steps = ChunkTreeSteps{};
        if (!sliced)
            worker = std::thread(&ChunkTreeBuilder::Run, this);
    } catch (const std::exception&) { // bad_alloc, or system_error from the thread
        failed = true;
    }
}

// An exception may not leave a thread (it would end the process): the build
// fails instead, and the caller goes on without the tree.
void ChunkTreeBuilder::Run()
{
    try {
        while (hold && !cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ChunkTree tree;
        if (cancel || !BuildChunkTree(grid, tree, &cancel))
            return;
        std::lock_guard<std::mutex> lock(mutex);
        result = std::move(tree);
        finished = true;
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        failed = true;
    }
}

// Sliced: the next part of the tree, about sliceMs of it (whole: all that is
// left), on the calling thread.
void ChunkTreeBuilder::BuildSlice(bool whole)
{
    if (!started || finished || failed || hold)
        return;
    using namespace std::chrono;
    const steady_clock::time_point end = steady_clock::now() + duration_cast<steady_clock::duration>(
                                                                  duration<double, std::milli>(sliceMs));
    try {
        while (!StepChunkTree(grid, result, steps))
            if (!whole && steady_clock::now() >= end)
                return;
        finished = true;
    } catch (...) {
        failed = true;
    }
}

bool ChunkTreeBuilder::TakeFailure()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!started || !failed || failureTaken)
        return false;
    failureTaken = true;
    return true;
}

bool ChunkTreeBuilder::Take(ChunkTree& tree)
{
    if (!started)
        return false;
    if (sliced)
        BuildSlice(false);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!finished)
            return false;
        tree = std::move(result);
        finished = false;
    }
    if (worker.joinable())
        worker.join(); // it ends right after handing over
    started = false;
    return true;
}

void ChunkTreeBuilder::Wait()
{
    if (sliced)
        BuildSlice(true);
    if (worker.joinable())
        worker.join();
}

void ChunkTreeBuilder::Cancel()
{
    cancel = true;
    if (worker.joinable())
        worker.join();
    started = false;
    finished = false;
    failed = false;
    failureTaken = false;
}
