#pragma once

// Mixes the rendered harmony voices onto the lead voice: the lead is delayed by the pitch engine's latency
// (so lead and voices stay aligned) and scaled by the lead gain; the voices are summed with smoothed gains
// and, in stereo, a −3 dB-centre pan law, run through an optional post-processor and added to the lead.
// Gains, pans and the lead gain ramp over 3 ms.
//
// Mono and stereo only: with three or more channels no voice is added (the delayed, gain-scaled lead
// remains). Construction and ReserveLeadDelay allocate; the rest runs on the processing side, and
// MixVoices takes its scratch from the host's processing memory pool. SetLeadDelay reallocates only when
// the delay grows beyond the reserve.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/engines/harmony/harmony_voice_processor.h"
#include "dsp/engines/pitch/orvane_delegates.h"
#include "dsp/framework/elements/element_host.h"
#include "vnbase/util/value_smoother.h"

namespace DSP::AutoHarmonize {

/// 10^(dB / 20), and 0 (silence) at or below −60 dB, where the voice gains end, and below −400 dB.
[[nodiscard]] float DbToGain(float db) noexcept;

/// Left and right gains of a pan from −1 (left) to 1 (right): 0.70710677 on both sides at the centre,
/// linear in the pan on each half.
struct PanGains {
    float left, right;
};
[[nodiscard]] PanGains PanLaw(float pan) noexcept;

class HarmonyVoiceMixer final : public Orvane::VoiceMixerDelegate {
public:
    static constexpr uint32_t kVoiceCount = 12;

    /// `pool` (not owned) gives the mixing scratch: channels × frames floats per call.
    HarmonyVoiceMixer(float sampleRate, uint32_t channelCount, ProcessingMemoryPool* pool);

    // message thread, before processing

    /// Makes room for a lead delay of `samples` without a later allocation. Allocates.
    void ReserveLeadDelay(uint32_t samples);
    /// The processor of the summed voices (not owned; null for none).
    void SetPostProcessor(HarmonyVoiceProcessor* processor) noexcept { postProcessor = processor; }

    // processing side

    /// Adds the voices (up to 12 channels of `frames` samples) to the outputs, after delaying and scaling
    /// the outputs' lead in place.
    void MixVoices(uint32_t frames, std::span<const float* const> voices,
                   std::span<float* const> outputs) noexcept override;
    void Reset() noexcept override;
    /// Whether the voice's gain is still above 1e-9; the pitch engine renders only audible voices.
    [[nodiscard]] bool IsVoiceAudible(unsigned voice) noexcept override;

    void SetLeadGain(float gain) noexcept { leadGain.SetTarget(gain); }
    /// Linear gain of a voice; muted while the voice is at or above the active count.
    void SetVoiceGain(uint32_t voice, float gain) noexcept;
    void SetVoicePan(uint32_t voice, float pan) noexcept;
    /// Voices from `count` on fade out; a count above 12 is ignored.
    void SetActiveVoiceCount(uint32_t count) noexcept;
    /// The lead delay in samples; a changed delay restarts the lines with zeros.
    void SetLeadDelay(uint32_t samples) noexcept;

    // queries

    [[nodiscard]] uint32_t GetChannelCount() const noexcept { return channelCount; }
    [[nodiscard]] uint32_t GetActiveVoiceCount() const noexcept { return activeVoices; }
    [[nodiscard]] uint32_t GetLeadDelay() const noexcept { return leadDelay; }

private:
    struct DelayLine {
        std::vector<float> samples;
        uint32_t position = 0;
    };

    void DelayLead(uint32_t frames, std::span<float* const> outputs) noexcept;
    void ApplyLeadGain(uint32_t frames, std::span<float* const> outputs) noexcept;
    /// True for a voice whose gain rests at 0: its smoothers step as mixing would step them.
    [[nodiscard]] bool SkipSilentVoice(std::size_t voice, uint32_t frames, bool panned) noexcept;

    uint32_t channelCount;
    uint32_t activeVoices = kVoiceCount;
    Util::ValueSmoother leadGain;
    std::array<float, kVoiceCount> voiceGains{};
    std::array<Util::ValueSmoother, kVoiceCount> gainSmoothers{};
    std::array<Util::ValueSmoother, kVoiceCount> panSmoothers{};
    uint32_t leadDelay = 0;
    std::vector<DelayLine> delayLines;  // one per channel
    HarmonyVoiceProcessor* postProcessor = nullptr;
    ProcessingMemoryPool* pool;
};

}  // namespace DSP::AutoHarmonize
