#include "dsp/engines/pitch/dyn_prog_cached.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DP {
namespace {

constexpr float kUnreached = 1e30f;
constexpr float kNoSource = std::numeric_limits<float>::quiet_NaN();  // its sums are never taken

// With four states: the sums from one source to the four targets, its cost broadcast from `costs`.
template <int source>
[[gnu::always_inline]] inline __m128 SumsFrom(const float* transition, __m128 costs) noexcept {
    return _mm_add_ps(_mm_loadu_ps(transition + source * 4),
                      _mm_shuffle_ps(costs, costs, _MM_SHUFFLE(source, source, source, source)));
}

}  // namespace

void DynProgCached::Reserve(std::uint32_t candidates, std::uint32_t frameTotal) {
    states = candidates;
    capacity = frameTotal;
    const std::size_t slots = std::size_t{frameTotal} * candidates;
    if (cells.size() < slots) cells.resize(slots);
    if (accumulated.size() < slots) accumulated.resize(slots, 0.0f);
    if (sizes.size() < frameTotal) sizes.resize(frameTotal, 0);
    if (links.size() < frameTotal) links.resize(frameTotal, 0);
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
    std::uint32_t kept = 0;  // frames whose path, as the last step chose it, still holds
    if (frameCount == capacity) {
        // The dropped frame's slot becomes the last one.
        origin = origin + 1 == capacity ? 0 : origin + 1;
        frameCount = capacity - 1;
        const bool patch = patchCountdown == patchPeriod;
        if (states == 4) {
            // Below the first row whose backs change (the newest one between patches), where the new path
            // meets the last one, the rest of it is the last one, a frame on.
            kept = patch ? UpdateRowsOfFour(1, frameCount) : frameCount;
            std::copy(path.begin() + 1, path.end(), path.begin());
        } else if (patch) {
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
    if (states == 4) {
        // A row's backs in one word: from row to row the chain is a shift, not a load.
        std::uint32_t at = 8 * state;
        std::uint32_t* out = path.data();
        const std::uint32_t* link = links.data();
        const std::uint32_t last = capacity - 1;
        std::uint32_t slot = Slot(frameCount - 1);
        for (std::uint32_t f = frameCount; f-- > 0;) {
            if (f < kept && out[f] == at / 8) break;
            out[f] = at / 8;
            at = (link[slot] >> at) & 0xFFu;
            slot = slot == 0 ? last : slot - 1;
        }
    } else {
        for (std::uint32_t f = frameCount; f-- > 0;) {
            path[f] = state;
            const std::uint32_t slot = Slot(f);
            state = sizes[slot] == 0 ? 0 : cells[std::size_t{slot} * states + state].back;
        }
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
    if (states == 4) {
        // The loop below, four targets at a time (missing ones at position 0 and cost 0, never read).
        // Sources past the previous size get NaN, which the row update never takes.
        const Candidate* c = candidates.data();
        __m128 position;
        __m128 cost;
        if (count == 4) {  // lane by lane: a vector load of scalar stores would wait for them
            position = _mm_setr_ps(c[0].position, c[1].position, c[2].position, c[3].position);
            cost = _mm_setr_ps(c[0].cost, c[1].cost, c[2].cost, c[3].cost);
        } else {
            alignas(16) float positions[4] = {};
            alignas(16) float costs[4] = {};
            for (std::uint32_t i = 0; i < count; ++i) {
                positions[i] = c[i].position;
                costs[i] = c[i].cost;
            }
            position = _mm_load_ps(positions);
            cost = _mm_load_ps(costs);
        }
        const __m128 limit = _mm_set1_ps(jump.softLimit);
        const __m128 slope = _mm_set1_ps(jump.slopeBeyond);
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        for (std::uint32_t j = 0; j < 4; ++j) {
            if (j >= previousSize) {
                _mm_storeu_ps(into + j * 4, _mm_set1_ps(kNoSource));
                continue;
            }
            const __m128 distance =
                _mm_and_ps(_mm_sub_ps(_mm_set1_ps(previous[j].position), position), magnitude);
            const __m128 beyond = _mm_add_ps(limit, _mm_mul_ps(_mm_sub_ps(distance, limit), slope));
            const __m128 far = _mm_cmpgt_ps(distance, limit);
            const __m128 softened = _mm_or_ps(_mm_and_ps(far, beyond), _mm_andnot_ps(far, distance));
            _mm_storeu_ps(into + j * 4, _mm_add_ps(softened, cost));
        }
        UpdateRow(f);
        return;
    }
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
    if (states == 4) {
        UpdateRowsOfFour(f, f + 1);
        return;
    }
    const float* previous = Accumulated(f - 1);
    const std::uint32_t previousSize = sizes[Slot(f - 1)];
    const float* transition = Transitions(f);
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

[[gnu::always_inline]] inline std::uint32_t DynProgCached::UpdateRowsOfFour(std::uint32_t first,
                                                                            std::uint32_t end) noexcept {
    // The four target states side by side. Per lane, the loop above is a chain of minima from 1e30,
    // m = min(v_j, m) (v_j < m ? v_j : m): NaN, ties and sums ≥ 1e30 never win. So is the tournament
    // min(min(v3, min(v2, 1e30)), min(v1, min(v0, 1e30))): each half is NaN-free and at most 1e30, and
    // the upper half wins only when strictly below the lower. Sources past the previous row's size have
    // NaN transitions.
    // Each row's costs stay in a register for the next one, so the chain of rows waits on no store.
    const __m128 unreached = _mm_set1_ps(kUnreached);
    __m128 previous = _mm_loadu_ps(Accumulated(first - 1));
    // The ring's arrays, read through locals: the stores below could otherwise be taken for members.
    float* const costs = accumulated.data();
    const float* const transitionsOf = transitions.data();
    std::uint32_t* const linksOf = links.data();
    const std::uint32_t* const sizesOf = sizes.data();
    const std::uint32_t last = capacity - 1;
    std::uint32_t slot = Slot(first);
    std::uint32_t firstChanged = end;
    for (std::uint32_t f = first; f < end; ++f) {
        const float* transition = transitionsOf + std::size_t{slot} * 16;
        const __m128 v0 = _mm_min_ps(SumsFrom<0>(transition, previous), unreached);
        const __m128 v1 = SumsFrom<1>(transition, previous);
        const __m128 v2 = _mm_min_ps(SumsFrom<2>(transition, previous), unreached);
        const __m128 v3 = SumsFrom<3>(transition, previous);
        const __m128 low = _mm_min_ps(v1, v0);
        const __m128 high = _mm_min_ps(v3, v2);
        const __m128 best = _mm_min_ps(high, low);
        const __m128i lowTakesOne = _mm_castps_si128(_mm_cmplt_ps(v1, v0));
        const __m128i highTakesThree = _mm_castps_si128(_mm_cmplt_ps(v3, v2));
        const __m128i takesHigh = _mm_castps_si128(_mm_cmplt_ps(high, low));
        const __m128i odd =
            _mm_or_si128(_mm_and_si128(takesHigh, highTakesThree), _mm_andnot_si128(takesHigh, lowTakesOne));
        const __m128i back = _mm_or_si128(_mm_and_si128(takesHigh, _mm_set1_epi32(2 * 8)),
                                          _mm_and_si128(odd, _mm_set1_epi32(8)));
        const __m128i words = _mm_packs_epi32(back, back);
        const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        // Lanes past the size are never read; an empty row leads every path to state 0.
        _mm_storeu_ps(costs + std::size_t{slot} * 4, best);
        const std::uint32_t link = sizesOf[slot] == 0 ? 0 : word;
        if (linksOf[slot] != link && firstChanged == end) firstChanged = f;
        linksOf[slot] = link;
        previous = best;
        slot = slot == last ? 0 : slot + 1;
    }
    return firstChanged;
}

}  // namespace DP
