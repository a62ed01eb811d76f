#include "dsp/engines/pitch/dyn_prog_cached.h"

#include <algorithm>
#include <cmath>

namespace DP {
namespace {

constexpr float kUnreached = 1e30f;

}  // namespace

void DynProgCached::Reserve(std::uint32_t candidates, std::uint32_t frameTotal) {
    states = candidates;
    capacity = frameTotal;
    if (frames.size() < frameTotal) frames.resize(frameTotal);
    for (auto& frame : frames)
        frame.reserve(candidates);
    path.reserve(frameTotal);
    if (transitions.size() < frameTotal) transitions.resize(frameTotal);
    for (auto& t : transitions) {
        if (t.size() < std::size_t{candidates} * candidates)
            t.resize(std::size_t{candidates} * candidates, 0.0f);
    }
    frameCount = 0;
    path.clear();
}

void DynProgCached::Reset() noexcept {
    frameCount = 0;
    path.clear();
    for (auto& t : transitions)
        std::fill(t.begin(), t.end(), 0.0f);
    patchCountdown = patchPeriod;
}

void DynProgCached::SetPatchPeriod(std::uint32_t period) noexcept {
    patchPeriod = std::max(1u, period);
    patchCountdown = patchPeriod;
}

Candidate DynProgCached::Step(std::span<const Candidate> candidates, JumpParameters jump) noexcept {
    if (capacity == 0 || states == 0) return candidates.empty() ? Candidate{} : candidates.front();
    if (frameCount == capacity) {
        // The dropped frame's storage becomes the last slot; the vectors swap, nothing is allocated.
        std::rotate(frames.begin(), frames.begin() + 1, frames.begin() + capacity);
        std::rotate(transitions.begin(), transitions.begin() + 1, transitions.begin() + capacity);
        frameCount = capacity - 1;
        if (patchCountdown == patchPeriod) {
            for (std::uint32_t f = 1; f < frameCount; ++f)
                UpdateRow(f);
        }
    }
    if (--patchCountdown == 0) patchCountdown = patchPeriod;
    AddFrame(candidates, jump);

    // Back-track from the cheapest state of the newest frame (the first one on a tie).
    const auto& newest = frames[frameCount - 1];
    std::uint32_t state = 0;
    for (std::uint32_t i = 1; i < newest.size(); ++i) {
        if (newest[i].accumulated < newest[state].accumulated) state = i;
    }
    bestCost = newest.empty() ? 0.0f : newest[state].accumulated;
    path.resize(frameCount);  // within the reserved capacity
    for (std::uint32_t f = frameCount; f-- > 0;) {
        path[f] = state;
        state = frames[f].empty() ? 0 : frames[f][state].back;
    }

    if (frameCount == capacity && capacity > 1) {
        // Commit frame 1 to the chosen path: it becomes the fixed start of the next window.
        for (std::uint32_t i = 0; i < frames[1].size(); ++i) {
            Cell& cell = frames[1][i];
            cell.accumulated = i == path[1] ? cell.cost : kUnreached;
        }
    }
    const auto& oldest = frames[0];
    if (oldest.empty()) return {};
    const Cell& chosen = oldest[std::min<std::uint32_t>(path[0], oldest.size() - 1)];
    return {chosen.position, chosen.cost, chosen.confidence};
}

void DynProgCached::AddFrame(std::span<const Candidate> candidates, JumpParameters jump) noexcept {
    const std::uint32_t f = frameCount++;
    auto& frame = frames[f];
    frame.clear();
    const std::size_t count = std::min<std::size_t>(candidates.size(), states);
    for (std::size_t i = 0; i < count; ++i) {
        frame.push_back({candidates[i].position, candidates[i].cost, candidates[i].confidence, 0.0f, 0});
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t j = 0; j < states; ++j) {
            if (f == 0 || j >= frames[f - 1].size()) {
                Transition(f, i, j) = frame[i].cost;
                continue;
            }
            float distance = std::fabs(frames[f - 1][j].position - frame[i].position);
            if (distance > jump.softLimit)
                distance = jump.softLimit + (distance - jump.softLimit) * jump.slopeBeyond;
            Transition(f, i, j) = distance + frame[i].cost;
        }
    }
    UpdateRow(f);
}

void DynProgCached::UpdateRow(std::uint32_t f) noexcept {
    auto& frame = frames[f];
    if (f == 0) {
        for (Cell& cell : frame)
            cell.accumulated = cell.cost;
        return;
    }
    const auto& previous = frames[f - 1];
    const float* costs = transitions[f].data();
    for (std::uint32_t i = 0; i < frame.size(); ++i) {
        float best = kUnreached;
        std::uint32_t back = 0;
        const float* into = costs + std::size_t{i} * states;  // Transition(f, i, ·)
        for (std::uint32_t j = 0; j < previous.size(); ++j) {
            const float v = into[j] + previous[j].accumulated;
            if (v < best) {
                best = v;
                back = j;
            }
        }
        frame[i].accumulated = best;
        frame[i].back = back;
    }
}

}  // namespace DP
