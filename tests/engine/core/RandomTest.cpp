/*
 * Checks a seeded generator at two levels: the raw 32-bit outputs against a known sequence, and
 * the integer, float and unit ranges built on them for bounds and even spread. Seeds are fixed, so
 * the statistical checks see the same draws in each run and don't fail by chance. The spread tests
 * sort draws into equal bins and pass the counts to chiSquare, whose result must stay under a
 * limit chosen by bin count.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace {

// Pearson's chi-square statistic of observed counts against equal expectation.
double chiSquare(const std::vector<int>& counts, int draws) {
    // With 50000 draws in 10 bins each expects 5000; a bin holding 5100 adds 100 * 100 / 5000 = 2
    // to the sum.
    const double expected = double(draws) / double(counts.size());
    double sum = 0;
    for (int c : counts) sum += (c - expected) * (c - expected) / expected;
    return sum;
}

TEST(RandomTest, GeneratorMatchesThePublishedPcg32Sequence) {
    // First outputs of PCG32 (XSH-RR) for initial state 42 and stream 54, as listed
    // by the reference implementation's demo: a seed names the same sequence
    // everywhere, which replays depend on.
    sb::Random r(42);
    const std::array<uint32_t, 6> expected = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                              0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t e : expected) EXPECT_EQ(r.nextU32(), e);
}

TEST(RandomTest, ReseedingRestartsTheSequence) {
    sb::Random a(7);
    std::vector<float> first;
    // Each entry mixes a float draw and an integer draw, so both overloads must replay after
    // reseeding.
    for (int i = 0; i < 20; ++i) first.push_back(a.range(0.0f, 10.0f) + float(a.range(0, 100)));
    a.seed(7);
    sb::Random b(8);
    int differences = 0;
    for (int i = 0; i < 20; ++i) {
        float again = a.range(0.0f, 10.0f) + float(a.range(0, 100));
        EXPECT_EQ(again, first[i]);
        differences += (b.range(0.0f, 10.0f) + float(b.range(0, 100))) != first[i];
    }
    EXPECT_GT(differences, 15);  // another seed is another sequence
}

TEST(RandomTest, IntegerRangeStaysInBoundsAndEmptyRangesGiveMin) {
    struct Case {
        int min, max;
    };
    // The upper bound is exclusive, so {10, 11} can give only 10. The width of {INT_MIN, INT_MAX}
    // is 4294967295, which overflows an int if subtracted as one.
    const Case cases[] = {{0, 1}, {-3, 3}, {10, 11}, {INT_MIN, INT_MAX}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 1}};
    sb::Random r(1);
    for (const Case& c : cases) {
        for (int i = 0; i < 2000; ++i) {
            int v = r.range(c.min, c.max);
            ASSERT_GE(v, c.min) << c.min << ".." << c.max;
            ASSERT_LT(v, c.max) << c.min << ".." << c.max;
        }
    }
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 2), 5);
    EXPECT_EQ(r.range(INT_MAX, INT_MIN), INT_MAX);

    // The full span really is used: both halves come up about equally.
    int negative = 0;
    for (int i = 0; i < 10000; ++i) negative += r.range(INT_MIN, INT_MAX) < 0;
    // For 10000 even draws the standard deviation is 50, so 300 allows six of them.
    EXPECT_NEAR(negative, 5000, 300);
}

TEST(RandomTest, IntegerRangeIsUniform) {
    // 99.9% point of chi-square: 9 degrees of freedom 27.88, 4 degrees 18.47.
    struct Case {
        int min, max;
        double limit;
    };
    const Case cases[] = {{0, 10, 27.88}, {-2, 3, 18.47}, {1000, 1010, 27.88}};
    sb::Random r(2024);
    for (const Case& c : cases) {
        const int draws = 50000;
        std::vector<int> counts(size_t(c.max - c.min), 0);
        // Subtracting min turns a value into a bin index: for {-2, 3}, -2 goes to bin 0 and 2 to
        // bin 4.
        for (int i = 0; i < draws; ++i) counts[size_t(r.range(c.min, c.max) - c.min)]++;
        EXPECT_LT(chiSquare(counts, draws), c.limit) << c.min << ".." << c.max;
    }
}

TEST(RandomTest, FloatRangeIsInclusiveAndUniform) {
    struct Case {
        float min, max;
    };
    const Case cases[] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {3.0f, -3.0f}, {100.0f, 110.0f}};
    sb::Random r(99);
    for (const Case& c : cases) {
        // {3, -3} is given in reverse order, which the float overload accepts, so the bounds are
        // sorted before checking.
        const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        const int draws = 50000;
        std::vector<int> counts(10, 0);
        for (int i = 0; i < draws; ++i) {
            float v = r.range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            // A draw equal to hi scales to 10, one past the last bin, and is counted in bin 9.
            counts[std::min(size_t((v - lo) / (hi - lo) * 10.0f), size_t(9))]++;
        }
        EXPECT_LT(chiSquare(counts, draws), 27.88) << c.min << ".." << c.max;
    }
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);

    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.01);
}

}  // namespace
