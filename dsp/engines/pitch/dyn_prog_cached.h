#pragma once

// The pitch estimator's path search: a sliding window of up to F frames of K candidate states each; every
// step adds the newest frame, finds the cheapest path through the window and answers the state it chose
// for the oldest frame, so that frame is decided with F − 1 frames of look-ahead. Accumulated costs are
// recomputed for the whole window once every `patchPeriod` steps; in between, frames keep the costs they
// had before the oldest one was dropped. Reserve allocates; Step and Reset allocate nothing. The window is a
// ring of slots in flat arrays: dropping the oldest frame moves the ring's origin, nothing is copied.

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/framework/kernels/instruction_set.h"

namespace DP {

/// One candidate state: a position on a log-frequency axis (32 ln f), its own cost and confidence.
struct Candidate {
    float position = 0.0f;
    float cost = 0.0f;
    float confidence = 0.0f;
};

/// Transitions cost the position jump, softened past `softLimit` to `slopeBeyond` per unit.
struct JumpParameters {
    float softLimit = 9.6f;
    float slopeBeyond = 0.25f;
};

class DynProgCached {
public:
    struct Cell {
        float position = 0.0f;
        float cost = 0.0f;
        float confidence = 0.0f;
        std::uint32_t back = 0;  // state index in the previous frame; with four states, `links` holds it
    };

    virtual ~DynProgCached() = default;

    /// Room for `frames` (F) frames of `candidates` (K) states; empties the window. Capacities only grow.
    void Reserve(std::uint32_t candidates, std::uint32_t frames);
    /// Empties the window, zeroes every transition cost and reloads the patch countdown.
    void Reset() noexcept;

    // audio thread

    /// Adds the K `candidates` of the newest frame and answers the chosen state of the oldest frame.
    Candidate Step(std::span<const Candidate> candidates, JumpParameters jump) noexcept;

    void SetPatchPeriod(std::uint32_t period) noexcept;
    [[nodiscard]] std::uint32_t GetPatchPeriod() const noexcept { return patchPeriod; }
    [[nodiscard]] float GetBestCost() const noexcept { return bestCost; }
    [[nodiscard]] std::uint32_t GetFrameCount() const noexcept { return frameCount; }
    [[nodiscard]] std::span<const std::uint32_t> GetPath() const noexcept { return path; }

private:
    Candidate StepBody(std::span<const Candidate> candidates, JumpParameters jump) noexcept;
    Candidate StepBaseline(std::span<const Candidate> candidates, JumpParameters jump) noexcept;
    [[gnu::target("avx2")]] Candidate StepAvx2(std::span<const Candidate> candidates,
                                               JumpParameters jump) noexcept;
    void AddFrame(std::span<const Candidate> candidates, JumpParameters jump) noexcept;
    void UpdateRow(std::uint32_t frame) noexcept;
    /// Rows first … end − 1 with four states, each from the one before; answers the first row whose backs
    /// changed, or `end`.
    std::uint32_t UpdateRowsOfFour(std::uint32_t first, std::uint32_t end) noexcept;
    [[nodiscard]] std::uint32_t Slot(std::uint32_t frame) const noexcept {
        const std::uint32_t slot = origin + frame;
        return slot >= capacity ? slot - capacity : slot;
    }
    [[nodiscard]] Cell* Row(std::uint32_t frame) noexcept {
        return cells.data() + std::size_t{Slot(frame)} * states;
    }
    // Accumulated costs by themselves, and transitions by source state, so that a row's K targets take
    // one vector step per source.
    [[nodiscard]] float* Accumulated(std::uint32_t frame) noexcept {
        return accumulated.data() + std::size_t{Slot(frame)} * states;
    }
    [[nodiscard]] float* Transitions(std::uint32_t frame) noexcept {  // K × K: [from][to]
        return transitions.data() + std::size_t{Slot(frame)} * states * states;
    }

    bool wide = DSP::FastestInstructionSet() == DSP::InstructionSet::kAvx2;  // the AVX2 build of the steps
    std::uint32_t states = 0;    // K
    std::uint32_t capacity = 0;  // F
    std::uint32_t origin = 0;    // slot of frame 0
    std::vector<Cell> cells;     // F × K
    std::vector<float> accumulated;
    std::vector<std::uint32_t> sizes;  // states filled per slot
    std::vector<std::uint32_t> links;  // with four states, per slot: byte i is 8 × the back of state i
    std::uint32_t frameCount = 0;
    std::vector<std::uint32_t> path;
    float bestCost = 0.0f;
    std::vector<float> transitions;  // F × K × K
    std::uint32_t patchPeriod = 4;
    std::uint32_t patchCountdown = 4;
};

}  // namespace DP
