// The heightfield: a fixed 513 x 513 grid of samples held inside the object,
// its diamond-square generation and smoothing, vertex normals, and the
// adaptive quadtree mesh (activation marks and drawing).
//
//   Terrain.cpp   construction
//   Generate.cpp  Generate, GenerateFromSeed, DiamondSquare, Smooth
//   Normals.cpp   ComputeNormals, NormalRow (shared with generation)
//   Activate.cpp  Activate, NeedsRefinement (explicit work stack)
//   QuadMesh.cpp  DrawQuad (OpenGL immediate mode), RecordQuad (kept in a
//                 FanRecording), CountQuadFrame
//   QuadWalk.h    the fans of the adaptive mesh, shared by drawing and export
//   Export.h      heightmap (16-bit PNG, raw) and mesh (OBJ) files, in memory
//   Png.h         PNG encoding (libpng)
//   VertexColor.h the colour every drawing path gives a vertex
//
// Sample (row r, column c) is grid[r * kGridStride + c]; in terrain
// coordinates it lies at x = c, z = r, y = height.
#pragma once

#include "terrain/Vec3.h"
#include "terrain/VertexColor.h"

#include <vector>

struct TerrainVertex {
    float height;
    Vec3 normal;
    bool active;
};

// One vertex as the drawing sends it: normal, colour, position.
struct MeshVertex {
    float nx, ny, nz;
    float r, g, b;
    float x, y, z;
};

// DrawQuad's fans kept instead of sent: fan i is count[i] vertices from first[i].
struct FanRecording {
    std::vector<MeshVertex> vertices;
    std::vector<int> first, count;
    int triangles; // as DrawQuad counts them
};

const int kGridSize = 513;   // samples per side; kGridSize - 1 is a power of two
const int kGridStride = 513; // row stride of grid, always the capacity

class Terrain {
public:
    int quadPolyCount;            // triangles of the first quadtree-drawn frame
    // The vertex counts are 64-bit: at about 100,000 vertices a frame a 32-bit
    // count overflows after five or six minutes at 60 frames a second.
    long long quadVertexCount;    // vertices emitted by the quadtree drawer since start-up
    bool countsTaken;             // set after the first quadtree-drawn frame
    int size;               // samples per side in use: 513
    TerrainVertex grid[kGridSize * kGridStride];
    bool normalsValid;      // every normal matches the current heights
    // Working heights of generation, smoothing and activation: contiguous
    // floats instead of 20-byte samples. Between calls its contents mean
    // nothing; `grid` always holds the results.
    float scratch[kGridSize * kGridStride];
    int activatePeakFrames; // deepest neighbour stack of the last Activate (6-byte frames)
    unsigned int seed;      // seed of the last Generate / GenerateFromSeed (0 before one)
    // Counts every change of heights, normals or active marks, so that
    // geometry prepared from the grid can tell it is out of date. Code that
    // writes `grid` directly calls Changed afterwards.
    unsigned int revision;

    Terrain();

    TerrainVertex& At(int row, int column) { return grid[row * kGridStride + column]; }
    void Changed() { revision++; }
    // Sample (row, column) as every drawing sends it: normal, VertexColor, position.
    MeshVertex MeshVertexAt(int column, int row) const
    {
        const TerrainVertex& v = At(row, column);
        const Vec3& n = v.normal;
        const Vec3 color = VertexColor(n);
        return MeshVertex{n.x, n.y, n.z, color.x, color.y, color.z,
                          (float)column, v.height, (float)row};
    }
    const TerrainVertex& At(int row, int column) const { return grid[row * kGridStride + column]; }

    // Diamond-square from a generator seeded with the time in seconds, then
    // Smooth and ComputeNormals. Leaves active marks and counters alone.
    // Both remember the seed they used in `seed`.
    void Generate(float baseHeight, float randScale, float scaleDiv);
    // The same with a known seed, so a field can be reproduced.
    void GenerateFromSeed(unsigned int seed, float baseHeight, float randScale, float scaleDiv);
    // The diamond-square step alone (heights only, not smoothed): what
    // GenerateFromSeed does before Smooth and ComputeNormals.
    void DiamondSquare(unsigned int seed, float baseHeight, float randScale, float scaleDiv);
    void Smooth();
    void ComputeNormals();

    // Marks the samples of the adaptive mesh for block (x, z, s): a quadtree
    // block, s a power of two from 2 to size - 1, x and z multiples of s.
    void Activate(int x, int z, int s);
    bool NeedsRefinement(int x, int z, int s) const;

    // Draws the adaptive mesh of block (x, z, s) as triangle fans and counts
    // them (CountQuadFrame).
    void DrawQuad(int x, int z, int s);
    // The fans DrawQuad would send, kept in `fans` (emptied first); counts nothing.
    void RecordQuad(int x, int z, int s, FanRecording& fans) const;
    // What one drawing of the quadtree fans adds, drawn or replayed: the
    // vertices always, the triangles until countsTaken.
    void CountQuadFrame(long long vertices, int triangles);
};

// The generator behind Generate: yields integers 0 to 32767. (Generate draws
// from the same sequence a block at a time.)
struct TerrainRandom {
    static const unsigned int kMultiplier = 214013u, kIncrement = 2531011u;
    unsigned int state;
    explicit TerrainRandom(unsigned int seed) : state(seed) {}
    int Next()
    {
        state = state * kMultiplier + kIncrement;
        return (int)((state >> 16) & 0x7fff);
    }
};
