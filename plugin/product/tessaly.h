#pragma once

// "Tessaly", the product's top-level DSP element: five macro controls (SOLO, BYPASS, AMOUNT, WIDTH,
// HUMANIZE) set voices 1 and 2 of its one child, the harmonizer. Each block the harmonizer processes the
// audio in place while a copy of the dry input runs through delay lines set to the harmonizer's latency, so
// that BYPASS crossfades (over 0.1 s) to a dry signal aligned in time with the processed one.
//
// Threads: construction on the UI thread; listeners, Reset and ProcessStreamBlock under the processing lock.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/framework/buffers/channel_delay_line.h"
#include "dsp/framework/buffers/channel_limit.h"
#include "dsp/framework/dispatch/element_dispatcher.h"
#include "dsp/framework/elements/bypass_crossfade.h"
#include "plugin/product/harmonizer.h"

namespace DSP::TessalyElements {

/// The decibels AMOUNT (0 … 100) sends to the doubles: -60 + 60·sqrt(amount / 100).
[[nodiscard]] inline float AmountGainDb(float amount) noexcept {
    return -60.0f + 60.0f * std::sqrt(amount / 100.0f);
}

class Tessaly final : public ElementDispatcher {
public:
    /// The most channels a block may carry.
    static constexpr uint32_t kMaxChannels = DSP::kMaxChannels;

    /// Throws std::invalid_argument for a rate that is not finite and positive or a layout of 0 or more than
    /// kMaxChannels channels (as the harmonizer does for a missing generator); std::bad_alloc.
    Tessaly(ElementHost* host, float sampleRate, int channelLayout,
            const Harmonizer::EngineFactory& makeEngine = MakeHarmonyEngine);
    ~Tessaly() override;

    /// The crossfade snaps to the requested side and the dry lines are cleared, then the framework's reset.
    void Reset() override;
    [[nodiscard]] bool IsActive(Side) const override { return true; }

    [[nodiscard]] Harmonizer& GetHarmonizer() noexcept { return *harmonizer; }
    [[nodiscard]] uint32_t GetBypassCrossfadeLength() const noexcept { return crossfade.GetLength(); }
    /// Samples over which a dry line fades to a new delay: round(0.01 × rate).
    [[nodiscard]] uint32_t GetDryFadeSamples() const noexcept { return dryFadeSamples; }

protected:
    [[nodiscard]] uint32_t GetOwnProcessingMemoryNeeded() const override;
    [[nodiscard]] uint32_t ComputeLatency(Side side) const override { return harmonizer->GetLatency(side); }
    [[nodiscard]] uint32_t ComputeMaxLatency() const override { return harmonizer->GetMaxLatency(); }
    /// The host keeps processing this long after the input ends, so that the doubles are not cut off.
    [[nodiscard]] uint32_t ComputeTailLength(Side side) const override {
        return harmonizer->GetTailLength(side);
    }
    void ProcessStreamBlock(uint32_t stream, uint32_t frames, float** buffers) noexcept override;

private:
    void OnSolo(bool on);
    void OnBypass(bool on);
    void OnAmount(float amount);
    void OnWidth(float width);
    void OnHumanize(float humanize);

    std::shared_ptr<Harmonizer> harmonizer;

    // audio-side values, written by the dispatcher
    bool solo = false;
    bool bypass = false;
    float amount = 100.0f;
    float width = 50.0f;
    float humanize = 0.0f;

    uint32_t dryFadeSamples = 1;
    BypassCrossfade crossfade;
    std::vector<ChannelDelayLine> dryLines;  // one per channel, sized to the harmonizer's maximum latency
};

}  // namespace DSP::TessalyElements
