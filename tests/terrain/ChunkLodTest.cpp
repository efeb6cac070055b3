// Chunked level of detail without OpenGL: node numbering, the chunks'
// errors and meshes, the selection's error rule and culling, the parent drawn
// while children are missing, and the cache's bound.
#include "terrain/ChunkLod.h"
#include "terrain/ChunkTreeBuilder.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Column-major matrices as gluPerspective and gluLookAt make them.
void Perspective(float fovY, float aspect, float zNear, float zFar, float m[16])
{
    const float f = 1.0f / std::tan(fovY * 3.14159265f / 360.0f);
    for (int i = 0; i < 16; i++)
        m[i] = 0.0f;
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1.0f;
    m[14] = 2.0f * zFar * zNear / (zNear - zFar);
}

void LookAlong(const float eye[3], float yawDeg, float pitchDeg, float m[16])
{
    const float y = yawDeg * 3.14159265f / 180.0f, p = pitchDeg * 3.14159265f / 180.0f;
    const float f[3] = {std::cos(y) * std::cos(p), std::sin(p), std::sin(y) * std::cos(p)};
    // side = f x up(0, 1, 0), normalised; up' = side x f
    float s[3] = {-f[2], 0.0f, f[0]};
    const float sl = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    s[0] /= sl;
    s[2] /= sl;
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const float rows[3][3] = {{s[0], s[1], s[2]}, {u[0], u[1], u[2]}, {-f[0], -f[1], -f[2]}};
    for (int i = 0; i < 16; i++)
        m[i] = 0.0f;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            m[c * 4 + r] = rows[r][c];
        m[12 + r] = -(rows[r][0] * eye[0] + rows[r][1] * eye[1] + rows[r][2] * eye[2]);
    }
    m[15] = 1.0f;
}

// The viewer's projection at 1024 x 768, looking from eye.
LodView ViewFrom(float x, float y, float z, float yaw, float pitch, float pixelError)
{
    float mv[16], proj[16];
    const float eye[3] = {x, y, z};
    Perspective(60.0f, 4.0f / 3.0f, 1.0f, 2000.0f, proj);
    LookAlong(eye, yaw, pitch, mv);
    return MakeLodView(mv, proj, 1024, pixelError);
}

std::unique_ptr<Terrain> Rough(unsigned int seed)
{
    auto t = NewTerrain();
    t->GenerateFromSeed(seed, 0.0f, 100.0f, 2.0f);
    return t;
}

struct Fixture {
    std::unique_ptr<Terrain> terrain = Rough(7);
    ChunkTree tree;
    std::vector<unsigned char> all;
    Fixture()
    {
        BuildChunkTree(*terrain, tree);
        all.assign(tree.nodes.size(), 1);
    }
};

} // namespace

TEST(ChunkLod, NodeNumbering)
{
    struct Row { int node, level, row, col, parent; };
    const Row rows[] = {
        {0, 0, 0, 0, -1}, {1, 1, 0, 0, 0}, {4, 1, 1, 1, 0},
        {5, 2, 0, 0, 1}, {20, 2, 3, 3, 4}, {21 + 8 * 3 + 5, 3, 3, 5, ChunkNodeIndex(2, 1, 2)},
    };
    for (const Row& r : rows) {
        const ChunkPlace p = ChunkPlaceOf(r.node);
        EXPECT_EQ(p.level, r.level) << r.node;
        EXPECT_EQ(p.row, r.row) << r.node;
        EXPECT_EQ(p.col, r.col) << r.node;
        EXPECT_EQ(ChunkNodeIndex(r.level, r.row, r.col), r.node);
        EXPECT_EQ(ChunkParent(r.node), r.parent) << r.node;
    }
}

// A tilted plane is drawn exactly at every level; one raised sample is an
// error of exactly its height in every chunk whose mesh skips it, and in no
// other; the height range covers it everywhere up the tree. On a rough field
// every chunk's error is the largest difference of its mesh from a sample of
// its block.
TEST(ChunkLod, ErrorsAreExactAgainstTheGrid)
{
    auto t = NewTerrain();
    for (int r = 0; r < t->size; r++)
        for (int c = 0; c < t->size; c++)
            t->At(r, c).height = 0.25f * c - 0.125f * r;
    ChunkTree tree;
    BuildChunkTree(*t, tree);
    EXPECT_EQ(tree.levels, 1 + (int)std::log2((t->size - 1) / kChunkCells));
    EXPECT_EQ(tree.spacing, 1.0f);
    for (const ChunkNode& n : tree.nodes)
        ASSERT_LT(n.error, 1e-4f);

    const int row = 3 * kChunkCells + 5, col = 9 * kChunkCells + 3; // odd: only leaves hold it
    t->At(row, col).height += 8.0f;
    BuildChunkTree(*t, tree);
    for (int node = 0; node < (int)tree.nodes.size(); node++) {
        const ChunkPlace p = ChunkPlaceOf(node);
        const int side = kChunkCells * ChunkStride(tree, p.level);
        const bool inside = row >= p.row * side && row <= (p.row + 1) * side &&
                            col >= p.col * side && col <= (p.col + 1) * side;
        const bool leaf = p.level == tree.levels - 1;
        EXPECT_NEAR(tree.nodes[node].error, inside && !leaf ? 8.0f : 0.0f, 1e-3f) << "node " << node;
        if (inside) {
            EXPECT_GE(tree.nodes[node].maxY, t->At(row, col).height) << "node " << node;
        }
    }

    Fixture f;
    for (int node = 0; node < ChunkLevelStart(f.tree.levels - 1); node += 7) {
        const ChunkPlace p = ChunkPlaceOf(node);
        const int s = ChunkStride(f.tree, p.level), r0 = p.row * kChunkCells * s, c0 = p.col * kChunkCells * s;
        float worst = 0.0f;
        for (int r = r0; r < r0 + kChunkCells * s; r++)
            for (int c = c0; c < c0 + kChunkCells * s; c++) {
                const int mr = r0 + (r - r0) / s * s, mc = c0 + (c - c0) / s * s;
                const float u = (float)(c - mc) / s, v = (float)(r - mr) / s;
                const float h00 = f.terrain->At(mr, mc).height, h01 = f.terrain->At(mr, mc + s).height;
                const float h10 = f.terrain->At(mr + s, mc).height, h11 = f.terrain->At(mr + s, mc + s).height;
                const float mesh = u + v <= 1 ? h00 + u * (h01 - h00) + v * (h10 - h00)
                                              : h11 + (1 - u) * (h10 - h11) + (1 - v) * (h01 - h11);
                worst = std::max(worst, std::fabs(f.terrain->At(r, c).height - mesh));
            }
        EXPECT_NEAR(f.tree.nodes[node].error, worst, 1e-3f) << "node " << node;
        EXPECT_GT(worst, 0.0f) << "node " << node;
    }
}

// The grid at the chunk's stride, then the skirts: on the terrain's border
// (the north edge here) a rim that never drops below the edge and rises no
// more than the error; inside, bottoms below every line a neighbour one level
// finer or coarser draws along the edge, by the margin, and within the box.
// The index strip uses every vertex and draws ChunkTriangles triangles that
// are not degenerate.
TEST(ChunkLod, MeshAndIndices)
{
    Fixture f;
    std::vector<MeshVertex> v(kChunkVertices);
    const int level = 2, row = 0, col = 1, node = ChunkNodeIndex(level, row, col);
    const int stride = ChunkStride(f.tree, level);
    BuildChunkMesh(*f.terrain, f.tree, node, v.data());
    for (int i = 0; i < kChunkSide; i++)
        for (int j = 0; j < kChunkSide; j++) {
            const MeshVertex want = f.terrain->MeshVertexAt(col * kChunkCells * stride + j * stride, i * stride);
            const MeshVertex& got = v[i * kChunkSide + j];
            ASSERT_EQ(got.x, want.x);
            ASSERT_EQ(got.y, want.y);
            ASSERT_EQ(got.z, want.z);
            ASSERT_EQ(got.ny, want.ny);
        }
    const ChunkNode& n = f.tree.nodes[node];
    EXPECT_GT(n.error, 0.0f);
    const int row0 = row * kChunkCells * stride, col0 = col * kChunkCells * stride;
    for (int edge = 0; edge < 4; edge++) {
        // The full grid's heights along the edge, sample by sample.
        const auto height = [&](int along) {
            const int r = edge == 0 ? row0 : edge == 1 ? row0 + kChunkCells * stride : row0 + along;
            const int c = edge == 2 ? col0 : edge == 3 ? col0 + kChunkCells * stride : col0 + along;
            return f.terrain->At(r, c).height;
        };
        // The line a neighbour with vertices every `step` samples draws there.
        const auto line = [&](int step, float along) {
            const int a = std::min((int)(along / step) * step, kChunkCells * stride - step);
            const float t = (along - a) / step;
            return height(a) + t * (height(a + step) - height(a));
        };
        float rimTop = 0.0f;
        for (int k = 0; k < kChunkSide; k++) {
            const int i = edge == 0 ? 0 : edge == 1 ? kChunkCells : k;
            const int j = edge == 2 ? 0 : edge == 3 ? kChunkCells : k;
            const MeshVertex& top = v[i * kChunkSide + j];
            const MeshVertex& bottom = v[kChunkGridVertices + edge * kChunkSide + k];
            EXPECT_EQ(bottom.x, top.x);
            EXPECT_EQ(bottom.z, top.z);
            if (edge >= 2 && k == 0) {
                EXPECT_EQ(bottom.y, top.y) << "edge " << edge << " meets the border: no skirt there";
            } else if (edge == 0) {
                EXPECT_GE(bottom.y, top.y) << "k " << k;
                EXPECT_LE(bottom.y, top.y + n.error) << "k " << k;
                rimTop = std::max(rimTop, bottom.y - top.y);
            } else {
                EXPECT_LE(bottom.y, top.y - SkirtMargin(f.tree, n)) << "edge " << edge << " k " << k;
                EXPECT_GE(bottom.y, n.minY - n.skirt) << "edge " << edge << " k " << k;
            }
        }
        if (edge == 0) {
            EXPECT_GT(rimTop, 0.0f) << "the full grid's border stands above a coarse edge somewhere";
            continue;
        }
        const MeshVertex* bottoms = &v[kChunkGridVertices + edge * kChunkSide];
        for (int along = 0; along <= kChunkCells * stride; along += stride / 2) {
            const int k = std::min(along / stride, kChunkCells - 1);
            const float t = (float)(along - k * stride) / stride;
            const float skirt = bottoms[k].y + t * (bottoms[k + 1].y - bottoms[k].y);
            // From the border vertex (west and east edges, k = 0) the margin grows from 0.
            const float margin = edge >= 2 && k == 0 ? 0.0f : SkirtMargin(f.tree, n);
            for (int step : {stride / 2, stride, 2 * stride})
                EXPECT_LE(skirt, line(step, (float)along) - margin + 1e-3f)
                    << "edge " << edge << " at " << along << ", neighbour step " << step;
        }
    }

    std::vector<unsigned short> idx;
    ChunkIndices(idx);
    std::set<int> used(idx.begin(), idx.end());
    EXPECT_EQ((int)used.size(), kChunkVertices);
    EXPECT_EQ(*used.rbegin(), kChunkVertices - 1);
    int triangles = 0;
    for (size_t i = 2; i < idx.size(); i++)
        triangles += idx[i] != idx[i - 1] && idx[i] != idx[i - 2] && idx[i - 1] != idx[i - 2];
    EXPECT_EQ(triangles, ChunkTriangles());
}

// With every chunk built, each drawn chunk meets the rule for the view it
// was chosen for (a leaf, or its error on screen within the bound) and is not
// finer than needed (its parent's error exceeds the bound); drawn chunks never
// overlap and none lies wholly outside the view.
TEST(ChunkLod, SelectionKeepsTheErrorBound)
{
    Fixture f;
    struct Row { float x, y, z, yaw, pitch, pixelError; };
    const Row rows[] = {
        {256, 20, 256, 0, 0, 1}, {256, 20, 256, 200, -20, 1}, {-100, 150, -100, 45, -30, 1},
        {30, 60, 480, 300, -10, 4}, {256, 400, 256, 0, -89, 8}, {256, 5, 256, 90, 10, 0.5f},
    };
    for (const Row& r : rows) {
        const LodView view = ViewFrom(r.x, r.y, r.z, r.yaw, r.pitch, r.pixelError);
        LodSelection sel;
        SelectChunks(f.tree, view, f.all.data(), sel);
        EXPECT_TRUE(sel.wanted.empty());
        ASSERT_FALSE(sel.draw.empty());
        std::set<int> drawn(sel.draw.begin(), sel.draw.end());
        EXPECT_EQ(drawn.size(), sel.draw.size());
        for (int node : sel.draw) {
            const bool leaf = ChunkPlaceOf(node).level == f.tree.levels - 1;
            if (!leaf) {
                EXPECT_LE(ChunkScreenError(f.tree, node, view), r.pixelError) << "node " << node;
            }
            if (node > 0) {
                EXPECT_GT(ChunkScreenError(f.tree, ChunkParent(node), view), r.pixelError) << "node " << node;
            }
            EXPECT_FALSE(ChunkCulled(f.tree, node, view)) << "node " << node;
            for (int a = ChunkParent(node); a >= 0; a = ChunkParent(a))
                EXPECT_EQ(drawn.count(a), 0u) << "node " << node << " and its ancestor " << a;
        }
    }
}

// Looking along +x from the middle: no drawn chunk lies wholly behind the
// camera, and chunks well ahead of it are.
TEST(ChunkLod, ChunksBehindTheCameraAreNeverDrawn)
{
    Fixture f;
    const float eyeX = 256.0f, eyeZ = 256.0f;
    for (float pitch : {0.0f, -30.0f, -10.0f}) {
        const LodView view = ViewFrom(eyeX, 80.0f, eyeZ, 0.0f, pitch, 2.0f);
        LodSelection sel;
        SelectChunks(f.tree, view, f.all.data(), sel);
        bool ahead = false;
        for (int node : sel.draw) {
            const ChunkPlace p = ChunkPlaceOf(node);
            const float side = (float)(kChunkCells * ChunkStride(f.tree, p.level));
            EXPECT_GT((p.col + 1) * side, eyeX - 1.0f) << "node " << node << " pitch " << pitch;
            ahead = ahead || p.col * side > eyeX + 100;
        }
        EXPECT_TRUE(ahead) << "pitch " << pitch;
    }
    // Turned around, the same chunks are all culled.
    const LodView back = ViewFrom(0.0f, 80.0f, 256.0f, 180.0f, 0.0f, 2.0f);
    LodSelection sel;
    SelectChunks(f.tree, back, f.all.data(), sel);
    EXPECT_TRUE(sel.draw.empty());
}

// Only the root built: the root is drawn and its visible children are asked
// for; once they are built, the walk goes down through them.
TEST(ChunkLod, ParentDrawnWhileChildrenAreMissing)
{
    Fixture f;
    ChunkCache cache;
    cache.Reset((int)f.tree.nodes.size(), 64);
    cache.Acquire(0);
    const LodView view = ViewFrom(256, 30, 256, 30, -20, 1);
    LodSelection sel;
    SelectChunks(f.tree, view, cache.built.data(), sel);
    EXPECT_EQ(sel.draw, std::vector<int>{0});
    ASSERT_FALSE(sel.wanted.empty());
    for (int node : sel.wanted) {
        EXPECT_EQ(ChunkParent(node), 0);
        cache.Acquire(node);
    }
    SelectChunks(f.tree, view, cache.built.data(), sel);
    for (int node : sel.draw)
        EXPECT_NE(node, 0);
    for (int node : sel.wanted)
        EXPECT_EQ(ChunkPlaceOf(node).level, 2);
}

// A flight with a small cache: never more chunks than slots, every built
// chunk's parent built, nothing drawn in a frame taken from it in that frame,
// and the detail still arrives (the walk reaches leaves).
TEST(ChunkLod, CacheStaysWithinItsBound)
{
    Fixture f;
    const int slots = 40;
    ChunkCache cache;
    cache.Reset((int)f.tree.nodes.size(), slots);
    cache.Acquire(0);
    LodSelection sel;
    int deepest = 0;
    for (int frame = 0; frame < 300; frame++) {
        const LodView view = ViewFrom(20.0f + frame * 1.6f, 25.0f, 256.0f + 100 * std::sin(frame * 0.05f),
                                      (float)frame, -15.0f, 1.0f);
        SelectChunks(f.tree, view, cache.built.data(), sel);
        cache.Touch(sel.draw);
        for (int node : sel.wanted) {
            if (cache.built[node])
                continue;
            if (cache.Acquire(node) < 0)
                break;
        }
        ASSERT_LE(cache.Count(), slots);
        for (int node : sel.draw) {
            ASSERT_TRUE(cache.built[node]) << "frame " << frame;
            deepest = std::max(deepest, ChunkPlaceOf(node).level);
        }
        for (int node = 1; node < (int)f.tree.nodes.size(); node++)
            if (cache.built[node]) {
                ASSERT_TRUE(cache.built[ChunkParent(node)]) << "frame " << frame << " node " << node;
            }
    }
    EXPECT_TRUE(cache.built[0]);
    EXPECT_GE(deepest, f.tree.levels - 2);
}

namespace {

void ExpectSameTree(const ChunkTree& a, const ChunkTree& b)
{
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    EXPECT_EQ(a.levels, b.levels);
    EXPECT_EQ(a.spacing, b.spacing);
    for (size_t i = 0; i < a.nodes.size(); i++) {
        ASSERT_EQ(a.nodes[i].error, b.nodes[i].error) << "node " << i;
        ASSERT_EQ(a.nodes[i].minY, b.nodes[i].minY) << "node " << i;
        ASSERT_EQ(a.nodes[i].maxY, b.nodes[i].maxY) << "node " << i;
        ASSERT_EQ(a.nodes[i].skirt, b.nodes[i].skirt) << "node " << i;
    }
}

} // namespace

// The worker builds from its own copy of the heights: a terrain changed (or
// started again) while a build waits hands out only the tree of the terrain
// as it was at the last Start, whole, once; and nothing before it finished.
// The same without a worker, sliced as the browser build does.
TEST(ChunkLod, BuilderHandsOverOnlyTheLatestTree)
{
    for (bool sliced : {false, true}) {
        SCOPED_TRACE(sliced ? "sliced" : "worker");
        auto t = Rough(7);
        ChunkTree first, second;
        BuildChunkTree(*t, first);
        ChunkTreeBuilder builder;
        builder.sliced = sliced;
        builder.hold = true;
        builder.Start(*t, 1);
        ChunkTree taken;
        EXPECT_FALSE(builder.Take(taken)) << "handed out while held";
        EXPECT_TRUE(builder.Building(1));

        t->GenerateFromSeed(8, 0.0f, 100.0f, 2.0f); // in place, under the held build
        BuildChunkTree(*t, second);
        builder.Start(*t, 2);
        EXPECT_FALSE(builder.Building(1));
        builder.hold = false;
        builder.Wait();
        ASSERT_TRUE(builder.Take(taken));
        ExpectSameTree(taken, second);
        EXPECT_FALSE(builder.Take(taken)) << "handed out twice";
        EXPECT_FALSE(builder.Building(2));

        builder.Start(*t, 3);
        builder.Cancel(); // and the destructor after a finished build
        EXPECT_FALSE(builder.Take(taken));
        ASSERT_NE(first.nodes[0].error, second.nodes[0].error) << "the two terrains must differ";
    }
}

// Sliced, each Take builds a row of chunks or more, never the whole tree at
// once: with no time to spare, exactly one row a Take, until the tree comes
// whole. A Start part-way through begins the new terrain's tree afresh.
TEST(ChunkLod, SlicedBuilderBuildsARowATake)
{
    auto t = Rough(7);
    ChunkTree want;
    BuildChunkTree(*t, want);
    ChunkTreeBuilder builder;
    builder.sliced = true;
    builder.sliceMs = 0.0;
    ChunkTree taken;
    auto other = Rough(9);
    builder.Start(*other, 1);
    for (int i = 0; i < 100; i++)
        ASSERT_FALSE(builder.Take(taken)) << "the other terrain's tree, part-way";
    builder.Start(*t, 2);
    int takes = 1;
    while (!builder.Take(taken)) {
        ASSERT_FALSE(builder.TakeFailure());
        ASSERT_LT(takes++, 1 << 20);
    }
    EXPECT_EQ(takes, (1 << want.levels) - 1) << "rows of chunks in the tree";
    ExpectSameTree(taken, want);
}
