// The one reader of numbers typed as arguments (wait, toggle, increment,
// camera.setPos, terrain.import's size): whole words, within the type's range.
#include "cvars/Numbers.h"

#include <gtest/gtest.h>

using namespace ConsoleVars;

TEST(Numbers, WholeWordsWithinTheirType)
{
    const struct { const char* word; bool isInt; bool read; double number; } rows[] = {
        {"129", true, true, 129},
        {"-7", true, true, -7},
        {"2147483647", true, true, 2147483647.0},
        {"2147483648", true, false, 0},
        {"4294967425", true, false, 0}, // 129 once cut to 32 bits
        {"99999999999999999999", true, false, 0},
        {"1.5", true, false, 0},
        {"12x", true, false, 0},
        {"", true, false, 0},
        {"1.5", false, true, 1.5},
        {"-2e3", false, true, -2000},
        {"1e39", false, false, 0}, // past the float range
        {"nan", false, false, 0},
        {"inf", false, false, 0},
        {"3 ", false, false, 0},
    };
    for (const auto& r : rows) {
        double number = 0;
        EXPECT_EQ(ReadNumber(r.word, r.isInt, number), r.read) << r.word;
        EXPECT_EQ(number, r.number) << r.word;
    }
    int n = 5;
    float f = 5;
    EXPECT_FALSE(ReadInt("4294967425", n));
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(ReadFloat("0.25", f));
    EXPECT_EQ(f, 0.25f);
}
