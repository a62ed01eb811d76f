/*
 * Builds small polygon regions in the time-frequency plane and pins down what Region and
 * SplitRegion report about them. A region takes edge loops, vertex lists and a fade time; a loop
 * holds the index of its outer vertex list plus the indices of its holes, so the lists are shared
 * storage and the loops give them meaning. The cases run from derived ranges and shape tests
 * through moving, comparing and printing to the serialized form and the splitting by gaps.
 * Expected values are literal, so a change in rounding, field order or tolerance shows up here.
 */
#include "dsp/framework/kernels/region.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "vnbase/util/byte_stream.h"
#include "vnbase/util/exception.h"

namespace DSP {
namespace {

// The outline is closed: five vertices, the last repeating the first, with the first edge running
// along frequency at t0. Both the closing vertex and the count of five matter to IsRectangle.
RegionVertexList Rectangle(double t0, double t1, double f0, double f1) {
    return {{t0, f0}, {t0, f1}, {t1, f1}, {t1, f0}, {t0, f0}};
}

// One loop on vertex list 0 without holes.
Region RectangleRegion(double t0, double t1, double f0, double f1, float fadeMs = 0.0f) {
    return Region({{0, {}}}, {Rectangle(t0, t1, f0, f1)}, fadeMs);
}

// The start is rounded up and the end down, both inclusive: 10.2 to 99.7 gives 11 to 99, so the
// count is 99 - 11 + 1 = 89.
TEST(Region, SampleRangeRoundsInwardAndClampsAtZero) {
    struct Case {
        const char* name;
        double t0, t1;
        std::uint64_t first, last, count;
    };
    // Between 3.2 and 3.7 lies no whole sample, so first 4 exceeds last 3 and the count must be 0,
    // not a wrapped difference. An end of 1e20 is above the 64-bit limit and is clamped to
    // UINT64_MAX. From 0 that makes 2^64 samples, one more than the type holds, so the count
    // saturates; from 1 it fits exactly.
    constexpr Case kCases[] = {
        {"fractional", 10.2, 99.7, 11, 99, 89},
        {"whole", 0.0, 99.0, 0, 99, 100},
        {"starts before zero", -50.0, 9.5, 0, 9, 10},
        {"inside one sample", 3.2, 3.7, 4, 3, 0},
        {"wholly before zero", -20.0, -10.0, 1, 0, 0},  // would wrap to a huge last sample
        // Reaches the largest sample index: the count once wrapped to 0.
        {"to the largest index", 0.0, 1e20, 0, UINT64_MAX, UINT64_MAX},
        {"one short of the largest count", 1.0, 1e20, 1, UINT64_MAX, UINT64_MAX},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Region region = RectangleRegion(c.t0, c.t1, 100.0, 200.0);
        EXPECT_EQ(region.GetSampleRange().first, c.first);
        EXPECT_EQ(region.GetSampleRange().last, c.last);
        EXPECT_EQ(region.GetSampleCount(), c.count);
    }
}

// Empty ranges are inverted, with first above last and minimum above maximum, so callers can't
// mistake them for a range holding the single value 0.
TEST(Region, EmptyRegionReportsEmptyRanges) {
    const Region empty;
    EXPECT_EQ(empty.GetSampleRange().first, 1u);
    EXPECT_EQ(empty.GetSampleRange().last, 0u);
    EXPECT_EQ(empty.GetSampleCount(), 0u);
    EXPECT_EQ(empty.GetFrequencyRange().minimum, 1.0f);
    EXPECT_EQ(empty.GetFrequencyRange().maximum, 0.0f);
    EXPECT_FALSE(empty.HasEdgeLoops());
    EXPECT_FALSE(empty.IsRectangle());
}

TEST(Region, RangesSkipNaNVertices) {
    const double nan = std::nan("");
    // NaN is skipped per coordinate, not per vertex: the first vertex still supplies the minimum
    // frequency 5 and the second the first sample 10.
    const Region region({{0, {}}}, {{{nan, 5.0}, {10.0, nan}, {20.0, 50.0}}});
    EXPECT_EQ(region.GetSampleRange().first, 10u);
    EXPECT_EQ(region.GetSampleRange().last, 20u);
    EXPECT_EQ(region.GetFrequencyRange().minimum, 5.0f);
    EXPECT_EQ(region.GetFrequencyRange().maximum, 50.0f);
}

TEST(Region, RectangleTest) {
    struct Case {
        const char* name;
        RegionVertexList vertices;
        std::vector<std::uint32_t> holes;
        bool rectangle;
    };
    // Edges may be off axis by 0.000001, but a closing vertex only 1e-9 away from the first
    // already fails, so closure is held to a tighter test than alignment.
    const Case kCases[] = {
        {"starting vertical", Rectangle(0, 10, 0, 100), {}, true},
        {"starting horizontal", {{0, 0}, {10, 0}, {10, 100}, {0, 100}, {0, 0}}, {}, true},
        {"within tolerance", {{0, 0}, {0.000001, 100}, {10, 100}, {10, 0}, {0, 0}}, {}, true},
        {"last differs from first", {{0, 0}, {0, 100}, {10, 100}, {10, 0}, {0, 1e-9}}, {}, false},
        {"four vertices", {{0, 0}, {0, 100}, {10, 100}, {0, 0}}, {}, false},
        {"slanted edge", {{0, 0}, {1, 100}, {10, 100}, {10, 0}, {0, 0}}, {}, false},
        // Three axis-aligned edges and a slanted closing one: once taken for a rectangle.
        {"trapezoid from vertical", {{0, 0}, {0, 100}, {10, 100}, {10, 50}, {0, 0}}, {}, false},
        {"trapezoid from horizontal", {{0, 0}, {10, 0}, {10, 100}, {5, 100}, {0, 0}}, {}, false},
        {"with a hole", Rectangle(0, 10, 0, 100), {0}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Region region({{0, c.holes}}, {c.vertices});
        EXPECT_EQ(region.IsRectangle(), c.rectangle);
    }
    // IsRectangle speaks for the whole region and rejects two loops even when both are rectangles.
    // IsLoopRectangle takes a loop index and answers false for one past the end.
    const Region twoLoops({{0, {}}, {1, {}}}, {Rectangle(0, 10, 0, 100), Rectangle(20, 30, 0, 100)});
    EXPECT_FALSE(twoLoops.IsRectangle());
    EXPECT_TRUE(twoLoops.IsLoopRectangle(1));
    EXPECT_FALSE(twoLoops.IsLoopRectangle(2));
}

TEST(Region, FrequencyCoverage) {
    struct Case {
        const char* name;
        double f0, f1;
        float sampleRate;
        bool coversAll, fullBand;
    };
    // At 48000 Hz the band ends at 24000 Hz. Covering needs only to reach both ends, while a
    // full-band rectangle must match them: -5 to 30000 passes the first and fails the second.
    constexpr Case kCases[] = {
        {"exactly full band", 0.0, 24000.0, 48000.0f, true, true},
        {"beyond both ends", -5.0, 30000.0, 48000.0f, true, false},
        {"lower band only", 0.0, 2000.0, 48000.0f, false, false},
        {"negative rate skips the test", 100.0, 200.0, -1.0f, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Region region = RectangleRegion(0, 100, c.f0, c.f1);
        EXPECT_EQ(region.CoversAllFrequencies(c.sampleRate), c.coversAll);
        EXPECT_EQ(region.HasOnlyFullBandRectangles(c.sampleRate), c.fullBand);
    }
    // Several full-band rectangles still satisfy HasOnlyFullBandRectangles, but
    // CoversAllFrequencies turns down this two-loop region although either loop alone would pass.
    const Region twoFull({{0, {}}, {1, {}}}, {Rectangle(0, 10, 0, 24000), Rectangle(50, 60, 0, 24000)});
    EXPECT_TRUE(twoFull.HasOnlyFullBandRectangles(48000.0f));
    EXPECT_FALSE(twoFull.CoversAllFrequencies(48000.0f));
}

TEST(Region, TranslateMovesVerticesAndRanges) {
    Region region = RectangleRegion(10, 20, 100, 200, 5.0f);
    // The first offset is in samples, the second in Hz. The ranges are checked besides the
    // vertices because both must follow the move.
    region.Translate(-5, 50.0f);
    EXPECT_TRUE(region.Equals(RectangleRegion(5, 15, 150, 250, 5.0f)));
    EXPECT_EQ(region.GetSampleRange().first, 5u);
    EXPECT_EQ(region.GetFrequencyRange().maximum, 250.0f);
    Region empty;
    empty.Translate(10, 10.0f);
    EXPECT_EQ(empty.GetSampleCount(), 0u);
}

TEST(Region, EqualsAndClone) {
    const Region region({{0, {1}}}, {Rectangle(0, 10, 0, 100), Rectangle(2, 4, 10, 20)}, 3.0f);
    const auto clone = region.Clone();
    EXPECT_TRUE(clone->Equals(region));
    EXPECT_EQ(clone->GetFadeTime(), 3.0f);
    // A clone sharing its fade time with the source would still compare equal after this call.
    clone->SetFadeTime(4.0f);
    EXPECT_FALSE(clone->Equals(region));
    // The vertex lists are identical here and only the hole reference is gone, so equality has to
    // look at the loops too.
    EXPECT_FALSE(region.Equals(Region({{0, {}}}, {Rectangle(0, 10, 0, 100), Rectangle(2, 4, 10, 20)}, 3.0f)));
    EXPECT_FALSE(
        region.Equals(Region({{0, {1}}}, {Rectangle(0, 10, 0, 100), Rectangle(2, 4, 10, 21)}, 3.0f)));
}

TEST(Region, PrintListsLoopsAndVertices) {
    // Coordinates print as hexadecimal floats, which are exact: 0x1.8p+1 is 1.5 * 2 = 3. In the
    // loop line the outer list's index comes before its holes.
    const Region region({{0, {1}}}, {{{1.0, 2.0}}, {{0.5, 0.0}, {3.0, 4.0}}});
    testing::internal::CaptureStdout();
    region.Print(1, 2, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PolyRegion: 1 2 3\n"
              "\tPoly 0 edgeloops: 0,1\n"
              "\t edge loop 0 vertices: 0x1p+0,0x1p+1\n"
              "\t edge loop 1 vertices: 0x1p-1,0x0p+0 0x1.8p+1,0x1p+2\n");
}

TEST(Region, WritesItsStreamForm) {
    struct Case {
        const char* name;
        int byteOrder;
    };
    constexpr Case kCases[] = {{"little-endian", 0}, {"big-endian", 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Region region({{1, {0}}}, {{{1.5, 20.0}}, Rectangle(0, 10, 0, 100)}, 2.5f);
        Util::ByteStream stream;
        // Set before Write, since the same setting governs both the writing and the extraction
        // below.
        stream.SetByteOrder(c.byteOrder);
        ASSERT_TRUE(region.Write(stream));
        stream.Seek(0);
        // Extraction consumes the stream in sequence, so the order of these checks is the layout:
        // header values, fade time, vertex lists with their counts, then loops. The counts of
        // lists and rectangle vertices use ASSERT because a wrong one would misalign the reads
        // after it.
        EXPECT_EQ(stream.ExtractUInt(), 11004416u);
        EXPECT_EQ(stream.ExtractUChar(), 0);
        EXPECT_EQ(stream.ExtractFloat(), 2.5f);
        ASSERT_EQ(stream.ExtractUInt(), 2u);
        EXPECT_EQ(stream.ExtractUInt(), 1u);
        EXPECT_EQ(stream.ExtractDouble(), 1.5);
        EXPECT_EQ(stream.ExtractDouble(), 20.0);
        ASSERT_EQ(stream.ExtractUInt(), 5u);
        for (const RegionVertex& v : Rectangle(0, 10, 0, 100)) {
            EXPECT_EQ(stream.ExtractDouble(), v.time);
            EXPECT_EQ(stream.ExtractDouble(), v.frequency);
        }
        EXPECT_EQ(stream.ExtractUInt(), 1u);  // loops
        EXPECT_EQ(stream.ExtractUInt(), 1u);  // its vertex list
        EXPECT_EQ(stream.ExtractUInt(), 1u);  // one hole
        EXPECT_EQ(stream.ExtractUInt(), 0u);
        // Nothing may follow the last hole index.
        EXPECT_TRUE(stream.AtEnd());
    }
}

TEST(Region, WritesAnEmptyRegion) {
    Util::ByteStream stream;
    ASSERT_TRUE(Region({}, {}, 4.0f).Write(stream));
    // Two header values of 4 and 1 bytes, the 4-byte fade time and two 4-byte zero counts make 17
    // bytes; both counts are written even when there is nothing to list.
    EXPECT_EQ(stream.GetSize(), 4u + 1u + 4u + 4u + 4u);
    stream.Seek(0);
    EXPECT_EQ(stream.ExtractUInt(), 11004416u);
    EXPECT_EQ(stream.ExtractUChar(), 0);
    EXPECT_EQ(stream.ExtractFloat(), 4.0f);
    EXPECT_EQ(stream.ExtractUInt(), 0u);
    EXPECT_EQ(stream.ExtractUInt(), 0u);
}

// A stream that refuses every write: its exception becomes the answer false.
class FailingStream : public Util::ByteStream {
public:
protected:
    void WriteScalar(const uint8_t*, uint32_t, const ScalarValue&) override {
        throw Util::Exception::DataStreamIO(String("full"));
    }
};

TEST(Region, WriteReportsAFailingStream) {
    FailingStream stream;
    // Write has to catch the exception itself; one that escaped would fail the test.
    EXPECT_FALSE(RectangleRegion(0, 10, 0, 100).Write(stream));
}

TEST(SplitRegion, GroupsLoopsByTheGapBetweenThem) {
    // Loops at [0, 100], [150, 200] and [1000, 1100]; the second carries a hole.
    const auto region = std::make_shared<Region>(
        std::vector<RegionEdgeLoop>{{2, {}}, {0, {1}}, {3, {}}},
        std::vector<RegionVertexList>{Rectangle(150, 200, 0, 10), Rectangle(160, 170, 2, 3),
                                      Rectangle(1000, 1100, 0, 10), Rectangle(0, 100, 0, 10)},
        7.0f);
    struct Case {
        std::uint32_t gap;
        std::vector<std::size_t> loopsPerPart;
    };
    // Sorted by start, the loops lie 50 and 800 samples apart. A gap equal to the limit still
    // joins: 50 merges the first two, 49 keeps them separate, and 800 merges all three.
    const Case kCases[] = {{10, {1, 1, 1}}, {50, {2, 1}}, {49, {1, 1, 1}}, {800, {3}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.gap);
        const auto parts = SplitRegion(region, c.gap);
        // The loop below indexes loopsPerPart by part, so a size mismatch must stop the test here.
        ASSERT_EQ(parts.size(), c.loopsPerPart.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i]->GetData().edgeLoops.size(), c.loopsPerPart[i]) << i;
            EXPECT_EQ(parts[i]->GetFadeTime(), 7.0f);
        }
    }
    // Sorted by start, vertex lists copied and re-indexed, the hole with its loop.
    const auto parts = SplitRegion(region, 10);
    // This part's only vertex list was number 3 in the source and is number 0 now.
    EXPECT_TRUE(parts[0]->Equals(Region({{0, {}}}, {Rectangle(0, 100, 0, 10)}, 7.0f)));
    EXPECT_TRUE(
        parts[1]->Equals(Region({{0, {1}}}, {Rectangle(150, 200, 0, 10), Rectangle(160, 170, 2, 3)}, 7.0f)));
    EXPECT_EQ(parts[2]->GetSampleRange().first, 1000u);
}

// A short loop inside a long one must not end the group: the third loop still overlaps the first.
TEST(SplitRegion, GroupEndIsTheLatestEndSoFar) {
    const auto region = std::make_shared<Region>(
        std::vector<RegionEdgeLoop>{{0, {}}, {1, {}}, {2, {}}},
        std::vector<RegionVertexList>{Rectangle(0, 1000, 0, 10), Rectangle(10, 20, 0, 10),
                                      Rectangle(500, 600, 0, 10)});
    // Measured from the second loop's end at 20, the third would start 480 samples later and be
    // split off; measured from the latest end, 1000, it overlaps.
    EXPECT_EQ(SplitRegion(region, 100).size(), 1u);
    // A null region yields no parts.
    EXPECT_TRUE(SplitRegion(nullptr, 100).empty());
}

}  // namespace
}  // namespace DSP
