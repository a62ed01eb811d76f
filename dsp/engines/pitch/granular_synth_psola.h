#pragma once

// A two-read-head delay-line shifter: each voice reads the input at its pitch ratio; when the head drifts
// too close to or too far from the analysed position it jumps by one pitch period and the old and new
// heads are crossfaded. Voices are written into per-voice output rings one sample per Analyze; Synthesize
// copies a block out, so the rings add no delay. A disabled voice is not written: its ring replays what it
// held (zeros after a reset), inaudible because only silent voices are disabled.

#include <cstdint>
#include <vector>

#include "dsp/engines/pitch/granular_synth.h"
#include "dsp/framework/buffers/zeroed_block.h"

namespace DSP::Orvane {

class GranularSynthPSOLA final : public GranularSynth {
public:
    static constexpr std::uint32_t kRingLength = 16384;  // the longest block Synthesize accepts

    /// Allocates the output rings and the crossfade of (3 × minPeriod) / 4 samples.
    GranularSynthPSOLA(InputRing input, std::uint32_t voiceCount, std::uint32_t minPeriod,
                       std::uint32_t maxPeriod, SharedResamplers resamplers = {});

    void SetPeriodRange(std::uint32_t minPeriod, std::uint32_t maxPeriod) noexcept override;
    void Analyze(std::uint32_t writeIndex) noexcept override;
    void Synthesize(std::uint32_t frames, VoiceOutputs outputs) noexcept override;
    void SetPeriod(float period) noexcept override;
    void SetVoicing(float) noexcept override {}
    void SetVoiceGain(std::uint32_t voice, float gain) noexcept override { params[voice].gain = gain; }
    void SetVoiceEnabled(std::uint32_t voice, bool enabled) noexcept override {
        params[voice].enabled = enabled;
    }
    void SetVoiceRatio(std::uint32_t voice, float ratio) noexcept override { params[voice].ratio = ratio; }
    [[nodiscard]] float GetVoiceRatio(std::uint32_t voice) const noexcept override {
        return params[voice].ratio;
    }
    void SetVoiceDelay(std::uint32_t voice, float delay) noexcept override { params[voice].delay = delay; }
    [[nodiscard]] float GetVoiceDelay(std::uint32_t voice) const noexcept override {
        return params[voice].delay;
    }
    void Reset() noexcept override;

    struct ReadHeads {
        float anchor = 0.0f;  // where the current crossfade began
        float headA = 0.0f;   // faded in
        float headB = 0.0f;   // faded out
    };
    [[nodiscard]] const ReadHeads& GetHeads(std::uint32_t voice) const noexcept { return heads[voice]; }
    [[nodiscard]] std::uint32_t GetCrossfadeLength() const noexcept { return crossfadeLength; }

private:
    struct VoiceParams {
        float gain = 1.0f;
        float ratio = 1.0f;
        float delay = 0.0f;
        bool enabled = false;
    };

    [[nodiscard]] float CrossfadeWeight(float x) const noexcept;
    [[nodiscard]] float* Ring(std::uint32_t voice, std::uint32_t channel) const noexcept {
        return rings.Data() + (std::size_t{voice} * input.channelCount + channel) * kRingLength;
    }

    float period;
    bool resetPending = true;
    std::uint32_t writeIndex = 0;
    // [voice][channel][kRingLength], untouched until this synthesizer writes them (it is the engine's
    // second choice, often never used).
    ZeroedBlock<float> rings;
    bool ringsZero = true;  // nothing written since the rings were last zeroed
    std::uint32_t ringWrite = 0;
    std::uint32_t ringRead = 0;
    std::vector<VoiceParams> params;
    std::uint32_t crossfadeLength;
    std::vector<float> crossfade;
    std::vector<ReadHeads> heads;
};

}  // namespace DSP::Orvane
