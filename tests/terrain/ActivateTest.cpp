// Adaptive mesh activation: the marks on hand-made grids, thresholds, and
// the work-stack version against plain recursion on generated fields.
#include "tests/terrain/TerrainReference.h"
#include "tests/terrain/TerrainTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <pthread.h>
#include <random>

using Samples = std::vector<std::pair<int, int>>;

namespace {

// Runs fn on a thread with a stack of the given size and waits for it.
template <typename Fn>
bool RunWithStack(size_t stackBytes, Fn fn)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<Fn*>(arg))();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attr, body, &fn) == 0;
    pthread_attr_destroy(&attr);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

} // namespace

TEST(Activate, FlatGridMarksFiveSamples)
{
    auto t = NewTerrain();
    SetAllHeights(*t, 4.0f);
    t->Activate(0, 0, t->size - 1);
    EXPECT_EQ(ActiveSamples(*t), (Samples{{0, 0}, {0, 512}, {256, 256}, {512, 0}, {512, 512}}));
}

// A size-2 block on a flat grid, one midpoint raised: marked only when it
// lies strictly more than 0.5 from the mean of its edge's ends. Blocks at
// the left edge and at the right edge.
TEST(Activate, MidpointIsMarkedOnlyBeyondHalfAUnit)
{
    const float above = std::nextafter(0.5f, 1.0f);
    struct Case {
        int x; // the block (x, 0, 2)
        int row, column;
        float height;
        bool marked;
    };
    const Case cases[] = {
        {0, 0, 1, 0.5f, false},     {0, 0, 1, above, true},     {0, 0, 1, -0.5f, false},
        {0, 0, 1, -above, true},    {0, 2, 1, 0.5f, false},     {0, 2, 1, above, true},
        {0, 1, 0, -0.5f, false},    {0, 1, 0, -above, true},    {0, 1, 2, 0.5f, false},
        {0, 1, 2, above, true},     {510, 0, 511, 0.5f, false}, {510, 0, 511, -above, true},
        {510, 2, 511, -0.5f, false}, {510, 2, 511, above, true}, {510, 1, 512, 0.5f, false},
        {510, 1, 512, above, true}, {510, 1, 510, -0.5f, false}, {510, 1, 510, -above, true},
    };
    for (const Case& k : cases) {
        auto t = NewTerrain();
        SetAllHeights(*t, 0.0f);
        t->At(k.row, k.column).height = k.height;
        t->Activate(k.x, 0, 2);
        EXPECT_EQ(t->At(k.row, k.column).active, k.marked)
            << "midpoint " << k.row << ", " << k.column << " at " << k.height;
    }
}

TEST(Activate, MidpointComparesWithTheMeanOfItsEnds)
{
    auto t = NewTerrain();
    SetAllHeights(*t, 0.0f);
    t->At(0, 0).height = 1.0f;
    t->At(0, 2).height = 2.0f;
    t->At(0, 1).height = 2.0f; // mean 1.5: exactly 0.5 away
    t->Activate(0, 0, 2);
    EXPECT_FALSE(t->At(0, 1).active);

    t->At(0, 1).height = std::nextafter(2.0f, 3.0f);
    t->Activate(0, 0, 2);
    EXPECT_TRUE(t->At(0, 1).active);
}

// Children of a size-1 block would mark the midpoints (their corners): a
// size-2 block must leave exactly its corners and centre.
TEST(Activate, BlockOfSizeTwoNeverLooksAtChildren)
{
    auto t = NewTerrain();
    SetAllHeights(*t, 0.0f);
    t->Activate(0, 0, 2);
    EXPECT_EQ(ActiveSamples(*t), (Samples{{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}}));
}

TEST(Activate, BlockOfSizeFourExaminesItsChildren)
{
    auto t = NewTerrain();
    SetAllHeights(*t, 0.0f);
    t->At(1, 1).height = 0.25f; // the top-left child's centre
    t->Activate(0, 0, 4);
    EXPECT_EQ(ActiveSamples(*t),
              (Samples{{0, 0}, {0, 2}, {0, 4}, {1, 1}, {2, 0}, {2, 2}, {4, 0}, {4, 4}}));
}

// A size-2 child is activated when its centre is 0.05f off its corners (but
// not one float less), wherever it lies: near the left edge, mid-row, near
// the right edge.
TEST(Activate, ChildCentreThresholdAcrossTheRow)
{
    const float below = std::nextafter(0.05f, 0.0f);
    struct Case {
        int x, z;   // the size-4 parent
        float centre;
        bool marked;
    };
    const Case cases[] = {
        {0, 0, 0.05f, true},     {0, 0, below, false},     {0, 0, -0.05f, true},
        {248, 100, 0.05f, true}, {248, 100, -below, false},
        {508, 0, 0.05f, true},   {508, 0, below, false},   {508, 508, -0.05f, true},
    };
    for (const Case& k : cases)
        for (int child = 0; child < 4; child++) {
            auto t = NewTerrain();
            SetAllHeights(*t, 0.0f);
            const int row = k.z + 1 + 2 * (child >> 1), column = k.x + 1 + 2 * (child & 1);
            t->At(row, column).height = k.centre;
            t->Activate(k.x, k.z, 4);
            EXPECT_EQ(t->At(row, column).active, k.marked)
                << "centre " << row << ", " << column << " at " << k.centre;
        }
}

TEST(Activate, NeedsRefinementThresholds)
{
    const float below = std::nextafter(0.05f, 0.0f);
    struct Case {
        float centre;
        bool refine;
    };
    // 0.05f is a little above the double 0.05, so it counts as greater.
    const Case cases[] = {{0.05f, true}, {below, false}, {-0.05f, true}, {-below, false}, {0.0f, false}};
    for (const Case& k : cases) {
        auto t = NewTerrain();
        SetAllHeights(*t, 0.0f);
        t->At(2, 2).height = k.centre;
        EXPECT_EQ(t->NeedsRefinement(0, 0, 4), k.refine) << "centre " << k.centre;
    }
    // Corner mean 0.25 after float partial sums; centre 0.3 is 0.05 away in
    // float terms (0.3f - 0.25 = 0.0500000119..).
    auto t = NewTerrain();
    SetAllHeights(*t, 0.0f);
    t->At(0, 4).height = 1.0f;
    t->At(2, 2).height = 0.3f;
    EXPECT_TRUE(t->NeedsRefinement(0, 0, 4));
    t->At(2, 2).height = 0.29f;
    EXPECT_FALSE(t->NeedsRefinement(0, 0, 4));
}

// The refinement test takes its centre difference in float; the rule takes
// it in double and rounds. They must agree everywhere: on every block of a
// generated field, and on blocks built right at the threshold, at heights
// from denormal to ten thousand.
TEST(Activate, NeedsRefinementAgreesWithTheDoubleRule)
{
    auto t = NewTerrain();
    t->GenerateFromSeed(21, 0.0f, 100.0f, 2.5f);
    for (int s = 2; s <= 256; s *= 2)
        for (int z = 0; z + s < t->size; z += s)
            for (int x = 0; x + s < t->size; x += s)
                ASSERT_EQ(t->NeedsRefinement(x, z, s), reference::NeedsRefinement(*t, x, z, s))
                    << x << ", " << z << ", " << s;

    auto flat = NewTerrain();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-140, 14), nudge(-3, 3);
    int refined = 0;
    for (int i = 0; i < 200000; i++) {
        const float scale = std::ldexp(1.0f, exponent(random));
        const float corners[4] = {unit(random) * scale, unit(random) * scale, unit(random) * scale,
                                  unit(random) * scale};
        flat->At(0, 0).height = corners[0];
        flat->At(0, 2).height = corners[1];
        flat->At(2, 0).height = corners[2];
        flat->At(2, 2).height = corners[3];
        float sum = 0.0f;
        for (float c : corners)
            sum += c;
        float centre = (float)(sum * 0.25 + (i % 2 ? 0.05 : -0.05));
        for (int k = nudge(random); k != 0; k += k > 0 ? -1 : 1)
            centre = std::nextafter(centre, k > 0 ? INFINITY : -INFINITY);
        flat->At(1, 1).height = centre;
        const bool expected = reference::NeedsRefinement(*flat, 0, 0, 2);
        ASSERT_EQ(flat->NeedsRefinement(0, 0, 2), expected) << "case " << i;
        refined += expected;
    }
    EXPECT_GT(refined, 50000); // both outcomes are well represented
    EXPECT_LT(refined, 150000);
}

TEST(Activate, ActiveEdgeMidpointAlwaysNeedsRefinement)
{
    const int midpoints[4][2] = {{0, 2}, {4, 2}, {2, 0}, {2, 4}};
    for (const auto& m : midpoints) {
        auto t = NewTerrain();
        SetAllHeights(*t, 0.0f);
        t->At(m[0], m[1]).active = true;
        EXPECT_TRUE(t->NeedsRefinement(0, 0, 4)) << m[0] << ", " << m[1];
    }
}

TEST(Activate, SpreadsToTheNeighbourAcrossAMarkedEdge)
{
    auto t = NewTerrain();
    SetAllHeights(*t, 0.0f);
    t->At(1, 2).height = 1.0f; // right midpoint of (0, 0, 2)
    t->Activate(0, 0, 2);
    EXPECT_TRUE(t->At(1, 3).active); // centre of the block to the right
    EXPECT_TRUE(t->At(0, 4).active);
    EXPECT_FALSE(t->At(3, 1).active); // nothing below
}

// The work stack against plain recursion, on fields where recursion is safe.
// The final marks depend on the order of the steps only now and then: seeds
// 10, 26, 27 (2.5) and 38 (3.0) are fields where visiting the children or
// the neighbours in another order marks a few samples differently.
TEST(Activate, MatchesPlainRecursionOnGeneratedFields)
{
    struct Field {
        unsigned int seed;
        float scaleDiv;
    };
    const Field fields[] = {{10, 2.5f}, {26, 2.5f}, {27, 2.5f}, {38, 3.0f}, {5, 2.0f}, {6, 4.0f}};
    for (const Field& f : fields) {
        auto fast = NewTerrain(), plain = NewTerrain();
        fast->GenerateFromSeed(f.seed, 0.0f, 100.0f, f.scaleDiv);
        plain->GenerateFromSeed(f.seed, 0.0f, 100.0f, f.scaleDiv);
        fast->Activate(0, 0, fast->size - 1);
        reference::Activate(*plain, 0, 0, plain->size - 1);
        const Samples marked = ActiveSamples(*fast);
        EXPECT_EQ(marked, ActiveSamples(*plain)) << "seed " << f.seed;
        EXPECT_GT(marked.size(), 5u);
    }
}

// Marks accumulate: activating again, or a later block, only adds marks.
TEST(Activate, RepeatedActivationChangesNothing)
{
    auto t = NewTerrain();
    t->GenerateFromSeed(11, 0.0f, 100.0f, 2.5f);
    t->Activate(0, 0, t->size - 1);
    const Samples once = ActiveSamples(*t);
    t->Activate(0, 0, t->size - 1);
    EXPECT_EQ(ActiveSamples(*t), once);
}

// Rough fields nest tens of thousands of blocks deep. The work stack needs
// no call stack for that: it completes on the default stack and even on a
// thread with 64 KiB of stack.
TEST(Activate, RoughFieldsCompleteWithoutDeepRecursion)
{
    const float scaleDivs[] = {1.0f, 0.5f};
    for (float scaleDiv : scaleDivs)
        for (unsigned int seed : {1u, 2u}) {
            auto onMain = NewTerrain(), onThread = NewTerrain();
            onMain->GenerateFromSeed(seed, 0.0f, 100.0f, scaleDiv);
            onThread->GenerateFromSeed(seed, 0.0f, 100.0f, scaleDiv);
            onMain->Activate(0, 0, onMain->size - 1);
            Terrain* small = onThread.get();
            ASSERT_TRUE(RunWithStack(64 * 1024, [small] { small->Activate(0, 0, small->size - 1); }));
            const Samples marked = ActiveSamples(*onMain);
            EXPECT_EQ(marked, ActiveSamples(*onThread));
            EXPECT_GT(onMain->activatePeakFrames, 1000) << "scaleDiv " << scaleDiv;
            EXPECT_LE(onMain->activatePeakFrames, 87381); // one frame per quadtree block at most
            EXPECT_GT(marked.size(), 100000u);
        }
}

// The same rough fields against plain recursion given a stack big enough
// for it (256 MiB, on its own thread).
TEST(Activate, MatchesPlainRecursionOnRoughFields)
{
    const float scaleDivs[] = {1.0f, 0.5f};
    for (float scaleDiv : scaleDivs) {
        auto fast = NewTerrain(), plain = NewTerrain();
        fast->GenerateFromSeed(9, 0.0f, 100.0f, scaleDiv);
        plain->GenerateFromSeed(9, 0.0f, 100.0f, scaleDiv);
        fast->Activate(0, 0, fast->size - 1);
        Terrain* p = plain.get();
        ASSERT_TRUE(RunWithStack(256u << 20, [p] { reference::Activate(*p, 0, 0, p->size - 1); }));
        EXPECT_EQ(ActiveSamples(*fast), ActiveSamples(*plain)) << "scaleDiv " << scaleDiv;
    }
}

// The quadtree at the other sizes: the root is the whole grid, marks as the
// plain recursion leaves them.
TEST(Activate, EverySizeMatchesPlainRecursion)
{
    for (int n : {129, 257, 1025}) {
        auto fast = std::make_unique<Terrain>(n), plain = std::make_unique<Terrain>(n);
        fast->GenerateFromSeed(10, 0.0f, 100.0f, 2.5f);
        plain->GenerateFromSeed(10, 0.0f, 100.0f, 2.5f);
        fast->Activate(0, 0, n - 1);
        Terrain* p = plain.get();
        ASSERT_TRUE(RunWithStack(256u << 20, [p] { reference::Activate(*p, 0, 0, p->size - 1); }));
        const Samples marked = ActiveSamples(*fast);
        EXPECT_EQ(marked, ActiveSamples(*plain)) << "size " << n;
        EXPECT_GT(marked.size(), 5u);
    }
}
