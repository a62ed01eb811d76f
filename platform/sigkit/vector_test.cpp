/*
 * Compares the vector routines with independent scalar formulas and with small results worked out
 * by hand. A table pairs each float routine with its formula, and one test drives every pair over
 * many lengths and start offsets, checking the elements around the written range as well. The
 * remaining tests use short vectors for what the table leaves out: shared buffers, overlapping
 * moves, fills and copies of doubles, and conversions.
 */
#include "platform/sigkit/vector.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sigkit/memory.h"

namespace SigKit {
namespace {

// Vectorised loops go wrong at remainders and misaligned starts: every length up to 67 at every offset
// within a cache line must give what the one-line scalar formula gives, bit for bit.
struct BinaryCase {
    const char* name;
    // One signature for all routines, so the test can drive them alike; a wrapper ignores the
    // arguments its routine has no use for.
    std::function<void(const float*, const float*, float*, std::size_t)> run;
    std::function<float(float, float, float)> expected;  // (a, b, previous destination)
};

// The in-place routines take a as source and update d, so their formulas start from the previous
// destination value. Constants such as 0.3f appear in both the call and the formula and must be
// changed together.
const BinaryCase kBinaryCases[] = {
    {"Add", [](auto a, auto b, auto d, auto n) { Add(a, b, d, n); },
     [](float a, float b, float) { return a + b; }},
    {"Sub", [](auto a, auto b, auto d, auto n) { Sub(a, b, d, n); },
     [](float a, float b, float) { return a - b; }},
    {"Mul", [](auto a, auto b, auto d, auto n) { Mul(a, b, d, n); },
     [](float a, float b, float) { return a * b; }},
    {"AddInPlace", [](auto a, auto, auto d, auto n) { AddInPlace(a, d, n); },
     [](float a, float, float d) { return d + a; }},
    {"MulInPlace", [](auto a, auto, auto d, auto n) { MulInPlace(a, d, n); },
     [](float a, float, float d) { return d * a; }},
    {"MulC", [](auto a, auto, auto d, auto n) { MulC(a, 0.3f, d, n); },
     [](float a, float, float) { return a * 0.3f; }},
    {"MulCInPlace", [](auto, auto, auto d, auto n) { MulCInPlace(-1.7f, d, n); },
     [](float, float, float d) { return d * -1.7f; }},
    {"AddProduct", [](auto a, auto b, auto d, auto n) { AddProduct(a, b, d, n); },
     [](float a, float b, float d) {
         // Rounded on its own before the sum, in the same two steps as AddProduct.
         const float product = a * b;
         return d + product;
     }},
    {"ThresholdBelow", [](auto a, auto, auto d, auto n) { ThresholdBelow(a, 0.25f, d, n); },
     [](float a, float, float) { return a < 0.25f ? 0.25f : a; }},
    {"Ln", [](auto a, auto, auto d, auto n) { Ln(a, d, n); },
     [](float a, float, float) { return std::log(a); }},
    {"Exp", [](auto a, auto, auto d, auto n) { Exp(a, d, n); },
     [](float a, float, float) { return std::exp(a); }},
    {"Sqrt", [](auto a, auto, auto d, auto n) { Sqrt(a, d, n); },
     [](float a, float, float) { return std::sqrt(a); }},
};

TEST(RealVector, MatchesScalarFormulaAtEveryLengthAndOffset) {
    // The largest offset is 15, so the longest range ends before index 82 of 83 and at least one
    // element is left behind it to show an overrun.
    constexpr std::size_t kMaxLength = 67, kSpace = kMaxLength + 16;
    AlignedPtr<float[]> a{MallocFloat(kSpace)}, b{MallocFloat(kSpace)}, d{MallocFloat(kSpace)};
    for (std::size_t i = 0; i < kSpace; ++i) {
        // a runs from 0.1 to about 4.54: always positive, so Ln and Sqrt give no NaN, which would
        // fail the equality check, and on both sides of the 0.25 threshold. b takes both signs.
        // The periods 13 and 7 repeat together only after 91 elements, so no pair of inputs occurs
        // twice in the buffer.
        a[i] = 0.1f + 0.37f * static_cast<float>(i % 13);
        b[i] = 1.0f - 0.21f * static_cast<float>(i % 7);
    }
    for (const auto& c : kBinaryCases) {
        SCOPED_TRACE(c.name);
        // Offsets 0, 3, 6, 9, 12 and 15 floats start 0 to 60 bytes past the aligned block.
        for (std::size_t offset = 0; offset < 16; offset += 3) {
            for (std::size_t length = 0; length <= kMaxLength; ++length) {
                // Refilled for every run, since the previous one overwrote part of d and the
                // in-place routines read it.
                for (std::size_t i = 0; i < kSpace; ++i)
                    d[i] = 2.0f + static_cast<float>(i);
                c.run(a.get() + offset, b.get() + offset, d.get() + offset, length);
                for (std::size_t i = 0; i < kSpace; ++i) {
                    const float before = 2.0f + static_cast<float>(i);
                    // For offset 3 and length 5, indices 3 to 7 must hold results, while d[8] must
                    // still be 10.
                    const bool inside = i >= offset && i < offset + length;
                    const float want = inside ? c.expected(a[i], b[i], before) : before;
                    ASSERT_EQ(d[i], want) << "offset " << offset << " length " << length << " index " << i;
                }
            }
        }
    }
}

TEST(RealVector, DestinationMayBeASource) {
    std::vector<double> a = {1, 2, 3, 4, 5}, b = {10, 20, 30, 40, 50};
    Add(a.data(), b.data(), a.data(), a.size());
    EXPECT_EQ(a, (std::vector<double>{11, 22, 33, 44, 55}));
    // a already holds the sums, so the first product is 11 * 10 = 110.
    Mul(a.data(), b.data(), b.data(), b.size());
    EXPECT_EQ(b, (std::vector<double>{110, 440, 990, 1760, 2750}));
    AddInPlace(a.data(), a.data(), a.size());
    EXPECT_EQ(a, (std::vector<double>{22, 44, 66, 88, 110}));
}

TEST(RealVector, MoveHandlesOverlapInBothDirections) {
    std::vector<float> up(10), down(10);
    std::iota(up.begin(), up.end(), 0.0f);
    std::iota(down.begin(), down.end(), 0.0f);
    // A plain forward copy would read elements it had already overwritten and repeat 0, 1, 2 to
    // the end. The second call shifts the other way, where a backward copy would go wrong.
    Move(up.data(), up.data() + 3, 7);
    Move(down.data() + 3, down.data(), 7);
    EXPECT_EQ(up, (std::vector<float>{0, 1, 2, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(down, (std::vector<float>{3, 4, 5, 6, 7, 8, 9, 7, 8, 9}));
}

TEST(RealVector, FillsAndCopiesDoubles) {
    std::vector<double> values(5, 7.0), copy(5);
    // Counts smaller than the vector leave the 7s at the end to show that the fill stops in time.
    Set(-2.5, values.data(), 3);
    EXPECT_EQ(values, (std::vector<double>{-2.5, -2.5, -2.5, 7, 7}));
    Zero(values.data() + 1, 2);
    Copy(values.data(), copy.data(), values.size());
    EXPECT_EQ(copy, (std::vector<double>{-2.5, 0, 0, 7, 7}));
}

TEST(RealVector, ConvertsBetweenPrecisionsRoundingToNearest) {
    // 1e-9 is far below half the float step above 1, about 6e-8, so that value rounds to 1; 1e300
    // exceeds the float range.
    const std::vector<double> wide = {0.1, 1.0 + 1e-9, -3.0, 1e300};
    std::vector<float> narrow(wide.size());
    Convert(wide.data(), narrow.data(), wide.size());
    EXPECT_EQ(narrow[0], 0.1f);
    EXPECT_EQ(narrow[1], 1.0f);
    EXPECT_EQ(narrow[2], -3.0f);
    EXPECT_EQ(narrow[3], std::numeric_limits<float>::infinity());
    std::vector<double> back(wide.size());
    Convert(narrow.data(), back.data(), narrow.size());
    // Widening keeps the float's value and does not bring back the double 0.1.
    EXPECT_EQ(back[0], static_cast<double>(0.1f));
}

}  // namespace
}  // namespace SigKit
