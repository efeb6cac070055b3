// Diamond-square generation and smoothing: the optimised passes against the
// plain rules bit for bit, and the properties of the generated field.
#include "tests/terrain/TerrainReference.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace {

struct Params {
    unsigned int seed;
    float baseHeight, randScale, scaleDiv;
};

const Params kFields[] = {
    {1, 0.0f, 100.0f, 2.5f},          // the start-up defaults
    {12345, 10.0f, 50.0f, 2.0f},
    {0xdeadbeefu, -5.0f, 0.0f, 1.0f}, // no corner randomness, magnitude kept
    {7, 0.0f, 100.0f, 0.5f},          // magnitude grows every level
    {99, 3.5f, -20.0f, 4.0f},         // negative randScale
    {2024, 1000.0f, 1.0f, 3.0f},
};

} // namespace

TEST(Generate, GenerateFromSeedMatchesThePlainRules)
{
    for (const Params& p : kFields) {
        auto fast = NewTerrain(), plain = NewTerrain();
        fast->GenerateFromSeed(p.seed, p.baseHeight, p.randScale, p.scaleDiv);
        reference::Generate(*plain, p.seed, p.baseHeight, p.randScale, p.scaleDiv);
        EXPECT_EQ(FirstDifference(*fast, *plain, true), "") << "seed " << p.seed;
        EXPECT_TRUE(fast->normalsValid);
    }
}

TEST(Generate, EachStepMatchesThePlainRules)
{
    for (const Params& p : kFields) {
        auto fast = NewTerrain(), plain = NewTerrain();
        fast->DiamondSquare(p.seed, p.baseHeight, p.randScale, p.scaleDiv);
        reference::DiamondSquare(*plain, p.seed, p.baseHeight, p.randScale, p.scaleDiv);
        EXPECT_EQ(FirstDifference(*fast, *plain, false), "") << "diamond-square, seed " << p.seed;
        EXPECT_FALSE(fast->normalsValid);

        fast->Smooth();
        reference::Smooth(*plain);
        EXPECT_EQ(FirstDifference(*fast, *plain, false), "") << "smooth, seed " << p.seed;
        EXPECT_FALSE(fast->normalsValid);

        fast->ComputeNormals();
        reference::ComputeNormals(*plain);
        EXPECT_EQ(FirstDifference(*fast, *plain, true), "") << "normals, seed " << p.seed;
        EXPECT_TRUE(fast->normalsValid);
    }
}

TEST(Generate, LastRowAndColumnEqualTheFirstBeforeSmoothing)
{
    for (const Params& p : kFields) {
        auto t = NewTerrain();
        t->DiamondSquare(p.seed, p.baseHeight, p.randScale, p.scaleDiv);
        const int L = t->size - 1;
        for (int i = 1; i < L; i++) {
            ASSERT_EQ(Bits(t->At(L, i).height), Bits(t->At(0, i).height)) << "column " << i;
            ASSERT_EQ(Bits(t->At(i, L).height), Bits(t->At(i, 0).height)) << "row " << i;
        }
    }
}

TEST(Generate, SameSeedSameFieldOtherSeedOtherField)
{
    auto a = NewTerrain(), b = NewTerrain(), c = NewTerrain();
    a->GenerateFromSeed(42, 0.0f, 100.0f, 2.5f);
    b->GenerateFromSeed(42, 0.0f, 100.0f, 2.5f);
    c->GenerateFromSeed(43, 0.0f, 100.0f, 2.5f);
    EXPECT_EQ(FirstDifference(*a, *b, true), "");
    EXPECT_NE(FirstDifference(*a, *c, false), "");
}

TEST(Generate, GenerateSeedsFromTheTimeInSeconds)
{
    auto byTime = NewTerrain(), bySeed = NewTerrain();
    for (int attempt = 0; attempt < 5; attempt++) {
        const time_t before = time(nullptr);
        byTime->Generate(0.0f, 100.0f, 2.5f);
        if (time(nullptr) != before)
            continue; // the second changed meanwhile: the seed is unknown
        bySeed->GenerateFromSeed((unsigned int)before, 0.0f, 100.0f, 2.5f);
        EXPECT_EQ(FirstDifference(*byTime, *bySeed, true), "");
        return;
    }
    FAIL() << "the clock kept changing second";
}

TEST(Generate, RandScaleZeroGivesBaseHeightCornersYetARoughField)
{
    auto t = NewTerrain();
    t->DiamondSquare(5, 7.25f, 0.0f, 2.5f);
    const int L = t->size - 1;
    EXPECT_EQ(t->At(0, 0).height, 7.25f);
    EXPECT_EQ(t->At(L, 0).height, 7.25f);
    EXPECT_EQ(t->At(0, L).height, 7.25f);
    EXPECT_EQ(t->At(L, L).height, 7.25f);
    float low = t->grid[0].height, high = low;
    for (const TerrainVertex& v : t->grid) {
        low = std::min(low, v.height);
        high = std::max(high, v.height);
    }
    EXPECT_GT(high - low, 50.0f); // the interior starts at magnitude 150
}

TEST(Generate, CornersLieWithinRandScaleOfTheBase)
{
    const float scales[] = {20.0f, -20.0f};
    for (float randScale : scales)
        for (unsigned int seed = 1; seed <= 20; seed++) {
            auto t = NewTerrain();
            t->DiamondSquare(seed, 3.0f, randScale, 2.5f);
            const int L = t->size - 1;
            const float corners[] = {t->At(0, 0).height, t->At(L, 0).height, t->At(0, L).height,
                                     t->At(L, L).height};
            for (float h : corners) {
                EXPECT_GE(h, 3.0f - 20.0f);
                EXPECT_LE(h, 3.0f + 20.0f);
            }
        }
}

TEST(Generate, LeavesMarksAndCountersAlone)
{
    auto t = NewTerrain();
    t->At(3, 4).active = true;
    t->At(500, 10).active = true;
    t->quadPolyCount = 11;
    t->quadVertexCount = 22;
    t->countsTaken = true;
    t->Generate(0.0f, 100.0f, 2.5f);
    EXPECT_EQ(ActiveSamples(*t), (std::vector<std::pair<int, int>>{{3, 4}, {500, 10}}));
    EXPECT_EQ(t->quadPolyCount, 11);
    EXPECT_EQ(t->quadVertexCount, 22);
    EXPECT_TRUE(t->countsTaken);
    EXPECT_EQ(t->size, 513);
}

TEST(Smooth, FlatGridStaysFlat)
{
    auto t = NewTerrain();
    SetAllHeights(*t, 12.5f);
    t->normalsValid = true;
    t->Smooth();
    for (const TerrainVertex& v : t->grid)
        ASSERT_EQ(v.height, 12.5f);
    EXPECT_FALSE(t->normalsValid);
}

// A field that is 1 on its last column (or row) and 0 elsewhere. Along the
// other index nothing changes, so only two passes act: the forward pass
// leaves 0 + 0 = 0 until the last sample, which becomes 0.5; the backward
// pass then halves from there, 2^-(513 - i), down to the smallest denormal
// at 364 and 0 below (2^-150 rounds to even).
TEST(Smooth, EdgeOfOnesSpreadsAsHalves)
{
    struct Row {
        int index;
        float expected;
    };
    const Row rows[] = {
        {512, 0.5f}, {511, 0.25f}, {510, 0.125f}, {500, 0x1p-13f},
        {400, 0x1p-113f}, {364, 0x1p-149f}, {363, 0.0f}, {0, 0.0f},
    };
    for (bool alongColumns : {true, false}) {
        auto t = NewTerrain();
        for (int r = 0; r < t->size; r++)
            for (int c = 0; c < t->size; c++)
                t->At(r, c).height = (alongColumns ? c : r) == 512 ? 1.0f : 0.0f;
        t->Smooth();
        for (const Row& row : rows)
            for (int other : {0, 17, 512}) {
                const int r = alongColumns ? other : row.index;
                const int c = alongColumns ? row.index : other;
                EXPECT_EQ(t->At(r, c).height, row.expected) << "row " << r << " column " << c;
            }
    }
}

// Every size follows the same rules: the grid spans 512 units whatever N, so
// the normals see neighbours 512 / (N - 1) apart. (4097 only generates: the
// plain rules beside it would hold two 4097 grids.)
TEST(Generate, EverySizeMatchesThePlainRules)
{
    for (int n : kGridSizes) {
        auto fast = std::make_unique<Terrain>(n);
        EXPECT_EQ(fast->spacing, 512.0f / (n - 1)) << n;
        ASSERT_TRUE(fast->GenerateFromSeed(77, 0.0f, 100.0f, 2.5f)) << n;
        if (n == 4097) {
            EXPECT_EQ(fast->At(4096, 4096).height, fast->At(4096, 4096).height); // not NaN
            continue;
        }
        auto plain = std::make_unique<Terrain>(n);
        reference::Generate(*plain, 77, 0.0f, 100.0f, 2.5f);
        EXPECT_EQ(FirstDifference(*fast, *plain, true), "") << "size " << n;
        const MeshVertex corner = fast->MeshVertexAt(n - 1, n - 1);
        EXPECT_EQ(corner.x, 512.0f) << n;
        EXPECT_EQ(corner.z, 512.0f) << n;
    }
}

// Parameters whose heights are not all finite numbers leave the terrain as
// it was, bit for bit, with its revision: nothing prepared from it goes stale.
TEST(Generate, HeightsThatAreNotFiniteAreRefused)
{
    const Params bad[] = {
        {5, 0.0f, 100.0f, 0.0f},  // scale / 0: infinite, then NaN
        {5, 0.0f, 3e38f, 2.5f},   // finite, but differences of neighbours overflow
        {5, INFINITY, 100.0f, 2.5f},
        {5, 0.0f, NAN, 2.5f},
    };
    for (const Params& p : bad) {
        auto t = NewTerrain(), before = NewTerrain();
        t->GenerateFromSeed(3, 0.0f, 100.0f, 2.5f);
        before->GenerateFromSeed(3, 0.0f, 100.0f, 2.5f);
        const unsigned int revision = t->revision;
        EXPECT_FALSE(t->GenerateFromSeed(p.seed, p.baseHeight, p.randScale, p.scaleDiv)) << p.randScale;
        EXPECT_EQ(FirstDifference(*t, *before, true), "") << p.randScale;
        EXPECT_EQ(t->seed, 3u);
        EXPECT_EQ(t->revision, revision);
    }
}
