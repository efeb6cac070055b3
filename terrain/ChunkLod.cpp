// Chunked level of detail: the chunk tree, chunk meshes, view, selection and
// the cache of built chunks. See ChunkLod.h.
#include "terrain/ChunkLod.h"

#include <algorithm>
#include <cmath>

ChunkPlace ChunkPlaceOf(int node)
{
    int level = 0;
    while (ChunkLevelStart(level + 1) <= node)
        level++;
    const int i = node - ChunkLevelStart(level);
    return ChunkPlace{level, i >> level, i & ((1 << level) - 1)};
}

static int Log2(int n)
{
    int l = 0;
    while ((1 << l) < n)
        l++;
    return l;
}

// Largest |h - mesh height| over the block's samples at every `step`-th row
// and column, for the block's mesh of the given stride: each mesh cell split
// along the diagonal the strips use, from its lower-left (column 0, row 1)
// to its upper-right (column 1, row 0). A cell that reaches past the data
// ends at the data's edge, as MeshVertexAt draws it; one wholly past it has
// no area.
static float BlockError(const ChunkHeights& g, int row0, int col0, int stride, int step)
{
    if (stride == 1)
        return 0.0f;
    const int lastRow = g.dataRows - 1, lastCol = g.dataColumns - 1;
    float worst = 0.0f;
    for (int cr = 0; cr < kChunkCells; cr++) {
        const int r0 = row0 + cr * stride;
        if (r0 >= lastRow)
            break;
        const int r1 = std::min(r0 + stride, lastRow);
        const float invV = 1.0f / (float)(r1 - r0);
        for (int cc = 0; cc < kChunkCells; cc++) {
            const int c0 = col0 + cc * stride;
            if (c0 >= lastCol)
                break;
            const int c1 = std::min(c0 + stride, lastCol);
            const float invU = 1.0f / (float)(c1 - c0);
            const float h00 = g.At(r0, c0), h01 = g.At(r0, c1);
            const float h10 = g.At(r1, c0);
            const float h11 = g.At(r1, c1);
            for (int i = 0; i <= r1 - r0; i += step) {
                const float v = i * invV;
                const float* row = g.heights + (size_t)(r0 + i) * g.size + c0;
                for (int j = 0; j <= c1 - c0; j += step) {
                    const float u = j * invU;
                    const float mesh = u + v <= 1.0f
                                           ? h00 + u * (h01 - h00) + v * (h10 - h00)
                                           : h11 + (1.0f - u) * (h10 - h11) + (1.0f - v) * (h01 - h11);
                    const float d = std::fabs(row[j] - mesh);
                    worst = d > worst ? d : worst;
                }
            }
        }
    }
    return worst;
}

void TerrainHeights(const Terrain& terrain, std::vector<float>& out)
{
    out.resize(terrain.grid.size());
    for (size_t i = 0; i < out.size(); i++)
        out[i] = terrain.grid[i].height;
}

void BuildChunkTree(const Terrain& terrain, ChunkTree& tree)
{
    std::vector<float> heights;
    TerrainHeights(terrain, heights);
    BuildChunkTree(ChunkHeightsOf(terrain, heights), tree, nullptr);
}

ChunkHeights ChunkHeightsOf(const Terrain& terrain, const std::vector<float>& heights)
{
    return ChunkHeights{heights.data(), terrain.size, terrain.dataRows, terrain.dataColumns, terrain.spacing};
}

// Row `br` of the leaves: the heights range of each, as drawn (past the data,
// its edge).
static void LeafRow(const ChunkHeights& grid, ChunkTree& tree, int br)
{
    const int leaf = tree.levels - 1;
    const int lastRow = grid.dataRows - 1, lastCol = grid.dataColumns - 1;
    for (int bc = 0; bc < (1 << leaf); bc++) {
        float lo = grid.At(std::min(br * kChunkCells, lastRow), std::min(bc * kChunkCells, lastCol));
        float hi = lo;
        for (int r = br * kChunkCells; r <= (br + 1) * kChunkCells; r++)
            for (int c = bc * kChunkCells; c <= (bc + 1) * kChunkCells; c++) {
                const float h = grid.At(std::min(r, lastRow), std::min(c, lastCol));
                lo = h < lo ? h : lo;
                hi = h > hi ? h : hi;
            }
        ChunkNode& n = tree.nodes[(size_t)ChunkNodeIndex(leaf, br, bc)];
        n.minY = lo;
        n.maxY = hi;
    }
}

// Row `br` of an inner level: the range from the children, the error from
// every sample.
static void InnerRow(const ChunkHeights& grid, ChunkTree& tree, int level, int br)
{
    const int stride = ChunkStride(tree, level);
    for (int bc = 0; bc < (1 << level); bc++) {
        ChunkNode& n = tree.nodes[(size_t)ChunkNodeIndex(level, br, bc)];
        n.minY = 1e30f;
        n.maxY = -1e30f;
        for (int k = 0; k < 4; k++) {
            const ChunkNode& child = tree.nodes[(size_t)ChunkNodeIndex(level + 1, 2 * br + (k >> 1), 2 * bc + (k & 1))];
            n.minY = std::min(n.minY, child.minY);
            n.maxY = std::max(n.maxY, child.maxY);
        }
        // Exact, every sample at every level: O(size^2 * levels), a second
        // or so at 4097 on this machine. A bound from the children's errors
        // plus the difference at their vertices costs a third of it but came
        // out three times the exact error, and as many more chunks drawn.
        n.error = BlockError(grid, br * kChunkCells * stride, bc * kChunkCells * stride, stride, 1);
        tree.levelError[(size_t)level] = std::max(tree.levelError[(size_t)level], n.error);
    }
}

bool StepChunkTree(const ChunkHeights& grid, ChunkTree& tree, ChunkTreeSteps& at)
{
    if (at.done)
        return true;
    if (!at.begun) {
        const int cells = grid.size - 1;
        tree.gridSize = grid.size;
        tree.levels = Log2(cells / kChunkCells) + 1;
        tree.spacing = grid.spacing;
        tree.nodes.assign((size_t)ChunkLevelStart(tree.levels), ChunkNode{0, 0, 0, 0});
        tree.levelError.assign((size_t)tree.levels, 0.0f);
        at.begun = true;
        at.level = tree.levels - 1; // the leaves first, then up to the root
        at.row = 0;
    }
    if (at.level == tree.levels - 1)
        LeafRow(grid, tree, at.row);
    else
        InnerRow(grid, tree, at.level, at.row);
    if (++at.row == 1 << at.level) {
        at.row = 0;
        at.level--;
    }
    if (at.level >= 0)
        return false;
    // The skirts hang at most 2 * error below the block's lowest sample
    // (SkirtBottoms), and the margin more.
    for (ChunkNode& n : tree.nodes)
        n.skirt = 2.0f * n.error + SkirtMargin(tree, n);
    at.done = true;
    return true;
}

bool BuildChunkTree(const ChunkHeights& grid, ChunkTree& tree, const std::atomic<bool>* cancel)
{
    ChunkTreeSteps at;
    while (!StepChunkTree(grid, tree, at))
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
    return true;
}

namespace {

// One edge of a chunk as its skirt sees it: the grid line it lies on and the
// samples along it, as drawn (past the data, the data's edge).
struct EdgeLine {
    const Terrain* terrain;
    bool alongRow;  // north and south edges run along a row
    int fixed;      // that row (or column), on the data
    int start, last; // first sample along the line, and the data's last one
    int stride;

    // Where the edge's k-th vertex lies along the line.
    int VertexAt(int k) const { return std::min(start + k * stride, last); }
    // The height at offset j (in samples) from the edge's start.
    float HeightAt(int j) const { return Height(std::min(start + j, last)); }
    float Height(int along) const
    {
        return alongRow ? terrain->At(fixed, along).height : terrain->At(along, fixed).height;
    }
    // Whether the k-th vertex lies on the data's outer border.
    bool OnBorder(int k) const
    {
        const int at = VertexAt(k);
        return at == 0 || at == last;
    }
};

EdgeLine EdgeOf(const Terrain& t, ChunkPlace p, int stride, int edge)
{
    const int side = kChunkCells * stride, row0 = p.row * side, col0 = p.col * side;
    const int lastRow = t.dataRows - 1, lastCol = t.dataColumns - 1;
    switch (edge) {
    case 0: return EdgeLine{&t, true, std::min(row0, lastRow), col0, lastCol, stride};
    case 1: return EdgeLine{&t, true, std::min(row0 + side, lastRow), col0, lastCol, stride};
    case 2: return EdgeLine{&t, false, std::min(col0, lastCol), row0, lastRow, stride};
    default: return EdgeLine{&t, false, std::min(col0 + side, lastCol), row0, lastRow, stride};
    }
}

// The most the full grid's line stands above the chunk's straight edge
// between vertices k and k + 1 (0 where it never does).
float Excess(const EdgeLine& e, int k)
{
    const int a = e.VertexAt(k), b = e.VertexAt(k + 1);
    float most = 0.0f;
    if (b <= a)
        return most;
    const float ha = e.Height(a), hb = e.Height(b), inv = 1.0f / (float)(b - a);
    for (int at = a + 1; at < b; at++) {
        const float t = (at - a) * inv;
        most = std::max(most, e.Height(at) - (ha + t * (hb - ha)));
    }
    return most;
}

// How low the skirt under vertex k of an inner edge must reach so that it
// covers the gap to a neighbour one level finer or coarser: below this
// chunk's edge, the coarser neighbour's (a vertex every two strides), and the
// finer one's at the half strides either side (the bottoms are straight
// between vertices, so two neighbouring bottoms below a half-stride sample
// keep their line below it). Next to a vertex on the data's border, where
// the skirt does not hang at all, the straight bottom between them must
// stay below the finer line too.
float InnerBottom(const EdgeLine& e, int k, float margin)
{
    const int s = e.stride, half = std::max(1, s / 2);
    const int at = e.VertexAt(k);
    float lowest = e.Height(at);
    for (int side = -1; side <= 1; side += 2) {
        const int j = k * s + side * half;
        if (j >= 0 && j <= kChunkCells * s)
            lowest = std::min(lowest, e.HeightAt(j));
    }
    if (k % 2 == 1) { // between two of the coarser neighbour's vertices
        const int a = e.VertexAt(k - 1), b = e.VertexAt(k + 1);
        if (b > a)
            lowest = std::min(lowest, e.Height(a) + (float)(at - a) / (float)(b - a) * (e.Height(b) - e.Height(a)));
    }
    for (int side = -1; side <= 1; side += 2) {
        const int n = k + side;
        if (n < 0 || n > kChunkCells || !e.OnBorder(n))
            continue;
        const int b = e.VertexAt(n);
        if (b == at)
            continue;
        const float hb = e.Height(b);
        for (int j = std::min(k, n) * s + half; j < std::max(k, n) * s; j += half) {
            const int p = std::min(e.start + j, e.last);
            if (p == at || p == b)
                continue;
            const float t = (float)(p - at) / (float)(b - at); // 0 at vertex k, 1 at the border
            lowest = std::min(lowest, (e.Height(p) - t * hb) / (1.0f - t));
        }
    }
    return lowest - margin;
}

} // namespace

// Half the chunk's error is about half a pixel wherever the chunk is drawn;
// a twentieth of a sample spacing keeps an exact chunk's skirt from meeting
// its neighbour exactly.
float SkirtMargin(const ChunkTree& tree, const ChunkNode& node) { return 0.5f * node.error + 0.05f * tree.spacing; }

void SkirtBottoms(const Terrain& terrain, const ChunkTree& tree, int node, float bottoms[4][kChunkSide])
{
    const ChunkPlace p = ChunkPlaceOf(node);
    const int stride = ChunkStride(tree, p.level);
    const ChunkNode& n = tree.nodes[(size_t)node];
    // A chunk wholly past the data draws nothing: its mesh lies on the
    // data's edge, and so would its skirts.
    const int side = kChunkCells * stride;
    const bool past = p.row * side >= terrain.dataRows - 1 || p.col * side >= terrain.dataColumns - 1;
    for (int edge = 0; edge < 4; edge++) {
        const EdgeLine e = EdgeOf(terrain, p, stride, edge);
        const int lastFixed = e.alongRow ? terrain.dataRows - 1 : terrain.dataColumns - 1;
        const bool border = e.fixed == 0 || e.fixed == lastFixed;
        for (int k = 0; k < kChunkSide; k++) {
            const float top = e.Height(e.VertexAt(k));
            if (past) {
                bottoms[edge][k] = top;
            } else if (border) {
                // No neighbour here: a rim up to where the full grid's edge
                // stands above this one, so the outline is never less than
                // the full grid's; nothing below it.
                const float before = k > 0 ? Excess(e, k - 1) : 0.0f;
                const float after = k < kChunkCells ? Excess(e, k) : 0.0f;
                bottoms[edge][k] = top + std::max(before, after);
            } else if (e.OnBorder(k)) {
                bottoms[edge][k] = top; // where the edge meets the data's border: no gap, no skirt
            } else {
                // Within the bound the chunk's box holds (only a border
                // vertex a few samples away can ask for more).
                const float bottom = std::min(top, InnerBottom(e, k, SkirtMargin(tree, n)));
                bottoms[edge][k] = std::max(bottom, n.minY - n.skirt);
            }
        }
    }
}

void BuildChunkMesh(const Terrain& terrain, const ChunkTree& tree, int node, MeshVertex* out)
{
    const ChunkPlace p = ChunkPlaceOf(node);
    const int stride = ChunkStride(tree, p.level);
    const int row0 = p.row * kChunkCells * stride, col0 = p.col * kChunkCells * stride;
    for (int i = 0; i < kChunkSide; i++)
        for (int j = 0; j < kChunkSide; j++)
            *out++ = terrain.MeshVertexAt(col0 + j * stride, row0 + i * stride);

    const MeshVertex* grid = out - kChunkGridVertices;
    float bottoms[4][kChunkSide];
    SkirtBottoms(terrain, tree, node, bottoms);
    // North (row 0), south, west (column 0), east.
    for (int edge = 0; edge < 4; edge++)
        for (int k = 0; k < kChunkSide; k++) {
            const int i = edge == 0 ? 0 : edge == 1 ? kChunkCells : k;
            const int j = edge == 2 ? 0 : edge == 3 ? kChunkCells : k;
            MeshVertex v = grid[i * kChunkSide + j];
            v.y = bottoms[edge][k];
            *out++ = v;
        }
}

static void Append(std::vector<unsigned short>& out, int index) { out.push_back((unsigned short)index); }

// Joins the next strip to the strip so far with two repeated indices, which
// keep every strip's first triangle at an even place (the same winding).
static void Join(std::vector<unsigned short>& out, int next)
{
    if (!out.empty()) {
        Append(out, out.back());
        Append(out, next);
    }
}

void ChunkIndices(std::vector<unsigned short>& out)
{
    out.clear();
    for (int i = 0; i < kChunkCells; i++) {
        Join(out, i * kChunkSide);
        for (int j = 0; j < kChunkSide; j++) {
            Append(out, i * kChunkSide + j);
            Append(out, (i + 1) * kChunkSide + j);
        }
    }
    for (int edge = 0; edge < 4; edge++) {
        const int bottom = kChunkGridVertices + edge * kChunkSide;
        for (int k = 0; k < kChunkSide; k++) {
            const int i = edge == 0 ? 0 : edge == 1 ? kChunkCells : k;
            const int j = edge == 2 ? 0 : edge == 3 ? kChunkCells : k;
            if (k == 0)
                Join(out, i * kChunkSide + j);
            Append(out, i * kChunkSide + j);
            Append(out, bottom + k);
        }
    }
}

void ChunkIndicesInData(const Terrain& terrain, const ChunkTree& tree, int node, std::vector<unsigned short>& out)
{
    out.clear();
    const ChunkPlace p = ChunkPlaceOf(node);
    const int stride = ChunkStride(tree, p.level);
    const int row0 = p.row * kChunkCells * stride, col0 = p.col * kChunkCells * stride;
    const auto inside = [&](int i, int j) { return !terrain.OutsideData(col0 + j * stride, row0 + i * stride); };
    for (int i = 0; i < kChunkCells; i++)
        for (int j = 0; j < kChunkCells; j++) {
            if (!terrain.CellInData(col0 + j * stride, row0 + i * stride, stride))
                continue;
            int last = j + 1; // the run of cells j .. last - 1, one strip
            while (last < kChunkCells && terrain.CellInData(col0 + last * stride, row0 + i * stride, stride))
                last++;
            Join(out, i * kChunkSide + j);
            for (int k = j; k <= last; k++) {
                Append(out, i * kChunkSide + k);
                Append(out, (i + 1) * kChunkSide + k);
            }
            j = last;
        }
    for (int edge = 0; edge < 4; edge++) {
        const int bottom = kChunkGridVertices + edge * kChunkSide;
        const auto at = [edge](int k) {
            const int i = edge == 0 ? 0 : edge == 1 ? kChunkCells : k;
            const int j = edge == 2 ? 0 : edge == 3 ? kChunkCells : k;
            return i * kChunkSide + j;
        };
        const auto in = [&](int k) { return inside(at(k) / kChunkSide, at(k) % kChunkSide); };
        for (int k = 0; k < kChunkCells; k++) {
            if (!in(k) || !in(k + 1))
                continue;
            int last = k + 1;
            while (last < kChunkCells && in(last + 1))
                last++;
            Join(out, at(k));
            for (int v = k; v <= last; v++) {
                Append(out, at(v));
                Append(out, bottom + v);
            }
            k = last;
        }
    }
}

int ChunkTriangles() { return 2 * kChunkCells * kChunkCells + 4 * 2 * kChunkCells; }

LodView MakeLodView(const float mv[16], const float p[16], int viewportWidth, float pixelError)
{
    LodView view;
    float clip[16]; // p * mv, column-major
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            float s = 0.0f;
            for (int k = 0; k < 4; k++)
                s += p[k * 4 + r] * mv[c * 4 + k];
            clip[c * 4 + r] = s;
        }
    // Row 3 plus or minus rows 0, 1, 2: left, right, bottom, top, near, far.
    for (int i = 0; i < 6; i++) {
        const int row = i / 2;
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        float len = 0.0f;
        for (int c = 0; c < 4; c++) {
            view.planes[i][c] = clip[c * 4 + 3] + sign * clip[c * 4 + row];
            if (c < 3)
                len += view.planes[i][c] * view.planes[i][c];
        }
        len = std::sqrt(len);
        for (int c = 0; c < 4; c++)
            view.planes[i][c] /= len;
    }
    // The eye is -R^T t for the model-view's rotation R and translation t.
    for (int j = 0; j < 3; j++)
        view.eye[j] = -(mv[j * 4 + 0] * mv[12] + mv[j * 4 + 1] * mv[13] + mv[j * 4 + 2] * mv[14]);
    view.pixelScale = 0.5f * (float)viewportWidth * p[0];
    view.pixelError = pixelError;
    return view;
}

struct Box {
    float lo[3], hi[3];
};

static Box ChunkBox(const ChunkTree& tree, int node)
{
    const ChunkPlace p = ChunkPlaceOf(node);
    const float side = (float)(kChunkCells * ChunkStride(tree, p.level)) * tree.spacing;
    const ChunkNode& n = tree.nodes[(size_t)node];
    return Box{{p.col * side, n.minY - n.skirt, p.row * side},
               {(p.col + 1) * side, n.maxY + n.error, (p.row + 1) * side}};
}

float ChunkScreenError(const ChunkTree& tree, int node, const LodView& view)
{
    const float error = tree.nodes[(size_t)node].error;
    if (error <= 0.0f)
        return 0.0f;
    const Box b = ChunkBox(tree, node);
    float d2 = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float e = view.eye[k];
        const float d = e < b.lo[k] ? b.lo[k] - e : e > b.hi[k] ? e - b.hi[k] : 0.0f;
        d2 += d * d;
    }
    if (d2 <= 0.0f)
        return INFINITY;
    return error * view.pixelScale / std::sqrt(d2);
}

bool ChunkCulled(const ChunkTree& tree, int node, const LodView& view)
{
    const Box b = ChunkBox(tree, node);
    for (const float* pl : view.planes) {
        // The corner furthest along the plane's normal.
        const float x = pl[0] >= 0 ? b.hi[0] : b.lo[0];
        const float y = pl[1] >= 0 ? b.hi[1] : b.lo[1];
        const float z = pl[2] >= 0 ? b.hi[2] : b.lo[2];
        if (pl[0] * x + pl[1] * y + pl[2] * z + pl[3] < 0.0f)
            return true;
    }
    return false;
}

static float CentreDistance2(const ChunkTree& tree, int node, const LodView& view)
{
    const Box b = ChunkBox(tree, node);
    float d2 = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float d = 0.5f * (b.lo[k] + b.hi[k]) - view.eye[k];
        d2 += d * d;
    }
    return d2;
}

static void Visit(const ChunkTree& tree, const LodView& view, const unsigned char* built,
                  LodSelection& selection, int node, ChunkPlace p)
{
    if (p.level == tree.levels - 1 || ChunkScreenError(tree, node, view) <= view.pixelError) {
        selection.draw.push_back(node);
        return;
    }
    int children[4];
    float distance[4];
    int visible = 0;
    bool ready = true;
    for (int k = 0; k < 4; k++) {
        const int child = ChunkNodeIndex(p.level + 1, 2 * p.row + (k >> 1), 2 * p.col + (k & 1));
        if (ChunkCulled(tree, child, view))
            continue;
        // Nearest first: the renderer rejects hidden pixels before shading them.
        const float d = CentreDistance2(tree, child, view);
        int at = visible++;
        for (; at > 0 && distance[at - 1] > d; at--) {
            children[at] = children[at - 1];
            distance[at] = distance[at - 1];
        }
        children[at] = child;
        distance[at] = d;
        if (!built[child]) {
            selection.wanted.push_back(child);
            ready = false;
        }
    }
    if (!ready) {
        selection.draw.push_back(node); // drawn until its children are built
        return;
    }
    for (int k = 0; k < visible; k++)
        Visit(tree, view, built, selection, children[k], ChunkPlaceOf(children[k]));
}

void SelectChunks(const ChunkTree& tree, const LodView& view, const unsigned char* built,
                  LodSelection& selection)
{
    selection.draw.clear();
    selection.wanted.clear();
    if (tree.nodes.empty() || !built[0] || ChunkCulled(tree, 0, view))
        return;
    Visit(tree, view, built, selection, 0, ChunkPlace{0, 0, 0});
    // Coarse first (a coarse chunk replaces more of what is drawn too
    // coarsely), nearest first within a level as the walk found them. An
    // insertion sort: short lists, and no allocation.
    std::vector<int>& w = selection.wanted;
    for (size_t i = 1; i < w.size(); i++) {
        const int node = w[i], level = ChunkPlaceOf(node).level;
        size_t at = i;
        for (; at > 0 && ChunkPlaceOf(w[at - 1]).level > level; at--)
            w[at] = w[at - 1];
        w[at] = node;
    }
}

void ChunkCache::Reset(int nodeCount, int slots)
{
    capacity = slots;
    slotNode.assign((size_t)slots, -1);
    slotUsed.assign((size_t)slots, 0);
    nodeSlot.assign((size_t)nodeCount, -1);
    built.assign((size_t)nodeCount, 0);
    builtChildren.assign((size_t)nodeCount, 0);
    frame = 0;
}

void ChunkCache::Touch(const std::vector<int>& drawn)
{
    frame++;
    for (int node : drawn)
        if (nodeSlot[(size_t)node] >= 0)
            slotUsed[(size_t)nodeSlot[(size_t)node]] = frame;
}

int ChunkCache::Acquire(int node)
{
    int slot = -1;
    for (int s = 0; s < capacity && slot < 0; s++)
        if (slotNode[(size_t)s] < 0)
            slot = s;
    if (slot < 0) {
        // The least recently drawn chunk that no built chunk depends on.
        for (int s = 0; s < capacity; s++) {
            const int n = slotNode[(size_t)s];
            if (n == 0 || builtChildren[(size_t)n] > 0 || slotUsed[(size_t)s] >= frame)
                continue;
            if (slot < 0 || slotUsed[(size_t)s] < slotUsed[(size_t)slot])
                slot = s;
        }
        if (slot < 0)
            return -1;
        const int old = slotNode[(size_t)slot];
        nodeSlot[(size_t)old] = -1;
        built[(size_t)old] = 0;
        if (old > 0)
            builtChildren[(size_t)ChunkParent(old)]--;
    }
    slotNode[(size_t)slot] = node;
    slotUsed[(size_t)slot] = frame;
    nodeSlot[(size_t)node] = slot;
    built[(size_t)node] = 1;
    if (node > 0)
        builtChildren[(size_t)ChunkParent(node)]++;
    return slot;
}

int ChunkCache::Count() const
{
    int n = 0;
    for (int node : slotNode)
        n += node >= 0;
    return n;
}
