#pragma once

// Pitch-synchronous granular overlap-add. Grains are cut at pitch marks of the input (peaks one period
// apart, or marks placed at period spacing), re-spaced at the target period and read faster or slower than
// real time to move the formants apart from the pitch; each voice's delay is realised in the grain
// positions. While a voice's ratio and formant factor are exactly 1 and its delay holds still, it plays
// unshifted grains of one maximum period that pass the input through delayed.
//
// The grain pool and the mark list are sized at construction; when either is full, the grain (or the
// oldest mark) gives way and is counted, never allocated.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "dsp/engines/pitch/granular_synth.h"
#include "dsp/framework/buffers/zeroed_block.h"
#include "dsp/framework/kernels/instruction_set.h"

namespace DSP::Orvane {

class GranularSynthLent final : public GranularSynth {
public:
    static constexpr std::uint32_t kScratchFrames = 8192;  // the longest block Synthesize accepts
    static constexpr std::uint32_t kFadeLength = 1024;

    /// The grain a voice started last.
    struct PreviousGrain {
        float position = 0.0f;  // ring position where its window started
        bool steady = false;    // unshifted
        /// Its place in the pool while it is shifted and still playing.
        std::optional<std::uint32_t> poolIndex;
    };

    struct Voice {
        float formantExponent = 0.0f;
        float formantFactor = 1.0f;
        float gain = 0.0f;
        float ratio = 1.0f;
        float delay = 0.0f;
        bool enabled = false;
        /// When the next grain is due, in samples since the last reset; none until the voice is scheduled.
        std::optional<double> nextTime;
        std::optional<PreviousGrain> previous;
        /// An unshifted grain may follow one hop after the previous grain's position; cleared when the
        /// voice restarts, so that it lines up with its delay again.
        bool followsPrevious = false;
        /// Set on leaving unshifted grains: the first shifted grains dip around this time.
        std::optional<double> fadeStart;
        std::optional<std::uint32_t> hop;  // the unshifted grains' spacing
        std::optional<float> lastDelay;    // the delay the previous grain was scheduled with
    };

    struct Grain {
        bool active = false;
        float position = 0.0f;  // ring position where the window starts
        float length = 0.0f;
        float rise = 0.0f;
        float fall = 0.0f;
        float speed = 0.0f;
        float gain = 0.0f;
        std::uint32_t voice = 0;
        std::uint32_t startFrame = 0;
        std::int32_t endFrame = 0;
        std::int32_t releaseFrame = 0;
        double readPosition = 0.0;     // input position read at firstFrame, not wrapped
        std::uint64_t firstFrame = 0;  // the grain's first output frame, counted since the last reset
    };

    /// The look-back a grain of speed `speed` needs: maxPeriod + max(extra, maxDelay).
    [[nodiscard]] static float AnalysisWindowLength(float maxDelay, float speed, float maxPeriod) noexcept;
    /// Grains the pool holds: ((8 maxPeriod) / minPeriod + 16) × voices × 8.
    [[nodiscard]] static std::size_t GrainCapacity(std::uint32_t minPeriod, std::uint32_t maxPeriod,
                                                   std::uint32_t voiceCount) noexcept;

    /// `maxDelay` bounds the voice delays, `maxSpeed` the grain speeds the engine will set. Allocates.
    GranularSynthLent(InputRing input, std::uint32_t voiceCount, std::uint32_t minPeriod,
                      std::uint32_t maxPeriod, float maxDelay, float maxSpeed,
                      SharedResamplers resamplers = {});

    void SetPeriodRange(std::uint32_t minPeriod, std::uint32_t maxPeriod) noexcept override;
    void Analyze(std::uint32_t writeIndex) noexcept override;
    void Synthesize(std::uint32_t frames, VoiceOutputs outputs) noexcept override;
    void SetPeriod(float period) noexcept override;
    void SetVoicing(float value) noexcept override { voicing = value; }
    void SetVoiceGain(std::uint32_t voice, float gain) noexcept override { voices[voice].gain = gain; }
    // Called every sample for every audible voice: inline, and mostly nothing changes.
    void SetVoiceEnabled(std::uint32_t voice, bool enabled) noexcept override {
        if (voices[voice].enabled != enabled) ChangeVoiceEnabled(voice, enabled);
    }
    void SetVoiceRatio(std::uint32_t voice, float ratio) noexcept override { voices[voice].ratio = ratio; }
    [[nodiscard]] float GetVoiceRatio(std::uint32_t voice) const noexcept override {
        return voices[voice].ratio;
    }
    void SetVoiceDelay(std::uint32_t voice, float delay) noexcept override {
        voices[voice].delay = std::min(maxDelay, delay);
    }
    [[nodiscard]] float GetVoiceDelay(std::uint32_t voice) const noexcept override {
        return voices[voice].delay;
    }
    void Reset() noexcept override;

    /// The engine writes the formant exponent and factor directly; enabling goes through SetVoiceEnabled,
    /// and the schedule (times, previous grain) is the synthesizer's own.
    [[nodiscard]] Voice& GetVoice(std::uint32_t voice) noexcept { return voices[voice]; }
    /// Marks come from the peak detector (true) or at period spacing; false also forgets the last mark.
    void SetUsePeaks(bool on) noexcept;

    [[nodiscard]] std::size_t GetGrainCapacity() const noexcept { return grains.capacity(); }
    [[nodiscard]] std::size_t GetActiveGrainCount() const noexcept;
    /// Grains skipped because the pool was full, and marks dropped because the list was full.
    [[nodiscard]] std::uint64_t GetSkippedGrainCount() const noexcept { return skippedGrains; }
    [[nodiscard]] std::uint64_t GetDroppedMarkCount() const noexcept { return droppedMarks; }

private:
    struct Mark {
        std::uint32_t sampleIndex = 0;
        float position = 0.0f;
    };
    struct HistoryEntry {
        float period = 0.0f;
        float voicing = 0.0f;
    };
    /// What one voice's grain is planned from.
    struct Schedule {
        double now;    // samples since the last reset
        float ratio;   // output over input frequency
        float speed;   // grain read speed (formant factor)
        float period;  // input period at the chosen mark
        float hop;     // spacing of unshifted grains
    };

    // One peak per period of the mono signal, weighted towards where the last period predicts it.
    struct PeakDetector {
        float period = 0.0f;
        std::uint32_t lastPeakIndex = 0;
        std::uint32_t bestIndex = 0;
        bool searching = false;
        float searchPeriod = 0.0f;
        float spread = 0.0f;    // 0.0003 searchPeriod²: the weight is |x| exp(−d² / spread)
        double zeroFrom = 0.0;  // 40 spread: from this d² on the weight is 0
        float lastPeak = 0.0f;
        float bestValue = 0.0f;
        float mark = 0.0f;
        bool found = false;  // a peak has been found since the last reset
    };

    void ChangeVoiceEnabled(std::uint32_t v, bool enabled) noexcept;
    void ResetTracker() noexcept;
    void ResetPeaks() noexcept;
    void StepPeaks(std::uint32_t i) noexcept;
    void PlacePeak() noexcept;
    /// Ring index `index` (below N) weighted by its distance from where the search expects the peak.
    [[nodiscard]] float PeakWeight(std::uint32_t index) const noexcept;
    void TrackMark(std::uint32_t i) noexcept;
    void AddMark(std::uint32_t i, float position) noexcept;
    void ForgetOldMarks(std::uint32_t i) noexcept;
    /// Starts the grains of the voices due at `now`, and finds when the next one is.
    void StartDueGrains(std::uint32_t i, double now) noexcept;
    /// Starts voice v's grain that is due at `now` (samples since the last reset) from ring index i.
    void ScheduleVoice(std::uint32_t v, std::uint32_t i, double now) noexcept;
    [[nodiscard]] std::optional<std::size_t> AcquireGrain() noexcept;
    [[nodiscard]] float LookBack(const Voice& voice, float speed) const noexcept;
    [[nodiscard]] Mark ChooseMark(std::uint32_t i, float lookBack) const noexcept;
    [[nodiscard]] HistoryEntry HistoryAt(std::uint32_t i, const Mark& mark) const noexcept;
    /// Sets up an unshifted grain; answers the time to the voice's next grain.
    [[nodiscard]] double StartSteadyGrain(Voice& voice, Grain& grain, std::uint32_t i,
                                          const Schedule& schedule) noexcept;
    /// Sets up a grain at `mark`; answers the time to the next grain, or none when the voice first waits
    /// for a time aligned with the marks (the grain stays inactive).
    [[nodiscard]] std::optional<double> StartShiftedGrain(Voice& voice, Grain& grain, const Mark& mark,
                                                          float voicingAtMark,
                                                          const Schedule& schedule) noexcept;
    void FinishGrain(Voice& voice, Grain& grain, std::size_t index, double step, bool steady) noexcept;
    [[nodiscard]] std::uint32_t Age(std::uint32_t i, std::uint32_t sampleIndex) const noexcept;
    void RenderGrain(Grain& grain, std::uint32_t frames, VoiceOutputs outputs) noexcept;
    template <bool kWide>
    [[gnu::always_inline]] void RenderGrainBody(Grain& grain, std::uint32_t frames,
                                                VoiceOutputs outputs) noexcept;
    void RenderGrainBaseline(Grain& grain, std::uint32_t frames, VoiceOutputs outputs) noexcept;
    [[gnu::target("avx2")]] void RenderGrainAvx2(Grain& grain, std::uint32_t frames,
                                                 VoiceOutputs outputs) noexcept;

    bool wide = FastestInstructionSet() == InstructionSet::kAvx2;  // the AVX2 build of the grain renderer
    float maxDelay;
    float maxSpeed;
    float period;
    float voicing = 0.0f;
    std::uint32_t sampleCount = 0;  // Analyze calls since the last Synthesize, the current one included
    std::uint32_t blockFrame = 0;   // completed Analyze calls since the last Synthesize
    std::uint64_t blockStart = 0;   // Analyze calls before the current block, since the last reset

    // mark tracker
    std::int32_t windowLength = 0;
    std::vector<Mark> marks;
    std::vector<HistoryEntry> history;
    std::uint32_t historyWrite = 0;
    bool usePeaks = true;
    std::uint32_t lastMark = 0;
    bool hasLastMark = false;

    std::vector<float> mono;
    PeakDetector peaks;
    std::vector<Grain> grains;
    std::vector<Voice> voices;
    // Bit v set while voice v (of the first 64) is enabled, so that each sample visits only those.
    std::uint64_t enabledVoices = 0;
    // No enabled voice is due at or before this time: the voices' due times only grow, except when a
    // voice is enabled or the synthesizer reset, which lower it to −∞.
    double dueFrom = -std::numeric_limits<double>::infinity();
    // The grain window in steps of (level, the next level − level): rise 1 − fade, a plateau of 1, fall
    // fade, then zeros.
    std::vector<float> window;
    // Sized for the longest block; a host's usual blocks touch a few of its pages.
    ZeroedBlock<float> scratch;  // [channel][kScratchFrames]
    std::vector<float*> scratchPointers;
    std::uint64_t skippedGrains = 0;
    std::uint64_t droppedMarks = 0;
};

// The per-sample analysis, here so that the engine's run loop, which calls it for every sample, inlines it.

inline std::uint32_t GranularSynthLent::Age(std::uint32_t i, std::uint32_t sampleIndex) const noexcept {
    return i >= sampleIndex ? i - sampleIndex : i + input.frames - sampleIndex;
}

[[gnu::always_inline]] inline float GranularSynthLent::PeakWeight(std::uint32_t index) const noexcept {
    const float magnitude = std::fabs(mono[index]);
    if (peaks.searchPeriod == 0.0f) return magnitude;
    const std::int64_t raised =
        index <= peaks.lastPeakIndex ? std::int64_t{index} + std::int64_t{input.frames} : std::int64_t{index};
    const float d = static_cast<float>(raised) - peaks.lastPeak - peaks.searchPeriod;
    const float squared = d * d;
    // Where d² ≥ 40 spread (exact: 40 times a float fits a double) the quotient rounds to 40 or more, and
    // the weight is 0 without the division, as over most of the search window.
    if (static_cast<double>(squared) >= peaks.zeroFrom) return 0.0f;
    const float q = squared / peaks.spread;
    return q < 40.0f ? magnitude * std::exp(-q) : 0.0f;
}

[[gnu::always_inline]] inline void GranularSynthLent::StepPeaks(std::uint32_t i) noexcept {
    const std::uint32_t n = input.frames;
    const std::uint32_t u = i <= peaks.lastPeakIndex ? i + n : i;
    if (!peaks.searching) {
        peaks.searchPeriod = peaks.period;
        if (u - peaks.lastPeakIndex >= minPeriod) {
            peaks.spread = 0.0003f * peaks.searchPeriod * peaks.searchPeriod;
            peaks.zeroFrom = 40.0 * static_cast<double>(peaks.spread);
            peaks.bestValue = PeakWeight(i);
            peaks.bestIndex = i;
            peaks.searching = true;
        }
        return;
    }
    if (static_cast<float>(u - peaks.lastPeakIndex) <= 1.2f * peaks.searchPeriod) {
        // A weight is at most its sample's magnitude (exp of −q ≤ 0 is at most 1): a sample no larger than
        // the best so far cannot beat it.
        if (!(std::fabs(mono[i]) > peaks.bestValue)) return;
        if (const float w = PeakWeight(i); w > peaks.bestValue) {
            peaks.bestValue = w;
            peaks.bestIndex = i;
        }
        return;
    }
    PlacePeak();
}

[[gnu::always_inline]] inline void GranularSynthLent::TrackMark(std::uint32_t i) noexcept {
    float m = 0.0f;
    if (usePeaks) {
        // Until the first peak the detector's mark is ring position 0, which is no place in the analysed
        // signal (it may even lie ahead of it, where the ring is being written): no mark then.
        if (!peaks.found) {
            marks.clear();
            return;
        }
        m = peaks.mark;
    } else {
        if (!hasLastMark) {
            lastMark = i;
            hasLastMark = true;
        } else if (static_cast<float>(Age(i, lastMark)) >= period) {
            lastMark = i;
        }
        m = static_cast<float>(lastMark);
    }
    if (marks.empty() || marks.back().position != m) AddMark(i, m);
    if (static_cast<std::int64_t>(Age(i, marks.front().sampleIndex)) >= windowLength) ForgetOldMarks(i);
}

inline void GranularSynthLent::Analyze(std::uint32_t i) noexcept {
    if (input.frames == 0) return;
    float sum = 0.0f;
    for (std::uint32_t c = 0; c < input.channelCount; ++c)
        sum += input.channels[c][i];
    mono[i] = sum;
    StepPeaks(i);
    TrackMark(i);
    if (!history.empty()) {
        history[historyWrite] = {period, voicing};
        if (++historyWrite == history.size()) historyWrite = 0;
    }
    ++sampleCount;
    // Times are absolute sample counts, so that a schedule does not depend on how the input was split.
    // Most samples start no grain: until the earliest enabled voice is due, none is visited.
    const auto now = static_cast<double>(blockStart + sampleCount);
    if (now > dueFrom) StartDueGrains(i, now);
    ++blockFrame;
}

}  // namespace DSP::Orvane
