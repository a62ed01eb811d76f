/*
 * Gives the harmonizer compile-time names for the generator's parameter indices without writing
 * down a number of its own: each constant and function forwards to the AutoHarmonize class, so a
 * change to that table carries through on the next build. Engine-wide parameters are plain
 * constants. Per-voice parameters are functions that turn the one-based voice e into the
 * zero-based voice VoiceParam takes.
 */
#pragma once

// The harmony generator's parameter indices that the harmonizer drives; e = 1 … 12 is the engine voice.
// They are the generator's own table, named the way the harmonizer's code reads them.

#include <cstdint>

#include "dsp/engines/harmony/auto_harmonize.h"

namespace DSP::TessalyElements::EngineParams {

using Generator = AutoHarmonize::AutoHarmonize;

// The number of voices and so the largest e meant for the functions below; unlike its neighbours
// it is not a parameter index.
constexpr uint32_t kVoices = Generator::kVoiceCount;
constexpr uint32_t kScale = Generator::kScale;
constexpr uint32_t kRootNote = Generator::kRootNote;
// The twelve custom notes take consecutive indices, so note n is at kCustomNote1 + n - 1.
constexpr uint32_t kCustomNote1 = Generator::kCustomNote1;  // … 13
constexpr uint32_t kLeadGain = Generator::kLeadGain;
constexpr uint32_t kActiveVoices = Generator::kActiveVoices;
constexpr uint32_t kLearnKey = Generator::kLearnKey;
constexpr uint32_t kFormantScaling = Generator::kFormantScaling;
constexpr uint32_t kVocalRange = Generator::kVocalRange;
constexpr uint32_t kLowLatency = Generator::kLowLatency;
constexpr uint32_t kReferencePitch = Generator::kReferencePitch;
// e must be at least 1: the subtraction is unsigned, so e = 0 wraps to 4294967295 instead of going
// negative. Voice 1 passes 0 and voice 12 passes 11; the functions below follow the same rule.
constexpr uint32_t Interval(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kInterval);
}
constexpr uint32_t Gain(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kGain);
}
constexpr uint32_t Pan(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kPan);
}
constexpr uint32_t Delay(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kDelay);
}
constexpr uint32_t Correction(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kCorrection);
}
constexpr uint32_t Smoothing(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kSmoothing);
}
constexpr uint32_t FormantShift(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kFormantShift);
}
constexpr uint32_t Detune(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kDetune);
}
constexpr uint32_t PitchLfoRate(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kPitchLfoRate);
}
constexpr uint32_t PitchLfoAmount(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kPitchLfoAmount);
}
constexpr uint32_t PitchLfoPhase(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kPitchLfoPhase);
}
constexpr uint32_t TimeLfoRate(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kTimeLfoRate);
}
constexpr uint32_t TimeLfoAmount(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kTimeLfoAmount);
}
constexpr uint32_t TimeLfoPhase(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kTimeLfoPhase);
}
constexpr uint32_t PitchOverride(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kPitchOverride);
}
constexpr uint32_t EnableOverride(uint32_t e) {
    return Generator::VoiceParam(e - 1, Generator::kEnableOverride);
}

}  // namespace DSP::TessalyElements::EngineParams
