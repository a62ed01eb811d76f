#pragma once

// One pitch period and one confidence per analysis frame of the pitch engine's decimated, centre-clipped
// signal: a lag-weighted autocorrelation with sub-harmonics suppressed, smoothed per lag over time and
// multiplied by a prior that favours the recent pitch and penalises its octave neighbours; up to three
// peaks and one octave-up candidate go to the path search, which decides each frame with look-ahead. All
// lags and periods are in decimated samples.
//
// Construction and ConfigureLags with a lag range not seen before allocate; the engine prepares every lag
// range it may use at construction, so that later reconfigurations and every Estimate allocate nothing.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dsp/engines/pitch/autocorr.h"
#include "dsp/engines/pitch/dyn_prog_cached.h"
#include "dsp/engines/pitch/lag_passes.h"
#include "dsp/framework/kernels/instruction_set.h"
#include "dsp/framework/rendering/running_hann.h"
#include "vnbase/util/running_exp.h"

namespace DSP::Orvane {

using PitchCandidate = DP::Candidate;

class PitchEstimator {
public:
    static constexpr std::uint32_t kDefaultLookahead = 64;
    static constexpr std::uint32_t kCostHistory = 33;

    PitchEstimator(std::uint32_t minLag, std::uint32_t maxLag, float decimatedRate, bool dynamicProgramming,
                   std::uint32_t patchPeriod);

    /// Lags m … M searched, `hop` input samples per frame. Unchanged arguments (and switch) change
    /// nothing. Allocates only for a lag range not prepared before.
    void ConfigureLags(std::uint32_t minLag, std::uint32_t maxLag, std::uint32_t hop);

    // processing thread

    /// One frame: the frame ends just before `position` of the analysis ring of `length` samples.
    void Estimate(const float* ring, std::uint32_t length, std::uint32_t position) noexcept;
    void Reset() noexcept;
    /// Note analysis on or off; switching on resizes the histories to look-ahead + 1 and resets.
    void SetAnalyze(bool on) noexcept;

    // settings the engine writes when it reconfigures
    void SetDynamicProgramming(bool on) noexcept { dynamicProgramming = on; }
    void SetLookahead(std::uint32_t hops) noexcept { lookahead = hops; }
    /// K candidates per frame (at most 4).
    void SetCandidateCount(std::uint32_t count) noexcept;
    /// Re-initialises the cost smoother (half-length ≤ 64) and refills the cost history.
    void SetCostSmoother(std::uint32_t halfLength) noexcept;
    void SetNoteSensitivity(float value) noexcept { noteSensitivity = value; }
    void SetAnalyzeFlag(bool on) noexcept { analysisOn = on; }
    [[nodiscard]] DP::DynProgCached& GetPathSearch() noexcept { return pathSearch; }

    [[nodiscard]] float GetPeriod() const noexcept { return period; }
    [[nodiscard]] float GetConfidence() const noexcept { return confidence; }
    [[nodiscard]] float GetBestPathCost() const noexcept { return bestPathCost; }
    [[nodiscard]] float GetNotePeriod() const noexcept { return notePeriod; }
    [[nodiscard]] bool IsNoteValid() const noexcept { return noteValid; }
    [[nodiscard]] float GetNoteConfidence() const noexcept { return noteConfidence; }
    [[nodiscard]] std::uint32_t GetMinLag() const noexcept { return minLag; }
    [[nodiscard]] std::uint32_t GetMaxLag() const noexcept { return maxLag; }
    [[nodiscard]] std::uint32_t GetFrameLength() const noexcept { return frameLength; }
    [[nodiscard]] std::uint32_t GetCandidateCount() const noexcept { return candidateCount; }
    [[nodiscard]] std::uint32_t GetLookahead() const noexcept { return lookahead; }

private:
    static constexpr std::uint32_t kMaxCandidates = 4;

    [[nodiscard]] Autocorr& PreparedAutocorr(std::uint32_t frame, std::uint32_t maxLag);
    void EstimateBody(const float* ring, std::uint32_t length, std::uint32_t position,
                      InstructionSet set) noexcept;
    void EstimateBaseline(const float* ring, std::uint32_t length, std::uint32_t position) noexcept;
    [[gnu::target("avx2")]] void EstimateAvx2(const float* ring, std::uint32_t length,
                                              std::uint32_t position) noexcept;
    void PickCandidates(std::uint32_t firstLag, InstructionSet set) noexcept;
    void UpdateNote() noexcept;
    /// Lags 0 … M + 1: r is read up to the interpolation's right neighbour of lag M, never past it.
    [[nodiscard]] std::uint32_t LagsRead() const noexcept { return lagCount + 1; }

    bool wide = FastestInstructionSet() == InstructionSet::kAvx2;  // the AVX2 build of the estimate
    std::uint32_t minLag = 0;
    std::uint32_t maxLag = 0;
    std::uint32_t hop = 1;
    std::uint32_t lagCount = 1;
    bool configuredDynamicProgramming = false;
    bool configured = false;
    float period = 0.0f;
    float confidence = 0.0f;
    float bestPathCost = 1e30f;
    float decimatedRate;
    float notePeriod = 0.0f;
    bool noteValid = false;
    float noteConfidence = 0.0f;

    // One prepared transform per lag range in use, so that switching ranges never plans an FFT.
    std::vector<std::unique_ptr<Autocorr>> autocorrs;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> autocorrLags;  // (W, M) of each
    Autocorr* autocorr = nullptr;
    std::uint32_t frameLength = 0;  // W = trunc(1.8 M)
    std::vector<float> frame;       // the windowed frame, then its autocorrelation r
    std::vector<float> window;
    std::vector<float> lagWeights;
    std::vector<float> interpolationScale;  // 1 / (weight × window envelope), lags 0 … M + 1
    std::vector<float> lagPrior;
    std::vector<float> smoothed;
    std::vector<float> lagLevels;  // each lag's smoother, contiguous so that lanes step them together
    float lagRise = 1.0f;          // the coefficients of every lag's smoother
    float lagFall = 1.0f;
    float priorRelax = 0.0f;  // per-frame pull of the prior back to 1
    PriorBump bump;           // of the width the rate gives

    std::uint32_t lookahead = kDefaultLookahead;
    std::uint32_t candidateCount = kMaxCandidates;
    std::vector<PitchCandidate> candidates;
    DP::DynProgCached pathSearch;
    RunningExp<float> confidenceSmoother;
    bool analysisOn = false;
    bool dynamicProgramming = true;
    std::vector<float> periodHistory;
    std::vector<float> confidenceHistory;
    std::uint32_t historyIndex = 0;
    DSP::RunningHann costSmoother;
    std::uint32_t costHalfLength = kDefaultLookahead;
    std::vector<float> costHistory;
    std::uint32_t costIndex = 0;
    float noteSensitivity = 0.9f;
    std::uint32_t noteCountdown = 0;
};

}  // namespace DSP::Orvane
