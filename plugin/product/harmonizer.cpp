/*
 * Turns a 68-entry parameter table into settings of a harmony generator, which makes the sound.
 * The constructor builds the shelving equalizer, the generator and the meter, then registers the
 * parameters, since registration asks both children for their parameter names. A change then takes
 * one of two ways: links and child parameters go directly to a child, while the other values are
 * stored in a field and a listener recomputes what the generator needs from the fields. Audio
 * passes through the generator in place and is then metered. Bypass and Solo Mute stop both steps
 * and bring the reported latency to zero.
 */
#include "plugin/product/harmonizer.h"

#include <optional>
#include <stdexcept>

#include "dsp/engines/harmony/auto_harmonize.h"
#include "plugin/product/harmony_engine_params.h"

namespace DSP::TessalyElements {

namespace {

namespace engine_params = EngineParams;
using namespace HarmonizerParams;

// The engine's silence: a voice at this gain is not heard.
constexpr float kSilentDb = -60.0f;

// A name's position in these tables is the parameter's enum value, so reordering a table changes
// what a stored value means. The ranges given in RegisterParams, such as {0, 3} for the four
// scales, must match the table lengths.
constexpr const char* kScaleNames[] = {"Chromatic", "Major", "Minor", "Custom"};
constexpr const char* kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* kDirectionNames[] = {"Down", "Unison", "Up"};
// Positions 0 to 6 are also the interval size UpdateVoiceInterval calculates with: "2" is 0, "4"
// is 2 and "Oct." is 6.
constexpr const char* kIntervalNames[] = {"2", "3", "4", "5", "6", "7", "Oct."};
constexpr const char* kRangeNames[] = {"Low", "Medium", "High"};

// Up, position 2, needs no constant, because UpdateVoiceInterval treats whatever is neither down
// nor unison as up.
constexpr unsigned kDirectionDown = 0;
constexpr unsigned kDirectionUnison = 1;

[[nodiscard]] float Clamp(float x, float lo, float hi) noexcept {
    return x < lo ? lo : std::min(hi, x);
}

// Voice defaults, v = 1 … 4.
constexpr bool kEnableDefaults[] = {true, true, false, false};
// Direction and size are read together. Voice 1 has 0 and 2, a fourth down, and voice 2 has 2 and
// 1, a third up; voices 3 and 4 are the octave below and above, but start disabled.
constexpr unsigned kDirectionDefaults[] = {0, 2, 0, 2};
constexpr unsigned kIntervalDefaults[] = {2, 1, 6, 6};
// Voices 1 and 2 mirror each other around the centre, and so do voices 3 and 4 at half the width.
constexpr float kPanDefaults[] = {-66.0f, 66.0f, -33.0f, 33.0f};
constexpr float kDelayDefaults[] = {5.0f, 10.0f, 7.0f, 13.0f};
// In both phase tables the four values lie 90 apart, so no two harmonizer voices run their
// modulation in step.
constexpr float kPitchLfoPhases[] = {135.0f, 225.0f, 45.0f, 315.0f};
constexpr float kTimeLfoPhases[] = {0.0f, 90.0f, 180.0f, 270.0f};

// The limits here are those of the equalizer itself. Its gain range is wider than the -15 to 5 the
// harmonizer's shelf parameters offer, and the Q of 12 that ConfigureEqualizer sets is the top of
// the Q range.
[[nodiscard]] Shared::EqualizerIIR::Settings ShelfSettings() {
    Shared::EqualizerIIR::Settings settings;
    settings.bandCount = 2;
    settings.defaultQRange = {0.2f, 12.0f};
    settings.gainRange = {-30.0f, 15.0f};
    settings.frequencyRange = {20.0f, 20000.0f};
    settings.shapeChangesAsBandCommands = false;
    return settings;
}

}  // namespace

Harmonizer::Harmonizer(ElementHost* host, float sampleRate, int channelLayout,
                       const EngineFactory& makeEngine)
    : ElementDispatcher(host, "Tessaly Harmonizer", sampleRate, channelLayout) {
    // Tested before the call, because calling an empty std::function would throw
    // std::bad_function_call instead of the documented std::invalid_argument.
    if (!makeEngine) throw std::invalid_argument("Harmonizer: no harmony generator factory");
    equalizer = std::make_unique<Shared::EqualizerIIR::EqualizerIIR>(host, sampleRate, channelLayout,
                                                                     ShelfSettings());
    ConfigureEqualizer();
    // Holds on to the equalizer by reference, so the equalizer has to exist first and be destroyed
    // later.
    voiceProcessor = std::make_unique<AutoHarmonize::HarmonyVoiceProcessorElement>(*equalizer);
    engine = makeEngine(host, sampleRate, channelLayout);
    if (!engine) throw std::invalid_argument("Harmonizer: the factory made no harmony generator");
    meter = std::make_unique<ModuleMeteringProcessor>(*this, String("Harmonizer"), sampleRate);
    // The children are handed over as plain pointers; the unique_ptr members stay their owners.
    AddChildElement(engine.get());
    AddChildElement(equalizer.get());
    // Only the harmony voices pass the shelves, not the lead. A stand-in generator has no mixer.
    if (auto* generator = dynamic_cast<AutoHarmonize::AutoHarmonize*>(engine.get()))
        generator->GetDelegate().GetMixer().SetPostProcessor(voiceProcessor.get());
    // Needs the engine and the equalizer in place, since it dereferences both to look up child
    // parameter names.
    RegisterParams();
    FinishParamRegistration();
    SetEngineStartValues();
}

// Takes the objects down in reverse order of dependence. The generator's mixer was given a plain
// pointer to the voice processor, so the generator goes before it, and the voice processor works
// on the equalizer, which therefore goes last.
Harmonizer::~Harmonizer() {
    meter.reset();  // its delegate leaves the element's meter map first
    engine.reset();
    voiceProcessor.reset();
    equalizer.reset();
}

// Sets what the harmonizer does not expose: scales, bypass, band enable, Q and shape. Frequency
// and gain are left out because RegisterParams gives them parameters and start values.
void Harmonizer::ConfigureEqualizer() {
    using Shared::EqualizerIIR::BandParam;
    using Shared::EqualizerIIR::EqualizerIIR;
    auto& eq = *equalizer;
    eq.SetFloatParamValue(Side::kAudio, EqualizerIIR::kGainScaleIndex, 100.0f);
    eq.SetFloatParamValue(Side::kAudio, EqualizerIIR::kQScaleIndex, 100.0f);
    eq.SetBoolParamValue(Side::kAudio, EqualizerIIR::kBypassIndex, false);
    for (uint32_t band = 0; band < 2; ++band) {
        eq.SetBoolParamValue(Side::kAudio, eq.GetBandParamIndex(BandParam::kEnable, band), true);
        eq.SetFloatParamValue(Side::kAudio, eq.GetBandParamIndex(BandParam::kQ, band), 12.0f);
    }
    eq.SetEnumParamValue(Side::kAudio, eq.GetBandParamIndex(BandParam::kShape, 0), 1);  // low shelf
    eq.SetEnumParamValue(Side::kAudio, eq.GetBandParamIndex(BandParam::kShape, 1), 2);  // high shelf
}

// The calls must keep the order of the indices in HarmonizerParams, as a parameter's index follows
// from its place in the sequence. Inserting one in the middle shifts each index after it and
// breaks the constants.
void Harmonizer::RegisterParams() {
    using Shared::EqualizerIIR::BandParam;
    namespace ep = engine_params;
    ElementDispatcher* e = engine.get();
    // Makes a per-voice method usable as a listener. The value parameter is generic because the
    // same adapter serves bool, enum and float parameters, and it is ignored because the methods
    // read the fields, which must already hold the new value when the listener runs.
    const auto bind = [this](void (Harmonizer::*member)(uint32_t), uint32_t voice) {
        return [this, member, voice](auto, ChangeTag) { (this->*member)(voice); };
    };
    // Listener for the spreads: one spread changes the result for each of the four voices, so all
    // four are recomputed.
    const auto forAllVoices = [this](void (Harmonizer::*member)(uint32_t)) {
        return [this, member](float, ChangeTag) {
            for (uint32_t v = 1; v <= kVoiceCount; ++v)
                (this->*member)(v);
        };
    };

    RegisterBoolParam(kBypass, "Bypass", false, &bypass, &Harmonizer::OnMuteChanged);
    RegisterBoolParam(kSoloMute, "Solo Mute", false, &soloMute, &Harmonizer::OnMuteChanged)
        .Description()
        .storage = ParamDescription::kStorageNowhere;  // starts off in every new instance
    // No listener is given here: the link carries the value to the engine, unlike the parameters
    // below whose values are first combined or converted.
    RegisterEnumParam(kScale, "Scale", {0, 3}, 0, kScaleNames, &scale).LinkTo(e, ep::kScale);
    RegisterEnumParam(kRootNote, "Root Note", {0, 11}, 0, kNoteNames, &rootNote).LinkTo(e, ep::kRootNote);
    std::optional<float> referencePitch = 440.0f;
    RegisterChildFloatParam(kReferencePitch, "Reference Pitch", e, e->GetParamName(ep::kReferencePitch),
                            {400.0f, 480.0f}, referencePitch);
    for (uint32_t note = 1; note <= 12; ++note) {
        RegisterBoolParam(kCustomNote1 + note - 1, String("Custom Note %1").Arg(note), true,
                          &customNote[note - 1])
            .LinkTo(e, ep::kCustomNote1 + note - 1);
    }
    // The range ends at -20, so the lead can be silenced only through Solo Harmony, which writes
    // -60.
    RegisterFloatParam(kLeadGain, "Lead Gain", {-20.0f, 0.0f}, 0.0f, &leadGain, &Harmonizer::UpdateLeadGain);
    RegisterBoolParam(kLearnKey, "Learn Key", false, &learnKey).LinkTo(e, ep::kLearnKey);
    RegisterFloatParam(kPitchCorrection, "Pitch Correction", {-100.0f, 100.0f}, 0.0f, &pitchCorrection,
                       &Harmonizer::UpdateCorrection);
    RegisterBoolParam(kSoloHarmony, "Solo Harmony", false, &soloHarmony, &Harmonizer::UpdateLeadGainFromSolo);
    RegisterChildParam(kLowLatency, "Low Latency", e, e->GetParamName(ep::kLowLatency));
    // Spreads are percentages of each voice's own value: 100 leaves it unchanged, 0 brings it to
    // zero and 200 doubles it, after which the voice's range limits it.
    RegisterFloatParam(kGainSpread, "Gain Spread", {0.0f, 200.0f}, 100.0f, &gainSpread,
                       forAllVoices(&Harmonizer::UpdateVoiceGain));
    RegisterFloatParam(kDetuneSpread, "Pitch Detune Spread", {0.0f, 200.0f}, 100.0f, &detuneSpread,
                       forAllVoices(&Harmonizer::UpdateVoiceDetune));
    RegisterFloatParam(kPanSpread, "Pan Spread", {0.0f, 200.0f}, 100.0f, &panSpread,
                       forAllVoices(&Harmonizer::UpdateVoicePan));
    RegisterFloatParam(kDelaySpread, "Delay Spread", {0.0f, 200.0f}, 100.0f, &delaySpread,
                       forAllVoices(&Harmonizer::UpdateVoiceDelay));
    // Each kind of voice parameter has its own loop, since the table groups by kind and not by
    // voice: enables take 26 to 29, directions 30 to 33. Merging the loops would interleave the
    // indices.
    for (uint32_t v = 1; v <= kVoiceCount; ++v) {
        const uint32_t i = v - 1;
        RegisterBoolParam(VoiceEnable(v), String("Voice Enable %1").Arg(v), kEnableDefaults[i],
                          &voiceEnable[i], bind(&Harmonizer::UpdateVoiceGain, v));
    }
    for (uint32_t v = 1; v <= kVoiceCount; ++v) {
        const uint32_t i = v - 1;
        RegisterEnumParam(VoiceDirection(v), String("Voice Interval Direction %1").Arg(v), {0, 2},
                          kDirectionDefaults[i], kDirectionNames, &intervalDirection[i],
                          bind(&Harmonizer::UpdateVoiceInterval, v));
    }
    for (uint32_t v = 1; v <= kVoiceCount; ++v) {
        const uint32_t i = v - 1;
        RegisterEnumParam(VoiceInterval(v), String("Voice Interval %1").Arg(v), {0, 6}, kIntervalDefaults[i],
                          kIntervalNames, &interval[i], bind(&Harmonizer::UpdateVoiceInterval, v));
    }
    for (uint32_t v = 1; v <= kVoiceCount; ++v) {
        RegisterFloatParam(VoiceGain(v), String("Voice Gain %1").Arg(v), {-20.0f, 0.0f}, -12.0f,
                           &voiceGain[v - 1], bind(&Harmonizer::UpdateVoiceGain, v));
    }
    for (uint32_t v = 1; v <= kVoiceCount; ++v) {
        RegisterFloatParam(VoicePitch(v), String("Voice Pitch %1").Arg(v), {-100.0f, 100.0f}, 0.0f,
                           &voicePitch[v - 1], bind(&Harmonizer::UpdateVoiceDetune, v));
    }
    for (uint32_t v = 1; v <= kVoiceCount; ++v) {
        RegisterFloatParam(VoicePan(v), String("Voice Pan %1").Arg(v), {-100.0f, 100.0f}, kPanDefaults[v - 1],
                           &voicePan[v - 1], bind(&Harmonizer::UpdateVoicePan, v));
    }
    for (uint32_t v = 1; v <= kVoiceCount; ++v) {
        RegisterFloatParam(VoiceDelay(v), String("Voice Delay %1").Arg(v), {0.0f, 100.0f},
                           kDelayDefaults[v - 1], &voiceDelay[v - 1], bind(&Harmonizer::UpdateVoiceDelay, v));
    }
    for (uint32_t v = 1; v <= kVoiceCount; ++v) {
        const String name = String("Voice %1 Pitch LFO Amount").Arg(v);
        // The same text serves as the harmonizer's name and as the key to the engine's parameter,
        // so it must match the engine's spelling exactly.
        RegisterChildParam(PitchLfoAmount(v), name, e, name);
    }
    for (uint32_t v = 1; v <= kVoiceCount; ++v) {
        const String name = String("Voice %1 Time LFO Amount").Arg(v);
        RegisterChildParam(TimeLfoAmount(v), name, e, name);
    }
    RegisterBoolParam(kMidiControl, "MIDI Control", false, &midiControl, &Harmonizer::OnMidiControl);
    auto& eq = *equalizer;
    std::optional<float> lowFreq = 200.0f, lowGain = 0.0f, highFreq = 4000.0f, highGain = 0.0f;
    RegisterChildFloatParam(kLowShelfFrequency, "Low Shelf Freq", &eq,
                            eq.GetParamName(eq.GetBandParamIndex(BandParam::kFrequency, 0)),
                            {20.0f, 20000.0f}, lowFreq);
    RegisterChildFloatParam(kLowShelfGain, "Low Shelf Gain", &eq,
                            eq.GetParamName(eq.GetBandParamIndex(BandParam::kGain, 0)), {-15.0f, 5.0f},
                            lowGain);
    RegisterChildFloatParam(kHighShelfFrequency, "High Shelf Freq", &eq,
                            eq.GetParamName(eq.GetBandParamIndex(BandParam::kFrequency, 1)),
                            {20.0f, 20000.0f}, highFreq);
    RegisterChildFloatParam(kHighShelfGain, "High Shelf Gain", &eq,
                            eq.GetParamName(eq.GetBandParamIndex(BandParam::kGain, 1)), {-15.0f, 5.0f},
                            highGain);
    RegisterEnumParam(kVocalRange, "Vocal Range", {0, 2}, 1, kRangeNames, &vocalRange)
        .LinkTo(e, ep::kVocalRange);
}

// Writes engine settings that have no parameter in the harmonizer's table. The listeners never
// touch them, so they hold until SetUpDoublingVoices or a caller with access to the engine changes
// them.
void Harmonizer::SetEngineStartValues() {
    namespace ep = engine_params;
    auto& en = *engine;
    en.SetFloatParamValue(Side::kAudio, ep::kFormantScaling, 0.1f);
    for (uint32_t e = 1; e <= ep::kVoices; ++e) {
        // Only the four harmonizer voices have phases of their own; the other engine voices stay at 0.
        const bool own = e <= kVoiceCount;
        en.SetFloatParamValue(Side::kAudio, ep::Smoothing(e), 40.0f);
        en.SetFloatParamValue(Side::kAudio, ep::FormantShift(e), 0.0f);
        en.SetFloatParamValue(Side::kAudio, ep::PitchLfoRate(e), 1.0f);
        // The test on e also keeps the index within the four-entry table: engine voice 5 would
        // otherwise read entry 4, past its end.
        en.SetFloatParamValue(Side::kAudio, ep::PitchLfoPhase(e), own ? kPitchLfoPhases[e - 1] : 0.0f);
        en.SetFloatParamValue(Side::kAudio, ep::TimeLfoRate(e), 0.3f);
        en.SetFloatParamValue(Side::kAudio, ep::TimeLfoPhase(e), own ? kTimeLfoPhases[e - 1] : 0.0f);
    }
}

// Gain and pan are not written, so the two doubles keep what the harmonizer's voices 1 and 2 gave
// them. Because the engine is written directly, a later listener overwrites these values: with
// default pitches, moving the detune spread would put both detunes back to 0.
void Harmonizer::SetUpDoublingVoices() {
    namespace ep = engine_params;
    // These two go through the harmonizer's own table, so that the fields IsActive and
    // UpdateLeadGain read agree with the set-up.
    SetBoolParamValue(Side::kAudio, kBypass, false);
    SetBoolParamValue(Side::kAudio, kSoloHarmony, false);
    auto& en = *engine;
    en.SetEnumParamValue(Side::kAudio, ep::kActiveVoices, 2);
    for (uint32_t note = 1; note <= 12; ++note) {
        // True for the first two notes only and false for the other ten.
        en.SetBoolParamValue(Side::kAudio, ep::kCustomNote1 + note - 1, note <= 2);
    }
    en.SetFloatParamValue(Side::kAudio, ep::kFormantScaling, 0.1f);
    en.SetBoolParamValue(Side::kAudio, ep::kLearnKey, false);
    en.SetBoolParamValue(Side::kAudio, ep::kLowLatency, false);
    en.SetFloatParamValue(Side::kAudio, ep::kReferencePitch, 440.0f);
    en.SetEnumParamValue(Side::kAudio, ep::kRootNote, 0);
    en.SetEnumParamValue(Side::kAudio, ep::kScale, 0);
    en.SetEnumParamValue(Side::kAudio, ep::kVocalRange, 1);
    struct Double {
        float detune;
        float timeLfoPhase;
        float timeLfoRate;
    };
    // Opposite detuning and different LFO rates keep the two copies from moving alike.
    constexpr Double kDoubles[] = {{5.0f, 360.0f, 0.3f}, {-5.0f, 0.0f, 1.0f}};
    for (uint32_t e = 1; e <= 2; ++e) {
        const Double& d = kDoubles[e - 1];
        en.SetFloatParamValue(Side::kAudio, ep::Correction(e), 0.0f);
        en.SetFloatParamValue(Side::kAudio, ep::Delay(e), 0.0f);
        en.SetFloatParamValue(Side::kAudio, ep::Detune(e), d.detune);
        en.SetBoolParamValue(Side::kAudio, ep::EnableOverride(e), false);
        en.SetEnumParamValue(Side::kAudio, ep::Interval(e), 7);  // unison
        en.SetFloatParamValue(Side::kAudio, ep::PitchLfoPhase(e), 0.0f);
        en.SetFloatParamValue(Side::kAudio, ep::PitchLfoRate(e), 1.0f);
        en.SetFloatParamValue(Side::kAudio, ep::PitchOverride(e), 440.0f);
        en.SetFloatParamValue(Side::kAudio, ep::Smoothing(e), 40.0f);
        en.SetFloatParamValue(Side::kAudio, ep::TimeLfoPhase(e), d.timeLfoPhase);
        en.SetFloatParamValue(Side::kAudio, ep::TimeLfoRate(e), d.timeLfoRate);
    }
}

// The audio side answers from the fields and returns before the static names are touched, so the
// audio thread builds no strings and looks nothing up. Any other side has no fields here and is
// read from the dispatcher by name.
bool Harmonizer::IsActive(Side side) const {
    if (side == Side::kAudio) return !bypass && !soloMute;
    static const String kBypassName("Bypass");
    static const String kSoloMuteName("Solo Mute");
    const ParamValue bypassValue = GetParamValueByName(side, kBypassName);
    const ParamValue soloValue = GetParamValueByName(side, kSoloMuteName);
    const auto on = [](const ParamValue& value) {
        // A value that holds no bool counts as off, where std::get would throw.
        const bool* b = std::get_if<bool>(&value);
        return b != nullptr && *b;
    };
    return !on(bypassValue) && !on(soloValue);
}

// An inactive element delays nothing, because ProcessStreamBlock then leaves the buffers as they
// are.
uint32_t Harmonizer::ComputeLatency(Side side) const {
    return IsActive(side) ? engine->GetLatency(side) : 0;
}

// Works in place: when inactive it returns with the input still in the buffers, so the signal
// passes unchanged and the meter gets nothing.
void Harmonizer::ProcessStreamBlock(uint32_t /*stream*/, uint32_t frames, float** buffers) noexcept {
    if (!IsActive(Side::kAudio)) return;
    engine->Process(frames, buffers);
    // Pushed after the engine has run, so the meter sees the output, and only that of the first
    // channel. The sample offset places this block within a longer call that was split into
    // chunks.
    meter->Push(frames, GetNumChannels() > 0 ? buffers[0] : nullptr, GetSampleOffset());
}

// Voices count from 1. The spread scales the decibel value: -12 at 200 gives -24, limited to -20,
// while a spread of 0 gives 0 dB, the loudest setting. A disabled voice skips the limit and gets
// -60, below anything an enabled one can reach.
float Harmonizer::VoiceGainDb(uint32_t voice) const noexcept {
    const uint32_t i = voice - 1;
    return voiceEnable[i] ? Clamp(voiceGain[i] * 0.01f * gainSpread, -20.0f, 0.0f) : kSilentDb;
}

// Serves both switches, so it ignores its argument and looks at the two fields: releasing one
// while the other is on still counts as muted. The host is told on release too, because the
// latency then returns from 0 to the engine's value.
void Harmonizer::OnMuteChanged(bool) {
    if (bypass || soloMute) engine->Reset();
    GetHost()->OnLatencyChanged(kAudioSide);
}

// The argument is unused, since Solo Harmony also leads here with a dummy 0. The lead gain field
// is left alone during solo, so a change made meanwhile takes effect when solo ends.
void Harmonizer::UpdateLeadGain(float) {
    engine->SetFloatParamValue(Side::kAudio, engine_params::kLeadGain, soloHarmony ? kSilentDb : leadGain);
}

void Harmonizer::UpdateCorrection(float) {
    for (uint32_t e = 1; e <= engine_params::kVoices; ++e) {
        engine->SetFloatParamValue(Side::kAudio, engine_params::Correction(e), pitchCorrection);
    }
}

// Writes just the one engine voice, whereas detune, pan and delay also reach the voices four and
// eight places further on.
void Harmonizer::UpdateVoiceGain(uint32_t voice) {
    engine->SetFloatParamValue(Side::kAudio, engine_params::Gain(voice), VoiceGainDb(voice));
}

void Harmonizer::UpdateVoiceDetune(uint32_t voice) {
    const float d = Clamp(voicePitch[voice - 1] * 0.01f * detuneSpread, -100.0f, 100.0f);
    // Steps through the engine voices that share this harmonizer voice's setting: voice 2 also
    // sets 6 and 10. The higher ones come into use when MIDI control activates all twelve.
    for (uint32_t e = voice; e <= engine_params::kVoices; e += kVoiceCount) {
        engine->SetFloatParamValue(Side::kAudio, engine_params::Detune(e), d);
    }
}

void Harmonizer::UpdateVoicePan(uint32_t voice) {
    // The default -66 at a spread of 200 gives -132 and is limited to -100; a spread of 0 puts
    // each voice in the centre.
    const float p = Clamp(voicePan[voice - 1] * 0.01f * panSpread, -100.0f, 100.0f);
    for (uint32_t e = voice; e <= engine_params::kVoices; e += kVoiceCount) {
        engine->SetFloatParamValue(Side::kAudio, engine_params::Pan(e), p);
    }
}

void Harmonizer::UpdateVoiceDelay(uint32_t voice) {
    // Voice 4's default of 13 becomes 26 at a spread of 200; values above 100 are cut off there.
    const float t = Clamp(voiceDelay[voice - 1] * 0.01f * delaySpread, 0.0f, 100.0f);
    for (uint32_t e = voice; e <= engine_params::kVoices; e += kVoiceCount) {
        engine->SetFloatParamValue(Side::kAudio, engine_params::Delay(e), t);
    }
}

void Harmonizer::UpdateVoiceInterval(uint32_t voice) {
    // Must not exceed 6, the top of the registered range: the values are unsigned, and 6 - n would
    // wrap around.
    const unsigned n = interval[voice - 1];
    const unsigned direction = intervalDirection[voice - 1];
    // Engine values: "Down Oct." … "Down 2" are 0 … 6, "Unison" 7, "Up 2" … "Up Oct." 8 … 14.
    const unsigned value = direction == kDirectionDown ? 6 - n : direction == kDirectionUnison ? 7 : 8 + n;
    // The size counts backwards when going down, because the engine's list starts at the lowest
    // interval. A fourth down is 6 - 2 = 4 and a third up is 8 + 1 = 9.
    engine->SetEnumParamValue(Side::kAudio, engine_params::Interval(voice), value);
}

// Switches between twelve engine voices with their override enabled and the four set by the voice
// parameters.
void Harmonizer::OnMidiControl(bool on) {
    namespace ep = engine_params;
    engine->SetEnumParamValue(Side::kAudio, ep::kActiveVoices, on ? 12 : 4);
    for (uint32_t e = 1; e <= ep::kVoices; ++e) {
        engine->SetBoolParamValue(Side::kAudio, ep::EnableOverride(e), on);
        if (on) {
            // Silences each voice whatever its enable and gain parameters say; those fields stay
            // as they are for the way back.
            engine->SetFloatParamValue(Side::kAudio, ep::Gain(e), kSilentDb);
        } else if (e <= kVoiceCount) {
            // Recomputed from the fields, so an enabled voice regains its gain and a disabled one
            // stays at -60. Voices 5 to 12 have no gain parameter and keep the silence written
            // when the mode was switched on.
            engine->SetFloatParamValue(Side::kAudio, ep::Gain(e), VoiceGainDb(e));
        }
    }
}

}  // namespace DSP::TessalyElements
