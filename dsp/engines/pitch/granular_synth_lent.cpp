#include "dsp/engines/pitch/granular_synth_lent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <immintrin.h>  // _mm256_zeroupper, only in the AVX2 build

#include "dsp/framework/kernels/numeric_helpers.h"

namespace DSP::Orvane {
namespace {

constexpr double kPi = 3.141592653589793;

std::int32_t CeilFrames(double x) {
    return static_cast<std::int32_t>(std::ceil(std::max(0.0, x)));
}

std::uint32_t RoundHalfAway(float x) {
    return static_cast<std::uint32_t>(x + 0.5f);
}

[[gnu::always_inline]] inline bool IsGrainDue(GranularSynthLent::Voice& voice, double now) {
    if (!voice.enabled) return false;
    if (voice.nextTime && *voice.nextTime >= now) return false;
    if (!voice.nextTime) voice.nextTime = now - 1.0;  // a voice just (re)started is due at once
    return true;
}

// The earlier of `bound` and the time the voice is next due; one without a time (or with NaN) is due at
// once.
[[gnu::always_inline]] inline double EarliestDue(double bound, const GranularSynthLent::Voice& voice) {
    if (!voice.enabled) return bound;
    if (!voice.nextTime || std::isnan(*voice.nextTime)) return -std::numeric_limits<double>::infinity();
    return std::min(bound, *voice.nextTime);
}

}  // namespace

float GranularSynthLent::AnalysisWindowLength(float maxDelay, float speed, float maxPeriod) noexcept {
    const float j = 1.5f * maxPeriod;
    const float extra = speed > 1.0f ? (0.7f * j + j) - (0.7f * j / speed + j / speed) : 0.0f;
    return maxPeriod + std::max(extra, maxDelay);
}

std::size_t GranularSynthLent::GrainCapacity(std::uint32_t minimum, std::uint32_t maximum,
                                             std::uint32_t voices) noexcept {
    return (std::size_t{8} * maximum / std::max(1u, minimum) + 16) * voices * 8;
}

GranularSynthLent::GranularSynthLent(InputRing ring, std::uint32_t voiceTotal, std::uint32_t minimum,
                                     std::uint32_t maximum, float delayLimit, float speedLimit,
                                     SharedResamplers banks)
    : GranularSynth(ring, voiceTotal, minimum, maximum, std::move(banks)),
      maxDelay(delayLimit),
      maxSpeed(speedLimit),
      period(static_cast<float>(minimum)) {
    const float w = AnalysisWindowLength(maxDelay, maxSpeed, static_cast<float>(maximum));
    // The vocal ranges reach periods down to about half the constructor's shortest: room for twice the
    // marks its own range needs, so the list never has to grow.
    marks.reserve(2 * static_cast<std::size_t>(std::ceil(w / std::max(1u, minimum) / 0.618f)) + 2);
    history.reserve(static_cast<std::size_t>(std::ceil(w)) + 1);
    mono.assign(ring.frames, 0.0f);
    grains.reserve(GrainCapacity(minimum, maximum, voiceTotal));
    voices.resize(voiceTotal);
    scratch = ZeroedBlock<float>(std::size_t{ring.channelCount} * kScratchFrames);
    for (std::uint32_t c = 0; c < ring.channelCount; ++c)
        scratchPointers.push_back(scratch.Data() + std::size_t{c} * kScratchFrames);
    std::vector<float> fade(kFadeLength);
    for (std::uint32_t i = 0; i < kFadeLength; ++i) {
        fade[i] = static_cast<float>(0.5 * std::cos(kPi * (i + 0.5) / kFadeLength) + 0.5);
    }
    std::vector<float> levels;
    for (std::uint32_t i = 0; i < kFadeLength; ++i)
        levels.push_back(1.0f - fade[i]);
    levels.push_back(1.0f);
    levels.push_back(1.0f);
    levels.insert(levels.end(), fade.begin(), fade.end());
    for (std::uint32_t zeros = 0; zeros < kFadeLength * 0.7f + 2.0f; ++zeros)
        levels.push_back(0.0f);
    for (std::size_t j = 0; j + 1 < levels.size(); ++j) {
        window.push_back(levels[j]);
        window.push_back(levels[j + 1] - levels[j]);
    }
    Reset();
}

void GranularSynthLent::ResetPeaks() noexcept {
    peaks = {};
    peaks.period = peaks.searchPeriod = static_cast<float>(minPeriod);
}

void GranularSynthLent::ResetTracker() noexcept {
    const float w = AnalysisWindowLength(maxDelay, maxSpeed, static_cast<float>(maxPeriod));
    windowLength = static_cast<std::int32_t>(std::ceil(w));
    marks.clear();
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::size_t>(windowLength) + 1, history.capacity());
    history.assign(length, {static_cast<float>(minPeriod), 0.0f});  // within the reserved capacity
    historyWrite = 0;
}

void GranularSynthLent::SetPeriodRange(std::uint32_t minimum, std::uint32_t maximum) noexcept {
    minPeriod = minimum;
    maxPeriod = maximum;
    ResetPeaks();
    ResetTracker();
}

void GranularSynthLent::SetPeriod(float value) noexcept {
    period = value;
    peaks.period = value;
}

void GranularSynthLent::ChangeVoiceEnabled(std::uint32_t v, bool enabled) noexcept {
    Voice& voice = voices[v];
    if (enabled) {
        voice.nextTime.reset();
        voice.followsPrevious = false;
        dueFrom = -std::numeric_limits<double>::infinity();
    }
    voice.enabled = enabled;
    if (v < 64) {
        const std::uint64_t bit = std::uint64_t{1} << v;
        enabledVoices = enabled ? enabledVoices | bit : enabledVoices & ~bit;
    }
}

void GranularSynthLent::SetUsePeaks(bool on) noexcept {
    usePeaks = on;
    if (!on) hasLastMark = false;
}

void GranularSynthLent::Reset() noexcept {
    grains.clear();
    period = static_cast<float>(minPeriod);
    ResetTracker();
    hasLastMark = false;
    std::fill(mono.begin(), mono.end(), 0.0f);
    voicing = 0.0f;
    sampleCount = blockFrame = 0;
    blockStart = 0;
    ResetPeaks();
    dueFrom = -std::numeric_limits<double>::infinity();
    for (Voice& v : voices) {  // the unshifted hop survives a reset
        v.nextTime.reset();
        v.previous.reset();
        v.followsPrevious = false;
        v.fadeStart.reset();
        v.lastDelay.reset();
    }
}

std::size_t GranularSynthLent::GetActiveGrainCount() const noexcept {
    return static_cast<std::size_t>(
        std::count_if(grains.begin(), grains.end(), [](const Grain& g) { return g.active; }));
}

// The search window has passed: refine the best sample parabolically and place the mark before it.
void GranularSynthLent::PlacePeak() noexcept {
    const std::uint32_t n = input.frames;
    const std::uint32_t f = peaks.bestIndex;
    const float a = PeakWeight(f == 0 ? n - 1 : f - 1);
    const float b = PeakWeight(f);
    const float c = f + 1 == n ? 0.0f : PeakWeight(f + 1);
    const float o = 2.0f * b - c - a;
    const auto ff = static_cast<float>(f);
    const float t = o == 0.0f ? ff : std::clamp(ff + (c - a) / (2.0f * o), ff - 0.5f, ff + 0.5f);
    const auto nf = static_cast<float>(n);
    float last = t;
    while (last >= nf)
        last -= nf;
    if (last < 0.0f) last += nf;
    peaks.lastPeak = last;
    peaks.searching = false;
    const std::uint32_t rounded = RoundHalfAway(last);
    peaks.lastPeakIndex = rounded >= n ? 0 : rounded;
    float mark = nf + last - 0.4f * peaks.searchPeriod;
    while (mark >= nf)
        mark -= nf;
    peaks.mark = std::max(0.0f, mark);
    peaks.found = true;
}

void GranularSynthLent::AddMark(std::uint32_t i, float position) noexcept {
    if (marks.size() == marks.capacity()) {
        marks.erase(marks.begin());  // full: the oldest gives way
        ++droppedMarks;
    }
    marks.push_back({i, position});
}

void GranularSynthLent::ForgetOldMarks(std::uint32_t i) noexcept {
    // Those older than the window, but always the newest.
    std::size_t keep = marks.size() - 1;
    for (std::size_t k = 0; k < marks.size(); ++k) {
        if (static_cast<std::int64_t>(Age(i, marks[k].sampleIndex)) < windowLength) {
            keep = k;
            break;
        }
    }
    marks.erase(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(keep));
}

void GranularSynthLent::StartDueGrains(std::uint32_t i, double now) noexcept {
    double earliest = std::numeric_limits<double>::infinity();
    const auto visit = [&](std::uint32_t v) {
        if (IsGrainDue(voices[v], now)) ScheduleVoice(v, i, now);
        earliest = EarliestDue(earliest, voices[v]);
    };
    if (voiceCount <= 64) {
        // The enabled voices in voice order, as the loop below visits them.
        for (std::uint64_t left = enabledVoices; left != 0; left &= left - 1)
            visit(static_cast<std::uint32_t>(std::countr_zero(left)));
    } else {
        for (std::uint32_t v = 0; v < voiceCount; ++v)
            visit(v);
    }
    dueFrom = earliest;
}

void GranularSynthLent::ScheduleVoice(std::uint32_t v, std::uint32_t i, double now) noexcept {
    Voice& voice = voices[v];
    // The slot is taken before the grain is known to start: a full pool counts the skip either way.
    const std::optional<std::size_t> index = AcquireGrain();
    if (!index) return;
    Grain& grain = grains[*index];
    grain = {};
    grain.gain = voice.gain;
    grain.voice = v;
    grain.startFrame = blockFrame;
    grain.firstFrame = blockStart + blockFrame;

    const float r = voice.ratio;
    const float s = voice.formantFactor * std::exp(voice.formantExponent * SafeLog(r));
    const Mark mark = ChooseMark(i, LookBack(voice, s));
    const HistoryEntry atMark = HistoryAt(i, mark);
    if (!(atMark.period / r >= 4.0f) || !(s > 0.0f)) {
        voice.nextTime.reset();
        voice.followsPrevious = false;
        return;
    }

    const bool steady =
        voice.formantFactor == 1.0f && r == 1.0f && (!voice.lastDelay || *voice.lastDelay == voice.delay);
    if (!steady && marks.empty()) {
        voice.nextTime.reset();
        return;
    }
    voice.lastDelay = voice.delay;
    const Schedule schedule{now, r, s, atMark.period, static_cast<float>(voice.hop.value_or(maxPeriod))};
    std::optional<double> step;
    if (steady) {
        step = StartSteadyGrain(voice, grain, i, schedule);
    } else {
        step = StartShiftedGrain(voice, grain, mark, atMark.voicing, schedule);
    }
    if (step) FinishGrain(voice, grain, *index, *step, steady);
}

std::optional<std::size_t> GranularSynthLent::AcquireGrain() noexcept {
    std::size_t index = 0;
    while (index < grains.size() && grains[index].active)
        ++index;
    if (index == grains.size()) {
        if (grains.size() == grains.capacity()) {
            ++skippedGrains;  // the pool is full: this grain is not played
            return std::nullopt;
        }
        grains.emplace_back();
    }
    return index;
}

float GranularSynthLent::LookBack(const Voice& voice, float speed) const noexcept {
    // A grain read faster than real time runs ahead of its start: it must begin far enough back.
    if (speed > 1.0f) {
        const float j = 1.5f * static_cast<float>(maxPeriod);
        const float d = (0.7f * j + j) - (0.7f * j / speed + j / speed);
        if (d > 0.0f) return std::max(d, voice.delay);
    }
    return voice.delay;
}

GranularSynthLent::Mark GranularSynthLent::ChooseMark(std::uint32_t i, float lookBack) const noexcept {
    // The newest mark at least the look-back old, else the oldest. Without any mark yet only unshifted
    // grains can start, from the newest history entry.
    for (std::size_t m = marks.size(); m-- > 0;) {
        if (static_cast<float>(Age(i, marks[m].sampleIndex)) >= lookBack) return marks[m];
    }
    return marks.empty() ? Mark{i, 0.0f} : marks.front();
}

GranularSynthLent::HistoryEntry GranularSynthLent::HistoryAt(std::uint32_t i,
                                                             const Mark& mark) const noexcept {
    const auto historyLength = static_cast<std::uint32_t>(history.size());
    if (historyLength == 0) return {period, voicing};
    if (historyLength == 1) return history[0];
    const std::uint32_t back = std::min(historyLength - 1, Age(i, mark.sampleIndex));
    const std::int64_t h = static_cast<std::int64_t>(historyWrite) - back - 1;
    return history[static_cast<std::size_t>(h < 0 ? h + historyLength : h)];
}

double GranularSynthLent::StartSteadyGrain(Voice& voice, Grain& grain, std::uint32_t i,
                                           const Schedule& schedule) noexcept {
    const float hop = schedule.hop;
    const auto n = static_cast<float>(input.frames);
    voice.hop = static_cast<std::uint32_t>(hop);
    grain.length = grain.rise = grain.fall = hop;
    grain.speed = 1.0f;
    float start = 0.0f;
    if (voice.previous && !voice.previous->steady && voice.previous->poolIndex) {
        // Continue where the shifted grain's read head has got to.
        const Grain& last = grains[*voice.previous->poolIndex];
        start = static_cast<float>(static_cast<double>(grain.firstFrame - last.firstFrame) * last.speed +
                                   last.readPosition);
        grain.rise = last.fall;
    } else {
        float q = 0.0f;
        if (voice.followsPrevious) {
            q = voice.previous->position;
        } else {
            q = static_cast<float>(i) - hop - 1.0f - voice.delay;
            while (q < 0.0f)
                q += n;
        }
        start = hop + q;
    }
    while (start >= n)
        start -= n;
    grain.position = start;
    grain.readPosition = (schedule.now - *voice.nextTime) + start;
    return hop;
}

std::optional<double> GranularSynthLent::StartShiftedGrain(Voice& voice, Grain& grain, const Mark& mark,
                                                           float voicingAtMark,
                                                           const Schedule& schedule) noexcept {
    const float p = schedule.period;
    const float r = schedule.ratio;
    const float hop = schedule.hop;
    grain.position = mark.position;
    const float low = 4.0f * p / (3.0f * r + 1.0f);
    const float high = 4.0f * p / (r + 3.0f);
    float length = (high - low) * voicingAtMark + low;
    if (length < static_cast<float>(minPeriod)) {
        length = static_cast<float>(minPeriod);
    } else if (length > 1.5f * static_cast<float>(maxPeriod)) {
        length = 1.5f * static_cast<float>(maxPeriod);
    }
    grain.length = length;
    grain.speed = schedule.speed;
    grain.rise = grain.fall = 0.7f * length;
    if (voice.previous && voice.previous->steady) {
        // Leaving unshifted grains: wait for a time aligned with the marks, and dip the first grains.
        voice.fadeStart = hop + *voice.nextTime;
        double t = std::fmod(0.5 * p + grain.position - voice.previous->position, double{p}) +
                   (*voice.nextTime - hop) - 0.5 * length;
        while (t < schedule.now)
            t += p;
        voice.nextTime = t;
        voice.hop.reset();
        voice.previous.reset();
        voice.followsPrevious = false;
        return std::nullopt;
    }
    if (voice.fadeStart && *voice.fadeStart > *voice.nextTime) {
        const double x = (*voice.nextTime + 0.5 * length) - (*voice.fadeStart - 2.0 * hop);
        grain.gain *= static_cast<float>(0.5 + 0.5 * std::cos(kPi * x / hop));
    }
    grain.readPosition = (schedule.now - *voice.nextTime) * schedule.speed + grain.position;
    return p / r;
}

void GranularSynthLent::FinishGrain(Voice& voice, Grain& grain, std::size_t index, double step,
                                    bool steady) noexcept {
    *voice.nextTime += step;
    grain.active = true;
    voice.previous = PreviousGrain{grain.position, steady,
                                   steady ? std::nullopt : std::optional{static_cast<std::uint32_t>(index)}};
    voice.followsPrevious = true;

    const float w = std::max(grain.rise, grain.fall);
    const double reach = grain.position - grain.readPosition;
    const auto first = static_cast<std::int32_t>(grain.startFrame);
    grain.endFrame = CeilFrames((w + grain.length + reach) / grain.speed) + first;
    grain.releaseFrame = CeilFrames((2.0 * maxPeriod + w + reach) / grain.speed) + first;
}

void GranularSynthLent::RenderGrain(Grain& g, std::uint32_t frames, VoiceOutputs outputs) noexcept {
    if (wide) {
        RenderGrainAvx2(g, frames, outputs);
    } else {
        RenderGrainBaseline(g, frames, outputs);
    }
}

namespace {

// What a grain's window weights come from (see RenderGrainBody).
struct WindowWeighting {
    double start, speed, origin;
    float length, toRise, toFall, gain;
    const float* table;  // steps × (level, difference to the next level)
    std::size_t steps;
};

// The weights of frames firstFrame … firstFrame + count − 1, eight at a time (the last few past the count
// are made too: `weights` holds count rounded up to 8), each step the scalar one's: frame numbers below
// 2^53 are exact in doubles, so adding 0 … 7 to the first gives each frame's own; both sides of the branch
// are made and one kept; a lane beyond the table reads step 0 and weighs 0. A step's level and difference
// are one 8-byte load: four lanes to a gather.
[[gnu::target("avx2")]] void WindowWeightsAvx2(const WindowWeighting& w, std::uint64_t firstFrame,
                                               std::uint32_t count, float* weights) noexcept {
    const __m256d start = _mm256_set1_pd(w.start), speed = _mm256_set1_pd(w.speed);
    const __m256d origin = _mm256_set1_pd(w.origin);
    const __m256 length = _mm256_set1_ps(w.length), toRise = _mm256_set1_ps(w.toRise);
    const __m256 toFall = _mm256_set1_ps(w.toFall), gain = _mm256_set1_ps(w.gain);
    const __m256 below = _mm256_set1_ps(static_cast<float>(w.steps));
    const auto* const steps = reinterpret_cast<const double*>(w.table);
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (std::uint32_t k = 0; k < count; k += 8) {
        const __m256d frame = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(firstFrame + k)),
                                            _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
        const __m256d later = _mm256_add_pd(frame, _mm256_set1_pd(4.0));
        const __m128 dLow =
            _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_add_pd(start, _mm256_mul_pd(frame, speed)), origin));
        const __m128 dHigh =
            _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_add_pd(start, _mm256_mul_pd(later, speed)), origin));
        const __m256 d = _mm256_set_m128(dHigh, dLow);
        const __m256 fall =
            _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(d, length), toFall), _mm256_set1_ps(1026.0f));
        __m256 rise = _mm256_mul_ps(d, toRise);
        rise = _mm256_blendv_ps(_mm256_set1_ps(1024.0f), rise,
                                _mm256_cmp_ps(rise, _mm256_set1_ps(1023.0f), _CMP_LT_OQ));
        __m256 index = _mm256_blendv_ps(rise, fall, _mm256_cmp_ps(d, length, _CMP_GE_OQ));
        index = _mm256_max_ps(index, _mm256_setzero_ps());
        const __m256 inside = _mm256_cmp_ps(index, below, _CMP_LT_OQ);
        const __m256i j = _mm256_cvttps_epi32(_mm256_and_ps(index, inside));
        // Lanes 0 1 | 2 3 and 4 5 | 6 7 as (level, difference) pairs; the shuffles gather the levels and
        // the differences as 0 1 4 5 | 2 3 6 7, and the permutes put them back in order.
        const __m256 first = _mm256_castpd_ps(
            _mm256_mask_i32gather_pd(_mm256_setzero_pd(), steps, _mm256_castsi256_si128(j), every, 8));
        const __m256 second = _mm256_castpd_ps(
            _mm256_mask_i32gather_pd(_mm256_setzero_pd(), steps, _mm256_extracti128_si256(j, 1), every, 8));
        const __m256 level = _mm256_castpd_ps(
            _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(first, second, 0x88)), 0xD8));
        const __m256 difference = _mm256_castpd_ps(
            _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(first, second, 0xDD)), 0xD8));
        const __m256 fraction = _mm256_sub_ps(index, _mm256_cvtepi32_ps(j));
        const __m256 weight = _mm256_add_ps(level, _mm256_mul_ps(difference, fraction));
        _mm256_storeu_ps(weights + k, _mm256_mul_ps(_mm256_and_ps(weight, inside), gain));
    }
    _mm256_zeroupper();
}

}  // namespace

void GranularSynthLent::RenderGrainBaseline(Grain& g, std::uint32_t frames, VoiceOutputs outputs) noexcept {
    RenderGrainBody<false>(g, frames, outputs);
}

// The same source compiled for AVX2: the weights and the products and sums as in the baseline build, in
// eight-lane vectors, none fused.
void GranularSynthLent::RenderGrainAvx2(Grain& g, std::uint32_t frames, VoiceOutputs outputs) noexcept {
    RenderGrainBody<true>(g, frames, outputs);
    _mm256_zeroupper();  // clean upper halves for the SSE code after: GCC adds this only from -O2 on
}

template <bool kWide>
inline void GranularSynthLent::RenderGrainBody(Grain& g, std::uint32_t frames,
                                               VoiceOutputs outputs) noexcept {
    const std::int32_t end =
        std::min<std::int32_t>(static_cast<std::int32_t>(frames), std::max(0, g.endFrame));
    const std::int32_t count = end - static_cast<std::int32_t>(g.startFrame);
    if (count <= 0) return;
    const auto n = static_cast<std::uint32_t>(count);
    // Output frames since the grain's first one: every position comes from this index and the start.
    const std::uint64_t elapsed = blockStart + g.startFrame - g.firstFrame;
    ReadResampled(n, scratchPointers.data(), g.readPosition, g.speed, elapsed);

    // The window table serves every output alike, so a grain rendered across any split of blocks gets the
    // same weights.
    const float toRise = 1023.0f / g.rise;
    const float toFall = 1023.0f / g.fall;
    const double start = g.readPosition;
    const double speed = g.speed;
    const double origin = g.position;
    const float length = g.length;
    const float gain = g.gain;
    const float* const table = window.data();
    const std::size_t steps = window.size() / 2;
    float* const* out = outputs[g.voice];
    const auto weightAt = [&](std::uint64_t frame) {
        const double read = start + static_cast<double>(frame) * speed;
        const auto d = static_cast<float>(read - origin);
        float index = 0.0f;
        if (d >= length) {
            index = (d - length) * toFall + 1026.0f;
        } else {
            index = d * toRise;
            if (!(index < 1023.0f)) index = 1024.0f;
        }
        index = std::max(0.0f, index);
        const auto j = static_cast<std::size_t>(index);
        float weight = 0.0f;
        if (j < steps) weight = table[2 * j] + table[2 * j + 1] * (index - static_cast<float>(j));
        return weight * gain;
    };
    // The weights of a run of frames first, then each channel's products and sums over the run, which
    // vectorise; every weight and every sum is the one the sample-by-sample form makes.
    constexpr std::uint32_t kRun = 256;  // a multiple of 8
    float weights[kRun];
    for (std::uint32_t first = 0; first < n; first += kRun) {
        const std::uint32_t run = std::min(kRun, n - first);
        if constexpr (kWide) {
            WindowWeightsAvx2({start, speed, origin, length, toRise, toFall, gain, table, steps},
                              elapsed + first, run, weights);
        } else {
            for (std::uint32_t k = 0; k < run; ++k)
                weights[k] = weightAt(elapsed + first + k);
        }
        for (std::uint32_t c = 0; c < input.channelCount; ++c) {
            float* const to = out[c] + g.startFrame + first;
            const float* const from = scratchPointers[c] + first;
            for (std::uint32_t i = 0; i < run; ++i)
                to[i] += from[i] * weights[i];
        }
    }
}

void GranularSynthLent::Synthesize(std::uint32_t frames, VoiceOutputs outputs) noexcept {
    frames = std::min(frames, kScratchFrames);
    for (std::uint32_t v = 0; v < voiceCount; ++v) {
        for (std::uint32_t c = 0; c < input.channelCount; ++c)
            std::fill_n(outputs[v][c], frames, 0.0f);
    }
    for (Grain& g : grains) {
        if (!g.active) continue;
        RenderGrain(g, frames, outputs);
        g.endFrame -= static_cast<std::int32_t>(frames);
        g.releaseFrame -= static_cast<std::int32_t>(frames);
        if (g.releaseFrame <= 0) g.active = false;
        g.startFrame = 0;
    }
    blockFrame = 0;

    // Compact the active grains to the front in order; a voice whose last shifted grain was released
    // forgets it rather than keep an index to another grain.
    for (Voice& voice : voices) {
        if (!voice.previous || !voice.previous->poolIndex) continue;
        const std::uint32_t index = *voice.previous->poolIndex;
        if (index >= grains.size() || !grains[index].active) voice.previous->poolIndex.reset();
    }
    std::size_t kept = 0;
    for (std::size_t index = 0; index < grains.size(); ++index) {
        if (!grains[index].active) continue;
        Voice& owner = voices[grains[index].voice];
        if (owner.previous && owner.previous->poolIndex == index)
            owner.previous->poolIndex = static_cast<std::uint32_t>(kept);
        if (kept != index) grains[kept] = grains[index];
        ++kept;
    }
    grains.resize(kept);  // shrinking keeps the capacity

    for (Voice& voice : voices) {
        if (voice.nextTime)
            voice.nextTime = std::max(static_cast<double>(blockStart + sampleCount), *voice.nextTime);
    }
    blockStart += sampleCount;
    sampleCount = 0;
}

}  // namespace DSP::Orvane
