/*
 * Floods one element with a million numbered commands from the test's own thread while a second
 * thread keeps processing blocks, then checks that the audio steps ran in posting order and that
 * the host heard of each command's end. The posting thread also idles, because that is where
 * commands coming back from the audio side are finished.
 */
#include "dsp/framework/elements/element_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "dsp/framework/commands/commands_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"

namespace {

TEST(ElementCommandsStress, AMillionCommandsFromTheGuiThreadRunInOrderAndAllFinish) {
    constexpr uint64_t kCommands = 1'000'000;
    DSP::TestElementHost host;
    host.live = true;
    DSP::TestElement element(&host, "E", 48000.0f, 0);
    uint64_t nextOnAudio = 0, outOfOrder = 0;  // audio thread only, read after it is joined
    std::atomic<bool> stop{false};

    std::thread audio([&] {
        std::vector<float> samples(64);
        float* buffers[] = {samples.data()};
        while (!stop.load(std::memory_order_acquire))
            element.Process(64, buffers);
    });

    for (uint64_t i = 0; i < kCommands; ++i) {
        element.PostCommand(new DSP::NumberedCommand(i, nextOnAudio, outOfOrder));
        // Bursts of posts between idles, so that the queues wrap and add blocks on both sides.
        if (i % 3000 == 2999) element.Idle();
    }
    // The audio thread has to keep running here: commands finish only after their audio step, so
    // stopping it first could leave this loop waiting forever.
    while (host.commandsFinished < kCommands) {
        element.Idle();
        std::this_thread::yield();
    }
    stop.store(true, std::memory_order_release);
    audio.join();

    EXPECT_EQ(nextOnAudio, kCommands);
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(host.commandsFinished, kCommands);
    EXPECT_TRUE(host.GetOutstandingCount() == 0);
}

}  // namespace
