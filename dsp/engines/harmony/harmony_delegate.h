#pragma once

// Everything the harmony generator element drives its voices with: the pitch engine (its only child), the
// voices' pitch table, the voice mixer, the current scale and the key detector with the adapter that cuts
// the mono input into the detector's blocks. The delegate answers the pitch engine's per-sample questions
// from the table and holds the processing-side values of the element's parameters.
//
// Construction allocates everything (on the UI thread); the rest runs on the processing side under the
// element's processing lock and allocates nothing.

#include <array>
#include <cassert>
#include <cstdint>

#include "dsp/engines/features/key_detector.h"
#include "dsp/engines/harmony/harmony_table.h"
#include "dsp/engines/harmony/harmony_voice_mixer.h"
#include "dsp/engines/harmony/scale_holder.h"
#include "dsp/engines/pitch/orvane.h"
#include "dsp/framework/buffers/fixed_block_adapter.h"

namespace DSP::AutoHarmonize {

class HarmonyDelegate final : public Orvane::CorrectionAmountDelegate {
public:
    static constexpr uint32_t kVoiceCount = HarmonyTable::kVoiceCount;

    /// The processing-side values of one voice's parameters, in their parameter units.
    struct VoiceValues {
        unsigned interval = 0;
        float gainDb = -12.0f, panPercent = 0.0f, delayMs = 0.0f, correctionPercent = 100.0f;
        float smoothingMs = 40.0f, formantShift = 0.0f, detuneCents = 0.0f;
        float pitchLfoRateHz = 1.0f, pitchLfoAmountCents = 0.0f, pitchLfoPhaseDegrees = 0.0f;
        float timeLfoRateHz = 0.3f, timeLfoAmountMs = 0.0f, timeLfoPhaseDegrees = 0.0f;
        float pitchOverrideHz = 440.0f;
        bool enableOverride = false;
    };

    /// The processing-side values of the element's own parameters.
    struct Values {
        unsigned scale = 0, rootNote = 0;
        std::array<bool, 12> customNotes{true, true, true, true, true, true,
                                         true, true, true, true, true, true};
        float leadGainDb = 0.0f, referencePitch = 440.0f;
        unsigned activeVoices = 2;
        bool learnKey = false;
        std::array<VoiceValues, kVoiceCount> voices{};
    };

    /// `perSample` goes to the pitch engine unchanged (may be empty). Allocates.
    HarmonyDelegate(ElementHost* host, float sampleRate, int channelLayout,
                    Orvane::Orvane::SampleCallback perSample);
    // The pitch engine and the key detector hold this object's and its members' addresses.
    HarmonyDelegate(const HarmonyDelegate&) = delete;
    HarmonyDelegate& operator=(const HarmonyDelegate&) = delete;
    ~HarmonyDelegate() override = default;

    // processing side: the pitch engine's questions, per input sample

    void SetDetectedPitch(float frequencyHz, float confidence) noexcept override;
    [[nodiscard]] float GetVoiceRatio(unsigned voice) noexcept override {
        assert(voice < kVoiceCount);
        return table.GetVoiceRatio(voice);
    }
    [[nodiscard]] float GetVoiceFormant(unsigned voice) noexcept override {
        assert(voice < kVoiceCount);
        return table.GetVoiceFormant(voice);
    }
    [[nodiscard]] float GetVoiceDelay(unsigned voice) noexcept override {
        assert(voice < kVoiceCount);
        return table.GetVoiceDelay(voice);
    }
    /// Always true: the mixer's audibility decides which voices are synthesized.
    [[nodiscard]] bool IsVoiceEnabled([[maybe_unused]] unsigned voice) noexcept override {
        assert(voice < kVoiceCount);
        return true;
    }
    /// The voices' ratio rings and oscillators; the mixer is reset by the pitch engine after.
    void Reset() noexcept override;
    /// The table's AnswerRun.
    void AnswerBlock(std::span<const float> frequencies, std::span<const float> confidences,
                     std::span<const uint32_t> voices, VoiceAnswers* answers,
                     std::size_t stride) noexcept override;

    // processing side: settings

    /// Rebuilds the scale from the stored scale, root note, custom notes and reference pitch.
    void RebuildScale() noexcept;
    /// Feeds `frames` mono samples to the key detector in its blocks. Whether it has analysed a frame yet.
    bool LearnKey(uint32_t frames, float* samples) noexcept;
    /// Forgets the learnt key and any part-block waiting for the detector.
    void ResetKeyLearning() noexcept;

    // parts (the element's listeners set the table and the mixer directly)

    [[nodiscard]] Values& GetValues() noexcept { return values; }
    [[nodiscard]] HarmonyTable& GetTable() noexcept { return table; }
    [[nodiscard]] HarmonyVoiceMixer& GetMixer() noexcept { return mixer; }
    [[nodiscard]] Orvane::Orvane& GetEngine() noexcept { return engine; }
    [[nodiscard]] const Orvane::Orvane& GetEngine() const noexcept { return engine; }
    [[nodiscard]] KeyDetector& GetKeyDetector() noexcept { return keyDetector; }
    [[nodiscard]] const MIDI::MusicalScale* GetScale() const noexcept { return scales.Get(); }
    [[nodiscard]] uint32_t GetKeyFrameLength() const noexcept { return keyFrameLength; }

private:
    uint32_t keyFrameLength;  // n, the key detector's analysis frame
    HarmonyTable table;
    HarmonyVoiceMixer mixer;
    Orvane::Orvane engine;
    ScaleHolder scales;
    KeyDetector keyDetector;
    FixedBlockAdapter keyAdapter{1, 0};
    Values values;
};

}  // namespace DSP::AutoHarmonize
