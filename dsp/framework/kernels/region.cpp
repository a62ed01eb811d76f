/*
 * Builds a region from edge loops and vertex lists and answers questions about its extent and
 * shape. The constructor derives a time and a frequency range from the loops' vertices, and the
 * sample, frequency and count queries read those stored ranges instead of walking the vertices
 * again. The rectangle tests go back to the vertices, since a bounding range cannot tell a
 * rectangle from another polygon. Translate therefore has to move vertices and ranges together.
 * SplitRegion works from outside through GetData and builds its parts with the same constructor,
 * so each part gets ranges of its own.
 */
#include "dsp/framework/kernels/region.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "vnbase/util/data_stream.h"
#include "vnbase/util/exception.h"

namespace DSP {
namespace {

// An absolute tolerance, applied alike to differences in samples and in Hz.
constexpr double kAxisTolerance = 1e-5;

/// Whole samples of a time: below 0 counts as 0, beyond the unsigned range as its maximum.
std::uint64_t ToSample(double time) noexcept {
    // The negated comparison also sends NaN to 0, which the cast below could not convert.
    if (!(time > 0.0)) return 0;
    // The literal rounds to 2^64 as a double, one past the largest integer. Converting a value
    // that large is undefined, so it must be caught before the cast.
    if (time >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(time);
}

RegionRange TimeRangeOf(const RegionVertexList& vertices) noexcept {
    RegionRange range;
    for (const auto& v : vertices)
        range.Include(v.time);
    return range;
}

// Stays empty when the list has no vertices or only NaN frequencies.
RegionRange FrequencyRangeOf(const RegionVertexList& vertices) noexcept {
    RegionRange range;
    for (const auto& v : vertices)
        range.Include(v.frequency);
    return range;
}

// An empty range keeps its (1, 0) marker, so a translated region without vertices still reports
// the same empty values.
void Shift(RegionRange& range, double by) noexcept {
    if (range.IsEmpty()) return;
    range.minimum += by;
    range.maximum += by;
}

}  // namespace

void RegionRange::Include(double value) noexcept {
    if (std::isnan(value)) return;
    // The first value replaces both ends. Merging it with the initial 1 and 0 would leave the
    // minimum at 1 for a first value of 500.
    if (IsEmpty()) {
        minimum = maximum = value;
        return;
    }
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
}

Region::Region(std::vector<RegionEdgeLoop> edgeLoops, std::vector<RegionVertexList> vertexLists,
               float fadeTimeMs)
    : fadeTimeMs(fadeTimeMs) {
    data.edgeLoops = std::move(edgeLoops);
    data.vertexLists = std::move(vertexLists);
    // Only a loop's own list widens the ranges. Hole lists are not looked at, so a hole reaching
    // outside its loop does not extend the region.
    for (const auto& loop : data.edgeLoops) {
        if (loop.vertexList >= data.vertexLists.size()) continue;
        for (const auto& v : data.vertexLists[loop.vertexList]) {
            data.timeRange.Include(v.time);
            data.frequencyRange.Include(v.frequency);
        }
    }
}

void Region::GetRanges(SampleRange& samples, FrequencyRange& frequencies) const {
    samples = GetSampleRange();
    frequencies = GetFrequencyRange();
}

Region::SampleRange Region::GetSampleRange() const {
    const RegionRange& t = data.timeRange;
    // A range wholly before sample 0 would give a last sample below the first one after clamping; it
    // holds no sample.
    if (t.IsEmpty() || t.maximum < 0.0) return {};
    // Rounding inwards keeps only samples inside the range: 10.2 to 19.8 gives 11 to 19. A range
    // between two samples, such as 10.2 to 10.8, gives first 11 and last 10, which callers must
    // treat as empty.
    return {ToSample(std::ceil(std::max(0.0, t.minimum))), ToSample(std::floor(t.maximum))};
}

Region::FrequencyRange Region::GetFrequencyRange() const {
    return {static_cast<float>(data.frequencyRange.minimum), static_cast<float>(data.frequencyRange.maximum)};
}

std::uint64_t Region::GetSampleCount() const {
    const SampleRange range = GetSampleRange();
    // This must come before the unsigned subtraction, which would wrap for an empty range.
    if (range.last < range.first) return 0;
    // A range from sample 0 to the largest index holds one more sample than 64 bits count: saturate
    // rather than wrap to 0.
    const std::uint64_t span = range.last - range.first;
    return span == std::numeric_limits<std::uint64_t>::max() ? span : span + 1;
}

bool Region::CoversAllFrequencies(float sampleRate) const {
    if (!IsRectangle()) return false;
    if (sampleRate < 0.0f) return true;
    // The rate is halved in double precision, and both bounds are compared without tolerance.
    return data.frequencyRange.minimum <= 0.0 && data.frequencyRange.maximum >= sampleRate / 2.0;
}

bool Region::HasOnlyFullBandRectangles(float sampleRate) const {
    for (std::size_t i = 0; i < data.edgeLoops.size(); ++i) {
        // A loop that passes is known to name an existing list, so the lookup below needs no
        // bounds check. A region without loops never gets here and yields true.
        if (!IsLoopRectangle(i)) return false;
        const RegionRange f = FrequencyRangeOf(data.vertexLists[data.edgeLoops[i].vertexList]);
        if (f.minimum != 0.0 || f.maximum != sampleRate / 2.0) return false;
    }
    return true;
}

void Region::Translate(std::int64_t samples, float hz) {
    const auto dt = static_cast<double>(samples);
    const auto df = static_cast<double>(hz);
    // Walks the lists rather than the loops, so holes move along and a list shared by several
    // loops is shifted only once.
    for (auto& list : data.vertexLists) {
        for (auto& v : list) {
            v.time += dt;
            v.frequency += df;
        }
    }
    Shift(data.timeRange, dt);
    Shift(data.frequencyRange, df);
}

bool Region::IsRectangle() const {
    return data.edgeLoops.size() == 1 && data.vertexLists.size() == 1 && IsLoopRectangle(0);
}

bool Region::IsLoopRectangle(std::size_t index) const {
    if (index >= data.edgeLoops.size()) return false;
    const RegionEdgeLoop& loop = data.edgeLoops[index];
    if (!loop.holes.empty() || loop.vertexList >= data.vertexLists.size()) return false;
    const RegionVertexList& v = data.vertexLists[loop.vertexList];
    // The size test comes first because the others index up to v[4]. Closure is compared exactly,
    // while the edges below are allowed the tolerance.
    if (v.size() != 5 || v[4].time != v[0].time || v[4].frequency != v[0].frequency) return false;
    const auto vertical = [&](std::size_t i) {
        return std::abs(v[i].time - v[i + 1].time) <= kAxisTolerance;
    };
    const auto horizontal = [&](std::size_t i) {
        return std::abs(v[i].frequency - v[i + 1].frequency) <= kAxisTolerance;
    };
    // All four edges: with only three checked, a loop whose closing edge is slanted (a trapezoid) would
    // pass and be rendered through its bounding box.
    if (vertical(0)) return horizontal(1) && vertical(2) && horizontal(3);
    if (horizontal(0)) return vertical(1) && horizontal(2) && vertical(3);
    return false;
}

// The ranges are left out because they derive from the vertices. A NaN fade time or coordinate
// makes a region unequal even to its own clone, as NaN never compares equal.
bool Region::Equals(const Region& other) const {
    if (fadeTimeMs != other.fadeTimeMs) return false;
    const auto sameLoop = [](const RegionEdgeLoop& a, const RegionEdgeLoop& b) {
        return a.vertexList == b.vertexList && a.holes == b.holes;
    };
    const auto sameVertex = [](const RegionVertex& a, const RegionVertex& b) {
        return a.time == b.time && a.frequency == b.frequency;
    };
    const auto sameList = [&](const RegionVertexList& a, const RegionVertexList& b) {
        return std::ranges::equal(a, b, sameVertex);
    };
    return std::ranges::equal(data.edgeLoops, other.data.edgeLoops, sameLoop) &&
           std::ranges::equal(data.vertexLists, other.data.vertexLists, sameList);
}

// The copy owns its loops and vertices, so translating it leaves this region as it was.
std::shared_ptr<Region> Region::Clone() const {
    return std::make_shared<Region>(*this);
}

// The ranges are not written; the constructor can compute them from the lists and loops. Whatever
// was inserted before a failure is not taken back here.
bool Region::Write(Util::DataStream& stream) const {
    try {
        stream << static_cast<unsigned int>(kStreamMagic) << static_cast<unsigned char>(0) << fadeTimeMs;
        stream << static_cast<unsigned int>(data.vertexLists.size());
        for (const RegionVertexList& list : data.vertexLists) {
            stream << static_cast<unsigned int>(list.size());
            for (const RegionVertex& v : list)
                stream << v.time << v.frequency;
        }
        stream << static_cast<unsigned int>(data.edgeLoops.size());
        for (const RegionEdgeLoop& loop : data.edgeLoops) {
            stream << static_cast<unsigned int>(loop.vertexList)
                   << static_cast<unsigned int>(loop.holes.size());
            for (const std::uint32_t hole : loop.holes)
                stream << static_cast<unsigned int>(hole);
        }
    } catch (const Util::Exception::DataStreamIO&) {
        return false;
    } catch (const std::bad_alloc&) {  // a memory stream that cannot grow
        return false;
    }
    return true;
}

void Region::Print(int a, int b, int c) const {
    std::printf("PolyRegion: %d %d %d\n", a, b, c);
    for (std::size_t i = 0; i < data.edgeLoops.size(); ++i) {
        const RegionEdgeLoop& loop = data.edgeLoops[i];
        std::printf("\tPoly %d edgeloops: %d", static_cast<int>(i), static_cast<int>(loop.vertexList));
        for (const std::uint32_t hole : loop.holes)
            std::printf(",%d", static_cast<int>(hole));
        std::printf("\n");
    }
    for (std::size_t i = 0; i < data.vertexLists.size(); ++i) {
        std::printf("\t edge loop %d vertices: ", static_cast<int>(i));
        const RegionVertexList& list = data.vertexLists[i];
        // The %a format prints hexadecimal floating point, which shows each coordinate exactly,
        // without decimal rounding.
        for (std::size_t k = 0; k < list.size(); ++k)
            std::printf(k == 0 ? "%a,%a" : " %a,%a", list[k].time, list[k].frequency);
        std::printf("\n");
    }
}

// Sorts the loops by first sample, then sweeps over them once, collecting loops until one starts
// more than the gap after everything collected so far. The source region is only read; the parts
// hold copies.
std::vector<std::shared_ptr<Region>> SplitRegion(const std::shared_ptr<Region>& region, std::uint32_t gap) {
    std::vector<std::shared_ptr<Region>> parts;
    if (!region) return parts;
    const RegionData& data = region->GetData();

    struct Span {
        std::size_t loop;
        double first, last;  // whole samples
    };
    std::vector<Span> spans;
    for (std::size_t i = 0; i < data.edgeLoops.size(); ++i) {
        const std::uint32_t list = data.edgeLoops[i].vertexList;
        const RegionRange t =
            list < data.vertexLists.size() ? TimeRangeOf(data.vertexLists[list]) : RegionRange{};
        // These values are not clamped at sample 0, so loops before the start still sort and group
        // by their true position. A missing or empty list gives first 1 and last 0.
        spans.push_back({i, std::ceil(t.minimum), std::floor(t.maximum)});
    }
    // The stable sort keeps loops with the same first sample in their original order.
    std::ranges::stable_sort(spans, {}, &Span::first);

    std::vector<RegionEdgeLoop> loops;
    std::vector<RegionVertexList> lists;
    // Appends a copy to the current part and returns its index there, since the source's indices
    // mean nothing in the part. A missing list becomes an empty one, so the new index is valid. A
    // list used twice is copied twice.
    const auto copyList = [&](std::uint32_t index) {
        lists.push_back(index < data.vertexLists.size() ? data.vertexLists[index] : RegionVertexList{});
        return static_cast<std::uint32_t>(lists.size() - 1);
    };
    const auto flush = [&] {
        if (loops.empty()) return;
        parts.push_back(std::make_shared<Region>(std::move(loops), std::move(lists), region->GetFadeTime()));
        // A moved-from vector has an unspecified content; clearing makes both empty before the
        // next group indexes into them.
        loops.clear();
        lists.clear();
    };
    // The group's end is the latest end of any loop in it, not that of the loop sorted last: a short loop
    // inside a long one must not split off the loops that still overlap the long one.
    double groupEnd = 0.0;
    for (const Span& span : spans) {
        // With gap 10 and a group ending at 100, a loop starting at 110 joins and one starting at
        // 111 opens a new part. The sum is formed in double, so a large gap cannot wrap.
        if (!loops.empty() && span.first > groupEnd + gap) flush();
        groupEnd = loops.empty() ? span.last : std::max(groupEnd, span.last);
        const RegionEdgeLoop& source = data.edgeLoops[span.loop];
        RegionEdgeLoop loop;
        loop.vertexList = copyList(source.vertexList);
        for (const std::uint32_t hole : source.holes)
            loop.holes.push_back(copyList(hole));
        loops.push_back(std::move(loop));
    }
    // The loop only flushes when a later group begins, so the last group is still pending here.
    flush();
    return parts;
}

}  // namespace DSP
