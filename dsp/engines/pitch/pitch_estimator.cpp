#include "dsp/engines/pitch/pitch_estimator.h"

#include <immintrin.h>  // SSE2 in both builds, AVX2 only in its helpers

#include <algorithm>
#include <cmath>

#include "dsp/framework/kernels/numeric_helpers.h"
#include "platform/sigkit/stats.h"

namespace DSP::Orvane {
namespace {

constexpr float kTwoPiF = 6.2831855f;
constexpr float kPiF = 3.1415927f;
constexpr float kFlush = 1e-30f;
constexpr float kSilence = 1e-6f;
constexpr DP::JumpParameters kJump{9.6f, 0.25f};

std::int32_t RoundHalfAway(float x) {
    return static_cast<std::int32_t>(x < 0.0f ? x - 0.5f : x + 0.5f);
}

// Voicing of a peak b against the frame's energy r0: 0 up to 1 % of r0, 1 from r0 on.
float PeakConfidence(float b, float r0) {
    if (r0 <= kSilence || 0.01f * r0 >= b) return 0.0f;
    if (b >= r0 + kSilence) return 1.0f;
    return (b - 0.01f * r0) / (r0 + kSilence - 0.01f * r0);
}

float Position(float frequency) {
    return 32.0f * SafeLog(frequency);
}

// Half-width in lags of the prior's bumps around a candidate.
std::uint32_t BumpWidth(float decimatedRate) {
    return static_cast<std::uint32_t>(std::max(8, RoundHalfAway(decimatedRate * 1e-4f)));
}

float BumpShape(float offset, std::uint32_t width) {
    return 0.5f * std::cos(offset * kPiF / static_cast<float>(width)) + 0.5f;
}

// Zeroes the peak of `v` at `peak`: downwards while within 5 lags or still descending away from it, then
// upwards (below `end`) while within 5 lags or still descending.
void ClearPeak(float* v, std::uint32_t peak, std::uint32_t end) {
    for (std::uint32_t k = peak; k >= 1; --k) {
        if (k + 5 > peak || v[k] > v[k - 1]) {
            v[k] = 0.0f;
        } else {
            break;
        }
    }
    for (std::uint32_t k = peak + 1; k < end; ++k) {
        if (k < peak + 6 || v[k - 1] > v[k]) {
            v[k - 1] = 0.0f;
        } else {
            break;
        }
    }
}

// The sub-harmonic suppression of PitchEstimator::SuppressSubharmonics on lags k, k − 1, … eight at a time
// while the lowest of the eight is at least `lowest` (≥ 9); returns the next lag. From m = low / 2, lags
// low … low + 7 read (r[k/2], r[(k+1)/2]) at offsets (0, 0)(0, 1)(1, 1)(1, 2)(2, 2)(2, 3)(3, 3)(3, 4) when
// low is even, (0, 1)(1, 1)(1, 2)(2, 2)(2, 3)(3, 3)(3, 4)(4, 4) when it is odd.
[[gnu::target("avx2")]] std::uint32_t SuppressSubharmonicsAvx2(float* r, std::uint32_t k,
                                                               std::uint32_t lowest) {
    const __m256 eighth = _mm256_set1_ps(0.125f), half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps();
    const __m256i evenA = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i evenB = _mm256_setr_epi32(0, 1, 1, 2, 2, 3, 3, 4);  // also the odd case's a
    const __m256i oddB = _mm256_setr_epi32(1, 1, 2, 2, 3, 3, 4, 4);
    for (; k >= lowest + 7; k -= 8) {
        const std::uint32_t low = k - 7;
        const __m256 halves = _mm256_loadu_ps(r + low / 2);
        const bool even = (low & 1) == 0;
        const __m256 a = _mm256_permutevar8x32_ps(halves, even ? evenA : evenB);
        const __m256 b = _mm256_permutevar8x32_ps(halves, even ? evenB : oddB);
        const __m256 value = _mm256_loadu_ps(r + low);
        const __m256 q =
            _mm256_min_ps(_mm256_mul_ps(half, value), _mm256_mul_ps(eighth, _mm256_add_ps(a, b)));
        const __m256 cut = _mm256_cmp_ps(q, zero, _CMP_GT_OQ);
        _mm256_storeu_ps(r + low, _mm256_blendv_ps(value, _mm256_sub_ps(value, q), cut));
    }
    return k;
}

// One frame's pass over the lags. Each lag's level steps toward max(r, 0), rising at `rise` while below it
// and falling at `fall`, and flushes to 0 under kFlush; the smoothed lag is the level times the prior,
// which then relaxes toward 1 by `relax`.
struct LagPass {
    const float* r;
    float* levels;
    float* prior;
    float* smoothed;
    float rise, fall, relax;
};

// The pass over lags 0 … 8⌊count / 8⌋ − 1, eight at a time, in the SSE2 form's operations; returns where it
// stopped.
[[gnu::target("avx2")]] std::uint32_t SmoothLagsAvx2(const LagPass& pass, std::uint32_t count) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 rise = _mm256_set1_ps(pass.rise), fall = _mm256_set1_ps(pass.fall);
    const __m256 flush = _mm256_set1_ps(kFlush), relax = _mm256_set1_ps(pass.relax);
    std::uint32_t k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256 x = _mm256_max_ps(zero, _mm256_loadu_ps(pass.r + k));
        __m256 level = _mm256_loadu_ps(pass.levels + k);
        const __m256 c = _mm256_blendv_ps(fall, rise, _mm256_cmp_ps(x, level, _CMP_GT_OQ));
        level = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(x, level), c), level);
        level = _mm256_andnot_ps(_mm256_cmp_ps(level, flush, _CMP_LT_OQ), level);
        _mm256_storeu_ps(pass.levels + k, level);
        const __m256 p = _mm256_loadu_ps(pass.prior + k);
        _mm256_storeu_ps(pass.smoothed + k, _mm256_mul_ps(level, p));
        _mm256_storeu_ps(pass.prior + k, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, p), relax), p));
    }
    return k;
}

// A lag's prior p bent by a bump of the given shape: raised to at least 1 + amount × shape, or lowered to at
// most 1 − amount × shape.
template <bool kRaise>
float Bent(float p, float shape, float amount) {
    return kRaise ? std::max(p, shape * amount + 1.0f) : std::min(p, 1.0f - shape * amount);
}

std::int32_t WholeOffset(std::int64_t lag, float at) {
    return static_cast<std::int32_t>(static_cast<float>(lag) - at);
}

// Bent over lags begin … end − 1, eight at a time and the last group masked, each shape gathered from
// `shapes` at the lag's whole offset (the caller has checked that the table covers them all).
// std::max(p, x) is _mm256_max_ps(x, p) and std::min(p, x) is _mm256_min_ps(x, p), NaN and zeros included.
template <bool kRaise>
[[gnu::target("avx2")]] void BendAvx2(float* prior, std::int64_t begin, std::int64_t end, float at,
                                      float amount, const float* shapes) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 atv = _mm256_set1_ps(at), amountv = _mm256_set1_ps(amount), one = _mm256_set1_ps(1.0f);
    for (std::int64_t q = begin; q < end; q += 8) {
        const __m256i lag = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(q)), lanes);
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(end)), lag);
        const __m256i whole = _mm256_cvttps_epi32(_mm256_sub_ps(_mm256_cvtepi32_ps(lag), atv));
        const __m256 shape =
            _mm256_mask_i32gather_ps(_mm256_setzero_ps(), shapes, whole, _mm256_castsi256_ps(inside), 4);
        const __m256 p = _mm256_maskload_ps(prior + q, inside);
        const __m256 bent = kRaise ? _mm256_max_ps(_mm256_add_ps(_mm256_mul_ps(shape, amountv), one), p)
                                   : _mm256_min_ps(_mm256_sub_ps(one, _mm256_mul_ps(shape, amountv)), p);
        _mm256_maskstore_ps(prior + q, inside, bent);
    }
}

}  // namespace

PitchEstimator::PitchEstimator(std::uint32_t minimum, std::uint32_t maximum, float rate, bool dp,
                               std::uint32_t patchPeriod)
    : minLag(minimum), maxLag(maximum), period(static_cast<float>(minimum)), decimatedRate(rate) {
    lookahead = kDefaultLookahead;
    dynamicProgramming = dp;
    candidateCount = dp ? kMaxCandidates : 1;
    candidates.reserve(kMaxCandidates);
    candidates.resize(candidateCount);
    costSmoother.Init(kDefaultLookahead, 0.0f);
    costHistory.assign(kCostHistory, 1e30f);
    periodHistory.reserve(kDefaultLookahead + 1);
    confidenceHistory.reserve(kDefaultLookahead + 1);
    periodHistory.assign(kDefaultLookahead, 0.0f);
    confidenceHistory.assign(kDefaultLookahead, 0.0f);
    pathSearch.SetPatchPeriod(patchPeriod);
    // The search keeps room for the largest window it may be given.
    pathSearch.Reserve(kMaxCandidates, kDefaultLookahead + 1);
    ConfigureLags(minimum, maximum, 1);
    bumpWidth = BumpWidth(decimatedRate);
    for (std::int32_t o = -kBumpSpan; o <= kBumpSpan; ++o)
        bumpShapes[static_cast<std::size_t>(o + kBumpSpan)] = BumpShape(static_cast<float>(o), bumpWidth);
}

Autocorr& PitchEstimator::PreparedAutocorr(std::uint32_t w, std::uint32_t m) {
    for (std::size_t i = 0; i < autocorrs.size(); ++i) {
        if (autocorrLags[i] == std::pair{w, m}) return *autocorrs[i];
    }
    autocorrs.push_back(std::make_unique<Autocorr>());
    autocorrLags.emplace_back(w, m);
    autocorrs.back()->Prepare(w, m, hop);
    return *autocorrs.back();
}

void PitchEstimator::ConfigureLags(std::uint32_t m, std::uint32_t big, std::uint32_t h) {
    if (configured && dynamicProgramming == configuredDynamicProgramming && m == minLag && big == maxLag &&
        h == hop) {
        return;
    }
    minLag = m;
    maxLag = big;
    hop = std::max(1u, h);
    period = static_cast<float>(m);
    lagCount = big + 1;

    frameLength = static_cast<std::uint32_t>(1.8f * static_cast<float>(big));
    autocorr = &PreparedAutocorr(frameLength, big);
    // r is read up to lag M + 1 (the interpolation's right neighbour), so the frame never holds fewer.
    frame.assign(std::max(frameLength, lagCount + 1), 0.0f);
    lagPrior.assign(lagCount, 1.0f);
    smoothed.assign(lagCount, 0.0f);

    const double c = static_cast<double>(decimatedRate) / hop;
    const auto rise = static_cast<float>(1.0 - std::exp(-1.0 / (c * 0.001)));
    const auto fall = static_cast<float>(1.0 - std::exp(-1.0 / (c * 0.015)));
    lagLevels.assign(lagCount, 0.0f);
    lagRise = rise;
    lagFall = fall;
    priorRelax = static_cast<float>(1.0 - std::exp(-1.0 / (c * 0.06)));
    confidenceSmoother.Init(0.02f, static_cast<float>(c), 0.5f);

    window.resize(frameLength);
    const auto wf = static_cast<float>(frameLength);
    for (std::uint32_t i = 0; i < frameLength; ++i) {
        window[i] = 1.0f - std::cos((static_cast<float>(i) + 0.5f) * kTwoPiF / wf);
    }
    lagWeights.resize(lagCount);
    for (std::uint32_t k = 0; k < lagCount; ++k) {
        lagWeights[k] = (1.0f - std::cos(static_cast<float>(k) * 0.5f * kPiF / wf)) * 4.0f + 1.0f;
    }
    // The window's own magnitude autocorrelation is the envelope every periodic frame's r falls along;
    // the peak is interpolated on r with it (and the lag weights) divided out, see PickCandidates.
    std::vector<float> envelope(frame.size(), 0.0f);
    std::copy(window.begin(), window.end(), envelope.begin());
    autocorr->MagnitudeAutocorrelation(envelope.data(), envelope.data());
    interpolationScale.assign(lagCount + 1, 0.0f);
    for (std::uint32_t k = 0; k <= lagCount && k < frameLength; ++k) {
        const float weight = k < lagCount ? lagWeights[k] : lagWeights.back();
        if (envelope[k] > 1e-6f * envelope[0]) interpolationScale[k] = envelope[0] / (envelope[k] * weight);
    }
    configuredDynamicProgramming = dynamicProgramming;
    configured = true;
    pathSearch.Reserve(candidateCount, lookahead + 1);
}

void PitchEstimator::SetCandidateCount(std::uint32_t count) noexcept {
    candidateCount = std::clamp(count, 1u, kMaxCandidates);
    candidates.resize(candidateCount);  // within the reserved four
}

void PitchEstimator::SetCostSmoother(std::uint32_t halfLength) noexcept {
    costHalfLength = std::min(halfLength, kDefaultLookahead);
    costSmoother.Init(costHalfLength, 0.0f);  // within the capacity of the constructor's 64
    std::fill(costHistory.begin(), costHistory.end(), 1e30f);
    costIndex = 0;
}

void PitchEstimator::SetAnalyze(bool on) noexcept {
    analysisOn = on;
    if (!on) return;
    periodHistory.resize(costHalfLength + 1);  // within the reserved look-ahead + 1
    confidenceHistory.resize(costHalfLength + 1);
    historyIndex = 0;
    Reset();
}

void PitchEstimator::Reset() noexcept {
    period = static_cast<float>(minLag);
    confidence = 0.0f;
    bestPathCost = 1e30f;
    noteValid = false;
    noteConfidence = 0.0f;
    std::fill(periodHistory.begin(), periodHistory.end(), 0.0f);
    std::fill(confidenceHistory.begin(), confidenceHistory.end(), 0.0f);
    historyIndex = 0;
    costSmoother.Reset();
    std::fill(costHistory.begin(), costHistory.end(), 1e30f);
    costIndex = 0;
    pathSearch.Reset();
    std::fill(lagPrior.begin(), lagPrior.end(), 1.0f);
    std::fill(lagLevels.begin(), lagLevels.end(), 0.0f);
    confidenceSmoother.Reset();
    noteCountdown = analysisOn ? (dynamicProgramming ? lookahead : 0) + 2 * costHalfLength + 1 : 0;
    std::fill(frame.begin(), frame.end(), 0.0f);
    std::fill(smoothed.begin(), smoothed.end(), 0.0f);
}

void PitchEstimator::Estimate(const float* ring, std::uint32_t length, std::uint32_t position) noexcept {
    if (wide) {
        EstimateAvx2(ring, length, position);
    } else {
        EstimateBaseline(ring, length, position);
    }
}

void PitchEstimator::EstimateBaseline(const float* ring, std::uint32_t length,
                                      std::uint32_t position) noexcept {
    EstimateBody<false>(ring, length, position);
}

// The same source compiled for AVX2, the lag passes inlined into it and the prior's bumps in eight lanes:
// the same operations in the same order, none fused.
void PitchEstimator::EstimateAvx2(const float* ring, std::uint32_t length, std::uint32_t position) noexcept {
    EstimateBody<true>(ring, length, position);
    _mm256_zeroupper();  // clean upper halves for the SSE code after: GCC adds this only from -O2 on
}

template <bool kWide>
inline void PitchEstimator::EstimateBody(const float* ring, std::uint32_t length,
                                         std::uint32_t position) noexcept {
    if (autocorr == nullptr || length == 0) return;
    const std::uint32_t w = frameLength;
    float* r = frame.data();

    // The W samples that end just before the position, windowed.
    std::int64_t start = static_cast<std::int64_t>(position) - w;
    while (start < 0)
        start += length;
    // In contiguous runs of the ring, so that the products vectorise.
    auto index = static_cast<std::uint32_t>(start % length);
    for (std::uint32_t i = 0; i < w;) {
        const std::uint32_t run = std::min(w - i, length - index);
        const float* from = ring + index;
        const float* shape = window.data() + i;
        float* to = r + i;
        for (std::uint32_t k = 0; k < run; ++k)
            to[k] = from[k] * shape[k];
        i += run;
        index += run;
        if (index == length) index = 0;
    }
    autocorr->MagnitudeAutocorrelation(r, r);
    for (std::uint32_t k = 0; k < lagCount; ++k)
        r[k] = std::max(0.0f, r[k] * lagWeights[k]);

    // Skip the descent from lag 0: the search starts where r stops falling, and never below m.
    std::uint32_t descent = 0;
    for (std::uint32_t l = 1; l < (minLag + maxLag) / 2; ++l) {
        if (r[l - 1] > r[l]) {
            descent = l;
        } else {
            break;
        }
    }
    const std::uint32_t first = std::max(descent, minLag);

    SuppressSubharmonics<kWide>(r, first);

    SmoothLags<kWide>(r);

    const float previousPeriod = period;
    candidates.resize(candidateCount);
    PickCandidates<kWide>(first);

    if (dynamicProgramming) {
        const PitchCandidate chosen = pathSearch.Step(candidates, kJump);
        bestPathCost = pathSearch.GetBestCost();
        period = decimatedRate / std::exp(chosen.position / 32.0f);
        confidence = chosen.confidence;
    }

    // Weak frames keep the previous period; between 0.15 and 0.3 the two are blended.
    const float v = confidence <= 0.15f ? 0.0f : confidence >= 0.3f ? 1.0f : (confidence - 0.15f) / 0.15f;
    period = (previousPeriod - period) * (1.0f - v) + period;
    confidence = confidenceSmoother.Step(confidence);

    if (!periodHistory.empty()) {
        periodHistory[historyIndex] = period;
        confidenceHistory[historyIndex] = confidence;
        if (++historyIndex == periodHistory.size()) historyIndex = 0;
    }
    UpdateNote();
}

template <bool kWide>
inline void PitchEstimator::SuppressSubharmonics(float* r, std::uint32_t first) const noexcept {
    // A peak at 2T also answers a period T: take part of the half-lag correlation off it. Lag k reads lags
    // k/2 and (k+1)/2, below it, which the descending loop has not changed yet: every lag's new value comes
    // from the old values. Eight lags at a time (AVX2) while the lags read lie below the eight (from lag 9
    // on), then four while they lie below the four (from lag 5 on); std::min(a, b) is _mm_min_ps(b, a), NaN
    // and signed zeros included.
    std::uint32_t k = maxLag;
    if constexpr (kWide) k = SuppressSubharmonicsAvx2(r, k, std::max(first, 9u));
    const std::uint32_t lowest = std::max(first, 5u);
    const __m128 eighth = _mm_set1_ps(0.125f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    for (; k >= lowest + 3; k -= 4) {
        const std::uint32_t low = k - 3;
        const __m128 halves = _mm_loadu_ps(r + low / 2);  // r[m] … r[m + 3], m = low / 2
        // Lags low … low + 3 read (r[k/2], r[(k+1)/2]): from m (m, m)(m, m+1)(m+1, m+1)(m+1, m+2) when low
        // is even, (m, m+1)(m+1, m+1)(m+1, m+2)(m+2, m+2) when it is odd.
        const bool even = (low & 1) == 0;
        const __m128 a = even ? _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(1, 1, 0, 0))
                              : _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(2, 1, 1, 0));
        const __m128 b = even ? _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(2, 1, 1, 0))
                              : _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(2, 2, 1, 1));
        const __m128 value = _mm_loadu_ps(r + low);
        const __m128 q = _mm_min_ps(_mm_mul_ps(half, value), _mm_mul_ps(eighth, _mm_add_ps(a, b)));
        const __m128 cut = _mm_cmpgt_ps(q, zero);
        _mm_storeu_ps(r + low, _mm_or_ps(_mm_and_ps(cut, _mm_sub_ps(value, q)), _mm_andnot_ps(cut, value)));
    }
    for (; k >= first && k > 0; --k) {
        const float q = std::min(0.125f * (r[k / 2] + r[(k + 1) / 2]), 0.5f * r[k]);
        if (q > 0.0f) r[k] -= q;
    }
}

template <bool kWide>
inline void PitchEstimator::SmoothLags(const float* r) noexcept {
    const LagPass pass{r, lagLevels.data(), lagPrior.data(), smoothed.data(), lagRise, lagFall, priorRelax};
    std::uint32_t k = 0;
    if constexpr (kWide) k = SmoothLagsAvx2(pass, lagCount);
    // Max with 0 keeps a NaN or −0 input as std::max does, and the flush leaves NaN alone.
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 rise = _mm_set1_ps(lagRise);
    const __m128 fall = _mm_set1_ps(lagFall);
    const __m128 flush = _mm_set1_ps(kFlush);
    const __m128 relax = _mm_set1_ps(priorRelax);
    for (; k + 4 <= lagCount; k += 4) {
        const __m128 x = _mm_max_ps(zero, _mm_loadu_ps(r + k));
        __m128 level = _mm_loadu_ps(pass.levels + k);
        const __m128 up = _mm_cmpgt_ps(x, level);
        const __m128 c = _mm_or_ps(_mm_and_ps(up, rise), _mm_andnot_ps(up, fall));
        level = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, level), c), level);
        level = _mm_andnot_ps(_mm_cmplt_ps(level, flush), level);
        _mm_storeu_ps(pass.levels + k, level);
        const __m128 p = _mm_loadu_ps(pass.prior + k);
        _mm_storeu_ps(pass.smoothed + k, _mm_mul_ps(level, p));
        _mm_storeu_ps(pass.prior + k, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, p), relax), p));
    }
    for (; k < lagCount; ++k) {
        const float x = std::max(r[k], 0.0f);
        float level = pass.levels[k];
        level = (x - level) * (x > level ? lagRise : lagFall) + level;
        if (level < kFlush) level = 0.0f;
        pass.levels[k] = level;
        const float p = pass.prior[k];
        pass.smoothed[k] = level * p;
        pass.prior[k] = (1.0f - p) * priorRelax + p;
    }
}

template <bool kWide>
inline void PitchEstimator::PickCandidates(std::uint32_t first) noexcept {
    float* r = frame.data();
    float* s = smoothed.data();
    const std::uint32_t k = candidateCount;
    const std::uint32_t peaks = dynamicProgramming ? k - 1 : 1;
    const std::uint32_t width = bumpWidth;
    const float r0 = r[0];
    float current = 0.0f;
    for (std::uint32_t j = 0; j < peaks; ++j) {
        std::uint32_t peak = first;
        if (first < lagCount) {
            const auto best = kWide ? SigKit::MaxIndexAvx2(s + first, lagCount - first)
                                    : SigKit::MaxIndex(s + first, lagCount - first);
            if (best) peak = first + best->index;
        }
        // Refine on r: down while r keeps rising to the left (within the width), then up likewise.
        std::uint32_t lag = peak;
        while (lag > minLag && lag + width > peak && r[lag - 1] > r[lag])
            --lag;
        while (lag + 2 < maxLag && lag < peak + width && r[lag + 1] > r[lag])
            ++lag;
        lag = std::max(lag, 1u);
        // The window makes r fall with the lag, which pulls a parabola's vertex toward shorter lags (sharp
        // by 2 to 20 cents, more for voices of few harmonics); the vertex is taken on r with that envelope
        // and the lag weights divided out. The confidence still reads the weighted peak.
        const float a = r[lag - 1] * interpolationScale[lag - 1];
        const float b = r[lag] * interpolationScale[lag];
        const float c3 = r[lag + 1] * interpolationScale[lag + 1];
        const float e = 2.0f * b - c3 - a;
        const float t = e > kFlush ? static_cast<float>(lag) + std::clamp((c3 - a) / (2.0f * e), -1.0f, 1.0f)
                                   : static_cast<float>(peak);
        const float o = PeakConfidence(r[lag], r0);
        if (j == 0) {
            period = t;
            confidence = o;
            current = o;
        }
        candidates[j] = {Position(decimatedRate / t), 1.0f - o, o};
        if (j == 0 && k > 1) {
            float h = 0.0f;
            if (r0 > kSilence) {
                const float v = r[lag / 2];
                const float o2 = 0.5f * o;
                h = 0.01f * r0 >= v      ? std::max(0.0f, o2)
                    : v >= r0 + kSilence ? std::max(1.0f, o2)
                                         : std::max((v - 0.01f * r0) / (r0 + kSilence - 0.01f * r0), o2);
            }
            candidates[k - 1] = {Position(2.0f * decimatedRate / t), 1.0f - h, h};
        }
        ClearPeak(s, peak, maxLag);
        ClearPeak(r, lag, maxLag);

        // Raise the prior around the peak, lower it around its half and double lag.
        const float rank = 1.0f / static_cast<float>(1u << j);
        const auto i = static_cast<std::int64_t>(peak);
        BendPrior<kWide, true>(i, t, (current + 0.5f) * rank);
        const float cut = std::sqrt(current) * 0.9f * rank;
        BendPrior<kWide, false>(i / 2, 0.5f * t, cut);
        BendPrior<kWide, false>(2 * i, 2.0f * t, cut);
    }
}

template <bool kWide, bool kRaise>
inline void PitchEstimator::BendPrior(std::int64_t centre, float at, float amount) noexcept {
    const auto d = static_cast<std::int64_t>(bumpWidth);
    const std::int64_t begin = std::max<std::int64_t>(0, centre - d + 1);
    const std::int64_t end = std::min<std::int64_t>(centre + d, lagCount);
    if (begin >= end) return;
    float* prior = lagPrior.data();
    const float* shapes = bumpShapes.data() + kBumpSpan;
    // The whole offset never falls as the lag rises, so its ends say whether the table covers every lag.
    if (WholeOffset(begin, at) < -kBumpSpan || WholeOffset(end - 1, at) > kBumpSpan) {
        for (std::int64_t q = begin; q < end; ++q) {
            const std::int32_t whole = WholeOffset(q, at);
            const float shape = whole >= -kBumpSpan && whole <= kBumpSpan
                                    ? shapes[whole]
                                    : BumpShape(static_cast<float>(whole), bumpWidth);
            prior[q] = Bent<kRaise>(prior[q], shape, amount);
        }
        return;
    }
    if constexpr (kWide) {
        BendAvx2<kRaise>(prior, begin, end, at, amount, shapes);
    } else {
        for (std::int64_t q = begin; q < end; ++q)
            prior[q] = Bent<kRaise>(prior[q], shapes[WholeOffset(q, at)], amount);
    }
}

void PitchEstimator::UpdateNote() noexcept {
    if (!analysisOn) {
        notePeriod = period;
        noteValid = true;
        noteConfidence = confidence;
        return;
    }
    const float divisor = lookahead == 0 ? 1.0f : static_cast<float>(lookahead);
    costHistory[costIndex] = costSmoother.Process(bestPathCost / divisor);
    if (++costIndex == kCostHistory) costIndex = 0;
    const auto least = SigKit::MinIndex(costHistory.data(), costHistory.size());
    const float u = least ? least->value : 0.0f;
    if (noteSensitivity > u && noteCountdown == 0) {
        if (periodHistory.empty()) {
            notePeriod = period;
            noteConfidence = confidence;
        } else {
            notePeriod = periodHistory[historyIndex];
            noteConfidence = confidenceHistory[historyIndex];
        }
        noteValid = notePeriod != 0.0f;
    } else {
        noteConfidence = 0.0f;
        noteValid = false;
    }
    if (noteCountdown != 0) --noteCountdown;
}

}  // namespace DSP::Orvane
