/*
 * Checks the Bessel function and the windows against independent references: the standard
 * library's Bessel function, a direct evaluation of the window formula, and properties such as
 * symmetry, unit mean and power complementarity. Comparisons are exact where both sides perform
 * the same roundings and use a tolerance elsewhere. The half-buffer variant is held to the full
 * one, so an error in the full window shows up in the direct evaluation instead.
 */
#include "dsp/framework/kernels/windows.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/kernels/instruction_set.h"

namespace DSP {
namespace {

TEST(BesselI0, MatchesTheStandardLibrary) {
    EXPECT_EQ(BesselI0(0.0), 1.0);
    for (double x : {1e-3, 0.5, 1.0, 3.7, 10.0, 14.0, 15.0, 31.4, 60.0, 200.0}) {
        SCOPED_TRACE(x);
        const double expected = std::cyl_bessel_i(0.0, x);
        // The tolerance is relative, because the values run from about 1 to beyond 1e80 at x =
        // 200.
        EXPECT_NEAR(BesselI0(x), expected, expected * 1e-14);
        EXPECT_EQ(BesselI0(-x), BesselI0(x));
    }
    EXPECT_TRUE(std::isinf(BesselI0(1000.0)));
    EXPECT_TRUE(std::isnan(BesselI0(std::nan(""))));
}

TEST(KaiserWindow, IsSymmetricWithItsPeakAtTheCentre) {
    std::vector<float> window(9, 1.0f);
    KaiserWindow(window, 14.0, false);
    EXPECT_EQ(window[4], 1.0f);
    // At i = 0 the ratio (i − c)/c is −1, so the root is 0 and the weight is I0(0) / I0(14) = 1 /
    // I0(14).
    EXPECT_FLOAT_EQ(window[0], static_cast<float>(1.0 / BesselI0(14.0)));
    for (std::size_t i = 0; i < window.size(); ++i)
        EXPECT_EQ(window[i], window[window.size() - 1 - i]) << i;
    // Checking the rise up to index 4 is enough: the fall after it follows from the symmetry
    // above.
    for (std::size_t i = 1; i <= 4; ++i)
        EXPECT_LT(window[i - 1], window[i]) << i;
}

// The second half reuses the first half's weights: each value must still be its own weight's product, and
// the normalising sum the one taken in index order, for odd and even lengths, on either instruction set
// (the series run four at a time).
TEST(KaiserWindow, EveryValueIsItsOwnWeightsProduct) {
    // Lifts the limit again on leaving the test, which would otherwise stay at whatever the loop
    // set last.
    struct RestoreLimit {
        ~RestoreLimit() { LimitInstructionSet(InstructionSet::kAvx2); }
    } restore;
    for (const InstructionSet set : {InstructionSet::kSse2, InstructionSet::kAvx2})
        for (std::size_t n : {1u, 2u, 7u, 8u, 257u, 4099u}) {
            LimitInstructionSet(set);
            SCOPED_TRACE(testing::Message() << n << (set == InstructionSet::kAvx2 ? " AVX2" : " SSE2"));
            std::vector<float> values(n);
            for (std::size_t i = 0; i < n; ++i)
                values[i] = 0.3f + 0.01f * static_cast<float>(i);  // not symmetric
            std::vector<float> expected = values;
            const double centre = static_cast<double>(n - 1) / 2.0;
            double sum = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                // A single value has centre 0, and 0/0 would give NaN; r = 0 gives it weight 1
                // instead.
                const double r = centre > 0.0 ? (static_cast<double>(i) - centre) / centre : 0.0;
                const double w = BesselI0(12.0 * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(12.0);
                sum += w;
                // The product is formed in double and rounded to float here, then rounded once
                // more after the scaling below. The exact comparison depends on these two
                // roundings in this order.
                expected[i] = static_cast<float>(expected[i] * w);
            }
            for (float& v : expected)
                v = static_cast<float>(v * (static_cast<double>(n) / sum));
            KaiserWindow(values, 12.0, true);
            EXPECT_EQ(values, expected);
        }
}

// The half kept of a mirrored buffer must come out as the whole buffer's first half, its mean normalised
// over all the values, for odd and even lengths.
TEST(KaiserWindowSymmetric, GivesTheWholeWindowsFirstHalf) {
    for (std::size_t n : {1u, 2u, 7u, 8u, 4099u}) {
        for (bool normalise : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (normalise ? " normalised" : ""));
            std::vector<float> whole(n);
            for (std::size_t i = 0; i < n; ++i)
                whole[i] = 0.3f + 0.01f * static_cast<float>(std::min(i, n - 1 - i));
            // Rounding up keeps the middle value of an odd length: 4 values for n = 7 and also for
            // n = 8.
            std::vector<float> half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>((n + 1) / 2));
            KaiserWindow(whole, 12.0, normalise);
            KaiserWindowSymmetric(half, n, 12.0, normalise);
            whole.resize(half.size());
            EXPECT_EQ(half, whole);
        }
    }
}

TEST(KaiserWindow, MultipliesTheValuesAlreadyThere) {
    std::vector<float> ones(16, 1.0f), twos(16, 2.0f);
    KaiserWindow(ones, 15.0, false);
    KaiserWindow(twos, 15.0, false);
    // Doubling a float is exact, so the two windows must agree to the last bit.
    for (std::size_t i = 0; i < ones.size(); ++i)
        EXPECT_EQ(twos[i], 2.0f * ones[i]) << i;
}

TEST(KaiserWindow, NormalisedWindowHasMeanOne) {
    for (std::size_t n : {1u, 2u, 63u, 64u, 1000u}) {
        SCOPED_TRACE(n);
        std::vector<float> window(n, 1.0f);
        KaiserWindow(window, 14.0, true);
        // The 0.0 start value makes the sum run in double, leaving mainly the float rounding of
        // the values for the tolerance to absorb.
        const double mean = std::accumulate(window.begin(), window.end(), 0.0) / static_cast<double>(n);
        EXPECT_NEAR(mean, 1.0, 1e-6);
    }
}

TEST(KaiserBesselDerivedWindow, IsPowerComplementary) {
    for (std::size_t n : {2u, 8u, 64u, 256u}) {
        for (double alpha : {1.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << "N " << n << " alpha " << alpha);
            // The −1 fill exposes unwritten entries: the first half must be positive and the
            // second must equal its mirror.
            std::vector<double> w(n, -1.0);
            KaiserBesselDerivedWindow(w, alpha);
            for (std::size_t i = 0; i < n / 2; ++i) {
                // For n = 8 and i = 0 the partner w[4] mirrors w[3], so the squares are v(0)/S and
                // (v(0) + … + v(3))/S, S being the sum of v(0) … v(4). They add up to 1 because
                // v(0) = v(4).
                EXPECT_NEAR(w[i] * w[i] + w[i + n / 2] * w[i + n / 2], 1.0, 1e-14) << i;
                EXPECT_EQ(w[i], w[n - 1 - i]) << i;
                EXPECT_GT(w[i], 0.0) << i;
            }
        }
    }
}

TEST(KaiserBesselDerivedWindow, LeavesAnOddBufferUntouched) {
    std::vector<double> w(7, -1.0);
    KaiserBesselDerivedWindow(w, 4.0);
    EXPECT_EQ(w, std::vector<double>(7, -1.0));
}

}  // namespace
}  // namespace DSP
