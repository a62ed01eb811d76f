/*
 * Turns the vertex lists into edges ordered left to right and sorts their end points into one
 * event list. IntervalsAt advances through the events up to the requested time, keeps the set of
 * edges spanning it, and pairs their sorted crossings into intervals. The position in the event
 * list carries over between calls, so ascending times cost a single pass, while a step back
 * replays from the start. The returned span views a member buffer that the next call overwrites.
 */
#include "dsp/framework/kernels/region_edge_sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DSP {
namespace {

constexpr std::uint32_t kNotActive = std::numeric_limits<std::uint32_t>::max();

bool IsValid(const RegionVertex& vertex) noexcept {
    return !std::isnan(vertex.time) && !std::isnan(vertex.frequency);
}

bool SameVertex(const RegionVertex& a, const RegionVertex& b) noexcept {
    return a.time == b.time && a.frequency == b.frequency;
}

}  // namespace

RegionEdgeSweep::RegionEdgeSweep(const RegionData& data) {
    const auto addEdge = [this](const RegionVertex& a, const RegionVertex& b) {
        if (!IsValid(a) || !IsValid(b)) return;
        // Strictly less, so a vertical edge keeps its vertex order.
        edges.push_back(b.time < a.time ? Edge{b, a} : Edge{a, b});
    };
    for (const RegionVertexList& vertices : data.vertexLists) {
        for (std::size_t i = 1; i < vertices.size(); ++i)
            addEdge(vertices[i - 1], vertices[i]);
        // An open list would leave one crossing unpaired at every time it spans, pairing the crossings
        // of every loop above it the wrong way round; a list of two vertices is no exception.
        if (vertices.size() >= 2 && !SameVertex(vertices.front(), vertices.back()))
            addEdge(vertices.back(), vertices.front());
    }
    events.reserve(2 * edges.size());
    for (std::uint32_t e = 0; e < edges.size(); ++e) {
        events.push_back({edges[e].left.time, edges[e].left.frequency, 1, e});
        events.push_back({edges[e].right.time, edges[e].right.frequency, 2, e});
    }
    // NaN edges were dropped above, which this ordering relies on. The tag comes last, so an edge
    // of zero length enters before it is removed.
    std::ranges::sort(events, [](const Event& a, const Event& b) {
        if (a.time != b.time) return a.time < b.time;
        if (a.frequency != b.frequency) return a.frequency < b.frequency;
        return a.tag < b.tag;
    });
    // No buffer can outgrow these sizes: an edge is active at most once, and two crossings make
    // one interval. That keeps the noexcept IntervalsAt from allocating.
    active.reserve(edges.size());
    activeSlot.assign(edges.size(), kNotActive);
    removed.assign(edges.size(), false);
    frequencies.reserve(edges.size());
    intervals.reserve(edges.size() / 2 + 1);
}

void RegionEdgeSweep::Rewind() noexcept {
    // Only active edges have a slot set, so resetting those restores the whole table.
    for (const std::uint32_t e : active)
        activeSlot[e] = kNotActive;
    active.clear();
    std::fill(removed.begin(), removed.end(), false);
    nextEvent = 0;
    started = false;
}

double RegionEdgeSweep::FrequencyAt(const Edge& edge, double time) noexcept {
    const double span = edge.right.time - edge.left.time;
    if (!(span > 0.0)) return std::min(edge.left.frequency, edge.right.frequency);
    const double t = (time - edge.left.time) / span;
    return edge.left.frequency + (edge.right.frequency - edge.left.frequency) * t;
}

std::span<const FrequencyInterval> RegionEdgeSweep::IntervalsAt(double time) noexcept {
    if (started && time < lastTime) Rewind();
    started = true;
    lastTime = time;
    // Including events at exactly this time lets edges starting here in and takes edges ending
    // here out before crossings are computed.
    for (; nextEvent < events.size() && events[nextEvent].time <= time; ++nextEvent) {
        const Event& event = events[nextEvent];
        const std::uint32_t e = event.edge;
        if (event.tag == 1) {
            // A vertical edge's right end may sort before its left end: once removed, it stays out.
            if (removed[e] || activeSlot[e] != kNotActive) continue;
            activeSlot[e] = static_cast<std::uint32_t>(active.size());
            active.push_back(e);
        } else {
            removed[e] = true;
            const std::uint32_t slot = activeSlot[e];
            if (slot == kNotActive) continue;
            // The last active edge fills the gap, so removal takes constant time but leaves the
            // set unordered. If e is itself the last, the next line rewrites its slot, so its
            // reset has to follow.
            active[slot] = active.back();
            activeSlot[active[slot]] = slot;
            active.pop_back();
            activeSlot[e] = kNotActive;
        }
    }
    frequencies.clear();
    for (const std::uint32_t e : active)
        frequencies.push_back(FrequencyAt(edges[e], time));
    std::ranges::sort(frequencies);
    intervals.clear();
    // Crossings 0, 400, 600 and 1000 give 0 to 400 and 600 to 1000, leaving the hole between them
    // out.
    for (std::size_t i = 0; i + 1 < frequencies.size(); i += 2)
        intervals.push_back({frequencies[i], frequencies[i + 1]});
    return intervals;
}

}  // namespace DSP
