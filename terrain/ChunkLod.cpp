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
// to its upper-right (column 1, row 0). `h` is the grid's heights, row by row.
static float BlockError(const float* h, int size, int row0, int col0, int stride, int step)
{
    if (stride == 1)
        return 0.0f;
    const float inv = 1.0f / (float)stride;
    float worst = 0.0f;
    for (int cr = 0; cr < kChunkCells; cr++) {
        const int r0 = row0 + cr * stride;
        for (int cc = 0; cc < kChunkCells; cc++) {
            const int c0 = col0 + cc * stride;
            const float* top = h + (size_t)r0 * size + c0;
            const float* bottom = top + (size_t)stride * size;
            const float h00 = top[0], h01 = top[stride];
            const float h10 = bottom[0], h11 = bottom[stride];
            for (int i = 0; i <= stride; i += step) {
                const float v = i * inv;
                const float* row = top + (size_t)i * size;
                for (int j = 0; j <= stride; j += step) {
                    const float u = j * inv;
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
    BuildChunkTree(heights.data(), terrain.size, terrain.spacing, tree, nullptr);
}

bool BuildChunkTree(const float* heights, int size, float spacing, ChunkTree& tree,
                    const std::atomic<bool>* cancel)
{
    const int cells = size - 1;
    tree.gridSize = size;
    tree.levels = Log2(cells / kChunkCells) + 1;
    tree.spacing = spacing;
    tree.nodes.assign((size_t)ChunkLevelStart(tree.levels), ChunkNode{0, 0, 0, 0});
    tree.levelError.assign((size_t)tree.levels, 0.0f);

    const int leaf = tree.levels - 1;
    const int leafSide = 1 << leaf;
    for (int br = 0; br < leafSide; br++)
        for (int bc = 0; bc < leafSide; bc++) {
            float lo = heights[(size_t)br * kChunkCells * size + bc * kChunkCells], hi = lo;
            for (int r = br * kChunkCells; r <= (br + 1) * kChunkCells; r++)
                for (int c = bc * kChunkCells; c <= (bc + 1) * kChunkCells; c++) {
                    const float h = heights[(size_t)r * size + c];
                    lo = h < lo ? h : lo;
                    hi = h > hi ? h : hi;
                }
            ChunkNode& n = tree.nodes[(size_t)ChunkNodeIndex(leaf, br, bc)];
            n.minY = lo;
            n.maxY = hi;
        }
    for (int level = leaf - 1; level >= 0; level--) {
        const int side = 1 << level;
        const int stride = ChunkStride(tree, level);
        for (int br = 0; br < side; br++) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            for (int bc = 0; bc < side; bc++) {
                ChunkNode& n = tree.nodes[(size_t)ChunkNodeIndex(level, br, bc)];
                n.minY = 1e30f;
                n.maxY = -1e30f;
                for (int k = 0; k < 4; k++) {
                    const ChunkNode& child = tree.nodes[(size_t)ChunkNodeIndex(level + 1, 2 * br + (k >> 1), 2 * bc + (k & 1))];
                    n.minY = std::min(n.minY, child.minY);
                    n.maxY = std::max(n.maxY, child.maxY);
                }
                // Exact, every sample at every level: O(size^2 * levels), a
                // second or so at 4097 on this machine. A bound from the
                // children's errors plus the difference at their vertices
                // costs a third of it but came out three times the exact
                // error, and as many more chunks drawn.
                n.error = BlockError(heights, size, br * kChunkCells * stride, bc * kChunkCells * stride, stride, 1);
                tree.levelError[(size_t)level] = std::max(tree.levelError[(size_t)level], n.error);
            }
        }
    }
    // Where a chunk meets a coarser neighbour the gap is at most the sum of
    // their errors; the parent's error stands for the neighbour's (levels of
    // neighbours chosen by distance rarely differ by more than one). Half a
    // sample spacing more covers the pixels a T-junction leaves even where
    // the heights agree.
    for (int node = 0; node < (int)tree.nodes.size(); node++) {
        ChunkNode& n = tree.nodes[(size_t)node];
        const int parent = ChunkParent(node);
        const float coarse = parent >= 0 ? tree.nodes[(size_t)parent].error : n.error;
        n.skirt = coarse + n.error + 0.5f * tree.spacing;
    }
    return true;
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
    const ChunkNode& n = tree.nodes[(size_t)node];
    const int last = (1 << p.level) - 1;
    // North (row 0), south, west (column 0), east. On the terrain's border
    // no neighbour leaves a gap, but the full grid's edge may stand up to
    // the chunk's error above this coarser edge and show past it: there the
    // skirt rises by the error instead (no more than the allowed pixels tall).
    const bool border[4] = {p.row == 0, p.row == last, p.col == 0, p.col == last};
    for (int edge = 0; edge < 4; edge++)
        for (int k = 0; k < kChunkSide; k++) {
            const int i = edge == 0 ? 0 : edge == 1 ? kChunkCells : k;
            const int j = edge == 2 ? 0 : edge == 3 ? kChunkCells : k;
            MeshVertex v = grid[i * kChunkSide + j];
            v.y += border[edge] ? n.error : -n.skirt;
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
