#pragma once

// The twelve harmony voices' pitch targets and trajectories. Per input sample the pitch engine reports the
// lead's detected frequency; from the lead's nearest note, each voice's interval (counted in steps of the
// current scale) or its pitch override, and its correction amount, the table derives a target pitch ratio,
// smooths it, modulates it by a pitch LFO and the detune, and keeps a ring of the ratios so that a voice's
// pitch is read with the same delay as its audio, whose delay a time LFO modulates.
//
// Construction allocates the ratio rings; everything else runs on the processing side and allocates
// nothing. The scale is not owned (the ScaleHolder keeps it).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/engines/harmony/fast_math.h"
#include "dsp/engines/harmony/musical_scale.h"
#include "dsp/engines/pitch/orvane_delegates.h"
#include "dsp/framework/buffers/zeroed_block.h"
#include "dsp/framework/kernels/instruction_set.h"

namespace DSP::AutoHarmonize {

/// Rounds halves away from zero.
[[nodiscard]] int32_t RoundToNearestInt(float value) noexcept;

class HarmonyTable {
public:
    static constexpr uint32_t kVoiceCount = 12;
    static constexpr uint32_t kUnison =
        7;  // the interval values: 0 "Down Oct." … 7 "Unison" … 14 "Up Oct." …
    static constexpr float kMaxDelayMs = 100.0f;          // top of "Voice %1 Delay"
    static constexpr float kMaxTimeLfoAmountMs = 100.0f;  // top of "Voice %1 Time LFO Amount"
    static constexpr uint32_t kMaxRun = 64;  // AnswerRun steps this many samples before it answers them

    using VoiceAnswers = Orvane::CorrectionAmountDelegate::VoiceAnswers;

    /// The pitch engine's voice-delay budget in samples: both maxima with 5 % headroom, 0.21 × rate.
    [[nodiscard]] static float MaxVoiceDelaySamples(float sampleRate) noexcept;

    /// Rings for `sampleRate`: every voice keeps L = round(D + T) + 1 ratios (S = L + 1 slots), D the
    /// voice-delay budget and T the time LFO's largest depth. The per-sample step runs on `instructions`
    /// (the same values on any supported set; an unsupported one falls back to SSE2). Allocates.
    explicit HarmonyTable(float sampleRate, InstructionSet instructions = FastestInstructionSet());

    // processing side: per sample

    /// The lead's detected frequency, once per input sample.
    void SetDetectedPitch(float frequency) noexcept;
    /// For each of `frequencies` in turn, SetDetectedPitch and then each of `voices`' ratio, formant and
    /// delay (enabled) into answers[a × stride + i], a being its place in `voices`: the values those calls
    /// give sample by sample, with the voices' state kept in registers over the run.
    void AnswerRun(std::span<const float> frequencies, std::span<const uint32_t> voices,
                   VoiceAnswers* answers, std::size_t stride) noexcept;
    /// The pitch ratio of `voice` as it was GetVoiceDelay samples ago.
    [[nodiscard]] float GetVoiceRatio(uint32_t voice) const noexcept;
    [[nodiscard]] float GetVoiceFormant(uint32_t voice) const noexcept;
    /// Base delay plus the time LFO, in samples: between the delay and the delay plus the LFO depth.
    [[nodiscard]] float GetVoiceDelay(uint32_t voice) const noexcept;
    /// Rings back to ratio 1, smoothers restart, oscillators to their phase; targets recomputed next sample.
    void Reset() noexcept;

    // processing side: settings (voice 0 … 11; others are ignored)

    /// The scale intervals count in (not owned; null until the first rebuild). Recomputes the targets.
    void SetScale(const MIDI::MusicalScale* newScale) noexcept;
    void SetInterval(uint32_t voice, uint32_t interval) noexcept;
    void SetCorrection(uint32_t voice, float percent) noexcept;
    void SetPitchOverride(uint32_t voice, float hz) noexcept;
    void SetEnableOverride(uint32_t voice, bool on) noexcept;
    void SetDelay(uint32_t voice, float ms) noexcept;
    void SetSmoothing(uint32_t voice, float ms) noexcept;
    void SetFormantShift(uint32_t voice, float semitones) noexcept;
    void SetDetune(uint32_t voice, float cents) noexcept;
    void SetPitchLfoRate(uint32_t voice, float hz) noexcept;
    void SetPitchLfoAmount(uint32_t voice, float cents) noexcept;
    void SetPitchLfoPhase(uint32_t voice, float degrees) noexcept;
    void SetTimeLfoRate(uint32_t voice, float hz) noexcept;
    void SetTimeLfoAmount(uint32_t voice, float ms) noexcept;
    void SetTimeLfoPhase(uint32_t voice, float degrees) noexcept;

    // queries

    [[nodiscard]] uint32_t GetRingLength() const noexcept { return ringLength; }
    [[nodiscard]] uint32_t GetRingSize() const noexcept { return ringLength + 1; }
    /// The note the voice aims at for the last detected frequency, in Hz.
    [[nodiscard]] float GetTargetFrequency(uint32_t voice) const noexcept;
    [[nodiscard]] MIDI::Note GetLeadNote() const noexcept { return leadNote; }

private:
    /// Twelve coupled-form sine oscillators, one per voice, each with a phase offset mixed into its
    /// output; kept lane by lane so that one sample of all twelve runs in a few vector steps.
    struct Oscillators {
        alignas(16) std::array<float, kVoiceCount> step{};  // ω, radians per sample
        alignas(16) std::array<float, kVoiceCount> x{};
        alignas(16) std::array<float, kVoiceCount> y{};
        alignas(16) std::array<float, kVoiceCount> minusSinPhase{};
        alignas(16) std::array<float, kVoiceCount> cosPhase{};
        alignas(16) std::array<float, kVoiceCount> output{};
        Oscillators() noexcept {
            y.fill(1.0f);
            cosPhase.fill(1.0f);
        }
        void SetPhase(uint32_t voice, float degrees) noexcept;
        void Restart(uint32_t voice) noexcept;
    };

    struct Voice {
        bool smootherRestart = true;
        float formantFactor = 1.0f;
    };

    /// What every sample reads and updates, lane by lane per voice.
    struct Trajectories {
        alignas(16) std::array<float, kVoiceCount> smoothedLogRatio{};
        alignas(16) std::array<float, kVoiceCount> smoothingCoefficient{};
        alignas(16) std::array<float, kVoiceCount> pitchLfoDepth{};  // natural-log ratio
        alignas(16) std::array<float, kVoiceCount> detuneRatio{};
        alignas(16) std::array<float, kVoiceCount> delay{};         // samples
        alignas(16) std::array<float, kVoiceCount> timeLfoDepth{};  // samples
        Trajectories() noexcept {
            smoothingCoefficient.fill(1.0f);
            detuneRatio.fill(1.0f);
        }
    };

    struct Override {
        float frequency = 0.0f;
        bool on = false;
        bool operator==(const Override&) const = default;
    };

    /// One group of lanes' oscillators and smoother, held in vectors of type V over a run.
    template <typename V>
    struct Lanes;

    void ComputeTargets(float frequency) noexcept;
    /// The lead note's and each voice's target frequency.
    void ComputeNotes() noexcept;
    /// The smoothers marked for a restart start at their targets.
    void RestartSmoothers() noexcept;
    /// AnswerRun over `groups`, which cover the twelve lanes.
    template <typename... Groups>
    void AnswerRunOn(std::span<const float> frequencies, std::span<const uint32_t> voices,
                     VoiceAnswers* answers, std::size_t stride, Groups&... groups) noexcept;
    void AnswerRunSse2(std::span<const float> frequencies, std::span<const uint32_t> voices,
                       VoiceAnswers* answers, std::size_t stride) noexcept;
    [[gnu::target("avx2")]] void AnswerRunAvx2(std::span<const float> frequencies,
                                               std::span<const uint32_t> voices, VoiceAnswers* answers,
                                               std::size_t stride) noexcept;
    [[nodiscard]] MIDI::Note StepThroughScale(MIDI::Note note, int32_t steps) const noexcept;
    [[nodiscard]] bool IsVoice(uint32_t voice) const noexcept { return voice < kVoiceCount; }

    float sampleRate;
    bool wide;            // AVX2 runs
    uint32_t ringLength;  // L
    uint32_t ringSlots;   // S + kMaxRun
    const MIDI::MusicalScale* scale = nullptr;
    std::array<uint32_t, kVoiceCount> intervals{};
    std::array<float, kVoiceCount> corrections{};  // −1 … 1
    std::array<Override, kVoiceCount> overrides{};
    std::array<float, kVoiceCount> pitchOverrides{};  // the stored "Pitch Override" values, Hz
    std::array<bool, kVoiceCount> overrideEnabled{};
    std::array<Voice, kVoiceCount> voices;
    bool restartPending = true;  // some voice's smootherRestart is set
    Oscillators pitchLfos;
    Oscillators timeLfos;
    Trajectories lanes;
    // The voices' rings side by side: slot k holds every voice's ratio of one input sample, so a sample's
    // twelve ratios go in with a few stores; all voices write the same slot. A read reaches at most S − 1
    // back, so that the kMaxRun more slots keep what a run's reads need until its steps have all stored.
    // A slot not written since the reset reads as ratio 1 without being stored, so a short render touches
    // only its pages; AnswerRun reads that 1 from one more slot past the ring.
    ZeroedBlock<float> ratioRing;
    uint32_t ringWrite = 0;
    uint32_t ringFilled = 0;  // samples written since the reset, up to S
    bool valid = false;
    bool notesValid = false;  // the target frequencies are notesLead's under the scale and the settings
    MIDI::Note notesLead;
    float cachedFrequency = 0.0f;
    float leadNoteFrequency = 0.0f;  // q
    MIDI::Note leadNote;
    float correctionRatio = 1.0f;  // q / cached frequency
    alignas(16) std::array<float, kVoiceCount> targetLogRatios{};
    std::array<float, kVoiceCount> targetFrequencies{};
};

// The pitch engine asks these for every audible voice every sample: inline.

inline float HarmonyTable::GetVoiceDelay(uint32_t e) const noexcept {
    if (!IsVoice(e)) return 0.0f;
    return (timeLfos.output[e] + 1.0f) * 0.5f * lanes.timeLfoDepth[e] + lanes.delay[e];
}

inline float HarmonyTable::GetVoiceRatio(uint32_t e) const noexcept {
    if (!IsVoice(e)) return 1.0f;
    const auto size = static_cast<int64_t>(GetRingSize());
    const auto delay = std::clamp<int64_t>(static_cast<int64_t>(NearestEven(GetVoiceDelay(e))), 0, size - 1);
    if (delay >= ringFilled) return 1.0f;  // not written that deep since the reset
    // write < slots and delay < slots put the index within one ring length below 0: one wrap, no division.
    int64_t index = static_cast<int64_t>(ringWrite) - 1 - delay;
    if (index < 0) index += ringSlots;
    return ratioRing.Data()[static_cast<std::size_t>(index) * kVoiceCount + e];
}

inline float HarmonyTable::GetVoiceFormant(uint32_t e) const noexcept {
    return IsVoice(e) ? voices[e].formantFactor : 1.0f;
}

}  // namespace DSP::AutoHarmonize
