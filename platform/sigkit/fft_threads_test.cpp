#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sigkit/fft_test_support.h"

namespace SigKit {
namespace {

// FFTW's planner is not thread-safe: the kit serialises it, so states may be planned from several threads.
TEST(RealFft, PlansConcurrently) {
    std::vector<std::thread> threads;
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &ok] {
            const std::uint32_t order = 4 + static_cast<std::uint32_t>(t % 4);
            const PlannedFft fft(order);
            const std::size_t n = std::size_t{1} << order;
            std::vector<float> x(n, 1.0f), packed(n + 2);
            ok[t] =
                fft.spec != nullptr &&
                ForwardRealToPacked(x.data(), packed.data(), fft.spec, fft.work.get()) == FftStatus::kOk &&
                packed[0] == static_cast<float>(n);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_TRUE(ok[t]) << "thread " << t;
}

}  // namespace
}  // namespace SigKit
