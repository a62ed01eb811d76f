#pragma once

// The harmony generator's parameter indices that the harmonizer drives; e = 1 … 12 is the engine voice.

#include <cstdint>

namespace DSP::TessalyElements::EngineParams {

constexpr uint32_t kVoices = 12;
constexpr uint32_t kScale = 0;
constexpr uint32_t kRootNote = 1;
constexpr uint32_t kCustomNote1 = 2;  // … 13
constexpr uint32_t kLeadGain = 14;
constexpr uint32_t kActiveVoices = 15;
constexpr uint32_t kLearnKey = 16;
constexpr uint32_t kFormantScaling = 17;
constexpr uint32_t kVocalRange = 18;
constexpr uint32_t kLowLatency = 19;
constexpr uint32_t kReferencePitch = 20;
constexpr uint32_t Interval(uint32_t e) {
    return 20 + e;
}
constexpr uint32_t Gain(uint32_t e) {
    return 32 + e;
}
constexpr uint32_t Pan(uint32_t e) {
    return 44 + e;
}
constexpr uint32_t Delay(uint32_t e) {
    return 56 + e;
}
constexpr uint32_t Correction(uint32_t e) {
    return 68 + e;
}
constexpr uint32_t Smoothing(uint32_t e) {
    return 80 + e;
}
constexpr uint32_t FormantShift(uint32_t e) {
    return 92 + e;
}
constexpr uint32_t Detune(uint32_t e) {
    return 104 + e;
}
constexpr uint32_t PitchLfoRate(uint32_t e) {
    return 116 + e;
}
constexpr uint32_t PitchLfoAmount(uint32_t e) {
    return 128 + e;
}
constexpr uint32_t PitchLfoPhase(uint32_t e) {
    return 140 + e;
}
constexpr uint32_t TimeLfoRate(uint32_t e) {
    return 152 + e;
}
constexpr uint32_t TimeLfoAmount(uint32_t e) {
    return 164 + e;
}
constexpr uint32_t TimeLfoPhase(uint32_t e) {
    return 176 + e;
}
constexpr uint32_t PitchOverride(uint32_t e) {
    return 188 + e;
}
constexpr uint32_t EnableOverride(uint32_t e) {
    return 200 + e;
}

}  // namespace DSP::TessalyElements::EngineParams
