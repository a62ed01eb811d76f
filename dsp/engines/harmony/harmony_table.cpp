#include "dsp/engines/harmony/harmony_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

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
      ringSlots(GetRingSize() + kMaxRun),
      ratioRing((std::size_t{ringSlots} + 1) * kVoiceCount) {
    std::fill_n(ratioRing.Data() + std::size_t{ringSlots} * kVoiceCount, kVoiceCount, 1.0f);
    intervals.fill(kUnison);
    pitchOverrides.fill(440.0f);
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
    // The lead moves within its note far more often than to another one.
    if (!notesValid || leadNote != notesLead) {
        notesValid = true;
        notesLead = leadNote;
        ComputeNotes();
    }
    // A frequency that is no pitch (0 while unvoiced, or not finite) gets no correction.
    correctionRatio = frequency > 0.0f && std::isfinite(frequency) ? leadNoteFrequency / frequency : 1.0f;
    // Correction 1 sets the voice on its note; 0 keeps the lead's own deviation from its nearest note.
    for (uint32_t e = 0; e < kVoiceCount; ++e) {
        const float c = corrections[e];
        const float k = std::fabs(c) < 1e-6f ? 1.0f : FastPow(correctionRatio, c);
        targetLogRatios[e] = FastLog(k * targetFrequencies[e] / leadNoteFrequency);
    }
}

void HarmonyTable::ComputeNotes() noexcept {
    leadNoteFrequency = scale->NoteFrequency(leadNote.pitchClass, leadNote.octave);
    for (uint32_t e = 0; e < kVoiceCount; ++e) {
        if (overrides[e].on) {
            targetFrequencies[e] = overrides[e].frequency;
            continue;
        }
        MIDI::Note note = leadNote;
        if (intervals[e] == kDownOctave)
            --note.octave;
        else if (intervals[e] == kUpOctave)
            ++note.octave;
        else
            note = StepThroughScale(note, StepsOfInterval(intervals[e]));
        // below octave 0: halved per octave
        targetFrequencies[e] = scale->NoteFrequency(note.pitchClass, note.octave);
    }
}

namespace {

using Float4 = float [[gnu::vector_size(16)]];
using Float8 = float [[gnu::vector_size(32)]];
using Int4 = int32_t [[gnu::vector_size(16)]];
using Int8 = int32_t [[gnu::vector_size(32)]];

// Vectors pass by reference only: an eight-lane vector by value would change the calling convention
// outside the AVX2 functions.
template <typename V>
[[gnu::always_inline]] inline void LoadLanes(V& to, const void* from) noexcept {
    std::memcpy(&to, from, sizeof(V));
}

template <typename V>
[[gnu::always_inline]] inline void StoreLanes(void* to, const V& from) noexcept {
    std::memcpy(to, &from, sizeof(V));
}

}  // namespace

// Lanes first … first + width − 1. Eight lanes only in code compiled for AVX2; without FMA in either target
// nothing fuses the multiply-adds, and each lane takes the operations of the scalar queries in their order.
template <typename V>
struct HarmonyTable::Lanes {
    using Int = std::conditional_t<sizeof(V) == sizeof(Float4), Int4, Int8>;

    uint32_t first;
    V pitchX, pitchY, pitchOutput, timeX, timeY, timeOutput, smoothed;

    [[gnu::always_inline]] Lanes(const HarmonyTable& table, uint32_t firstLane) noexcept : first(firstLane) {
        LoadLanes(pitchX, &table.pitchLfos.x[first]);
        LoadLanes(pitchY, &table.pitchLfos.y[first]);
        LoadLanes(pitchOutput, &table.pitchLfos.output[first]);
        LoadLanes(timeX, &table.timeLfos.x[first]);
        LoadLanes(timeY, &table.timeLfos.y[first]);
        LoadLanes(timeOutput, &table.timeLfos.output[first]);
        TakeSmoothed(table);
    }

    [[gnu::always_inline]] void TakeSmoothed(const HarmonyTable& table) noexcept {
        LoadLanes(smoothed, &table.lanes.smoothedLogRatio[first]);
    }

    [[gnu::always_inline]] void KeepSmoothed(HarmonyTable& table) const noexcept {
        StoreLanes(&table.lanes.smoothedLogRatio[first], smoothed);
    }

    [[gnu::always_inline]] void Keep(HarmonyTable& table) const noexcept {
        StoreLanes(&table.pitchLfos.x[first], pitchX);
        StoreLanes(&table.pitchLfos.y[first], pitchY);
        StoreLanes(&table.pitchLfos.output[first], pitchOutput);
        StoreLanes(&table.timeLfos.x[first], timeX);
        StoreLanes(&table.timeLfos.y[first], timeY);
        StoreLanes(&table.timeLfos.output[first], timeOutput);
        KeepSmoothed(table);
    }

    // x += ω y; y −= ω x; output = y cos φ + x (−sin φ).
    [[gnu::always_inline]] void Advance(const Oscillators& lfos, V& x, V& y, V& output) const noexcept {
        V w, c, ms;
        LoadLanes(w, &lfos.step[first]);
        LoadLanes(c, &lfos.cosPhase[first]);
        LoadLanes(ms, &lfos.minusSinPhase[first]);
        x = x + w * y;
        y = y - w * x;
        output = y * c + x * ms;
    }

    /// One sample: the pitch LFOs, the trajectories into the ring's `slot`, then the time LFOs, whose
    /// outputs go to `timeOutputs`.
    [[gnu::always_inline]] void Step(const HarmonyTable& table, float* slot, float* timeOutputs) noexcept {
        Advance(table.pitchLfos, pitchX, pitchY, pitchOutput);

        // s = (target − s) c + s, flushed to 0 below 1e-18 in magnitude; ratio = FastExp(s + LFO × depth) ×
        // detune.
        V target, coefficient, depth, detune;
        LoadLanes(target, &table.targetLogRatios[first]);
        LoadLanes(coefficient, &table.lanes.smoothingCoefficient[first]);
        LoadLanes(depth, &table.lanes.pitchLfoDepth[first]);
        LoadLanes(detune, &table.lanes.detuneRatio[first]);
        V s = (target - smoothed) * coefficient + smoothed;
        s = (V)((Int)s & ~((V)((Int)s & 0x7fffffff) < 1e-18f));
        smoothed = s;
        const V y = s + pitchOutput * depth;
        const V exp = (V) __builtin_convertvector(y * kFastExpScale + Detail::kLogOffset, Int);
        StoreLanes(slot + first, exp * detune);

        Advance(table.timeLfos, timeX, timeY, timeOutput);
        StoreLanes(timeOutputs + first, timeOutput);
    }

    /// NearestEven of `delay` and GetVoiceRatio's clamp of it as an int64_t to 0 … `last`, where NaN and
    /// values from 2^63 on convert to INT64_MIN, so to 0. From 2^23 on a float is whole already; a ring
    /// never has 2^30 slots (48 GiB).
    [[gnu::always_inline]] static void RoundDelay(const V& delay, int32_t last, Int& steps) noexcept {
        constexpr float kNoFraction = 8388608.0f, kTwoTo63 = 9223372036854775808.0f, kTwoTo30 = 1073741824.0f;
        V positive = (V)((Int)delay & (delay < kTwoTo63));
        positive = positive > 0.0f ? positive : 0.0f;
        const V rounded = positive < kNoFraction ? (positive + kNoFraction) - kNoFraction : positive;
        steps = __builtin_convertvector(rounded < kTwoTo30 ? rounded : kTwoTo30, Int);
        steps = steps > last ? last : steps;
    }

    /// The run's GetVoiceDelay from each sample's time LFO outputs, in place in `delays` (kVoiceCount a
    /// sample), and the ring slot GetVoiceRatio reads into `indices`. `firstWrite` is the ring's write
    /// place before the run and `firstFilled` the samples written since the reset by then.
    [[gnu::always_inline]] void Locate(const HarmonyTable& table, int32_t count, float* delays,
                                       int32_t* indices, int32_t firstWrite,
                                       int32_t firstFilled) const noexcept {
        V timeDepth, base;
        LoadLanes(timeDepth, &table.lanes.timeLfoDepth[first]);
        LoadLanes(base, &table.lanes.delay[first]);
        Int same = Int{} == 0;
        V firstDelay = base;
        for (int32_t i = 0; i < count; ++i) {
            float* const at = delays + static_cast<std::size_t>(i) * kVoiceCount + first;
            V timeOutputs;
            LoadLanes(timeOutputs, at);
            const V delay = (timeOutputs + 1.0f) * 0.5f * timeDepth + base;
            StoreLanes(at, delay);
            if (i == 0) firstDelay = delay;
            same &= delay == firstDelay;
        }
        // Without a time LFO every delay of the run equals the first (±0 and +0 round alike): rounded once.
        alignas(32) std::array<int32_t, sizeof(V) / sizeof(float)> lanesSame;
        StoreLanes(lanesSame.data(), same);
        const bool constant = std::ranges::all_of(lanesSame, [](int32_t lane) { return lane != 0; });
        const auto size = static_cast<int32_t>(table.GetRingSize());
        Int constantSteps;
        RoundDelay(firstDelay, size - 1, constantSteps);

        const auto slots = static_cast<int32_t>(table.ringSlots);
        const int32_t wrapAt = slots - firstWrite;  // the sample that writes slot 0
        const bool full = firstFilled == size;
        Int written = Int{} + firstWrite;
        for (int32_t i = 0; i < count; ++i) {
            Int steps = constantSteps;
            if (!constant) {
                V delay;
                LoadLanes(delay, delays + static_cast<std::size_t>(i) * kVoiceCount + first);
                RoundDelay(delay, size - 1, steps);
            }
            // The slot the sample wrote, less the delay, wrapped into the ring; the slot of ratios 1 where
            // fewer samples have been written since the reset.
            if (i == wrapAt) written -= slots;
            Int index = written - steps;
            index = index < 0 ? index + slots : index;
            if (!full) index = steps <= firstFilled + i ? index : slots;
            StoreLanes(indices + static_cast<std::size_t>(i) * kVoiceCount + first, index);
            written += 1;
        }
    }
};

void HarmonyTable::SetDetectedPitch(float frequency) noexcept {
    AnswerRun({&frequency, 1}, {}, nullptr, 0);
}

void HarmonyTable::AnswerRun(std::span<const float> frequencies, std::span<const uint32_t> voiceList,
                             VoiceAnswers* answers, std::size_t stride) noexcept {
    if (wide) {
        AnswerRunAvx2(frequencies, voiceList, answers, stride);
    } else {
        AnswerRunSse2(frequencies, voiceList, answers, stride);
    }
}

void HarmonyTable::RestartSmoothers() noexcept {
    restartPending = false;
    for (uint32_t e = 0; e < kVoiceCount; ++e) {
        if (voices[e].smootherRestart) {
            lanes.smoothedLogRatio[e] = targetLogRatios[e];
            voices[e].smootherRestart = false;
        }
    }
}

// Inlined into each path's function, so that its vectors are that path's registers. The oscillators and
// smoothers stay in them from sample to sample; the answers follow a run's steps, reading back what those
// stored, which is in the cache by then and no longer waiting in the store queue.
template <typename... Groups>
[[gnu::always_inline]] inline void HarmonyTable::AnswerRunOn(std::span<const float> frequencies,
                                                             std::span<const uint32_t> voiceList,
                                                             VoiceAnswers* answers, std::size_t stride,
                                                             Groups&... groups) noexcept {
    float* const ring = ratioRing.Data();
    const auto size = static_cast<int32_t>(GetRingSize());
    alignas(32) std::array<float, std::size_t{kMaxRun} * kVoiceCount> delays;
    alignas(32) std::array<int32_t, std::size_t{kMaxRun} * kVoiceCount> indices;
    uint32_t lanesAsked = 0;
    for (const uint32_t e : voiceList) {
        if (IsVoice(e)) lanesAsked = std::max(lanesAsked, e + 1);
    }
    bool restart = restartPending;
    for (std::size_t done = 0; done < frequencies.size(); done += kMaxRun) {
        const auto count = static_cast<int32_t>(std::min<std::size_t>(frequencies.size() - done, kMaxRun));
        const auto firstWrite = static_cast<int32_t>(ringWrite);
        const auto firstFilled = static_cast<int32_t>(ringFilled);
        float* slot = ring + std::size_t{ringWrite} * kVoiceCount;
        float* const end = ring + std::size_t{ringSlots} * kVoiceCount;
        for (int32_t i = 0; i < count; ++i) {
            const float frequency = frequencies[done + static_cast<std::size_t>(i)];
            if (scale != nullptr && (!valid || frequency != cachedFrequency)) {
                valid = true;
                cachedFrequency = frequency;
                ComputeTargets(frequency);
            }
            if (restart) {  // only a reset sets it, so only at a run's start
                (groups.KeepSmoothed(*this), ...);
                RestartSmoothers();
                (groups.TakeSmoothed(*this), ...);
                restart = false;
            }
            (groups.Step(*this, slot, &delays[static_cast<std::size_t>(i) * kVoiceCount]), ...);
            slot += kVoiceCount;
            if (slot == end) slot = ring;
        }
        ringWrite = static_cast<uint32_t>((slot - ring) / kVoiceCount);
        ringFilled = static_cast<uint32_t>(std::min(firstFilled + count, size));
        if (voiceList.empty()) continue;

        // Only the groups that hold an asked voice.
        ((groups.first < lanesAsked
              ? groups.Locate(*this, count, delays.data(), indices.data(), firstWrite, firstFilled)
              : void()),
         ...);
        for (std::size_t a = 0; a < voiceList.size(); ++a) {
            const uint32_t e = voiceList[a];
            VoiceAnswers* const to = answers + a * stride + done;
            if (!IsVoice(e)) {
                std::fill_n(to, count, VoiceAnswers{1.0f, 1.0f, 0.0f, true});
                continue;
            }
            const float formant = voices[e].formantFactor;
            for (int32_t i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i) * kVoiceCount + e;
                const auto read = static_cast<std::size_t>(indices[at]);
                to[i] = {ring[read * kVoiceCount + e], formant, delays[at], true};
            }
        }
    }
    (groups.Keep(*this), ...);
}

void HarmonyTable::AnswerRunSse2(std::span<const float> frequencies, std::span<const uint32_t> voiceList,
                                 VoiceAnswers* answers, std::size_t stride) noexcept {
    static_assert(kVoiceCount == 12);
    Lanes<Float4> low(*this, 0), middle(*this, 4), high(*this, 8);
    AnswerRunOn(frequencies, voiceList, answers, stride, low, middle, high);
}

// Lanes 0-7 in eight-lane vectors, 8-11 in four-lane ones.
void HarmonyTable::AnswerRunAvx2(std::span<const float> frequencies, std::span<const uint32_t> voiceList,
                                 VoiceAnswers* answers, std::size_t stride) noexcept {
    Lanes<Float8> low(*this, 0);
    Lanes<Float4> high(*this, 8);
    AnswerRunOn(frequencies, voiceList, answers, stride, low, high);
    // Clean upper halves before any SSE code runs: GCC adds this only from -O2 on, and without it every
    // later SSE instruction (ours, libm's) pays a transition penalty.
    _mm256_zeroupper();
}

float HarmonyTable::GetTargetFrequency(uint32_t e) const noexcept {
    return IsVoice(e) ? targetFrequencies[e] : 0.0f;
}

void HarmonyTable::Reset() noexcept {
    ringWrite = 0;
    ringFilled = 0;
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
    valid = notesValid = false;
}

void HarmonyTable::SetInterval(uint32_t e, uint32_t interval) noexcept {
    if (!IsVoice(e)) return;
    intervals[e] = std::min(interval, 24u);
    valid = notesValid = false;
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
    valid = notesValid = false;
}

void HarmonyTable::SetEnableOverride(uint32_t e, bool on) noexcept {
    if (!IsVoice(e)) return;
    overrideEnabled[e] = on;
    const Override next = on ? Override{pitchOverrides[e], true} : Override{};
    if (next == overrides[e]) return;
    overrides[e] = next;
    valid = notesValid = false;
}

void HarmonyTable::SetDelay(uint32_t e, float ms) noexcept {
    if (IsVoice(e)) lanes.delay[e] = ms * sampleRate * 0.001f;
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
    if (IsVoice(e)) lanes.timeLfoDepth[e] = ms * 0.001f * sampleRate;
}

void HarmonyTable::SetTimeLfoPhase(uint32_t e, float degrees) noexcept {
    if (IsVoice(e)) timeLfos.SetPhase(e, degrees);
}

}  // namespace DSP::AutoHarmonize
