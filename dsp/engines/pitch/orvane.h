#pragma once

// The pitch engine element "Orvane": tracks the pitch of a monophonic voice and re-synthesises up to twelve
// pitch-shifted copies of it. Per input sample it highpasses and stores the input, every d samples
// decimates it for analysis, every hop N runs the pitch estimator and hands period and voicing to the
// active granular synthesizer, and asks the delegate for each voice's ratio, formant, delay and enable; at
// the end of the block the synthesizer renders every voice and the mixer (or a plain sum) combines them.
// By default the synthesizers read the input a fixed latency behind the write position, so that the path
// search decides each frame with 64 frames of look-ahead.
//
// Threads: construction and destruction while not processing; ProcessBlock, ResetState and the parameter
// actions under the processing lock; ComputeLatency(1) and IsActive(1) on the UI side. Construction
// allocates everything; nothing on the processing side allocates.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/engines/pitch/granular_synth_lent.h"
#include "dsp/engines/pitch/granular_synth_psola.h"
#include "dsp/engines/pitch/iir_filter.h"
#include "dsp/engines/pitch/orvane_delegates.h"
#include "dsp/engines/pitch/orvane_latency.h"
#include "dsp/engines/pitch/pitch_estimator.h"
#include "dsp/framework/dispatch/element_dispatcher.h"

namespace DSP::Orvane {

class Orvane : public ElementDispatcher {
public:
    static constexpr std::uint32_t kVoiceCount = 12;

    enum Param : std::uint32_t {
        kFormantScaling = 0,
        kBypass = 1,
        kAnalyze = 2,
        kLowLatency = 3,
        kVocalRange = 4,
        kFormantPreservation = 5,
        kResamplingQuality = 6,
        kDetectGranulePeaks = 7,
        kStereoInputMode = 8,
        kNoteSensitivity = 9,
        kLowpassPrefilterFrequency = 10,
        kHighpassPrefilterFrequency = 11,
        kAveragingTime = 12,
        kClippingThreshold = 13,
        kDisableDynamicProgramming = 14,
        kDynamicProgrammingPatches = 15,
    };

    /// Called before each input sample with its index in the block; may be empty.
    using SampleCallback = std::function<void(unsigned)>;

    /// `delegate` (not owned) answers the voices; with none, the voices keep what was last set on them.
    /// `maxVoiceDelay` in samples; `formantBase` and `maxPitchRatio` bound the grain speeds. Allocates.
    Orvane(ElementHost* host, float sampleRate, int channelLayout, CorrectionAmountDelegate* delegate,
           float maxVoiceDelay, SampleCallback perSample, float formantBase = 2.0f,
           float maxPitchRatio = 2.0f, int multichannel = 0);
    ~Orvane() override;

    /// Not owned; set after construction, before processing.
    void SetVoiceMixer(VoiceMixerDelegate* mixer) noexcept;

    [[nodiscard]] bool IsActive(Side side) const override;

    // queries (processing side)

    [[nodiscard]] const EngineSizes& GetSizes() const noexcept;
    [[nodiscard]] std::uint32_t GetMinLag() const noexcept;
    [[nodiscard]] std::uint32_t GetMaxLag() const noexcept;
    [[nodiscard]] std::uint32_t GetWritePosition() const noexcept;
    [[nodiscard]] std::uint32_t GetReadPosition() const noexcept;
    /// The last tracked fundamental (Hz) and voicing (0 … 1).
    [[nodiscard]] float GetFrequency() const noexcept;
    [[nodiscard]] float GetConfidence() const noexcept;
    [[nodiscard]] float GetLevelAverageCoefficient() const noexcept;
    [[nodiscard]] const GranularSynth& GetActiveSynth() const noexcept;
    [[nodiscard]] const GranularSynthLent& GetLentSynth() const noexcept;
    [[nodiscard]] const PitchEstimator& GetEstimator() const noexcept;

protected:
    [[nodiscard]] std::uint32_t ComputeLatency(Side side) const override;
    [[nodiscard]] std::uint32_t ComputeMaxLatency() const override;
    void ResetState() noexcept override;
    void ProcessBlock(std::uint32_t frames, float** buffers) noexcept override;

private:
    struct Core;

    std::unique_ptr<Core> core;
};

}  // namespace DSP::Orvane
