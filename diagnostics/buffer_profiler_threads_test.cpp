// The processing thread times buffers while the UI thread copies logs, clears them, pauses and switches
// alerts, and a third thread builds and destroys profilers as a transform's preparation does. Run under
// ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "diagnostics/buffer_profiler.h"
#include "diagnostics/buffer_profiler_registry.h"
#include "diagnostics/profiler_test_support.h"

namespace DSP {
namespace {

TEST(BufferProfilerThreads, CopiesAreWholeWhileTheProcessingThreadWrites) {
    Testing::ProfilerRegistryFixture fixture;
    (void)fixture.Settings().SetBool("EnablePerfLogging", true);
    BufferProfilerRegistry& registry = fixture.Build();
    BufferProfiler profiler(registry, "Plugin", std::nullopt, 48000.0f);
    std::atomic<bool> done{false};

    std::thread processing([&] {
        // The frame count is the buffer's sequence number, so a copy mixing rows from before and after a
        // clear is out of order.
        for (uint32_t i = 1; i <= 200'000; ++i) {
            profiler.BeginBuffer(i);
            fixture.Clock().counter += 1000;
            profiler.EndBuffer();
        }
        done = true;
    });
    std::thread preparing([&] {
        while (!done) {
            const BufferProfiler transform(registry, "Plugin", 0u, 44100.0f);
        }
    });

    std::vector<BufferProfiler::Result> rows;
    uint64_t copies = 0;
    for (uint32_t round = 0; !done; ++round) {
        {
            const auto hold = registry.Lock();
            for (const BufferProfiler* listed : registry.GetProfilers())
                (void)listed->CopyLog(rows);
        }
        (void)profiler.CopyLog(rows);
        ++copies;
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_GE(rows[i].elapsedSeconds, 0.0f);
            if (i != 0) {
                ASSERT_LT(rows[i - 1].samples, rows[i].samples) << "row " << i;
            }
        }
        if (round % 8 == 0) profiler.RequestClear();
        if (round % 64 == 0) registry.SetPaused(round % 128 == 0);
        if (round % 96 == 0) registry.SetDropoutAlerts(round % 192 == 0);
    }
    processing.join();
    preparing.join();
    EXPECT_GT(copies, 0u);
}

}  // namespace
}  // namespace DSP
