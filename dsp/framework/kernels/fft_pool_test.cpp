/*
 * Checks that the pool creates states only in Prepare, publishes them through Get and the prepared
 * mask, and shares one work buffer that only grows. The fixture gives each test a fresh pool, and
 * WorkBytes supplies the buffer size to expect for an order. The later tests run real transforms
 * through the shared buffer and let several threads prepare the same orders at once.
 */
#include "dsp/framework/kernels/fft_pool.h"

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sigkit/fft.h"

namespace Util {
namespace {

// The query result is dereferenced unchecked, so pass only orders the kit can plan.
std::size_t WorkBytes(std::uint32_t order) {
    return SigKit::QueryRealFftSizes(order)->workBytes;
}

class FFTPoolTest : public testing::Test {
protected:
    FFTPool pool{String("PluginFFTPool")};
};

TEST_F(FFTPoolTest, StartsEmptyWithANamedLock) {
    EXPECT_EQ(pool.GetName(), "PluginFFTPool");
    EXPECT_EQ(pool.GetLock().Name(), "PluginFFTPool Critical Section");
    EXPECT_EQ(pool.GetPreparedMask(), 0u);
    EXPECT_EQ(pool.GetWorkBuffer(), nullptr);
    EXPECT_EQ(pool.GetWorkBufferSize(), 0u);
    for (std::uint32_t order = 0; order < FFTPool::kOrderCount; ++order)
        EXPECT_EQ(pool.Get(order), nullptr);
}

TEST_F(FFTPoolTest, PrepareMakesTheOrderAvailableAndMarksIt) {
    pool.Prepare(10);
    pool.Prepare(3);
    IPP::FFTState_Float* state = pool.Get(10);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetOrder(), 10u);
    EXPECT_EQ(pool.GetPreparedMask(), (1u << 10) | (1u << 3));

    pool.Prepare(10);
    EXPECT_EQ(pool.Get(10), state) << "a prepared order is never re-created";
}

// Creating a state plans and allocates: Get runs on the audio path, so it only hands out prepared states.
TEST_F(FFTPoolTest, GetCreatesNothing) {
    EXPECT_EQ(pool.Get(9), nullptr);
    EXPECT_EQ(pool.Get(9), nullptr);
    EXPECT_EQ(pool.GetWorkBuffer(), nullptr);
    EXPECT_EQ(pool.GetPreparedMask(), 0u);
    pool.Prepare(9);
    EXPECT_NE(pool.Get(9), nullptr);
    EXPECT_EQ(pool.GetPreparedMask(), 1u << 9);
}

TEST_F(FFTPoolTest, RefusesOrdersWithoutASlotOrAPlan) {
    // 32 and 40 fail the slot check. 31 has a slot, but no state can be made for it, so Prepare
    // returns before it grows the buffer or sets the bit.
    for (std::uint32_t order : {SigKit::kMaxFftOrder + 1, 31u, 32u, 40u}) {
        SCOPED_TRACE(order);
        pool.Prepare(order);
        EXPECT_EQ(pool.Get(order), nullptr);
    }
    EXPECT_EQ(pool.GetPreparedMask(), 0u);
    EXPECT_EQ(pool.GetWorkBufferSize(), 0u);
}

TEST_F(FFTPoolTest, WorkBufferFitsTheLargestPreparedOrderAndNeverShrinks) {
    pool.Prepare(10);
    EXPECT_EQ(pool.GetWorkBufferSize(), WorkBytes(10));
    pool.Prepare(12);
    EXPECT_EQ(pool.GetWorkBufferSize(), WorkBytes(12));
    const std::uint8_t* buffer = pool.GetWorkBuffer();
    // Order 8 needs fewer bytes than the buffer already has, so both size and pointer stay as they
    // were.
    pool.Prepare(8);
    EXPECT_EQ(pool.GetWorkBufferSize(), WorkBytes(12));
    EXPECT_EQ(pool.GetWorkBuffer(), buffer);
}

// A user that took the work buffer before the pool grew keeps a valid buffer for the orders it had.
TEST_F(FFTPoolTest, GrowthKeepsEarlierWorkBuffersValid) {
    pool.Prepare(6);
    std::uint8_t* early = pool.GetWorkBuffer();
    pool.Prepare(13);
    ASSERT_NE(pool.GetWorkBuffer(), early);

    // Order 6 means 64 real points, whose packed spectrum is 33 complex bins, or 66 floats.
    std::vector<float> x(64, 1.0f), spectrum(66);
    pool.Get(6)->Forward(x.data(), spectrum.data(), early);  // ASan reports a use after free here otherwise
    // A constant signal puts its whole sum, 64 × 1, into bin 0 and leaves the real parts of the
    // other bins at zero.
    EXPECT_EQ(spectrum[0], 64.0f);
    for (std::size_t bin = 1; bin <= 32; ++bin)
        EXPECT_EQ(spectrum[2 * bin], 0.0f) << bin;
}

TEST_F(FFTPoolTest, TransformsRoundTripThroughTheSharedBuffer) {
    pool.Prepare(5);
    pool.Prepare(7);
    for (std::uint32_t order : {5u, 7u}) {
        SCOPED_TRACE(order);
        const std::size_t n = std::size_t{1} << order;
        std::vector<float> x(n), spectrum(n + 2), back(n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = static_cast<float>(i % 5) - 2.0f;
        // The buffer is fetched after both orders are prepared, so it is large enough for either.
        pool.Get(order)->Forward(x.data(), spectrum.data(), pool.GetWorkBuffer());
        pool.Get(order)->Inverse(spectrum.data(), back.data(), pool.GetWorkBuffer());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], x[i], 1e-5) << i;
    }
}

// Threads racing to prepare the same orders create each state once and see every bit set.
TEST_F(FFTPoolTest, ConcurrentPreparesCreateEachOrderOnce) {
    constexpr std::uint32_t kOrders[] = {4, 5, 6, 7};
    std::vector<std::thread> threads;
    // Each thread writes only its own row, and the rows are read after the joins, so the table
    // needs no lock.
    std::vector<std::array<IPP::FFTState_Float*, 4>> seen(6);
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([this, t, &kOrders, &seen] {
            for (std::size_t i = 0; i < 4; ++i) {
                // The start is rotated by thread: thread 0 goes 4, 5, 6, 7 and thread 1 goes 5, 6,
                // 7, 4. Threads 4 and 5 repeat the sequences of 0 and 1, so they compete for the
                // same order.
                const std::uint32_t order = kOrders[(i + t) % 4];
                pool.Prepare(order);
                seen[t][(i + t) % 4] = pool.Get(order);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Bits 4 to 7 are 16 + 32 + 64 + 128 = 0xF0.
    EXPECT_EQ(pool.GetPreparedMask(), 0xF0u);
    for (std::size_t t = 0; t < seen.size(); ++t) {
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(seen[t][i], pool.Get(kOrders[i])) << t << " " << i;
    }
    // Whatever order the threads finish in, the size settles at the need of the largest order, 7.
    EXPECT_EQ(pool.GetWorkBufferSize(), WorkBytes(7));
}

}  // namespace
}  // namespace Util
