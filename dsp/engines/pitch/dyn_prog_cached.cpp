#include "dsp/engines/pitch/dyn_prog_cached.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace DP {
namespace {

constexpr float kUnreached = 1e30f;

}  // namespace

void DynProgCached::Reserve(std::uint32_t candidates, std::uint32_t frameTotal) {
    states = candidates;
    capacity = frameTotal;
    const std::size_t slots = std::size_t{frameTotal} * candidates;
    if (cells.size() < slots) cells.resize(slots);
    if (accumulated.size() < slots) accumulated.resize(slots, 0.0f);
    if (sizes.size() < frameTotal) sizes.resize(frameTotal, 0);
    if (transitions.size() < slots * candidates) transitions.resize(slots * candidates, 0.0f);
    path.reserve(frameTotal);
    frameCount = 0;
    origin = 0;
    path.clear();
}

void DynProgCached::Reset() noexcept {
    frameCount = 0;
    origin = 0;
    path.clear();
    std::fill(transitions.begin(), transitions.end(), 0.0f);
    patchCountdown = patchPeriod;
}

void DynProgCached::SetPatchPeriod(std::uint32_t period) noexcept {
    patchPeriod = std::max(1u, period);
    patchCountdown = patchPeriod;
}

Candidate DynProgCached::Step(std::span<const Candidate> candidates, JumpParameters jump) noexcept {
    return wide ? StepAvx2(candidates, jump) : StepBaseline(candidates, jump);
}

Candidate DynProgCached::StepBaseline(std::span<const Candidate> candidates, JumpParameters jump) noexcept {
    return StepBody(candidates, jump);
}

// The same source compiled for AVX2, the row updates inlined into it: the same operations in the same order,
// none fused.
Candidate DynProgCached::StepAvx2(std::span<const Candidate> candidates, JumpParameters jump) noexcept {
    return StepBody(candidates, jump);
}

[[gnu::always_inline]] inline Candidate DynProgCached::StepBody(std::span<const Candidate> candidates,
                                                                JumpParameters jump) noexcept {
    if (capacity == 0 || states == 0) return candidates.empty() ? Candidate{} : candidates.front();
    if (frameCount == capacity) {
        // The dropped frame's slot becomes the last one.
        origin = origin + 1 == capacity ? 0 : origin + 1;
        frameCount = capacity - 1;
        if (patchCountdown == patchPeriod) {
            for (std::uint32_t f = 1; f < frameCount; ++f)
                UpdateRow(f);
        }
    }
    if (--patchCountdown == 0) patchCountdown = patchPeriod;
    AddFrame(candidates, jump);

    // Back-track from the cheapest state of the newest frame (the first one on a tie).
    const std::uint32_t newestSize = sizes[Slot(frameCount - 1)];
    const float* newest = Accumulated(frameCount - 1);
    std::uint32_t state = 0;
    for (std::uint32_t i = 1; i < newestSize; ++i) {
        if (newest[i] < newest[state]) state = i;
    }
    bestCost = newestSize == 0 ? 0.0f : newest[state];
    path.resize(frameCount);  // within the reserved capacity
    for (std::uint32_t f = frameCount; f-- > 0;) {
        path[f] = state;
        const std::uint32_t slot = Slot(f);
        state = sizes[slot] == 0 ? 0 : cells[std::size_t{slot} * states + state].back;
    }

    if (frameCount == capacity && capacity > 1) {
        // Commit frame 1 to the chosen path: it becomes the fixed start of the next window.
        const Cell* row = Row(1);
        float* costs = Accumulated(1);
        for (std::uint32_t i = 0; i < sizes[Slot(1)]; ++i)
            costs[i] = i == path[1] ? row[i].cost : kUnreached;
    }
    const std::uint32_t oldestSize = sizes[Slot(0)];
    if (oldestSize == 0) return {};
    const Cell& chosen = Row(0)[std::min<std::uint32_t>(path[0], oldestSize - 1)];
    return {chosen.position, chosen.cost, chosen.confidence};
}

[[gnu::always_inline]] inline void DynProgCached::AddFrame(std::span<const Candidate> candidates,
                                                           JumpParameters jump) noexcept {
    const std::uint32_t f = frameCount++;
    Cell* row = Row(f);
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(candidates.size(), states));
    sizes[Slot(f)] = count;
    for (std::uint32_t i = 0; i < count; ++i)
        row[i] = {candidates[i].position, candidates[i].cost, candidates[i].confidence, 0};
    const std::uint32_t previousSize = f == 0 ? 0 : sizes[Slot(f - 1)];
    const Cell* previous = f == 0 ? nullptr : Row(f - 1);
    float* into = Transitions(f);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t j = 0; j < states; ++j) {
            float& transition = into[std::size_t{j} * states + i];
            if (j >= previousSize) {
                transition = row[i].cost;
                continue;
            }
            float distance = std::fabs(previous[j].position - row[i].position);
            if (distance > jump.softLimit)
                distance = jump.softLimit + (distance - jump.softLimit) * jump.slopeBeyond;
            transition = distance + row[i].cost;
        }
    }
    UpdateRow(f);
}

[[gnu::always_inline]] inline void DynProgCached::UpdateRow(std::uint32_t f) noexcept {
    Cell* row = Row(f);
    float* costs = Accumulated(f);
    const std::uint32_t size = sizes[Slot(f)];
    if (f == 0) {
        for (std::uint32_t i = 0; i < size; ++i)
            costs[i] = row[i].cost;
        return;
    }
    const float* previous = Accumulated(f - 1);
    const std::uint32_t previousSize = sizes[Slot(f - 1)];
    const float* transition = Transitions(f);
    if (states == 4) {
        // The four target states side by side, one source state per step: lane i keeps the first
        // cheapest sum, as the loop below does, and unfilled lanes are computed but never stored.
        __m128 best = _mm_set1_ps(kUnreached);
        __m128i back = _mm_setzero_si128();
        for (std::uint32_t j = 0; j < previousSize; ++j) {
            const __m128 v =
                _mm_add_ps(_mm_loadu_ps(transition + std::size_t{j} * 4), _mm_set1_ps(previous[j]));
            const __m128 cheaper = _mm_cmplt_ps(v, best);
            best = _mm_or_ps(_mm_and_ps(cheaper, v), _mm_andnot_ps(cheaper, best));
            const __m128i source = _mm_set1_epi32(static_cast<int>(j));
            const __m128i take = _mm_castps_si128(cheaper);
            back = _mm_or_si128(_mm_and_si128(take, source), _mm_andnot_si128(take, back));
        }
        alignas(16) float bests[4];
        alignas(16) std::uint32_t backs[4];
        _mm_store_ps(bests, best);
        _mm_store_si128(reinterpret_cast<__m128i*>(backs), back);
        for (std::uint32_t i = 0; i < size; ++i) {
            costs[i] = bests[i];
            row[i].back = backs[i];
        }
        return;
    }
    for (std::uint32_t i = 0; i < size; ++i) {
        float best = kUnreached;
        std::uint32_t back = 0;
        for (std::uint32_t j = 0; j < previousSize; ++j) {
            const float v = transition[std::size_t{j} * states + i] + previous[j];
            if (v < best) {
                best = v;
                back = j;
            }
        }
        costs[i] = best;
        row[i].back = back;
    }
}

}  // namespace DP
