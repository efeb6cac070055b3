// Vertex normals: flat and sloping grids, the corner terms, and the flag
// that decides whether any work is done.
#include "tests/terrain/TerrainTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Normals, FlatGridPointsStraightUpEverywhere)
{
    auto t = NewTerrain();
    SetAllHeights(*t, -3.0f);
    t->ComputeNormals();
    for (int r = 0; r < t->size; r++)
        for (int c = 0; c < t->size; c++) {
            const Vec3& n = t->At(r, c).normal;
            ASSERT_EQ(n.x, 0.0f) << r << ", " << c;
            ASSERT_EQ(n.y, 1.0f) << r << ", " << c;
            ASSERT_EQ(n.z, 0.0f) << r << ", " << c;
        }
    EXPECT_TRUE(t->normalsValid);
}

// h = k * column: (-k, 1, 0) / sqrt(1 + k^2) inside and on every edge.
TEST(Normals, PlaneRisingAlongXTiltsTheNormalEverywhere)
{
    const float slopes[] = {0.5f, -2.0f, 0.125f, 3.0f};
    for (float k : slopes) {
        auto t = NewTerrain();
        for (int r = 0; r < t->size; r++)
            for (int c = 0; c < t->size; c++)
                t->At(r, c).height = k * (float)c;
        t->normalsValid = false;
        t->ComputeNormals();
        const double length = std::sqrt(1.0 + (double)k * k);
        for (int r = 0; r < t->size; r++)
            for (int c = 0; c < t->size; c++) {
                const Vec3& n = t->At(r, c).normal;
                ASSERT_NEAR(n.x, -k / length, 1e-6) << "k " << k << " at " << r << ", " << c;
                ASSERT_NEAR(n.y, 1.0 / length, 1e-6) << "k " << k << " at " << r << ", " << c;
                ASSERT_EQ(n.z, 0.0f) << "k " << k << " at " << r << ", " << c;
            }
    }
}

// A corner has one term: the cross product of its two edge vectors.
TEST(Normals, CornersUseTheirSingleTerm)
{
    auto t = NewTerrain();
    t->DiamondSquare(77, 0.0f, 100.0f, 2.5f);
    t->ComputeNormals();
    const int L = t->size - 1;
    struct Corner {
        int row, column;
        int rowStep, columnStep; // towards the two neighbours
        float xSign, zSign;      // the term: (xSign * dx, 1, zSign * dz)
    };
    const Corner corners[] = {
        {0, 0, 1, 1, 1.0f, 1.0f},    // D x R = (R.y, 1, D.y)
        {0, L, 1, -1, -1.0f, 1.0f},  // V x D = (-V.y, 1, D.y)
        {L, 0, -1, 1, 1.0f, -1.0f},  // R x U = (R.y, 1, -U.y)
        {L, L, -1, -1, -1.0f, -1.0f}, // U x V = (-V.y, 1, -U.y)
    };
    for (const Corner& k : corners) {
        const float h = t->At(k.row, k.column).height;
        const float dx = k.xSign * (h - t->At(k.row, k.column + k.columnStep).height);
        const float dz = k.zSign * (h - t->At(k.row + k.rowStep, k.column).height);
        const float length = sqrtf((float)((double)dx * dx + 1.0 + (double)dz * dz));
        const Vec3& n = t->At(k.row, k.column).normal;
        EXPECT_EQ(n.x, dx / length) << k.row << ", " << k.column;
        EXPECT_EQ(n.y, 1.0f / length) << k.row << ", " << k.column;
        EXPECT_EQ(n.z, dz / length) << k.row << ", " << k.column;
    }
}

TEST(Normals, TheFlagDecidesWhetherAnythingIsComputed)
{
    auto t = NewTerrain();
    t->normalsValid = true; // claims the (zero) normals are current
    t->ComputeNormals();
    EXPECT_EQ(t->At(256, 256).normal.y, 0.0f);

    t->normalsValid = false;
    t->ComputeNormals();
    EXPECT_EQ(t->At(256, 256).normal.y, 1.0f);
    EXPECT_TRUE(t->normalsValid);

    t->At(256, 257).height = 50.0f; // a write behind the flag's back
    t->ComputeNormals();
    EXPECT_EQ(t->At(256, 256).normal.y, 1.0f);

    t->normalsValid = false;
    t->ComputeNormals();
    EXPECT_LT(t->At(256, 256).normal.y, 1.0f);
    EXPECT_LT(t->At(256, 256).normal.x, 0.0f);
}

TEST(Normals, HeightWritesClearTheFlag)
{
    auto t = NewTerrain();
    t->normalsValid = true;
    t->DiamondSquare(3, 0.0f, 100.0f, 2.5f);
    EXPECT_FALSE(t->normalsValid);
    t->normalsValid = true;
    t->Smooth();
    EXPECT_FALSE(t->normalsValid);
    t->Generate(0.0f, 100.0f, 2.5f);
    EXPECT_TRUE(t->normalsValid);
}
