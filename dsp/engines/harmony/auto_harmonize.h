#pragma once

// The harmony generator element "AutoHarmonize": a monophonic lead voice plus up to twelve harmony voices.
// The pitch engine (its only child) tracks the lead and re-synthesises the voices at the ratios, delays and
// formants the delegate answers per sample; the voice mixer adds them, with gain and pan, to the lead,
// delayed by the engine's latency. Optionally the element learns the key of what it hears and sets "Root
// Note" and "Scale" (Major or Minor) from it.
//
// Every block is first mixed to mono in place on the first channel: for stereo the first output channel is
// the mean of both inputs plus the harmony, the second its own input plus the harmony. With three or more
// channels the mixer adds no voices (only the delayed, gain-scaled lead remains).
//
// Threads: construction and destruction on the UI thread; ProcessBlock, ResetState and the parameter
// listeners on the processing side under the processing lock. Construction allocates everything.

#include <cstdint>
#include <memory>

#include "dsp/engines/harmony/harmony_delegate.h"
#include "dsp/framework/dispatch/element_dispatcher.h"
#include "vnbase/util/trackable.h"

namespace DSP::AutoHarmonize {

class AutoHarmonize : public ElementDispatcher {
public:
    static constexpr uint32_t kVoiceCount = HarmonyDelegate::kVoiceCount;

    /// The global parameters' indices; "Custom Note %1" is kCustomNote1 + note − 1.
    enum Param : uint32_t {
        kScale = 0,
        kRootNote = 1,
        kCustomNote1 = 2,
        kLeadGain = 14,
        kActiveVoices = 15,
        kLearnKey = 16,
        kFormantScaling = 17,
        kVocalRange = 18,
        kLowLatency = 19,
        kReferencePitch = 20,
    };
    /// The sixteen parameters of each voice, in their order; see VoiceParam().
    enum VoiceParamKind : uint32_t {
        kInterval,
        kGain,
        kPan,
        kDelay,
        kCorrection,
        kSmoothing,
        kFormantShift,
        kDetune,
        kPitchLfoRate,
        kPitchLfoAmount,
        kPitchLfoPhase,
        kTimeLfoRate,
        kTimeLfoAmount,
        kTimeLfoPhase,
        kPitchOverride,
        kEnableOverride,
        kVoiceParamKinds,
    };
    static constexpr uint32_t kParamCount = kReferencePitch + 1 + kVoiceParamKinds * kVoiceCount;  // 213
    /// "Scale" values.
    enum ScaleType : unsigned { kChromatic = 0, kMajor = 1, kMinor = 2, kCustom = 3 };

    /// The index of `kind` for voice 0 … 11 (named "Voice 1 …" … "Voice 12 …").
    [[nodiscard]] static constexpr uint32_t VoiceParam(uint32_t voice, VoiceParamKind kind) noexcept {
        return kReferencePitch + 1 + voice + kVoiceCount * kind;
    }

    /// `perSample` is handed to the pitch engine unchanged (may be empty). Allocates.
    AutoHarmonize(ElementHost* host, float sampleRate, int channelLayout,
                  Orvane::Orvane::SampleCallback perSample = {});
    ~AutoHarmonize() override;

    /// Whether the pitch engine's "Bypass" is off on that side.
    [[nodiscard]] bool IsActive(Side side) const override;

    // parts, for the owner (the mixer's post-processor) and for tests

    [[nodiscard]] HarmonyDelegate& GetDelegate() noexcept { return *delegate; }
    [[nodiscard]] const HarmonyDelegate& GetDelegate() const noexcept { return *delegate; }

protected:
    /// The pitch engine's latency.
    [[nodiscard]] uint32_t ComputeLatency(Side side) const override;
    [[nodiscard]] uint32_t ComputeMaxLatency() const override;
    /// After the input ends a voice sounds for its delay, the engine's synthesis ring-out (up to its maximum
    /// latency) and two of the longest periods: bounded by the voice-delay budget plus those.
    [[nodiscard]] uint32_t ComputeTailLength(Side side) const override;
    /// The mixer's scratch or the key detector's, whichever is larger.
    [[nodiscard]] uint32_t GetOwnProcessingMemoryNeeded() const override;
    void ResetState() noexcept override;
    void ProcessBlock(uint32_t frames, float** buffers) noexcept override;

private:
    void RegisterVoiceParams(uint32_t voice);
    void LearnKey(uint32_t frames, float* const* buffers, uint32_t channels) noexcept;

    std::unique_ptr<HarmonyDelegate> delegate;
    // Ends the GUI-side "Learn Key" connection with the element.
    struct ConnectionTracker final : Trackable {};
    ConnectionTracker keyRingConnection;
};

}  // namespace DSP::AutoHarmonize
