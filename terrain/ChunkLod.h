// Chunked level of detail: a quadtree of chunks over the grid, each a regular
// mesh of its block at its level's sample spacing, with the height error it
// makes against the full grid; per frame, the coarsest chunks whose error on
// screen stays under a number of pixels, inside the view frustum.
//
//   BuildChunkTree   heights range and error of every chunk (once per terrain)
//   BuildChunkMesh   one chunk's vertices: its grid and its skirts
//   ChunkIndices     the index strip every chunk mesh is drawn with (a chunk
//                    an irregular survey's outline crosses: ChunkIndicesInData)
//   MakeLodView      frustum, eye and pixel scale from the GL matrices
//   SelectChunks     the chunks to draw and the chunks to build next
//   ChunkCache       which chunks are built, bounded, least recently drawn out
//
// Nodes are numbered level by level from the root (level 0, one node);
// level l holds 4^l nodes in row-major order of their blocks. Every chunk has
// kChunkCells x kChunkCells cells at its level's stride, so the leaves (the
// last level) are the grid at full resolution.
//
// Only the positions come from the terrain's units (MeshVertexAt); the
// selection works in the coordinates the terrain is drawn in, before the
// view's translation.
#pragma once

#include "terrain/Terrain.h"

#include <atomic>
#include <vector>

const int kChunkCells = 8;                           // cells per chunk side
const int kChunkSide = kChunkCells + 1;               // samples per chunk side
const int kChunkGridVertices = kChunkSide * kChunkSide;
const int kChunkVertices = kChunkGridVertices + 4 * kChunkSide; // grid, then skirt bottoms

struct ChunkNode {
    float minY, maxY; // heights of the block's samples at full resolution
    float error;      // largest |mesh height - sample height| over the block
    float skirt;      // the most its skirts hang below minY
};

struct ChunkTree {
    int gridSize = 0;  // samples per side of the terrain it was built from
    int levels = 0;    // the leaves are level levels - 1
    float spacing = 1; // units between neighbouring samples
    std::vector<ChunkNode> nodes;
    std::vector<float> levelError; // largest error of each level
};

// Level, block row and column of a node.
struct ChunkPlace {
    int level, row, col;
};

inline int ChunkLevelStart(int level) { return ((1 << (2 * level)) - 1) / 3; }
inline int ChunkNodeIndex(int level, int row, int col) { return ChunkLevelStart(level) + (row << level) + col; }
ChunkPlace ChunkPlaceOf(int node);
inline int ChunkParent(int node)
{
    const ChunkPlace p = ChunkPlaceOf(node);
    return p.level == 0 ? -1 : ChunkNodeIndex(p.level - 1, p.row >> 1, p.col >> 1);
}
// Grid samples between a chunk's mesh vertices.
inline int ChunkStride(const ChunkTree& tree, int level) { return 1 << (tree.levels - 1 - level); }

// Heights range, error and skirt depth of every chunk. The terrain's side
// less one must be a power of two of at least kChunkCells. O(size^2 * levels).
void BuildChunkTree(const Terrain& terrain, ChunkTree& tree);

// The grid's heights alone, as a worker thread builds the tree from a copy:
// size x size, row by row, and the data's extent (past it, its edge is drawn).
struct ChunkHeights {
    const float* heights;
    int size, dataRows, dataColumns;
    float spacing;
    float At(int row, int col) const { return heights[(size_t)row * size + col]; }
};
// The same tree from the heights alone: false, with the tree unfinished, once
// *cancel is set (checked between rows of chunks).
bool BuildChunkTree(const ChunkHeights& grid, ChunkTree& tree, const std::atomic<bool>* cancel);
// The same a row of chunks a call, for a caller without threads that builds
// a slice a frame: `at` says where the build stands (a new one: not begun).
// True once the tree is complete, and at every call after.
struct ChunkTreeSteps {
    bool begun = false, done = false;
    int level = 0, row = 0; // the row of chunks to do next
};
bool StepChunkTree(const ChunkHeights& grid, ChunkTree& tree, ChunkTreeSteps& at);
// The grid's heights, row by row, into out (resized).
void TerrainHeights(const Terrain& terrain, std::vector<float>& out);
// The terrain's extent around its heights copied into `heights`.
ChunkHeights ChunkHeightsOf(const Terrain& terrain, const std::vector<float>& heights);

// Writes kChunkVertices vertices of the node: its kChunkSide^2 samples row
// by row (MeshVertexAt: past the data, its edge), then the skirt bottoms of
// the north, south, west and east edges (SkirtBottoms).
void BuildChunkMesh(const Terrain& terrain, const ChunkTree& tree, int node, MeshVertex* out);

// The heights of the node's skirt bottoms, per edge (north, south, west,
// east) and vertex along it. Inside the data a skirt hangs just below every
// edge a neighbour one level finer or coarser may draw there (plus
// SkirtMargin), so it covers the gap between them and no more. Where an edge
// meets the data's outer border it does not hang at all, and along that
// border there is no skirt below the edge, only a rim up to where the full
// grid's edge stands above the chunk's (so the outline is never less than
// the full grid's): seen from outside, nothing hangs below the terrain.
void SkirtBottoms(const Terrain& terrain, const ChunkTree& tree, int node, float bottoms[4][kChunkSide]);
// What a skirt reaches below the lines it covers, so that it overlaps them
// by about half a pixel where the chunk is drawn (the pixels a T-junction
// leaves) and by little more from any view.
float SkirtMargin(const ChunkTree& tree, const ChunkNode& node);

// One triangle strip over a chunk's vertices: the grid rows as the strip path
// draws them (same diagonals), then a skirt along each of the four edges, rows
// and skirts joined by repeated indices (degenerate triangles). Every chunk
// draws the same indices.
void ChunkIndices(std::vector<unsigned short>& out);
// A chunk's own strip where an irregular survey's outline passes
// (Terrain::outside): ChunkIndices without the cells that have a corner
// outside the survey, and without the skirt under an edge segment that has
// an end outside it. At most as many indices as ChunkIndices.
void ChunkIndicesInData(const Terrain& terrain, const ChunkTree& tree, int node, std::vector<unsigned short>& out);
// Triangles one chunk draws that are not degenerate.
int ChunkTriangles();

// A view as the selection needs it, in terrain coordinates.
struct LodView {
    float planes[6][4]; // a point p is inside when a*x + b*y + c*z + d >= 0 for all six
    float eye[3];
    float pixelScale;   // K: viewport width / (2 tan(horizontal fov / 2))
    float pixelError;   // largest screen-space error allowed
};

// From column-major OpenGL matrices: the model-view that maps terrain
// coordinates to the eye, and the projection.
LodView MakeLodView(const float modelview[16], const float projection[16], int viewportWidth,
                    float pixelError);

// Screen-space error of a node seen from the view: error * K / distance
// from the eye to its bounding box (infinite inside the box when error > 0).
float ChunkScreenError(const ChunkTree& tree, int node, const LodView& view);
// Whether the node's bounding box (skirts and rims included) lies wholly outside a
// frustum plane.
bool ChunkCulled(const ChunkTree& tree, int node, const LodView& view);

struct LodSelection {
    std::vector<int> draw;   // nodes to draw, each built
    std::vector<int> wanted; // nodes the view asks for that are not built, coarsest first
};

// Walks from the root (which must be built): a visible node is drawn when its
// screen error is within view.pixelError, or it is a leaf, or any of its
// visible children is not built yet (those are added to wanted); otherwise its
// visible children are visited. built[node] != 0 says the node's mesh exists.
// Allocates only while the lists grow past their largest size so far.
void SelectChunks(const ChunkTree& tree, const LodView& view, const unsigned char* built,
                  LodSelection& selection);

// Which nodes are built, at most `capacity` at once, each in a slot that the
// drawing side holds the mesh of. A node is built only when its parent is, so
// the root always is and the selection always finds a resident path; a slot is
// taken back from the least recently drawn node that has no built children
// and was not drawn this frame.
struct ChunkCache {
    int capacity = 0;
    std::vector<int> slotNode;           // node in each slot, -1: free
    std::vector<unsigned> slotUsed;      // frame the slot's node was last drawn
    std::vector<int> nodeSlot;           // slot of each node, -1: not built
    std::vector<unsigned char> built;    // nodeSlot >= 0, for SelectChunks
    std::vector<unsigned char> builtChildren; // built children per node
    unsigned frame = 0;

    // Empties the cache for a tree of nodeCount nodes.
    void Reset(int nodeCount, int slots);
    // Marks the nodes as drawn in the current frame.
    void Touch(const std::vector<int>& drawn);
    // A slot for the node (whose parent must be built), evicting if needed;
    // -1 when every slot is in use this frame. The caller fills the slot.
    int Acquire(int node);
    int Count() const;
};
