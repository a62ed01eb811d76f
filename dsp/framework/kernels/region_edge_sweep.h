#pragma once

// Finds the frequency intervals a region covers at a series of ascending times, in one pass over its
// edges: every edge enters the sweep at its left end and leaves it at its right end, and the edges that
// span a time cut the vertical line there into alternating outside and inside stretches. Construction
// allocates; IntervalsAt does not. Render thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/framework/kernels/region.h"

namespace DSP {

struct FrequencyInterval {
    double low = 0.0;   // Hz
    double high = 0.0;  // Hz
};

class RegionEdgeSweep {
public:
    /// Takes the edges between consecutive vertices of every vertex list of `data`; a list whose last
    /// vertex is not its first is closed by one more edge, and edges with a NaN coordinate are left out.
    explicit RegionEdgeSweep(const RegionData& data);

    /// The intervals inside the region at `time` (samples), low to high; valid until the next call. An
    /// edge spans the times from its left end up to, not including, its right end, so a vertex shared by
    /// two edges is crossed once and a vertical edge is never crossed. A time below the previous one starts
    /// the sweep over.
    [[nodiscard]] std::span<const FrequencyInterval> IntervalsAt(double time) noexcept;

    /// Back to before the first event.
    void Rewind() noexcept;

private:
    struct Edge {
        RegionVertex left;  // the end with the smaller time (the first vertex when both are equal)
        RegionVertex right;
    };
    struct Event {
        double time = 0.0;
        double frequency = 0.0;
        std::uint8_t tag = 1;  // 1: the edge's left end enters it, 2: its right end removes it
        std::uint32_t edge = 0;
    };

    /// The edge's frequency at `time`, by linear interpolation; a vertical edge gives its lower end.
    [[nodiscard]] static double FrequencyAt(const Edge& edge, double time) noexcept;

    std::vector<Edge> edges;
    std::vector<Event> events;          // by time, then frequency
    std::vector<std::uint32_t> active;  // edges entered and not yet removed
    std::vector<std::uint32_t> activeSlot;
    std::vector<bool> removed;
    std::vector<double> frequencies;
    std::vector<FrequencyInterval> intervals;
    std::size_t nextEvent = 0;
    double lastTime = 0.0;
    bool started = false;
};

}  // namespace DSP
