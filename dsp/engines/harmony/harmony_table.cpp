#include "dsp/engines/harmony/harmony_table.h"

#include <algorithm>
#include <cmath>

#include "dsp/engines/harmony/fast_math.h"

namespace DSP::AutoHarmonize {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kOneTwelfth = 0.083333336f;
constexpr uint32_t kDownOctave = 0;
constexpr uint32_t kUpOctave = 14;

// Scale steps of the interval values other than the octaves: "Down 7" … "Down 2", "Unison", "Up 2" …
// "Up 7", then "Up 8" … "Up 12" and "Down 8" … "Down 12".
int32_t StepsOfInterval(uint32_t interval) noexcept {
    if (interval <= 13) return static_cast<int32_t>(interval) - 7;
    if (interval <= 19) return static_cast<int32_t>(interval) - 8;
    return 13 - static_cast<int32_t>(interval);
}

}  // namespace

int32_t RoundToNearestInt(float value) noexcept {
    return static_cast<int32_t>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

float HarmonyTable::MaxVoiceDelaySamples(float sampleRate) noexcept {
    return (kMaxDelayMs + kMaxTimeLfoAmountMs) * 0.001f * sampleRate * 1.05f;
}

HarmonyTable::HarmonyTable(float sampleRate)
    : sampleRate(sampleRate),
      ringLength(
          static_cast<uint32_t>(std::max(0, RoundToNearestInt(MaxVoiceDelaySamples(sampleRate) +
                                                              kMaxTimeLfoAmountMs * 0.001f * sampleRate))) +
          1) {
    intervals.fill(kUnison);
    pitchOverrides.fill(440.0f);
    for (Voice& voice : voices)
        voice.ratios.assign(GetRingSize(), 1.0f);
}

void HarmonyTable::Oscillator::Advance() noexcept {
    x += step * y;
    y -= step * x;
    output = y * cosPhase + x * minusSinPhase;
}

void HarmonyTable::Oscillator::SetPhase(float degrees) noexcept {
    const float phase = degrees * kDegreesToRadians;
    minusSinPhase = -std::sin(phase);
    cosPhase = std::cos(phase);
}

void HarmonyTable::Oscillator::Restart() noexcept {
    x = 0.0f;
    y = 1.0f;
    output = cosPhase;
}

MIDI::Note HarmonyTable::StepThroughScale(MIDI::Note note, int32_t steps) const noexcept {
    auto pitchClass = static_cast<int32_t>(note.pitchClass);
    int32_t octave = note.octave;
    for (int32_t s = 0; s < std::abs(steps); ++s) {
        const int32_t direction = steps > 0 ? 1 : -1;
        for (int32_t k = 1; k <= 11; ++k) {
            const int32_t j = pitchClass + direction * k;
            if (scale->ContainsNote(static_cast<uint32_t>((j + 12) % 12))) {
                pitchClass = j;
                break;
            }
        }
        if (pitchClass > 11) {
            pitchClass -= 12;
            ++octave;
        } else if (pitchClass < 0) {
            pitchClass += 12;
            --octave;
        }
    }
    return {static_cast<uint32_t>(pitchClass), octave};
}

void HarmonyTable::ComputeTargets(float frequency) noexcept {
    if (const auto note = scale->FrequencyToNote(frequency)) leadNote = *note;
    leadNoteFrequency = scale->NoteFrequency(leadNote.pitchClass, leadNote.octave);
    // A frequency that is no pitch (0 while unvoiced, or not finite) gets no correction.
    correctionRatio = frequency > 0.0f && std::isfinite(frequency) ? leadNoteFrequency / frequency : 1.0f;

    for (uint32_t e = 0; e < kVoiceCount; ++e) {
        float target = 0.0f;
        if (overrides[e].on) {
            target = overrides[e].frequency;
        } else {
            MIDI::Note note = leadNote;
            if (intervals[e] == kDownOctave)
                --note.octave;
            else if (intervals[e] == kUpOctave)
                ++note.octave;
            else
                note = StepThroughScale(note, StepsOfInterval(intervals[e]));
            target = scale->NoteFrequency(note.pitchClass, note.octave);  // below octave 0: halved per octave
        }
        targetFrequencies[e] = target;
        // Correction 1 sets the voice on its note; 0 keeps the lead's own deviation from its nearest note.
        const float c = corrections[e];
        const float k = std::fabs(c) < 1e-6f ? 1.0f : FastPow(correctionRatio, c);
        targetLogRatios[e] = FastLog(k * target / leadNoteFrequency);
    }
}

void HarmonyTable::SetDetectedPitch(float frequency) noexcept {
    if (scale != nullptr && (!valid || frequency != cachedFrequency)) {
        valid = true;
        cachedFrequency = frequency;
        ComputeTargets(frequency);
    }
    for (uint32_t e = 0; e < kVoiceCount; ++e) {
        Voice& voice = voices[e];
        voice.pitchLfo.Advance();
        if (voice.smootherRestart) {
            voice.smoothedLogRatio = targetLogRatios[e];
            voice.smootherRestart = false;
        }
        float s = (targetLogRatios[e] - voice.smoothedLogRatio) * voice.smoothingCoefficient +
                  voice.smoothedLogRatio;
        if (std::fabs(s) < 1e-18f) s = 0.0f;
        voice.smoothedLogRatio = s;
        voice.ratios[voice.write] =
            FastExp(s + voice.pitchLfo.output * voice.pitchLfoDepth) * voice.detuneRatio;
        voice.write = voice.write + 1 == voice.ratios.size() ? 0 : voice.write + 1;
        voice.timeLfo.Advance();
    }
}

float HarmonyTable::GetVoiceDelay(uint32_t e) const noexcept {
    if (!IsVoice(e)) return 0.0f;
    const Voice& voice = voices[e];
    return (voice.timeLfo.output + 1.0f) * 0.5f * voice.timeLfoDepth + voice.delay;
}

float HarmonyTable::GetVoiceRatio(uint32_t e) const noexcept {
    if (!IsVoice(e)) return 1.0f;
    const Voice& voice = voices[e];
    const auto size = static_cast<int64_t>(voice.ratios.size());
    const auto delay =
        std::clamp<int64_t>(static_cast<int64_t>(std::nearbyint(GetVoiceDelay(e))), 0, size - 1);
    // write < size and delay < size put the index within one ring length below 0: one wrap, no division.
    int64_t index = static_cast<int64_t>(voice.write) - 1 - delay;
    if (index < 0) index += size;
    return voice.ratios[static_cast<std::size_t>(index)];
}

float HarmonyTable::GetVoiceFormant(uint32_t e) const noexcept {
    return IsVoice(e) ? voices[e].formantFactor : 1.0f;
}

float HarmonyTable::GetTargetFrequency(uint32_t e) const noexcept {
    return IsVoice(e) ? targetFrequencies[e] : 0.0f;
}

void HarmonyTable::Reset() noexcept {
    for (Voice& voice : voices) {
        std::fill(voice.ratios.begin(), voice.ratios.end(), 1.0f);
        voice.write = 0;
        voice.smootherRestart = true;
        voice.pitchLfo.Restart();
        voice.timeLfo.Restart();
    }
    valid = false;
}

void HarmonyTable::SetScale(const MIDI::MusicalScale* newScale) noexcept {
    scale = newScale;
    valid = false;
}

void HarmonyTable::SetInterval(uint32_t e, uint32_t interval) noexcept {
    if (!IsVoice(e)) return;
    intervals[e] = std::min(interval, 24u);
    valid = false;
}

void HarmonyTable::SetCorrection(uint32_t e, float percent) noexcept {
    if (!IsVoice(e)) return;
    corrections[e] = percent * 0.01f;
    valid = false;
}

void HarmonyTable::SetPitchOverride(uint32_t e, float hz) noexcept {
    if (!IsVoice(e)) return;
    pitchOverrides[e] = hz;
    const Override next = overrideEnabled[e] ? Override{hz, true} : Override{};
    if (next == overrides[e]) return;
    overrides[e] = next;
    valid = false;
}

void HarmonyTable::SetEnableOverride(uint32_t e, bool on) noexcept {
    if (!IsVoice(e)) return;
    overrideEnabled[e] = on;
    const Override next = on ? Override{pitchOverrides[e], true} : Override{};
    if (next == overrides[e]) return;
    overrides[e] = next;
    valid = false;
}

void HarmonyTable::SetDelay(uint32_t e, float ms) noexcept {
    if (IsVoice(e)) voices[e].delay = ms * sampleRate * 0.001f;
}

void HarmonyTable::SetSmoothing(uint32_t e, float ms) noexcept {
    if (IsVoice(e))
        voices[e].smoothingCoefficient =
            ms > 0.0f ? 1.0f - std::exp(-1.0f / (ms * 0.001f * sampleRate)) : 1.0f;
}

void HarmonyTable::SetFormantShift(uint32_t e, float semitones) noexcept {
    if (IsVoice(e)) voices[e].formantFactor = std::pow(2.0f, semitones * kOneTwelfth);
}

void HarmonyTable::SetDetune(uint32_t e, float cents) noexcept {
    if (IsVoice(e)) voices[e].detuneRatio = std::pow(2.0f, cents * 0.01f * kOneTwelfth);
}

void HarmonyTable::SetPitchLfoRate(uint32_t e, float hz) noexcept {
    if (IsVoice(e)) voices[e].pitchLfo.step = hz / sampleRate * kTwoPi;
}

void HarmonyTable::SetPitchLfoAmount(uint32_t e, float cents) noexcept {
    if (IsVoice(e))
        voices[e].pitchLfoDepth = cents != 0.0f ? FastLog(std::pow(2.0f, cents * 0.01f * kOneTwelfth)) : 0.0f;
}

void HarmonyTable::SetPitchLfoPhase(uint32_t e, float degrees) noexcept {
    if (IsVoice(e)) voices[e].pitchLfo.SetPhase(degrees);
}

void HarmonyTable::SetTimeLfoRate(uint32_t e, float hz) noexcept {
    if (IsVoice(e)) voices[e].timeLfo.step = hz / sampleRate * kTwoPi;
}

void HarmonyTable::SetTimeLfoAmount(uint32_t e, float ms) noexcept {
    if (IsVoice(e)) voices[e].timeLfoDepth = ms * 0.001f * sampleRate;
}

void HarmonyTable::SetTimeLfoPhase(uint32_t e, float degrees) noexcept {
    if (IsVoice(e)) voices[e].timeLfo.SetPhase(degrees);
}

}  // namespace DSP::AutoHarmonize
