/*
 * Checks the cosine transform against a direct double-precision sum, against known five-point
 * results, and across its SSE2 and AVX2 paths. Random supplies repeatable input, Transformed runs
 * one transform into a marked buffer, and DirectDct gives the reference. Accuracy tests allow a
 * tolerance, while those for in-place use, instruction sets and magnitudes demand equal values or
 * equal bits. A DCT picks its path when it is constructed, so the instruction-set limit must be
 * set before the object is declared.
 */
#include "dsp/framework/kernels/dct.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sigkit/complex.h"

namespace {

using Points = std::vector<float>;

// y[k] = ½ (f[0] + (−1)^k f[n]) + Σ_{j=1}^{n−1} f[j] cos(π j k / n), in double precision.
std::vector<double> DirectDct(const Points& f) {
    // Needs at least one point: an empty f would wrap n round to a huge value.
    const std::size_t n = f.size() - 1;
    std::vector<double> y(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
        // The end points count half, and the last one changes sign with k: a lone 1 there gives
        // 0.5 for even k and -0.5 for odd k.
        double sum = 0.5 * (f[0] + (k % 2 == 0 ? 1.0 : -1.0) * f[n]);
        for (std::size_t j = 1; j < n; ++j) {
            sum += f[j] * std::cos(std::numbers::pi * static_cast<double>(j * k) / static_cast<double>(n));
        }
        y[k] = sum;
    }
    return y;
}

// The generator is seeded by the caller, so a failing case comes back with the same points on the
// next run.
Points Random(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1, 1);
    Points points(count);
    for (auto& p : points)
        p = uniform(random);
    return points;
}

Points Transformed(DCT& dct, const Points& source) {
    // The -99 fill marks outputs that were not written, which is how the refusal test sees that
    // Transform did nothing.
    Points out(source.size(), -99.0f);
    dct.Transform(source.data(), out.data());
    return out;
}

TEST(DCT, GivesTheKnownTransformsOfFivePoints) {
    struct ExampleCase {
        const char* name;
        Points source, expected;
    };
    // For five points n is 4. The constant input gives y[0] = ½ (1 + 1) + 3 = 4; at k = 1 the ends
    // cancel and so do cos 45° and cos 135°, which leaves 0.
    const ExampleCase kCases[] = {
        {"first point", {1, 0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"last point", {0, 0, 0, 0, 1}, {0.5f, -0.5f, 0.5f, -0.5f, 0.5f}},
        {"constant", {1, 1, 1, 1, 1}, {4, 0, 0, 0, 0}},
    };
    DCT dct;
    ASSERT_TRUE(dct.Setup(5));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Points y = Transformed(dct, c.source);
        for (std::size_t k = 0; k < y.size(); ++k)
            EXPECT_NEAR(y[k], c.expected[k], 1e-6) << k;
    }
}

TEST(DCT, MatchesTheDirectFormula) {
    // With n = 2 neither fold loop runs, with 4 only the scalar one does, and from 32 on both the
    // four-wide and the scalar loop take part.
    for (std::uint32_t n : {2u, 4u, 32u, 256u}) {
        SCOPED_TRACE(n);
        DCT dct;
        ASSERT_TRUE(dct.Setup(n + 1));
        const Points f = Random(n + 1, n);
        const Points y = Transformed(dct, f);
        const auto expected = DirectDct(f);
        // The tolerance grows with n because each output sums n + 1 rounded terms: 4e-6 for n = 2,
        // 5.12e-4 for n = 256.
        for (std::size_t k = 0; k <= n; ++k)
            EXPECT_NEAR(y[k], expected[k], 2e-6 * n) << k;
    }
}

TEST(DCT, InPlaceGivesTheSameValues) {
    for (std::uint32_t n : {2u, 32u}) {
        SCOPED_TRACE(n);
        DCT dct;
        ASSERT_TRUE(dct.Setup(n + 1));
        Points data = Random(n + 1, 40 + n);
        const Points separate = Transformed(dct, data);
        dct.Transform(data.data(), data.data());
        EXPECT_EQ(data, separate);
    }
}

TEST(DCT, TwiceReturnsHalfNTimesTheInput) {
    constexpr std::uint32_t kN = 32;
    DCT dct;
    ASSERT_TRUE(dct.Setup(kN + 1));
    const Points f = Random(kN + 1, 9);
    const Points twice = Transformed(dct, Transformed(dct, f));
    // With n = 32 the factor is 16, so an input of 0.25 has to come back as 4.
    for (std::size_t k = 0; k <= kN; ++k)
        EXPECT_NEAR(twice[k], f[k] * kN / 2, 1e-4) << k;
}

// The folding only works for n a power of two; any other count would transform with the wrong size.
TEST(DCT, RefusesPointCountsItCannotTransform) {
    DCT dct;
    // 0, 1 and 2 are below the minimum of three points; 4, 6 and 34 give n = 3, 5 and 33, none a
    // power of two.
    for (std::uint32_t count : {0u, 1u, 2u, 4u, 6u, 34u})
        EXPECT_FALSE(dct.Setup(count)) << count;
    EXPECT_EQ(dct.GetPointCount(), 0u);
    const Points untouched = Transformed(dct, {1, 2, 3});
    EXPECT_EQ(untouched, Points(3, -99.0f));

    ASSERT_TRUE(dct.Setup(3));
    // Ten points mean n = 9, which Setup rejects before it changes a member, so the three-point
    // set-up stays usable.
    EXPECT_FALSE(dct.Setup(10));
    EXPECT_EQ(dct.GetPointCount(), 3u) << "a refused set-up keeps the previous one";
}

// The AVX2 build of the folds must give the SSE2 build's bits, in place too.
TEST(DCT, AvxPathGivesTheSseBits) {
    if (!DSP::IsSupported(DSP::InstructionSet::kAvx2)) GTEST_SKIP() << "this processor has no AVX2";
    // Each object reads the limit once, in a member initialiser, so narrow stays on SSE2 after the
    // limit is raised for wide.
    DSP::LimitInstructionSet(DSP::InstructionSet::kSse2);
    DCT narrow;
    DSP::LimitInstructionSet(DSP::InstructionSet::kAvx2);
    DCT wide;
    for (const std::uint32_t points : {3u, 9u, 33u, 257u, 1025u}) {
        SCOPED_TRACE(points);
        ASSERT_TRUE(narrow.Setup(points));
        ASSERT_TRUE(wide.Setup(points));
        const Points f = Random(points, points);
        const Points a = Transformed(narrow, f), b = Transformed(wide, f);
        Points inPlace = f;
        wide.Transform(inPlace.data(), inPlace.data());
        for (std::uint32_t k = 0; k < points; ++k) {
            // Comparing bits is stricter than comparing floats, which would take 0 and -0 as
            // equal.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a[k]), std::bit_cast<std::uint32_t>(b[k])) << k;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a[k]), std::bit_cast<std::uint32_t>(inPlace[k])) << k;
        }
    }
}

// The magnitudes folded in must give the bits of taking them first, on either path, for any number of
// outputs, and with the outputs written over the complex values themselves.
TEST(DCT, MagnitudesGiveTheBitsOfTransformingTheirValues) {
    struct CountCase {
        const char* name;
        std::uint32_t less;  // outputs left out
    };
    constexpr CountCase kCounts[] = {
        {"all", 0}, {"all but the last", 1}, {"an even count", 2}, {"an odd count", 3}, {"none", 1025},
    };
    std::vector<DSP::InstructionSet> sets{DSP::InstructionSet::kSse2};
    if (DSP::IsSupported(DSP::InstructionSet::kAvx2)) sets.push_back(DSP::InstructionSet::kAvx2);
    for (const DSP::InstructionSet set : sets) {
        // The limit only has to hold while dct is constructed; it is raised again at once so that
        // it does not carry over into later objects.
        DSP::LimitInstructionSet(set);
        DCT dct;
        DSP::LimitInstructionSet(DSP::InstructionSet::kAvx2);
        for (const std::uint32_t points : {3u, 9u, 33u, 257u, 1025u}) {
            ASSERT_TRUE(dct.Setup(points));
            const Points complex = Random(2 * points, points + 1);
            Points magnitudes(points);
            // The reference takes the magnitudes first and then transforms them on the same
            // object, so both results come from the same instruction set.
            SigKit::Magnitude(complex.data(), magnitudes.data(), points);
            const Points expected = Transformed(dct, magnitudes);
            for (const auto& c : kCounts) {
                SCOPED_TRACE(testing::Message() << points << " points, " << c.name);
                // The min keeps the unsigned subtraction from wrapping: 33 points give counts of
                // 33, 32, 31, 30 and 0.
                const std::uint32_t count = points - std::min(points, c.less);
                Points out(points, -99.0f);
                dct.TransformMagnitudes(complex.data(), out.data(), count);
                Points inPlace = complex;
                dct.TransformMagnitudes(inPlace.data(), inPlace.data(), count);
                // Outputs past count must still hold the -99 fill in the separate buffer. The
                // in-place buffer is compared only up to count, since beyond it lie complex input
                // values.
                for (std::uint32_t k = 0; k < points; ++k) {
                    const float wanted = k < count ? expected[k] : -99.0f;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(out[k]), std::bit_cast<std::uint32_t>(wanted))
                        << k;
                    if (k < count) {
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(inPlace[k]),
                                  std::bit_cast<std::uint32_t>(wanted))
                            << k;
                    }
                }
            }
        }
    }
}

}  // namespace
