// The heightfield: a grid of N x N samples (N one of kGridSizes) on the heap,
// its diamond-square generation and smoothing, vertex normals, and the
// adaptive quadtree mesh (activation marks and drawing).
//
//   Terrain.cpp   construction at a size, TakeTerrain, the memory check
//   Generate.cpp  Generate, GenerateFromSeed, DiamondSquare, Smooth
//   Normals.cpp   ComputeNormals, NormalRow (shared with generation)
//   Activate.cpp  Activate, NeedsRefinement (explicit work stack)
//   QuadMesh.cpp  DrawQuad (OpenGL immediate mode), RecordQuad (kept in a
//                 FanRecording), CountQuadFrame
//   QuadWalk.h    the fans of the adaptive mesh, shared by drawing and export
//   Export.h      heightmap (16-bit PNG, raw) and mesh (OBJ) files, in memory
//   Png.h         PNG encoding (libpng)
//   VertexColor.h the colour every drawing path gives a vertex from its normal
//   TerrainColors.h the tint of terrain.colors: elevation palettes, grey relief
//   Palette.h     colour ramps and their files
//   Import.h      elevation files read into a new terrain (its own library:
//                 GDAL is the viewer's dependency, not this one's)
//
// Sample (row r, column c) is grid[r * size + c]. The terrain spans
// kTerrainSpan x kTerrainSpan units at every size, so N is its resolution:
// the sample lies at x = c * spacing, z = r * spacing, y = height, with
// spacing = kTerrainSpan / (N - 1) (a power of two, so x and z are exact;
// at N = 513, x = c and z = r).
//
// An import that is not square covers only rows 0 .. dataRows - 1 and
// columns 0 .. dataColumns - 1; the samples beyond hold its lowest height,
// and every drawing and the mesh export move them onto the data's edge
// (MeshVertexAt), so nothing is drawn past the data. An import of an
// irregular survey also marks the samples around its outline, where the file
// has no data connected to its border (`outside`): no triangle that touches
// one is drawn, and their heights are no part of the data's range.
#pragma once

#include "terrain/Vec3.h"
#include "terrain/VertexColor.h"

#include <cstddef>
#include <string>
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

// What the heights and positions stand for, so that colours and coordinates
// can speak the data's own language. A generated terrain's are its units.
struct TerrainDatum {
    // The data's value of a height: height * dataPerUnit + dataOffset (metres
    // for georeferenced data, whatever terrain.verticalScale).
    double dataPerUnit = 1.0, dataOffset = 0.0;
    bool georeferenced = false; // heights and cells are metres
    double metresPerUnit = 0.0; // across the ground; 0 when not georeferenced
    // Latitude and longitude are known: those of sample (0, 0) and their
    // change per unit along x (longitude) and z (latitude).
    bool geographic = false;
    double longitude0 = 0.0, latitude0 = 0.0, longitudePerUnit = 0.0, latitudePerUnit = 0.0;
    // The reference system (its WKT; "" when the file named none) and its
    // coordinates of sample (0, 0), and their change per unit along x and z.
    std::string crs;
    double crsX0 = 0.0, crsY0 = 0.0, crsXPerUnit = 0.0, crsYPerUnit = 0.0;
};

const int kDefaultGridSize = 513; // samples per side of the start-up terrain
const float kTerrainSpan = 512.0f; // units from the first sample to the last, at every size
// The sizes a terrain can have: 2^n + 1, so the quadtree halves evenly.
const int kGridSizes[] = {129, 257, 513, 1025, 2049, 4097};
bool IsGridSize(int n);
// Whether `bytes` more can be allocated without pushing the machine into
// swap: checked before every allocation whose size comes from input.
bool MemoryAllows(unsigned long long bytes);
// The largest height magnitude a terrain holds: finite, and small enough
// that the normals' sums of height differences are finite too.
const float kMaxHeight = 3.4028234e38f / 8.0f;
// Whether all `count` heights are within +-kMaxHeight (so none is NaN or
// infinite). Generation and import refuse a field that is not.
bool UsableHeights(const float* heights, size_t count);
// Bytes a terrain of side n holds, with the passing work of generation and
// activation.
unsigned long long TerrainBytes(int n);

class Terrain {
public:
    int quadPolyCount;            // triangles of the first quadtree-drawn frame
    // The vertex counts are 64-bit: at about 100,000 vertices a frame a 32-bit
    // count overflows after five or six minutes at 60 frames a second.
    long long quadVertexCount;    // vertices emitted by the quadtree drawer since start-up
    bool countsTaken;             // set after the first quadtree-drawn frame
    int size;               // samples per side: one of kGridSizes
    float spacing;          // kTerrainSpan / (size - 1): units between neighbouring samples
    std::vector<TerrainVertex> grid; // size * size samples, row by row
    bool normalsValid;      // every normal matches the current heights
    // Working heights of generation, smoothing and activation: contiguous
    // floats instead of 20-byte samples. Between calls its contents mean
    // nothing; `grid` always holds the results.
    std::vector<float> scratch;
    int activatePeakFrames; // deepest neighbour stack of the last Activate (6-byte frames)
    unsigned int seed;      // seed of the last Generate / GenerateFromSeed (0 before one)
    // Counts every change of heights, normals, active marks or colours, so
    // that geometry prepared from the grid can tell it is out of date. Code
    // that writes `grid` directly calls Changed afterwards.
    unsigned int revision;
    // The changes of heights and normals alone: what depends on nothing else
    // (the chunk tree, the height range) keys on this, and so lives through
    // a change of marks or colours.
    unsigned int heightsRevision;
    // The changes of the tint alone (ComputeColors): vertex colours key on
    // this and heightsRevision.
    unsigned int appearanceRevision;
    // Samples per row and per column that hold data, from row and column 0:
    // size and size but for an import that is not square.
    int dataColumns, dataRows;
    // size * size, 1 where the sample lies outside an irregular survey's
    // outline (no data in the file, and none between it and the file's
    // border); empty when every sample of the data's rectangle is data.
    std::vector<unsigned char> outside;
    // How vertices are coloured when not from their normals (terrain.colors);
    // set by ComputeColors, which the viewer calls after every change.
    VertexTint tint;
    TerrainDatum datum; // set by import; generation puts back a generated terrain's
    // The lowest and highest height of the data, valid while heightsRevision
    // is rangeRevision: generation finds them as it writes the rows, so the
    // colours need no pass of their own over the samples.
    float rangeLow, rangeHigh;
    unsigned int rangeRevision;

    // A flat grid of n x n samples (default kDefaultGridSize), no marks.
    // n must be one of kGridSizes; check MemoryAllows(TerrainBytes(n)) first.
    explicit Terrain(int n = kDefaultGridSize);

    // Takes the other terrain's grid, size, data extent and seed (it gets this one's), as
    // a new field: the quadtree counts of the first frame are taken again.
    // The other terrain is built aside, so a failure leaves this one as it was.
    void TakeTerrain(Terrain& other);

    TerrainVertex& At(int row, int column) { return grid[(size_t)row * size + column]; }
    void Changed()
    {
        revision++;
        heightsRevision++;
    }
    // A change of marks alone: the heights and what is derived from them stay.
    void ChangedKeepingHeights() { revision++; }
    // A change of the tint alone.
    void ChangedAppearance()
    {
        revision++;
        appearanceRevision++;
    }
    // Sample (row, column) as every drawing sends it: normal, colour (the
    // tint's, or VertexColor), position. A sample beyond the data is sent as the nearest one on the
    // data's edge, so the triangles that reach past it end at the edge
    // (and those wholly past it have no area).
    MeshVertex MeshVertexAt(int column, int row) const
    {
        column = column < dataColumns ? column : dataColumns - 1;
        row = row < dataRows ? row : dataRows - 1;
        const TerrainVertex& v = At(row, column);
        const Vec3& n = v.normal;
        const Vec3 color = tint.mode == ColorMode::Normals ? VertexColor(n)
                           : tint.mode == ColorMode::Drape ? Vec3{1.0f, 1.0f, 1.0f} // the texture colours it
                                                           : TintColor(tint, v.height, n);
        return MeshVertex{n.x, n.y, n.z, color.x, color.y, color.z,
                          column * spacing, v.height, row * spacing};
    }
    const TerrainVertex& At(int row, int column) const { return grid[(size_t)row * size + column]; }
    // Whether sample (row, column), as drawn (past the data, its edge), lies
    // outside the survey; no triangle that touches it is drawn.
    bool OutsideData(int column, int row) const
    {
        if (outside.empty())
            return false;
        column = column < dataColumns ? column : dataColumns - 1;
        row = row < dataRows ? row : dataRows - 1;
        return outside[(size_t)row * size + column] != 0;
    }
    // Whether the cell from sample (row, column) to (row + stride, column +
    // stride) has all four corners in the data.
    bool CellInData(int column, int row, int stride = 1) const
    {
        return outside.empty() || (!OutsideData(column, row) && !OutsideData(column + stride, row) &&
                                   !OutsideData(column, row + stride) &&
                                   !OutsideData(column + stride, row + stride));
    }

    // Diamond-square from a generator seeded with the time in seconds, then
    // Smooth and ComputeNormals. Leaves active marks and counters alone.
    // Both remember the seed they used in `seed`. A field whose heights are
    // not all finite (a scaleDiv of 0, say; see UsableHeights) is refused:
    // false, and the terrain is left exactly as it was.
    bool Generate(float baseHeight, float randScale, float scaleDiv);
    // The same with a known seed, so a field can be reproduced.
    bool GenerateFromSeed(unsigned int seed, float baseHeight, float randScale, float scaleDiv);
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
