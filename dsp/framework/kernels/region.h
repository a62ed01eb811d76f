#pragma once

// A selection of the time/frequency plane of a recording: closed polygons (edge loops) whose x axis is the
// sample position and whose y axis is the frequency in Hz. Offline rendering processes regions, and the
// crossover is set up from a region's frequency range. Regions are built and queried off the audio path.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Util {
class DataStream;
}

namespace DSP {

struct RegionVertex {
    double time = 0.0;       // samples
    double frequency = 0.0;  // Hz
};

/// Closed polygon: a closed list repeats its first vertex at the end.
using RegionVertexList = std::vector<RegionVertex>;

struct RegionEdgeLoop {
    std::uint32_t vertexList = 0;      // index into the region's vertex lists
    std::vector<std::uint32_t> holes;  // indices of the vertex lists cut out of this loop
};

/// A closed interval; empty (minimum 1, maximum 0) when no value contributed.
struct RegionRange {
    double minimum = 1.0;
    double maximum = 0.0;

    [[nodiscard]] bool IsEmpty() const noexcept { return !(minimum <= maximum); }
    /// Widens the range to `value`; NaN is skipped.
    void Include(double value) noexcept;
};

struct RegionData {
    std::uint32_t reserved0 = 0;
    std::uint32_t reserved1 = 0;
    std::vector<RegionEdgeLoop> edgeLoops;
    std::vector<RegionVertexList> vertexLists;
    RegionRange timeRange;
    RegionRange frequencyRange;
};

class Region {
public:
    /// First value of the stream form.
    static constexpr std::uint32_t kStreamMagic = 11004416;

    struct SampleRange {
        std::uint64_t first = 1;
        std::uint64_t last = 0;  // inclusive; last < first when empty
    };
    struct FrequencyRange {
        float minimum = 1.0f;
        float maximum = 0.0f;
    };

    /// A region without loops.
    Region() = default;
    /// Computes both ranges over the vertex list of every loop (a loop naming a missing list adds nothing).
    Region(std::vector<RegionEdgeLoop> edgeLoops, std::vector<RegionVertexList> vertexLists,
           float fadeTimeMs = 0.0f);
    virtual ~Region() = default;

    virtual void GetRanges(SampleRange& samples, FrequencyRange& frequencies) const;
    /// (ceil(max(0, time minimum)), floor(time maximum)); (1, 0) when the time range is empty or lies
    /// wholly before sample 0.
    [[nodiscard]] virtual SampleRange GetSampleRange() const;
    [[nodiscard]] virtual FrequencyRange GetFrequencyRange() const;
    /// last − first + 1, or 0 for an empty range; the largest 64-bit value when the range holds more.
    [[nodiscard]] virtual std::uint64_t GetSampleCount() const;
    /// A single rectangle reaching from at most 0 Hz to at least half the sample rate; a negative rate
    /// skips the frequency test.
    [[nodiscard]] virtual bool CoversAllFrequencies(float sampleRate) const;
    /// Every edge loop is a rectangle spanning exactly 0 Hz to half the sample rate.
    [[nodiscard]] virtual bool HasOnlyFullBandRectangles(float sampleRate) const;
    [[nodiscard]] virtual float GetFadeTime() const { return fadeTimeMs; }
    virtual void SetFadeTime(float milliseconds) { fadeTimeMs = milliseconds; }
    /// Moves every vertex and both non-empty ranges.
    virtual void Translate(std::int64_t samples, float hz);
    [[nodiscard]] virtual bool HasEdgeLoops() const { return !data.edgeLoops.empty(); }
    /// Exactly one edge loop and one vertex list, and that loop a rectangle.
    [[nodiscard]] virtual bool IsRectangle() const;
    /// Same fade time, loop indices, hole lists and vertex coordinates (compared exactly).
    [[nodiscard]] virtual bool Equals(const Region& other) const;
    [[nodiscard]] virtual std::shared_ptr<Region> Clone() const;
    /// Inserts the stream form: 11004416, a 0 byte, the fade time, the vertex lists (count, then each
    /// with its vertex count and time/frequency pairs) and the loops (count, then each with its vertex-list
    /// index, hole count and hole indices), in the stream's byte order. False when the stream fails.
    [[nodiscard]] virtual bool Write(Util::DataStream& stream) const;
    /// Debug listing on standard output under the heading "PolyRegion: " with the three values.
    virtual void Print(int a, int b, int c) const;

    /// Loop `index` is an axis-aligned rectangle without holes: five vertices, the last exactly the first,
    /// all four edges alternating vertical and horizontal within 1e-5.
    [[nodiscard]] bool IsLoopRectangle(std::size_t index) const;

    [[nodiscard]] const RegionData& GetData() const noexcept { return data; }

private:
    RegionData data;
    float fadeTimeMs = 0.0f;
};

/// Splits a region into groups of loops whose whole-sample time ranges lie no more than `gap` samples
/// apart; each group becomes a region of its own with the same fade time. A null region gives none.
[[nodiscard]] std::vector<std::shared_ptr<Region>> SplitRegion(const std::shared_ptr<Region>& region,
                                                               std::uint32_t gap);

}  // namespace DSP
