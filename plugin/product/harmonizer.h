#pragma once

// The product's four-voice harmonizer, "Tessaly Harmonizer": its own product-level voice controls (enable,
// interval as direction and size, gain, pitch, pan, delay, and four spreads that scale all voices at once)
// drive the twelve-voice harmony generator, scale and key settings pass to it as links and proxies, and two
// equalizer bands act as low and high shelf. The module-feature meter measures its output for the editor.
//
// The harmony generator comes from a factory (the product's own by default; tests may hand in a stand-in), so
// that this element depends only on its parameter table; see harmony_engine_params.h for the indices it
// drives.
//
// Threads: construction and SetUpDoublingVoices on the UI thread before processing; listeners wherever the
// framework applies audio-side values (the processing lock held); ProcessStreamBlock on the audio thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "dsp/engines/equalizer/equalizer_iir.h"
#include "dsp/engines/harmony/harmony_voice_processor.h"
#include "dsp/framework/dispatch/element_dispatcher.h"
#include "plugin/product/harmony_engine.h"
#include "plugin/product/module_metering_processor.h"

namespace DSP::TessalyElements {

/// The harmonizer's parameter table, in registration order; v = 1 … 4 is the harmonizer voice and each
/// voice block holds four indices, first voice first.
namespace HarmonizerParams {
constexpr uint32_t kBypass = 0;
constexpr uint32_t kSoloMute = 1;
constexpr uint32_t kScale = 2;
constexpr uint32_t kRootNote = 3;
constexpr uint32_t kReferencePitch = 4;
constexpr uint32_t kCustomNote1 = 5;  // twelve, C to B
constexpr uint32_t kLeadGain = 17;
constexpr uint32_t kLearnKey = 18;
constexpr uint32_t kPitchCorrection = 19;
constexpr uint32_t kSoloHarmony = 20;
constexpr uint32_t kLowLatency = 21;
constexpr uint32_t kGainSpread = 22;
constexpr uint32_t kDetuneSpread = 23;
constexpr uint32_t kPanSpread = 24;
constexpr uint32_t kDelaySpread = 25;
constexpr uint32_t kVoiceEnable1 = 26;
constexpr uint32_t kVoiceDirection1 = 30;
constexpr uint32_t kVoiceInterval1 = 34;
constexpr uint32_t kVoiceGain1 = 38;
constexpr uint32_t kVoicePitch1 = 42;
constexpr uint32_t kVoicePan1 = 46;
constexpr uint32_t kVoiceDelay1 = 50;
constexpr uint32_t kPitchLfoAmount1 = 54;
constexpr uint32_t kTimeLfoAmount1 = 58;
constexpr uint32_t kMidiControl = 62;
constexpr uint32_t kLowShelfFrequency = 63;
constexpr uint32_t kLowShelfGain = 64;
constexpr uint32_t kHighShelfFrequency = 65;
constexpr uint32_t kHighShelfGain = 66;
constexpr uint32_t kVocalRange = 67;
constexpr uint32_t kCount = 68;

constexpr uint32_t VoiceEnable(uint32_t v) {
    return kVoiceEnable1 + v - 1;
}
constexpr uint32_t VoiceDirection(uint32_t v) {
    return kVoiceDirection1 + v - 1;
}
constexpr uint32_t VoiceInterval(uint32_t v) {
    return kVoiceInterval1 + v - 1;
}
constexpr uint32_t VoiceGain(uint32_t v) {
    return kVoiceGain1 + v - 1;
}
constexpr uint32_t VoicePitch(uint32_t v) {
    return kVoicePitch1 + v - 1;
}
constexpr uint32_t VoicePan(uint32_t v) {
    return kVoicePan1 + v - 1;
}
constexpr uint32_t VoiceDelay(uint32_t v) {
    return kVoiceDelay1 + v - 1;
}
constexpr uint32_t PitchLfoAmount(uint32_t v) {
    return kPitchLfoAmount1 + v - 1;
}
constexpr uint32_t TimeLfoAmount(uint32_t v) {
    return kTimeLfoAmount1 + v - 1;
}
}  // namespace HarmonizerParams

class Harmonizer final : public ElementDispatcher {
public:
    static constexpr uint32_t kVoiceCount = 4;
    static constexpr uint32_t kParamCount = 68;

    /// Builds the harmony generator for the element's host, rate and layout.
    using EngineFactory = std::function<std::unique_ptr<ElementDispatcher>(ElementHost*, float, int)>;

    /// Allocates; throws std::bad_alloc, and std::invalid_argument for an empty factory or engine.
    Harmonizer(ElementHost* host, float sampleRate, int channelLayout,
               const EngineFactory& makeEngine = MakeHarmonyEngine);
    ~Harmonizer() override;

    /// The product's doubling set-up: two unison voices detuned by +5 and -5 cents, written straight into
    /// the engine (the harmonizer's own voice parameters keep their values). Once, after construction.
    void SetUpDoublingVoices();

    /// False while "Bypass" or "Solo Mute" is on for that side.
    [[nodiscard]] bool IsActive(Side side) const override;

    [[nodiscard]] ElementDispatcher& GetEngine() noexcept { return *engine; }
    [[nodiscard]] Shared::EqualizerIIR::EqualizerIIR& GetEqualizer() noexcept { return *equalizer; }
    [[nodiscard]] ModuleMeteringProcessor& GetMeter() noexcept { return *meter; }

protected:
    [[nodiscard]] uint32_t ComputeLatency(Side side) const override;
    [[nodiscard]] uint32_t ComputeMaxLatency() const override { return engine->GetMaxLatency(); }
    /// The doubles ring out for as long as the generator says its voices may.
    [[nodiscard]] uint32_t ComputeTailLength(Side side) const override { return engine->GetTailLength(side); }
    void ResetState() noexcept override { engine->Reset(); }
    void ProcessStreamBlock(uint32_t stream, uint32_t frames, float** buffers) noexcept override;

private:
    void RegisterParams();
    void SetEngineStartValues();
    void ConfigureEqualizer();

    // listeners (audio side)
    void OnMuteChanged(bool);
    void UpdateLeadGain(float);
    void UpdateLeadGainFromSolo(bool) { UpdateLeadGain(0.0f); }
    void UpdateCorrection(float);
    void UpdateVoiceGain(uint32_t voice);
    void UpdateVoiceDetune(uint32_t voice);
    void UpdateVoicePan(uint32_t voice);
    void UpdateVoiceDelay(uint32_t voice);
    void UpdateVoiceInterval(uint32_t voice);
    void OnMidiControl(bool on);
    /// The engine gain UpdateVoiceGain writes for a harmonizer voice.
    [[nodiscard]] float VoiceGainDb(uint32_t voice) const noexcept;

    std::unique_ptr<Shared::EqualizerIIR::EqualizerIIR> equalizer;
    // Runs the shelves on the generator's summed voices, inside its mixer.
    std::unique_ptr<AutoHarmonize::HarmonyVoiceProcessorElement> voiceProcessor;
    std::unique_ptr<ElementDispatcher> engine;
    std::unique_ptr<ModuleMeteringProcessor> meter;

    // audio-side values, written by the dispatcher
    unsigned scale = 0;
    unsigned rootNote = 0;
    std::array<unsigned, kVoiceCount> intervalDirection{};
    std::array<unsigned, kVoiceCount> interval{};
    unsigned vocalRange = 1;
    float leadGain = 0.0f;
    float pitchCorrection = 0.0f;
    float gainSpread = 100.0f;
    float detuneSpread = 100.0f;
    float panSpread = 100.0f;
    float delaySpread = 100.0f;
    std::array<float, kVoiceCount> voiceGain{};
    std::array<float, kVoiceCount> voicePitch{};
    std::array<float, kVoiceCount> voicePan{};
    std::array<float, kVoiceCount> voiceDelay{};
    std::array<bool, kVoiceCount> voiceEnable{};
    std::array<bool, 12> customNote{};
    bool learnKey = false;
    bool bypass = false;
    bool soloMute = false;
    bool soloHarmony = false;
    bool midiControl = false;
};

}  // namespace DSP::TessalyElements
