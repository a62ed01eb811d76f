#pragma once

// The two interfaces between the pitch engine and the harmony generator that drives it: the generator
// answers each voice's ratio, formant, delay and enable per input sample, and mixes the rendered voices
// into the outputs once per block. Both are called on the processing thread and must not throw; the
// engine asks only about voices 0 … kVoiceCount − 1.

#include <cstdint>
#include <span>

namespace DSP::Orvane {

class CorrectionAmountDelegate {
public:
    virtual ~CorrectionAmountDelegate() = default;
    /// Every input sample, after that sample's analysis step. The queries below follow it for each voice
    /// the mixer hears and IsVoiceEnabled answers true, in voice order.
    virtual void SetDetectedPitch(float frequencyHz, float confidence) noexcept = 0;
    /// Output frequency ÷ input frequency of `voice`.
    [[nodiscard]] virtual float GetVoiceRatio(unsigned voice) noexcept = 0;
    /// The grain read speed factor of `voice` (1 leaves the formants).
    [[nodiscard]] virtual float GetVoiceFormant(unsigned voice) noexcept = 0;
    /// Samples.
    [[nodiscard]] virtual float GetVoiceDelay(unsigned voice) noexcept = 0;
    [[nodiscard]] virtual bool IsVoiceEnabled(unsigned voice) noexcept = 0;
    virtual void Reset() noexcept = 0;
};

class VoiceMixerDelegate {
public:
    virtual ~VoiceMixerDelegate() = default;
    /// Once per block: the first ring channel of each voice into the element's output channels.
    virtual void MixVoices(std::uint32_t frames, std::span<const float* const> voices,
                           std::span<float* const> outputs) noexcept = 0;
    virtual void Reset() noexcept = 0;
    /// Once per block before its analysis (every sample while a per-sample callback is set), per voice:
    /// inaudible voices are not synthesized. May change only in MixVoices and Reset.
    [[nodiscard]] virtual bool IsVoiceAudible(unsigned voice) noexcept = 0;
};

}  // namespace DSP::Orvane
