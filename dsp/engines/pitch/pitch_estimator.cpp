#include "dsp/engines/pitch/pitch_estimator.h"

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

}  // namespace

PitchEstimator::PitchEstimator(std::uint32_t minimum, std::uint32_t maximum, float rate, bool dp,
                               std::uint32_t patchPeriod)
    : minLag(minimum),
      maxLag(maximum),
      period(static_cast<float>(minimum)),
      decimatedRate(rate),
      bump(BumpWidth(rate)) {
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
    frame.assign(std::max(frameLength, LagsRead()), 0.0f);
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
    interpolationScale.assign(LagsRead(), 0.0f);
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
    EstimateBody(ring, length, position, InstructionSet::kSse2);
}

// The same source compiled for AVX2, its loops inlined into it, with the AVX2 forms of the lag passes and
// of the peak search: the same operations in the same order, none fused.
void PitchEstimator::EstimateAvx2(const float* ring, std::uint32_t length, std::uint32_t position) noexcept {
    EstimateBody(ring, length, position, InstructionSet::kAvx2);
}

[[gnu::always_inline]] inline void PitchEstimator::EstimateBody(const float* ring, std::uint32_t length,
                                                                std::uint32_t position,
                                                                InstructionSet set) noexcept {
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
    autocorr->MagnitudeAutocorrelation(r, r, LagsRead());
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

    SuppressSubharmonics(r, first, maxLag, set);

    SmoothLags(r, lagCount,
               {lagLevels.data(), lagPrior.data(), smoothed.data(), lagRise, lagFall, priorRelax}, set);

    const float previousPeriod = period;
    candidates.resize(candidateCount);
    PickCandidates(first, set);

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

[[gnu::always_inline]] inline void PitchEstimator::PickCandidates(std::uint32_t first,
                                                                  InstructionSet set) noexcept {
    float* r = frame.data();
    float* s = smoothed.data();
    const std::uint32_t k = candidateCount;
    const std::uint32_t peaks = dynamicProgramming ? k - 1 : 1;
    const std::uint32_t width = bump.GetWidth();
    const float r0 = r[0];
    float current = 0.0f;
    for (std::uint32_t j = 0; j < peaks; ++j) {
        std::uint32_t peak = first;
        if (first < lagCount) {
            const auto best = set == InstructionSet::kAvx2 ? SigKit::MaxIndexAvx2(s + first, lagCount - first)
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
        bump.BendAround(lagPrior.data(), lagCount, peak, t, (current + 0.5f) * rank,
                        std::sqrt(current) * 0.9f * rank, set);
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
