/*
 * Checks how the holder picks an order for a size, when it keeps or replaces its state, and that a
 * failed SetSize leaves it empty. Each test builds its own holder, and transforms take effect only
 * after SetSize.
 */
#include "dsp/framework/kernels/fft_holder.h"

#include <gtest/gtest.h>

namespace IPP {
namespace {

TEST(FFTHolder, MakesTheOrderForItsSize) {
    struct SizeCase {
        std::uint32_t size, order;
    };
    constexpr SizeCase kCases[] = {{1, 1}, {2, 1}, {3, 2}, {1000, 10}, {1024, 10}, {1025, 11}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.size);
        FFTHolder holder;
        holder.SetSize(c.size);
        ASSERT_NE(holder.GetState(), nullptr);
        EXPECT_EQ(holder.GetState()->GetOrder(), c.order);
        EXPECT_EQ(holder.GetSize(), c.size);
        EXPECT_NE(holder.GetWorkBuffer(), nullptr);
    }
}

TEST(FFTHolder, KeepsItsStateForTheSameSizeAndReplacesItForAnother) {
    FFTHolder holder;
    holder.SetSize(0);
    EXPECT_EQ(holder.GetState(), nullptr);

    holder.SetSize(1024);
    const FFTState_Float* first = holder.GetState();
    holder.SetSize(1024);
    // The same pointer shows that the state was kept, not rebuilt.
    EXPECT_EQ(holder.GetState(), first);

    holder.SetSize(64);
    EXPECT_EQ(holder.GetOrder(), 6u);
    holder.SetSize(0);
    EXPECT_EQ(holder.GetState(), nullptr);
    EXPECT_EQ(holder.GetOrder(), 0u);
}

TEST(FFTHolder, TransformsWithItsOwnState) {
    FFTHolder holder;
    float x[4] = {1, 2, 3, 4}, spectrum[6] = {}, back[4] = {};
    holder.Forward(x, spectrum);  // no state yet: nothing happens
    EXPECT_EQ(spectrum[0], 0.0f);

    holder.SetSize(4);
    holder.Forward(x, spectrum);
    // Bin 0 is the sum 1 + 2 + 3 + 4 = 10; index 4 is the real part of bin 2, 1 - 2 + 3 - 4 = -2.
    EXPECT_EQ(spectrum[0], 10.0f);
    EXPECT_EQ(spectrum[4], -2.0f);
    holder.Inverse(spectrum, back);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(back[i], x[i]) << i;
}

TEST(FFTHolder, IsLeftEmptyWhenTheKitCannotPlan) {
    FFTHolder holder;
    holder.SetSize(16);
    // The 16-point state is released before the new one is attempted, so the throw leaves nothing
    // behind.
    EXPECT_THROW(holder.SetSize(1u << 31), std::bad_alloc);
    EXPECT_EQ(holder.GetState(), nullptr);
    EXPECT_EQ(holder.GetSize(), 0u);
}

}  // namespace
}  // namespace IPP
