/*
 * Checks the vector statistics against results worked out by hand and against a plain scan. The
 * first tests cover empty input, sums and deviations, and the index rules on short data. The last
 * one runs over a list of interchangeable MaxIndex implementations, built at run time from what
 * the processor supports. Each of them goes through the same fixed cases and the same random
 * vectors, and must agree on the index in both; the fixed cases also compare the value, down to
 * the sign of a zero.
 */
#include "platform/sigkit/stats.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace SigKit {
namespace {

TEST(Stats, EmptyInputFails) {
    // The pointers lead to real values, so the zero count alone must produce the empty result.
    const float f = 1.0f;
    const double d = 1.0;
    EXPECT_FALSE(Sum(&f, 0));
    EXPECT_FALSE(Sum(&d, 0));
    EXPECT_FALSE(Mean(&f, 0));
    EXPECT_FALSE(StdDev(&f, 0));
    EXPECT_FALSE(Dot(&f, &f, 0));
    EXPECT_FALSE(NormL2(&f, 0));
    EXPECT_FALSE(MaxIndex(&f, 0));
    EXPECT_FALSE(MinIndex(&f, 0));
    EXPECT_FALSE(Max(&f, 0));
    EXPECT_FALSE(Min(&f, 0));
    EXPECT_FALSE(Min(&d, 0));
}

TEST(Stats, MomentsOfKnownData) {
    const std::vector<float> values = {2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_EQ(*Sum(values.data(), values.size()), 40.0f);
    EXPECT_EQ(*Mean(values.data(), values.size()), 5.0f);
    // Σ (x - 5)² = 32; the sample deviation divides by n - 1 = 7.
    EXPECT_FLOAT_EQ(*StdDev(values.data(), values.size()), std::sqrt(32.0f / 7.0f));
    // For one value the divisor n - 1 would be 0; StdDev returns 0 before it gets that far.
    EXPECT_EQ(*StdDev(values.data(), 1), 0.0f);

    const std::vector<float> other = {1, 0, -1, 0.5f, 0, 0, 0, 2};
    EXPECT_EQ(*Dot(values.data(), other.data(), values.size()), 2 - 4 + 2 + 18.0f);
    const std::vector<float> threeFour = {3, 4};
    EXPECT_EQ(*NormL2(threeFour.data(), 2), 5.0f);
}

// Float accumulation would lose the small values next to a large one, or the spread next to an offset.
TEST(Stats, AccumulatesWithoutLosingSmallTerms) {
    // Floats near 1e8 are 8 apart, so a float total of 1e8 would stay put at every added 1. The
    // double total reaches 100001000, a multiple of 8, so the final rounding to float is exact.
    std::vector<float> values(1001, 1.0f);
    values[0] = 1e8f;
    EXPECT_EQ(*Sum(values.data(), values.size()), 1e8f + 1000.0f);

    // The mean is 10001.5 and the deviations are -1, 0 and 1, giving sqrt(2 / 2) = 1. Squaring the
    // raw values instead would give terms near 1e8, where float steps swallow that spread.
    const std::vector<float> offset = {10000.5f, 10001.5f, 10002.5f};
    EXPECT_FLOAT_EQ(*StdDev(offset.data(), offset.size()), 1.0f);
}

TEST(Stats, ExtremaReportTheFirstIndex) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 7 and -3 both occur twice, and only a strict comparison keeps the earlier index. The NaN
    // compares false either way, so it replaces neither best value. Seven values are too few for
    // the lanes, so MaxIndex scans here.
    const std::vector<float> values = {1, 7, -3, 7, nan, -3, 2};
    EXPECT_EQ(MaxIndex(values.data(), values.size())->value, 7.0f);
    EXPECT_EQ(MaxIndex(values.data(), values.size())->index, 1u);
    EXPECT_EQ(MinIndex(values.data(), values.size())->value, -3.0f);
    EXPECT_EQ(MinIndex(values.data(), values.size())->index, 2u);
    EXPECT_EQ(*Max(values.data(), values.size()), 7.0f);
    EXPECT_EQ(*Min(values.data(), values.size()), -3.0f);
    const std::vector<double> wide = {0.5, -0.25, 3};
    EXPECT_EQ(*Min(wide.data(), wide.size()), -0.25);
}

struct MaxIndexForm {
    const char* name;
    std::optional<Extremum> (*search)(const float*, std::size_t) noexcept;
};

// Each form that this processor can run.
std::vector<MaxIndexForm> MaxIndexForms() {
    std::vector<MaxIndexForm> forms = {{"SSE2", MaxIndex}};
    __builtin_cpu_init();
    // Without AVX2 the call would end in an illegal instruction, so on such a processor the list
    // holds the SSE2 form alone.
    if (__builtin_cpu_supports("avx2")) forms.push_back({"AVX2", MaxIndexAvx2});
    return forms;
}

// The SSE2 search runs in eight lanes of two chains from eight values on, a last group of four in the first
// chain; the AVX2 search takes the largest in sixteen lanes of two chains from sixteen on (a last group of
// eight in the first), then the first value equal to it. Both must still find what a scan from the front
// finds.
TEST(Stats, MaxIndexFindsWhatAScanFinds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> values;
        float value;
        std::uint32_t index;
    };
    // Ties are placed so that the winning index sits in a later lane than its rival. In "tie
    // across chains, second chain first" the 5 at index 9 falls in the last group of four and
    // lands in lane 1, while the 5 at index 5 is in lane 5. The reduction meets lane 1 first, and
    // only its index comparison brings the answer back to 5.
    const Case cases[] = {
        {"tie across lanes, later lane first", {0, 0, 5, 0, 0, 5, 0, 0, 0}, 5, 2},
        {"tie across lanes, earlier lane later", {0, 0, 0, 5, 0, 0, 0, 0, 5}, 5, 3},
        {"largest in the tail", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11, 10},
        {"-0 before +0", {-0.0f, -1, -1, -1, -1, +0.0f, -1, -1}, -0.0f, 0},
        {"NaN first wins", {nan, 1, 2, 3, 4, 5, 6, 7, 8}, nan, 0},
        {"NaN starting a lane is never chosen", {1, nan, 0, 0, 0, 3, 0, 0, 0}, 3, 5},
        {"all below the first", {9, 1, 2, 3, 4, 5, 6, 7}, 9, 0},
        {"tie across chains, second chain first", {0, 0, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0}, 5, 5},
        {"largest in the last group of four", {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 9, 0, 1}, 9, 10},
        // From here on long enough for the AVX2 lanes.
        {"wide: tie across chains, second chain first",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0},
         5,
         11},
        {"wide: tie across lanes of one chain, later lane first",
         {0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         7,
         6},
        {"wide: largest in the last group of eight",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0, 0, 0, 0, 99, 0, 0, 1},
         99,
         21},
        {"wide: largest in the tail after the groups",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0, 50, 2},
         50,
         25},
        {"wide: tie between the lanes and the tail",
         {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},
         4,
         3},
        {"wide: -0 before +0",
         {-0.0f, -1, -1, -1, -1, -1, -1, -1, -1, -1, +0.0f, -1, -1, -1, -1, -1, -1, +0.0f},
         -0.0f,
         0},
        {"wide: -0 before +0 in a later lane",
         {-1, -1, -1, -0.0f, -1, -1, -1, -1, -1, -1, -1, -1, +0.0f, -1, -1, -1, -1, -1, -1},
         -0.0f,
         3},
        {"wide: +0 before -0 in a later lane",
         {-1, -1, +0.0f, -1, -1, -1, -1, -1, -1, -0.0f, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         +0.0f,
         2},
        {"wide: NaN first wins", {nan, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, nan, 0},
        {"wide: NaNs in the lanes are never chosen",
         {1, nan, nan, nan, nan, nan, nan, nan, nan, 2, nan, nan, nan, nan, nan, nan, nan, nan},
         2,
         9},
        {"wide: all below the first", {9, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}, 9, 0},
    };
    for (const MaxIndexForm& form : MaxIndexForms()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.name) + ": " + c.name);
            const auto found = form.search(c.values.data(), c.values.size());
            ASSERT_TRUE(found);
            EXPECT_EQ(found->index, c.index);
            // NaN is unequal even to itself, so it needs its own check.
            if (std::isnan(c.value)) {
                EXPECT_TRUE(std::isnan(found->value));
            } else {
                // -0 and +0 compare equal, so the sign is compared separately to show that the
                // value came from the reported index.
                EXPECT_EQ(std::signbit(found->value), std::signbit(c.value));
                EXPECT_EQ(found->value, c.value);
            }
        }
        // Small integers make ties common; the lengths cover every remainder of both lane widths.
        std::mt19937 random(3);
        // The generator is seeded anew for each form, so all forms see the same vectors. With
        // seven levels, any vector longer than 7 must contain a repeat.
        std::uniform_int_distribution<int> level(0, 6);
        for (std::size_t n = 1; n < 70; ++n) {
            std::vector<float> values(n);
            for (float& v : values)
                v = static_cast<float>(level(random));
            // The reference answer: a strict comparison from the front moves only for a larger
            // value, so the first of equals stays.
            std::uint32_t first = 0;
            for (std::uint32_t i = 1; i < n; ++i) {
                if (values[i] > values[first]) first = i;
            }
            EXPECT_EQ(form.search(values.data(), n)->index, first) << form.name << " " << n;
        }
    }
}

}  // namespace
}  // namespace SigKit
