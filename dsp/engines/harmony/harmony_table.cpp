#include "dsp/engines/harmony/harmony_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <immintrin.h>  // SSE2 on every x86-64; AVX2 only in the functions compiled for it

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

HarmonyTable::HarmonyTable(float sampleRate, InstructionSet instructions)
    : sampleRate(sampleRate),
      wide(instructions == InstructionSet::kAvx2 && IsSupported(InstructionSet::kAvx2)),
      ringLength(
          static_cast<uint32_t>(std::max(0, RoundToNearestInt(MaxVoiceDelaySamples(sampleRate) +
                                                              kMaxTimeLfoAmountMs * 0.001f * sampleRate))) +
          1),
      ratioRing(std::size_t{GetRingSize()} * kVoiceCount) {
    intervals.fill(kUnison);
    pitchOverrides.fill(440.0f);
}

namespace {

using Float4 = float [[gnu::vector_size(16)]];
using Float8 = float [[gnu::vector_size(32)]];

// Oscillators first … first + lanes − 1: x += ω y; y −= ω x; output = y cos φ + x (−sin φ). Eight lanes
// only from code compiled for AVX2; without FMA in either target nothing fuses the multiply-adds. The
// vectors stay local (copied in and out), so no vector crosses a call.
template <typename V>
[[gnu::always_inline]] inline void AdvanceLanes(const float* step, float* x, float* y, const float* cosPhase,
                                                const float* minusSinPhase, float* output) noexcept {
    V w, xs, ys, c, ms;
    std::memcpy(&w, step, sizeof(V));
    std::memcpy(&xs, x, sizeof(V));
    std::memcpy(&ys, y, sizeof(V));
    std::memcpy(&c, cosPhase, sizeof(V));
    std::memcpy(&ms, minusSinPhase, sizeof(V));
    xs = xs + w * ys;
    ys = ys - w * xs;
    const V out = ys * c + xs * ms;
    std::memcpy(x, &xs, sizeof(V));
    std::memcpy(y, &ys, sizeof(V));
    std::memcpy(output, &out, sizeof(V));
}

}  // namespace

void HarmonyTable::Oscillators::Advance() noexcept {
    static_assert(kVoiceCount % 4 == 0);
    for (uint32_t e = 0; e < kVoiceCount; e += 4) {
        AdvanceLanes<Float4>(&step[e], &x[e], &y[e], &cosPhase[e], &minusSinPhase[e], &output[e]);
    }
}

// Lanes 0-7 in one eight-lane step and 8-11 in a four-lane one.
void HarmonyTable::Oscillators::AdvanceAvx2() noexcept {
    static_assert(kVoiceCount == 12);
    AdvanceLanes<Float8>(&step[0], &x[0], &y[0], &cosPhase[0], &minusSinPhase[0], &output[0]);
    AdvanceLanes<Float4>(&step[8], &x[8], &y[8], &cosPhase[8], &minusSinPhase[8], &output[8]);
    // Clean upper halves before any SSE code runs: GCC adds this only from -O2 on, and without it every
    // later SSE instruction (ours, libm's) pays a transition penalty.
    _mm256_zeroupper();
}

void HarmonyTable::Oscillators::SetPhase(uint32_t e, float degrees) noexcept {
    const float phase = degrees * kDegreesToRadians;
    minusSinPhase[e] = -std::sin(phase);
    cosPhase[e] = std::cos(phase);
}

void HarmonyTable::Oscillators::Restart(uint32_t e) noexcept {
    x[e] = 0.0f;
    y[e] = 1.0f;
    output[e] = cosPhase[e];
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
    if (restartPending) {
        restartPending = false;
        for (uint32_t e = 0; e < kVoiceCount; ++e) {
            if (voices[e].smootherRestart) {
                lanes.smoothedLogRatio[e] = targetLogRatios[e];
                voices[e].smootherRestart = false;
            }
        }
    }
    // The pitch LFOs advance before the trajectories read them; a restart touches neither.
    float* const slot = ratioRing.Data() + std::size_t{ringWrite} * kVoiceCount;
    if (wide) {
        pitchLfos.AdvanceAvx2();
        StepTrajectoriesAvx2(slot);
        timeLfos.AdvanceAvx2();
    } else {
        pitchLfos.Advance();
        StepTrajectories(slot);
        timeLfos.Advance();
    }
    if (++ringWrite == GetRingSize()) {
        ringWrite = 0;
        ringWrapped = true;
    }
}

namespace {

// One trajectory step of four lanes: s = (target − s) c + s, flushed to 0 below 1e-18 in magnitude;
// ratio = FastExp(s + LFO × depth) × detune.
[[gnu::always_inline]] inline void StepFour(const float* target, float* smoothed, const float* coefficient,
                                            const float* lfo, const float* depth, const float* detune,
                                            float* ratios) noexcept {
    const __m128 previous = _mm_load_ps(smoothed);
    __m128 s =
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_load_ps(target), previous), _mm_load_ps(coefficient)), previous);
    s = _mm_andnot_ps(
        _mm_cmplt_ps(_mm_and_ps(s, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))), _mm_set1_ps(1e-18f)), s);
    _mm_store_ps(smoothed, s);
    const __m128 y = _mm_add_ps(s, _mm_mul_ps(_mm_load_ps(lfo), _mm_load_ps(depth)));
    const __m128 exp = _mm_castsi128_ps(_mm_cvttps_epi32(
        _mm_add_ps(_mm_mul_ps(y, _mm_set1_ps(kFastExpScale)), _mm_set1_ps(Detail::kLogOffset))));
    _mm_storeu_ps(ratios, _mm_mul_ps(exp, _mm_load_ps(detune)));
}

}  // namespace

void HarmonyTable::StepTrajectories(float* slot) noexcept {
    for (uint32_t e = 0; e < kVoiceCount; e += 4) {
        StepFour(&targetLogRatios[e], &lanes.smoothedLogRatio[e], &lanes.smoothingCoefficient[e],
                 &pitchLfos.output[e], &lanes.pitchLfoDepth[e], &lanes.detuneRatio[e], slot + e);
    }
}

// Lanes 0-7 in one eight-lane step, 8-11 as in StepTrajectories.
void HarmonyTable::StepTrajectoriesAvx2(float* slot) noexcept {
    const __m256 previous = _mm256_loadu_ps(&lanes.smoothedLogRatio[0]);
    __m256 s = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(&targetLogRatios[0]), previous),
                                           _mm256_loadu_ps(&lanes.smoothingCoefficient[0])),
                             previous);
    const __m256 magnitude = _mm256_and_ps(s, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
    s = _mm256_andnot_ps(_mm256_cmp_ps(magnitude, _mm256_set1_ps(1e-18f), _CMP_LT_OS), s);
    _mm256_storeu_ps(&lanes.smoothedLogRatio[0], s);
    const __m256 y = _mm256_add_ps(
        s, _mm256_mul_ps(_mm256_loadu_ps(&pitchLfos.output[0]), _mm256_loadu_ps(&lanes.pitchLfoDepth[0])));
    const __m256 exp = _mm256_castsi256_ps(_mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(y, _mm256_set1_ps(kFastExpScale)), _mm256_set1_ps(Detail::kLogOffset))));
    _mm256_storeu_ps(slot, _mm256_mul_ps(exp, _mm256_loadu_ps(&lanes.detuneRatio[0])));
    StepFour(&targetLogRatios[8], &lanes.smoothedLogRatio[8], &lanes.smoothingCoefficient[8],
             &pitchLfos.output[8], &lanes.pitchLfoDepth[8], &lanes.detuneRatio[8], slot + 8);
    _mm256_zeroupper();  // as in AdvanceAvx2
}

float HarmonyTable::GetTargetFrequency(uint32_t e) const noexcept {
    return IsVoice(e) ? targetFrequencies[e] : 0.0f;
}

void HarmonyTable::Reset() noexcept {
    ringWrite = 0;
    ringWrapped = false;
    for (uint32_t e = 0; e < kVoiceCount; ++e) {
        voices[e].smootherRestart = true;
        pitchLfos.Restart(e);
        timeLfos.Restart(e);
    }
    restartPending = true;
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
        lanes.smoothingCoefficient[e] =
            ms > 0.0f ? 1.0f - std::exp(-1.0f / (ms * 0.001f * sampleRate)) : 1.0f;
}

void HarmonyTable::SetFormantShift(uint32_t e, float semitones) noexcept {
    if (IsVoice(e)) voices[e].formantFactor = std::pow(2.0f, semitones * kOneTwelfth);
}

void HarmonyTable::SetDetune(uint32_t e, float cents) noexcept {
    if (IsVoice(e)) lanes.detuneRatio[e] = std::pow(2.0f, cents * 0.01f * kOneTwelfth);
}

void HarmonyTable::SetPitchLfoRate(uint32_t e, float hz) noexcept {
    if (IsVoice(e)) pitchLfos.step[e] = hz / sampleRate * kTwoPi;
}

void HarmonyTable::SetPitchLfoAmount(uint32_t e, float cents) noexcept {
    if (IsVoice(e))
        lanes.pitchLfoDepth[e] = cents != 0.0f ? FastLog(std::pow(2.0f, cents * 0.01f * kOneTwelfth)) : 0.0f;
}

void HarmonyTable::SetPitchLfoPhase(uint32_t e, float degrees) noexcept {
    if (IsVoice(e)) pitchLfos.SetPhase(e, degrees);
}

void HarmonyTable::SetTimeLfoRate(uint32_t e, float hz) noexcept {
    if (IsVoice(e)) timeLfos.step[e] = hz / sampleRate * kTwoPi;
}

void HarmonyTable::SetTimeLfoAmount(uint32_t e, float ms) noexcept {
    if (IsVoice(e)) voices[e].timeLfoDepth = ms * 0.001f * sampleRate;
}

void HarmonyTable::SetTimeLfoPhase(uint32_t e, float degrees) noexcept {
    if (IsVoice(e)) timeLfos.SetPhase(e, degrees);
}

}  // namespace DSP::AutoHarmonize
