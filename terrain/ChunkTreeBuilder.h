// ChunkTreeBuilder: the chunk tree of a terrain built on a worker thread, so
// that the frames go on while it is built (1.6 to 2.5 s at 4097).
//
// The worker reads only its own copy of the heights, taken by Start on the
// calling thread, and writes only a tree of its own; the caller receives the
// tree whole, from Take, and never sees one half-built. Start again (the
// terrain changed) cancels the build under way and its tree is never handed
// out. A build that cannot be done (memory refused on either thread, no
// thread to be had) is Failed: nothing is handed out and nothing retried
// until the next Start.
//
// Sliced (the browser build, which has no threads): no worker; each Take
// builds about sliceMs more of the tree on the calling thread (StepChunkTree)
// and hands it over once complete, so the frames go on there too.
#pragma once

#include "terrain/ChunkLod.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class ChunkTreeBuilder {
public:
    ChunkTreeBuilder() = default;
    ChunkTreeBuilder(const ChunkTreeBuilder&) = delete;
    ChunkTreeBuilder& operator=(const ChunkTreeBuilder&) = delete;
    ~ChunkTreeBuilder() { Cancel(); }

    // Starts building the tree of the terrain as it is now, known by
    // `revision` (Terrain::heightsRevision); a build under way is cancelled first.
    void Start(const Terrain& terrain, unsigned int revision);
    // Whether a build was started for `revision` and its tree not yet taken.
    bool Building(unsigned int revision) const { return started && startedRevision == revision; }
    // When the started build has finished: its tree swapped into `tree`,
    // true. False while it runs (or when none was started, or it failed).
    bool Take(ChunkTree& tree);
    // Whether the started build ended without a tree (an exception on the
    // worker, or the worker or the heights' copy could not be made): true
    // once per build, so that the caller says so once.
    bool TakeFailure();
    // Blocks until the started build has finished (tests and benchmarks
    // that want the steady frame); `hold` must be clear.
    void Wait();
    // Stops the build under way and waits for the worker to end.
    void Cancel();

    // Test hook: while set, the worker waits before building, so that a test
    // can draw frames with the tree still missing.
    std::atomic<bool> hold{false};

    // Set before Start: no worker, a slice a Take (see the top).
#ifdef __EMSCRIPTEN__
    bool sliced = true;
#else
    bool sliced = false;
#endif
    double sliceMs = 8.0;

private:
    void Run();
    void BuildSlice(bool whole);

    std::thread worker;
    std::atomic<bool> cancel{false};
    std::mutex mutex;   // guards finished, failed and result
    bool finished = false;
    bool failed = false;
    bool failureTaken = false;
    ChunkTree result;
    std::vector<float> heights; // the worker's copy: size x size, row by row
    ChunkHeights grid = {};       // the copy with the terrain's extent
    ChunkTreeSteps steps;         // sliced: how far the tree in `result` is
    bool started = false;
    unsigned int startedRevision = 0;
};
