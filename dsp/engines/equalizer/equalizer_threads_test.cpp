// The GUI thread edits bands and the global scales while the audio thread processes: every edit reaches the
// audio side with its design, in order, and nothing is left in flight. Run under ThreadSanitizer too.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/equalizer_iir.h"
#include "dsp/framework/elements/element_host_test_support.h"

namespace DSP::Shared::EqualizerIIR {
namespace {

// Runs one equalizer on two threads. A spawned thread calls Process on 128-sample blocks without
// pause, while the test's own thread sets gain, frequency and gain scale and regularly calls Idle
// and DispatchParamChanges. Once the host reports nothing outstanding, the audio thread is stopped
// and joined, and the audio-side values are compared with the last edits made.
TEST(EqualizerThreads, EditsFromTheGuiThreadReachTheAudioSideWhileItProcesses) {
    TestElementHost host;
    Settings settings;
    settings.bandCount = 2;
    EqualizerIIR eq(&host, 48000.0f, 1, settings);
    eq.SetBoolParamValue(kGuiSide, EqualizerIIR::kBypassIndex, false);
    eq.SetBoolParamValue(kGuiSide, eq.GetBandParamIndex(BandParam::kEnable, 0), true);
    host.live = true;

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> left(128, 0.25f), right(128, -0.25f);
        float* buffers[] = {left.data(), right.data()};
        while (!stop.load(std::memory_order_acquire))
            eq.Process(128, buffers);
    });
    const std::uint32_t gain = eq.GetBandParamIndex(BandParam::kGain, 0);
    const std::uint32_t frequency = eq.GetBandParamIndex(BandParam::kFrequency, 0);
    constexpr int kEdits = 300;
    for (int i = 0; i < kEdits; ++i) {
        eq.SetFloatParamValue(kGuiSide, gain, static_cast<float>(i % 25) - 12.0f);
        eq.SetFloatParamValue(kGuiSide, frequency, 100.0f + static_cast<float>(i));
        if (i % 50 == 49) eq.SetFloatParamValue(kGuiSide, EqualizerIIR::kGainScaleIndex, 50.0f + i % 100);
        // Up to 21 edits pile up between two dispatches. The last round, 299, meets this condition
        // and the one above, so no edit stays behind without a dispatch.
        if (i % 10 == 9) {
            eq.Idle();
            eq.DispatchParamChanges();
        }
    }
    // The stop flag is raised only after this loop, so that Process keeps running while edits are
    // still outstanding.
    while (host.GetOutstandingCount() > 0) {
        eq.Idle();
        std::this_thread::yield();
    }
    stop.store(true, std::memory_order_release);
    audio.join();

    const auto inFlight = [&eq](std::uint32_t index) {
        return eq.GetDispatchList().FindAny(index)->GetCommandsInFlight();
    };
    EXPECT_EQ(inFlight(gain), 0);
    EXPECT_EQ(inFlight(frequency), 0);
    // The join orders the audio thread's writes before these plain reads. Round 299 gives a gain
    // of 24 − 12 = 12, a frequency of 399 and a gain scale of 50 + 99 = 149.
    const BandValues& band = eq.AudioBands().bands[0];
    EXPECT_EQ(band.gain, static_cast<float>((kEdits - 1) % 25) - 12.0f);
    EXPECT_EQ(band.frequency, 100.0f + kEdits - 1);
    EXPECT_EQ(eq.AudioBands().gainScale, 50.0f + (kEdits - 1) % 100);
}

}  // namespace
}  // namespace DSP::Shared::EqualizerIIR
