#pragma once

// The two interfaces between the pitch engine and the harmony generator that drives it: the generator
// answers each voice's ratio, formant, delay and enable per input sample, and mixes the rendered voices
// into the outputs once per block. Both are called on the processing thread and must not throw; the
// engine asks only about voices 0 … kVoiceCount − 1.

#include <cstddef>
#include <cstdint>
#include <span>

namespace DSP::Orvane {

class CorrectionAmountDelegate {
public:
    /// One voice's answers for one input sample; the ratio, formant and delay are asked only when the
    /// voice is enabled.
    struct VoiceAnswers {
        float ratio = 1.0f;
        float formant = 1.0f;
        float delay = 0.0f;
        bool enabled = false;
    };

    virtual ~CorrectionAmountDelegate() = default;
    /// Every input sample, after that sample's analysis step. The queries below follow it for each voice
    /// the mixer hears and IsVoiceEnabled answers true, in voice order. The engine asks them a run of
    /// samples at a time through AnswerBlock, before it hands the run to its synthesizer.
    virtual void SetDetectedPitch(float frequencyHz, float confidence) noexcept = 0;
    /// Output frequency ÷ input frequency of `voice`.
    [[nodiscard]] virtual float GetVoiceRatio(unsigned voice) noexcept = 0;
    /// The grain read speed factor of `voice` (1 leaves the formants).
    [[nodiscard]] virtual float GetVoiceFormant(unsigned voice) noexcept = 0;
    /// Samples.
    [[nodiscard]] virtual float GetVoiceDelay(unsigned voice) noexcept = 0;
    [[nodiscard]] virtual bool IsVoiceEnabled(unsigned voice) noexcept = 0;
    virtual void Reset() noexcept = 0;

    /// The questions of `frequencies.size()` input samples at once, in the order the engine would ask them
    /// sample by sample: for sample i, SetDetectedPitch (frequencies[i], confidences[i]), then for each of
    /// `voices` in turn its answers into answers[a × stride + i], a being its place in `voices`. A
    /// delegate whose answers cost little overrides it with AnswerEachSample over its own final type, so
    /// that the per-sample questions are direct calls.
    virtual void AnswerBlock(std::span<const float> frequencies, std::span<const float> confidences,
                             std::span<const std::uint32_t> voices, VoiceAnswers* answers,
                             std::size_t stride) noexcept;

protected:
    template <class Delegate>
    static void AnswerEachSample(Delegate& delegate, std::span<const float> frequencies,
                                 std::span<const float> confidences, std::span<const std::uint32_t> voices,
                                 VoiceAnswers* answers, std::size_t stride) noexcept;
};

template <class Delegate>
inline void CorrectionAmountDelegate::AnswerEachSample(Delegate& delegate, std::span<const float> frequencies,
                                                       std::span<const float> confidences,
                                                       std::span<const std::uint32_t> voices,
                                                       VoiceAnswers* answers, std::size_t stride) noexcept {
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        delegate.SetDetectedPitch(frequencies[i], confidences[i]);
        for (std::size_t a = 0; a < voices.size(); ++a) {
            const std::uint32_t v = voices[a];
            VoiceAnswers& to = answers[a * stride + i];
            to.enabled = delegate.IsVoiceEnabled(v);
            if (!to.enabled) continue;
            to.ratio = delegate.GetVoiceRatio(v);
            to.formant = delegate.GetVoiceFormant(v);
            to.delay = delegate.GetVoiceDelay(v);
        }
    }
}

inline void CorrectionAmountDelegate::AnswerBlock(std::span<const float> frequencies,
                                                  std::span<const float> confidences,
                                                  std::span<const std::uint32_t> voices,
                                                  VoiceAnswers* answers, std::size_t stride) noexcept {
    AnswerEachSample(*this, frequencies, confidences, voices, answers, stride);
}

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
