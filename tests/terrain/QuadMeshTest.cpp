// Adaptive mesh drawing, read back through OpenGL feedback mode in a real
// window (Mesa under Xvfb): the fans' triangles, their exact cover of the
// grid, and the counters.
#include "terrain/Export.h"
#include "tests/common/TestWindow.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// A triangle in the grid's x-z plane (column, row).
struct Triangle {
    std::array<float, 6> xz; // x0, z0, x1, z1, x2, z2
    bool operator==(const Triangle& o) const { return xz == o.xz; }
};

std::ostream& operator<<(std::ostream& out, const Triangle& t)
{
    return out << "(" << t.xz[0] << "," << t.xz[1] << ")-(" << t.xz[2] << "," << t.xz[3] << ")-("
               << t.xz[4] << "," << t.xz[5] << ")";
}

// The triangles of one fan given as (column, row) pairs: v0 v1 v2, v0 v2 v3, ...
std::vector<Triangle> Fan(std::vector<std::pair<int, int>> v)
{
    std::vector<Triangle> out;
    for (size_t i = 1; i + 1 < v.size(); i++)
        out.push_back(Triangle{{(float)v[0].first, (float)v[0].second, (float)v[i].first,
                                (float)v[i].second, (float)v[i + 1].first, (float)v[i + 1].second}});
    return out;
}

// Draws the block and returns the triangles OpenGL received. The model-view
// matrix sends (x, y, z) to (x / 512 - 0.5, z / 512 - 0.5, 0) and the
// 1024 x 1024 viewport maps that back to window (x + 256, z + 256): exact
// integers, nothing clipped, height ignored.
std::vector<Triangle> CaptureDraw(Terrain& t, int x, int z, int s)
{
    static std::vector<GLfloat> buffer(6000000);
    glViewport(0, 0, 1024, 1024);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    const GLfloat m[16] = {1.0f / 512, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f / 512, 0, 0, -0.5f, -0.5f, 0, 1};
    glLoadMatrixf(m);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    t.DrawQuad(x, z, s);
    const GLint count = glRenderMode(GL_RENDER);
    EXPECT_GE(count, 0) << "feedback buffer overflow";
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    std::vector<Triangle> triangles;
    for (GLint i = 0; i < count;) {
        const GLint token = (GLint)buffer[i++];
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const GLint n = (GLint)buffer[i++];
        EXPECT_EQ(n, 3);
        Triangle tri;
        for (int k = 0; k < 3; k++) {
            tri.xz[2 * k] = buffer[i + 3 * k] - 256.0f;
            tri.xz[2 * k + 1] = buffer[i + 3 * k + 1] - 256.0f;
        }
        i += 3 * n;
        triangles.push_back(tri);
    }
    return triangles;
}

// Twice the signed area.
double Cross(const Triangle& t)
{
    return ((double)t.xz[2] - t.xz[0]) * ((double)t.xz[5] - t.xz[1]) -
           ((double)t.xz[4] - t.xz[0]) * ((double)t.xz[3] - t.xz[1]);
}

// Every edge lies on x = k, z = k or x +- z = k for integers k (corners,
// midpoints and centres of blocks), so each triangle is a union of the four
// quarters of unit cells that the cells' diagonals cut. One point inside
// each quarter, (0.5, 0.25), (0.25, 0.5), (0.75, 0.5), (0.5, 0.75) of the
// cell, lies on no edge; counting the triangles that hold each point checks
// an exact single cover. Coordinates are scaled by 4 to stay integral.
std::vector<int> QuarterCellCover(const std::vector<Triangle>& triangles)
{
    const int offsets[4][2] = {{2, 1}, {1, 2}, {3, 2}, {2, 3}};
    std::vector<int> cover(512 * 512 * 4, 0);
    for (const Triangle& t : triangles) {
        long long v[3][2];
        for (int k = 0; k < 3; k++) {
            v[k][0] = std::lround(t.xz[2 * k] * 4.0f);
            v[k][1] = std::lround(t.xz[2 * k + 1] * 4.0f);
        }
        const long long orientation = (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) -
                                      (v[2][0] - v[0][0]) * (v[1][1] - v[0][1]);
        if (orientation == 0)
            continue;
        auto minOf = [&](int a) { return std::min(v[0][a], std::min(v[1][a], v[2][a])) / 4; };
        auto maxOf = [&](int a) { return (std::max(v[0][a], std::max(v[1][a], v[2][a])) + 3) / 4; };
        for (long long cz = minOf(1); cz < maxOf(1) && cz < 512; cz++)
            for (long long cx = minOf(0); cx < maxOf(0) && cx < 512; cx++)
                for (int q = 0; q < 4; q++) {
                    const long long px = cx * 4 + offsets[q][0], pz = cz * 4 + offsets[q][1];
                    bool inside = true;
                    for (int e = 0; e < 3 && inside; e++) {
                        const long long* a = v[e];
                        const long long* b = v[(e + 1) % 3];
                        const long long side = (b[0] - a[0]) * (pz - a[1]) - (b[1] - a[1]) * (px - a[0]);
                        inside = orientation > 0 ? side > 0 : side < 0;
                    }
                    if (inside)
                        cover[(cz * 512 + cx) * 4 + q]++;
                }
    }
    return cover;
}

class QuadMesh : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OpenTestWindow()); }
};

// The five samples of a flat grid's activation.
void MarkFlatGrid(Terrain& t)
{
    SetAllHeights(t, 0.0f);
    t.ComputeNormals();
    t.Activate(0, 0, t.size - 1);
}

} // namespace

TEST_F(QuadMesh, FlatGridIsOneFanOfSixVertices)
{
    auto t = NewTerrain();
    MarkFlatGrid(*t);
    // Ctr, BR, BL, TL, TR, BR as (column, row).
    EXPECT_EQ(CaptureDraw(*t, 0, 0, 512), Fan({{256, 256}, {512, 512}, {0, 512}, {0, 0}, {512, 0}, {512, 512}}));
    EXPECT_EQ(t->quadVertexCount, 6);
    EXPECT_EQ(t->quadPolyCount, 4);
}

TEST_F(QuadMesh, CountersAfterOneAndAfterSeveralFrames)
{
    auto t = NewTerrain();
    MarkFlatGrid(*t);
    CaptureDraw(*t, 0, 0, 512);
    t->countsTaken = true; // as frame rendering does after each quadtree frame
    EXPECT_EQ(t->quadPolyCount, 4);
    EXPECT_EQ(t->quadVertexCount, 6);
    for (int frame = 2; frame <= 4; frame++) {
        CaptureDraw(*t, 0, 0, 512);
        EXPECT_EQ(t->quadPolyCount, 4);
        EXPECT_EQ(t->quadVertexCount, 6 * frame);
    }
}

TEST_F(QuadMesh, BlockWithoutActiveCentreDrawsNothing)
{
    auto t = NewTerrain();
    MarkFlatGrid(*t);
    // Block (0, 0, 256): its corner (0, 0) is active, its centre (128, 128) not.
    EXPECT_TRUE(CaptureDraw(*t, 0, 0, 256).empty());
    t->At(0, 256).active = t->At(256, 0).active = true; // all four corners active now
    EXPECT_TRUE(CaptureDraw(*t, 0, 0, 256).empty());
    EXPECT_EQ(t->quadVertexCount, 0);
    EXPECT_EQ(t->quadPolyCount, 0);
}

// Hand-made marks, one row per case: the fans drawn, in order.
TEST_F(QuadMesh, FansFollowTheMarks)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> extraMarks; // (row, column)
        std::vector<std::vector<std::pair<int, int>>> fans; // (column, row)
    };
    const Case cases[] = {
        {"active right midpoint, child centre not active: not split, midpoint in the fan",
         {{256, 512}},
         {{{256, 256}, {512, 256}, {512, 512}, {0, 512}, {0, 0}, {512, 0}, {512, 256}}}},
        {"all four midpoints active", {{256, 512}, {512, 256}, {256, 0}, {0, 256}},
         {{{256, 256}, {512, 256}, {512, 512}, {256, 512}, {0, 512}, {0, 256}, {0, 0}, {256, 0},
           {512, 0}, {512, 256}}}},
        {"Q1 split: child first, then one fan from Q2 to Q4 closed by R",
         {{256, 512}, {384, 384}},
         {{{384, 384}, {512, 512}, {256, 512}, {256, 256}, {512, 256}, {512, 512}},
          {{256, 256}, {0, 512}, {0, 0}, {512, 0}, {512, 256}}}},
        {"Q3 split: fan Q1-Q2 closed by L, child, fan Q4 alone",
         {{256, 0}, {128, 128}},
         {{{128, 128}, {256, 256}, {0, 256}, {0, 0}, {256, 0}, {256, 256}},
          {{256, 256}, {512, 512}, {0, 512}, {0, 256}},
          {{256, 256}, {512, 0}, {512, 512}}}},
    };
    for (const Case& k : cases) {
        auto t = NewTerrain();
        MarkFlatGrid(*t);
        for (const auto& m : k.extraMarks)
            t->At(m.first, m.second).active = true;
        std::vector<Triangle> expected;
        int vertices = 0;
        for (const auto& fan : k.fans) {
            const std::vector<Triangle> f = Fan(fan);
            vertices += (int)fan.size();
            expected.insert(expected.end(), f.begin(), f.end());
        }
        EXPECT_EQ(CaptureDraw(*t, 0, 0, 512), expected) << k.what;
        EXPECT_EQ(t->quadVertexCount, vertices) << k.what;
        EXPECT_EQ(t->quadPolyCount, (int)expected.size()) << k.what;
    }
}

// Generated terrains of several roughnesses: one frame's fans cover the
// 512 x 512 square exactly once, and the counters agree with what was drawn.
TEST_F(QuadMesh, FansCoverTheGridExactlyOnce)
{
    struct Field {
        unsigned int seed;
        float scaleDiv;
    };
    const Field fields[] = {{1, 2.5f}, {2, 2.5f}, {3, 1.0f}, {4, 4.0f}};
    for (const Field& f : fields) {
        auto t = NewTerrain();
        t->GenerateFromSeed(f.seed, 0.0f, 100.0f, f.scaleDiv);
        t->Activate(0, 0, t->size - 1);
        const std::vector<Triangle> triangles = CaptureDraw(*t, 0, 0, 512);
        double area = 0.0;
        for (const Triangle& tri : triangles) {
            EXPECT_NE(Cross(tri), 0.0);
            area += std::fabs(Cross(tri)) * 0.5;
        }
        EXPECT_EQ(area, 262144.0) << "scaleDiv " << f.scaleDiv;
        const std::vector<int> cover = QuarterCellCover(triangles);
        int wrong = 0;
        for (int c : cover)
            wrong += c != 1;
        EXPECT_EQ(wrong, 0) << "quarter cells not covered exactly once, scaleDiv " << f.scaleDiv;

        EXPECT_EQ(t->quadPolyCount, (int)triangles.size());
        const int perFrame = t->quadVertexCount;
        t->countsTaken = true;
        CaptureDraw(*t, 0, 0, 512);
        CaptureDraw(*t, 0, 0, 512);
        EXPECT_EQ(t->quadPolyCount, (int)triangles.size());
        EXPECT_EQ(t->quadVertexCount, 3 * perFrame);
    }
}

// Each vertex carries its sample's height, normal and squared-normal colour.
TEST_F(QuadMesh, VerticesCarryHeightNormalAndColour)
{
    auto t = NewTerrain();
    t->GenerateFromSeed(8, 0.0f, 100.0f, 2.5f);
    ClearMarks(*t);
    for (int r : {0, 256, 512})
        for (int c : {0, 256, 512})
            t->At(r, c).active = r == 256 && c == 256 ? true : (r != 256 && c != 256);
    // Identity transforms: feedback of GL_3D_COLOR gives the colour; the
    // position is checked through a scale that keeps every vertex inside.
    static std::vector<GLfloat> buffer(1000);
    glViewport(0, 0, 1024, 1024);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1.0f / 1024, 1.0f / 4096, 1.0f / 1024);
    glDisable(GL_LIGHTING);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    t->DrawQuad(0, 0, 512);
    const GLint count = glRenderMode(GL_RENDER);
    ASSERT_GT(count, 0);
    // First polygon, first vertex: the centre (256, 256).
    ASSERT_EQ((GLint)buffer[0], GL_POLYGON_TOKEN);
    const GLfloat* v = &buffer[2];
    const TerrainVertex& centre = t->At(256, 256);
    const Vec3& n = centre.normal;
    EXPECT_NEAR(v[0], 512.0 + 256.0 / 1024 * 512, 1e-3);
    EXPECT_NEAR(v[1], 512.0 + centre.height / 4096 * 512, 1e-3);
    EXPECT_NEAR(v[3], n.x * n.x, 1e-6);
    EXPECT_NEAR(v[4], n.y * n.y, 1e-6);
    EXPECT_NEAR(v[5], n.z * n.z, 1e-6);
    EXPECT_NEAR(v[6], 1.0, 1e-6); // alpha
}

// The export walks the same fans without OpenGL: the same triangles in the
// same order, as many as the drawer counts.
TEST_F(QuadMesh, ExportedTrianglesAreTheDrawnOnes)
{
    for (unsigned int seed : {1u, 2u, 3u}) {
        auto t = NewTerrain();
        t->GenerateFromSeed(seed, 0.0f, 100.0f, seed == 3 ? 1.0f : 2.5f);
        t->Activate(0, 0, t->size - 1);
        const TerrainMesh mesh = DrawnMesh(*t, true);
        std::vector<Triangle> exported;
        for (size_t i = 0; i < mesh.triangles.size(); i += 3) {
            Triangle tri;
            for (int k = 0; k < 3; k++) {
                const int sample = mesh.samples[mesh.triangles[i + k]];
                tri.xz[2 * k] = (float)(sample % t->size);
                tri.xz[2 * k + 1] = (float)(sample / t->size);
            }
            exported.push_back(tri);
        }
        EXPECT_EQ(exported, CaptureDraw(*t, 0, 0, 512)) << "seed " << seed;
        EXPECT_EQ(DrawnTriangleCount(*t, true), t->quadPolyCount) << "seed " << seed;
    }
}
