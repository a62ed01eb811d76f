/*
 * Checks the rounding of sizes to orders, planning inside and beyond the kit's range, and a
 * forward and inverse pass through the owning wrapper.
 */
#include "dsp/framework/kernels/fft_state.h"

#include <limits>
#include <new>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace IPP {
namespace {

TEST(OrderForSize, IsTheSmallestPowerOfTwoThatHoldsTheSize) {
    struct OrderCase {
        std::uint32_t size, order;
    };
    // The last two sizes need 2^32, which 32 bits cannot hold; OrderForSize shifts a 64-bit one,
    // so it answers 32 instead of overflowing.
    constexpr OrderCase kCases[] = {
        {0, 0},
        {1, 0},
        {2, 1},
        {3, 2},
        {1000, 10},
        {1024, 10},
        {1025, 11},
        {1u << 31, 31},
        {(1u << 31) + 1, 32},
        {std::numeric_limits<std::uint32_t>::max(), 32},  // beyond every kit order
    };
    for (const auto& c : kCases)
        EXPECT_EQ(OrderForSize(c.size), c.order) << c.size;
}

TEST(FFTState, IsCreatedForEveryOrderTheKitPlans) {
    for (std::uint32_t order : {0u, 1u, 10u}) {
        const auto state = CreateFFTState(order);
        ASSERT_NE(state, nullptr) << order;
        EXPECT_EQ(state->GetOrder(), order);
        EXPECT_GT(state->workSize, 0u);
    }
    EXPECT_EQ(CreateFFTState(SigKit::kMaxFftOrder + 1), nullptr);
    EXPECT_EQ(CreateFFTState(31), nullptr);
}

TEST(FFTImpl, RoundTripsAtTheSizeItRoundsUpTo) {
    FFTImpl<FFTState_Float, float> fft(1000);
    EXPECT_EQ(fft.GetOrder(), 10u);
    EXPECT_EQ(fft.GetSize(), 1024u);

    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1, 1);
    // 1000 rounds up to 1024 points, whose packed spectrum takes 1024 + 2 = 1026 floats.
    std::vector<float> x(1024), spectrum(1026), back(1024);
    for (auto& s : x)
        s = uniform(random);
    fft.Forward(x.data(), spectrum.data());
    fft.Inverse(spectrum.data(), back.data());
    // The inverse already divides by N, so the samples come back without further scaling.
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(back[i], x[i], 1e-5) << i;

    const std::unique_ptr<DSP::FFTImpl<float>> owned = std::make_unique<FFTImpl<FFTState_Float, float>>(8);
    EXPECT_NE(owned, nullptr);
}

TEST(FFTImpl, ThrowsForASizeTheKitCannotPlan) {
    using Impl = FFTImpl<FFTState_Float, float>;
    // Order 31 is refused, so CreateFFTState returns null and the constructor throws before it
    // reads workSize.
    EXPECT_THROW(Impl(1u << 31), std::bad_alloc);
}

}  // namespace
}  // namespace IPP
