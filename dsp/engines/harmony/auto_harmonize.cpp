/*
 * Binds the harmony generator's parameters to the objects that do the work and runs each audio
 * block through them. Values are stored in the delegate, and a listener on a parameter passes the
 * change on to the scale, the harmony table or the voice mixer, so processing reads prepared
 * state. A block first goes to the key detector, if learning is on, and then through the pitch
 * engine, which works in place. A learnt key comes back as ordinary parameter changes, so it takes
 * the same route as a user's edit.
 */
#include "dsp/engines/harmony/auto_harmonize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace DSP::AutoHarmonize {
namespace {

// The position in this table is the parameter's value, so the order has to match ScaleType.
constexpr const char* kScaleNames[] = {"Chromatic", "Major", "Minor", "Custom"};
// The index is the number of semitones above C, the same numbering the key detector's root is
// stored with.
constexpr const char* kRootNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// 5 … 12 have no names of their own.
constexpr const char* kActiveVoiceNames[] = {
    "No Harmony", "1", "2", "3", "4", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// Indices 0 … 14 rise from an octave down through unison at 7 to an octave up; the wider intervals
// follow, 15 … 19 upwards and 20 … 24 downwards. The numeric order is therefore not the musical
// order, and inserting an entry would change what a stored index means.
constexpr const char* kIntervalNames[] = {
    "Down Oct.", "Down 7", "Down 6", "Down 5", "Down 4",  "Down 3",  "Down 2", "Unison", "Up 2",
    "Up 3",      "Up 4",   "Up 5",   "Up 6",   "Up 7",    "Up Oct.", "Up 8",   "Up 9",   "Up 10",
    "Up 11",     "Up 12",  "Down 8", "Down 9", "Down 10", "Down 11", "Down 12"};

// Voices 1 … 4 start as a spread chord; the rest as silent unisons in the centre.
constexpr std::array<unsigned, 4> kDefaultIntervals{4, 9, 0, 14};
// In percent; the pan listener turns −66 into −0.66 for the mixer.
constexpr std::array<float, 4> kDefaultPans{-66.0f, 66.0f, -33.0f, 33.0f};
constexpr std::array<float, 4> kDefaultDelays{5.0f, 10.0f, 7.0f, 13.0f};
// In degrees, a quarter turn apart from one another, so the first four voices do not swing in
// step.
constexpr std::array<float, 4> kDefaultPitchLfoPhases{135.0f, 225.0f, 45.0f, 315.0f};
constexpr std::array<float, 4> kDefaultTimeLfoPhases{0.0f, 90.0f, 180.0f, 270.0f};

// Voices past the end of the table get T{}: index 0, "Down Oct.", for an interval, and 0 for a
// pan, delay or phase.
template <class T, std::size_t N>
T DefaultFor(const std::array<T, N>& firstVoices, uint32_t voice) {
    return voice < N ? firstVoices[voice] : T{};
}

}  // namespace

// The delegate is built first because each parameter below is bound to a value, table or mixer
// reached through it. Listeners keep references into the delegate, so it must stay the same object
// for the element's whole life.
AutoHarmonize::AutoHarmonize(ElementHost* host, float sampleRate, int channelLayout,
                             Orvane::Orvane::SampleCallback perSample)
    : ElementDispatcher(host, "AutoHarmonize", sampleRate, channelLayout),
      delegate(std::make_unique<HarmonyDelegate>(host, sampleRate, channelLayout, std::move(perSample))) {
    Orvane::Orvane& engine = delegate->GetEngine();
    AddChildElement(&engine);
    HarmonyDelegate::Values& v = delegate->GetValues();
    HarmonyDelegate& d = *delegate;
    HarmonyVoiceMixer& mixer = delegate->GetMixer();
    // Ignores the value it is handed and rebuilds from the delegate's state. The auto parameter
    // lets one listener serve enum, bool and float parameters alike.
    const auto rebuildScale = [&d](auto, ChangeTag) { d.RebuildScale(); };

    RegisterEnumParam(kScale, "Scale", {0, 3}, kChromatic, kScaleNames, &v.scale, rebuildScale);
    RegisterEnumParam(kRootNote, "Root Note", {0, 11}, 0, kRootNames, &v.rootNote, rebuildScale);
    // Names count from 1 while the array counts from 0: note 0 is "Custom Note 1" at index 2, note
    // 11 is "Custom Note 12" at index 13. All start on, so a custom scale begins with all twelve
    // notes.
    for (uint32_t note = 0; note < 12; ++note) {
        RegisterBoolParam(kCustomNote1 + note, String("Custom Note %1").Arg(static_cast<int>(note + 1)), true,
                          &v.customNotes[note], rebuildScale);
    }
    // The stored value stays in decibels; the mixer gets a linear gain.
    RegisterFloatParam(kLeadGain, "Lead Gain", {-60.0f, 12.0f}, 0.0f, &v.leadGainDb,
                       [&mixer](float db, ChangeTag) { mixer.SetLeadGain(DbToGain(db)); })
        .SetUnitText("dB");
    // The enum value is the voice count itself, so no conversion is needed.
    RegisterEnumParam(kActiveVoices, "Active Voices", {0, 12}, 2, kActiveVoiceNames, &v.activeVoices,
                      [&mixer](unsigned count, ChangeTag) { mixer.SetActiveVoiceCount(count); });
    // Only switching on clears what was heard. Switching off changes nothing here, which leaves
    // the learnt root and scale in place.
    RegisterBoolParam(kLearnKey, "Learn Key", false, &v.learnKey, [&d](bool on, ChangeTag) {
        if (on) d.ResetKeyLearning();
    });
    // These three forward to the engine's parameters of the same names, so they have no field
    // among the delegate's values.
    RegisterChildParam(kFormantScaling, "Formant Scaling", &engine, "Formant Scaling");
    RegisterChildParam(kVocalRange, "Vocal Range", &engine, "Vocal Range");
    RegisterChildParam(kLowLatency, "Low Latency", &engine, "Low Latency");
    RegisterFloatParam(kReferencePitch, "Reference Pitch", {400.0f, 480.0f}, 440.0f, &v.referencePitch,
                       rebuildScale);
    // Each voice's indices lie twelve apart: voice 0 fills 21, 33, 45 … 201 and voice 1 fills 22,
    // 34 … 202. The index range has no gaps only once the last voice is registered, so finishing
    // comes after the loop.
    for (uint32_t voice = 0; voice < kVoiceCount; ++voice)
        RegisterVoiceParams(voice);
    FinishParamRegistration();
    // The key detector's spectrum ring is made on the GUI side at the first switch-on, so that an instance
    // that never learns a key never holds it and the audio side never allocates it.
    if (const DispatchInfo<bool>* learn = GetDispatchList().Find<bool>(kLearnKey))
        learn->GetChangedSignal()->Connect(keyRingConnection, [&d](bool on) {
            if (on) d.GetKeyDetector().PrepareSpectrumRing();
        });

    // Room for the longest lead delay the engine can report, so a latency change never allocates.
    mixer.ReserveLeadDelay(std::max(engine.GetLatency(kAudioSide), engine.GetMaxLatency()));
}

AutoHarmonize::~AutoHarmonize() = default;

// Registers the sixteen parameters of voice e, counted from 0. The listeners outlive this call, so
// they copy e and refer only to the table and mixer, never to locals.
void AutoHarmonize::RegisterVoiceParams(uint32_t e) {
    HarmonyDelegate::VoiceValues& v = delegate->GetValues().voices[e];
    HarmonyTable& table = delegate->GetTable();
    HarmonyVoiceMixer& mixer = delegate->GetMixer();
    // Voice 2 with "Gain" becomes "Voice 3 Gain".
    const auto name = [e](const char* what) {
        return String("Voice %1 %2").Arg(static_cast<int>(e + 1)).Arg(what);
    };
    // A listener that hands the value to one of the table's per-voice setters.
    const auto toTable = [&table, e](void (HarmonyTable::*set)(uint32_t, float) noexcept) {
        return [&table, e, set](float value, ChangeTag) { (table.*set)(e, value); };
    };

    RegisterEnumParam(VoiceParam(e, kInterval), name("Interval"), {0, 24}, DefaultFor(kDefaultIntervals, e),
                      kIntervalNames, &v.interval,
                      [&table, e](unsigned interval, ChangeTag) { table.SetInterval(e, interval); });
    RegisterFloatParam(VoiceParam(e, kGain), name("Gain"), {-60.0f, 12.0f}, -12.0f, &v.gainDb,
                       [&mixer, e](float db, ChangeTag) { mixer.SetVoiceGain(e, DbToGain(db)); })
        .SetUnitText("dB")
        .SetHostFlag();
    RegisterFloatParam(VoiceParam(e, kPan), name("Pan"), {-100.0f, 100.0f}, DefaultFor(kDefaultPans, e),
                       &v.panPercent,
                       [&mixer, e](float percent, ChangeTag) { mixer.SetVoicePan(e, percent * 0.01f); })
        .SetUnitText("%");
    // Together with the time LFO amount below, also up to 100 ms, this sets how late a voice can
    // sound. Widening either range affects the delay budget that ComputeTailLength relies on.
    RegisterFloatParam(VoiceParam(e, kDelay), name("Delay"), {0.0f, 100.0f}, DefaultFor(kDefaultDelays, e),
                       &v.delayMs, toTable(&HarmonyTable::SetDelay))
        .SetUnitText("ms");
    RegisterFloatParam(VoiceParam(e, kCorrection), name("Correction"), {-100.0f, 100.0f}, 100.0f,
                       &v.correctionPercent, toTable(&HarmonyTable::SetCorrection))
        .SetUnitText("%");
    RegisterFloatParam(VoiceParam(e, kSmoothing), name("Smoothing"), {0.0f, 100.0f}, 40.0f, &v.smoothingMs,
                       toTable(&HarmonyTable::SetSmoothing))
        .SetUnitText("ms");
    RegisterFloatParam(VoiceParam(e, kFormantShift), name("Formant Shift"), {-12.0f, 12.0f}, 0.0f,
                       &v.formantShift, toTable(&HarmonyTable::SetFormantShift));
    RegisterFloatParam(VoiceParam(e, kDetune), name("Detune"), {-100.0f, 100.0f}, 0.0f, &v.detuneCents,
                       toTable(&HarmonyTable::SetDetune))
        .SetUnitText("cents");
    RegisterFloatParam(VoiceParam(e, kPitchLfoRate), name("Pitch LFO Rate"), {0.1f, 6.0f}, 1.0f,
                       &v.pitchLfoRateHz, toTable(&HarmonyTable::SetPitchLfoRate))
        .SetUnitText("Hz");
    RegisterFloatParam(VoiceParam(e, kPitchLfoAmount), name("Pitch LFO Amount"), {0.0f, 100.0f}, 0.0f,
                       &v.pitchLfoAmountCents, toTable(&HarmonyTable::SetPitchLfoAmount))
        .SetUnitText("cents");
    RegisterFloatParam(VoiceParam(e, kPitchLfoPhase), name("Pitch LFO Phase"), {0.0f, 360.0f},
                       DefaultFor(kDefaultPitchLfoPhases, e), &v.pitchLfoPhaseDegrees,
                       toTable(&HarmonyTable::SetPitchLfoPhase))
        .SetUnitText("degrees");
    RegisterFloatParam(VoiceParam(e, kTimeLfoRate), name("Time LFO Rate"), {0.05f, 1.0f}, 0.3f,
                       &v.timeLfoRateHz, toTable(&HarmonyTable::SetTimeLfoRate))
        .SetUnitText("Hz");
    RegisterFloatParam(VoiceParam(e, kTimeLfoAmount), name("Time LFO Amount"), {0.0f, 100.0f}, 0.0f,
                       &v.timeLfoAmountMs, toTable(&HarmonyTable::SetTimeLfoAmount))
        .SetUnitText("ms");
    RegisterFloatParam(VoiceParam(e, kTimeLfoPhase), name("Time LFO Phase"), {0.0f, 360.0f},
                       DefaultFor(kDefaultTimeLfoPhases, e), &v.timeLfoPhaseDegrees,
                       toTable(&HarmonyTable::SetTimeLfoPhase))
        .SetUnitText("degrees");
    RegisterFloatParam(VoiceParam(e, kPitchOverride), name("Pitch Override"), {40.0f, 8000.0f}, 440.0f,
                       &v.pitchOverrideHz, toTable(&HarmonyTable::SetPitchOverride))
        .SetUnitText("Hz");
    RegisterBoolParam(VoiceParam(e, kEnableOverride), name("Enable Override"), false, &v.enableOverride,
                      [&table, e](bool on, ChangeTag) { table.SetEnableOverride(e, on); });
}

bool AutoHarmonize::IsActive(Side side) const {
    return delegate->GetEngine().IsActive(side);
}

// Asked of the engine each time, since "Low Latency" changes the answer, down to 0 when it is on.
uint32_t AutoHarmonize::ComputeLatency(Side side) const {
    return delegate->GetEngine().GetLatency(side);
}

uint32_t AutoHarmonize::ComputeMaxLatency() const {
    return delegate->GetEngine().GetMaxLatency();
}

// Built from maxima, not current settings, so neither the side nor a parameter change alters it.
// At 44.1 kHz: 9261 + 2930 + 2 · 441 = 13073 samples. The ceiling keeps a fractional last sample
// of delay inside the tail.
uint32_t AutoHarmonize::ComputeTailLength(Side /*side*/) const {
    const Orvane::Orvane& engine = delegate->GetEngine();
    return static_cast<uint32_t>(std::ceil(HarmonyTable::MaxVoiceDelaySamples(GetSampleRate()))) +
           engine.GetMaxLatency() + 2 * engine.GetMaxLag();
}

// Counted in bytes: 512 frames of stereo make 512 · 2 · 4 = 4096 for the mixing part.
uint32_t AutoHarmonize::GetOwnProcessingMemoryNeeded() const {
    const uint32_t mixing = GetMaxBlockSize() * GetNumChannels() * static_cast<uint32_t>(sizeof(float));
    return std::max(mixing,
                    KeyDetector::ScratchBytes(delegate->GetKeyFrameLength(), KeyDetector::kBinsPerSemitone));
}

// Sets no parameter itself: "Root Note" and "Scale" are not written here, only the engine and the
// learning start afresh.
void AutoHarmonize::ResetState() noexcept {
    delegate->GetEngine().Reset();
    delegate->ResetKeyLearning();
}

void AutoHarmonize::ProcessBlock(uint32_t frames, float** buffers) noexcept {
    const uint32_t channels = GetNumChannels();
    if (channels == 0) return;
    // Must come before the engine, which overwrites the buffers; afterwards the detector would
    // hear the harmony too. A key found here already applies to this block.
    if (delegate->GetValues().learnKey) LearnKey(frames, buffers, channels);
    Orvane::Orvane& engine = delegate->GetEngine();
    // Refreshed for each block, because the lead has to line up with voices that arrive one engine
    // latency late, and that latency can change between blocks.
    delegate->GetMixer().SetLeadDelay(engine.GetLatency(kAudioSide));
    engine.Process(frames, buffers);
}

// Feeds one block to the key detector and, once a key stands out, writes it to the two parameters.
// Without a pool or scratch memory a multichannel block is simply not learnt from; the audio still
// passes through the engine.
void AutoHarmonize::LearnKey(uint32_t frames, float* const* buffers, uint32_t channels) noexcept {
    // The key detector hears the mean of all channels, mixed into scratch: the channels themselves carry
    // the lead on to the output and must keep their own signals.
    float* mono = buffers[0];
    ProcessingMemoryPool* pool = GetHost();
    const uint32_t bytes = frames * static_cast<uint32_t>(sizeof(float));
    float* mean = nullptr;
    // A single channel is read where it lies and needs no scratch.
    if (channels > 1) {
        if (pool == nullptr) return;
        mean = static_cast<float*>(pool->Allocate(bytes));
        if (mean == nullptr) return;
        std::copy(buffers[0], buffers[0] + frames, mean);
        for (uint32_t c = 1; c < channels; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                mean[i] += buffers[c][i];
        // Dividing by the channel count keeps the level independent of it: samples 0.4 and 0.2
        // give 0.3, not 0.6.
        const float scale = 1.0f / static_cast<float>(channels);
        for (uint32_t i = 0; i < frames; ++i)
            mean[i] *= scale;
        mono = mean;
    }
    const bool heard = delegate->LearnKey(frames, mono);
    // Returned before the early exits below, with the byte count it was allocated with, so no path
    // keeps the scratch.
    if (mean != nullptr) pool->Free(mean, bytes);
    if (!heard) return;
    const KeyDetector::KeyCandidate best = delegate->GetKeyDetector().RankKeys().front();
    // Nothing steady heard yet: every key scores 0 and the ranking says nothing.
    if (best.score <= 0.0f) return;
    // Set as parameters, not written into the values directly, so that the listeners run and the
    // scale is rebuilt. Root 6 selects "F#".
    SetEnumParamValue(kAudioSide, kRootNote, best.root);
    // Learning replaces "Chromatic" or "Custom" too, since it can only choose between major and
    // minor.
    SetEnumParamValue(kAudioSide, kScale, best.mode == KeyDetector::Mode::kMajor ? kMajor : kMinor);
}

}  // namespace DSP::AutoHarmonize
