/*
 * Renders regions of in-memory recordings through ElementImpl::RenderOffline and checks the result
 * sample by sample. A MemoryRenderJob supplies the source and the region and records output,
 * status texts and progress; samples the render never wrote still hold kUnwritten, which shows the
 * exact range written. Small elements that scale or delay make processed audio distinguishable
 * from the source, so fades, band splits and latency compensation can be predicted by formula.
 * Other tests cover the division into parts, cancelling, and jobs that fail or throw. The
 * fixture's host and element are built anew for each test but shared by the cases inside one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/elements/element_test_support.h"
#include "dsp/framework/rendering/render_job_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP {
namespace {

using Testing::MemoryRenderJob;
using Testing::Rectangle;

// One millisecond is 48 samples at this rate, so the 10 ms fades below are 480 samples long.
constexpr float kRate = 48000.0f;
// A rectangle from 0 up to this frequency leaves nothing out, so RenderRegion builds no split for
// it and the output is the element's own, apart from the edge fades.
constexpr float kNyquist = kRate / 2;

// Builds a region with one edge loop per vertex list. A loop refers to its list by index, so loop
// i must name list i; the indices are made while `loops` still holds its lists, before it is moved
// into the region.
std::shared_ptr<Region> MakeRegion(std::vector<RegionVertexList> loops, float fadeMs) {
    std::vector<RegionEdgeLoop> edgeLoops;
    for (uint32_t i = 0; i < loops.size(); ++i)
        edgeLoops.push_back({i, {}});
    return std::make_shared<Region>(std::move(edgeLoops), std::move(loops), fadeMs);
}

// A mono element that doubles its input, so processed (2) and unprocessed (1) samples tell apart.
class RenderTest : public ::testing::Test {
protected:
    RenderTest() {
        // Runs after both members are built. RenderRegion asks the host for the block size at each
        // render, so its steps are at most 512 frames; the numbers of steps in the tests below
        // follow from this.
        host.maxBlockSize = 512;
        element.gain = 2.0f;
    }
    // Declared before the element, which keeps a pointer to it: members are built in this order
    // and destroyed in reverse, so the host outlives the element.
    TestElementHost host;
    TestElement element{&host, "Test", kRate, 1};
};

// The source is 1 everywhere and the element makes it 2, so each output value tells directly how
// much of the source was mixed in at that position.
TEST_F(RenderTest, FullBandRectangleFadesOnlyAtItsEdges) {
    struct Case {
        const char* name;
        double regionFirst, regionLast;
        float fadeMs;
        int64_t first, last;  // the range written: the region plus half its fade on each side
        uint64_t fade;
        bool fadesIn, fadesOut;
    };
    // In the third case the fade is 48000 samples but the range holds only 150, 975 to 1124.
    // RenderRegion caps each fade at half the range, 150 / 2 = 75, so the fade-in covers range
    // frames 0 to 74 and the fade-out 75 to 149, without overlap.
    const Case kCases[] = {
        {"inside the source", 5000, 14999, 10.0f, 4760, 15239, 480, true, true},
        {"from the start to the end", 0, 19999, 10.0f, 0, 19999, 480, false, false},  // no source to fade to
        {"fade longer than half the range", 1000, 1099, 1000.0f, 975, 1124, 75, true, true},
        {"no fade", 300, 899, 0.0f, 300, 899, 0, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryRenderJob job(std::vector<float>(20000, 1.0f));
        job.region = MakeRegion({Rectangle(c.regionFirst, c.regionLast, 0.0, kNyquist)}, c.fadeMs);
        ASSERT_TRUE(element.RenderOffline(job));
        // These are the defaults of GetRenderBlockSettings, which RenderOffline passes on to the
        // job. They don't set the step size of the render loop, which comes from the host's block
        // size.
        EXPECT_EQ(job.blockSettings, std::make_pair(32u, true));
        const auto n = static_cast<uint64_t>(c.last - c.first + 1);
        for (int64_t p = 0; p < static_cast<int64_t>(job.output.size()); ++p) {
            float expected = MemoryRenderJob::kUnwritten;
            if (p >= c.first && p <= c.last) {
                const auto l = static_cast<uint64_t>(p - c.first);
                double w = 0.0;  // share of the unprocessed source
                // The half-sample offset mirrors the render's raised cosine, so neither end
                // reaches exactly 0 or 1. With a fade of 480, w is almost 1 at l = 0 and almost 0
                // at l = 479. With a fade of 0 neither condition holds, so nothing is divided by
                // zero.
                if (c.fadesIn && l < c.fade) w = 0.5 + 0.5 * std::cos(std::numbers::pi * (l + 0.5) / c.fade);
                if (c.fadesOut && l >= n - c.fade)
                    w = 0.5 - 0.5 * std::cos(std::numbers::pi * (l - (n - c.fade) + 0.5) / c.fade);
                // The mix is 2 * (1 - w) + 1 * w, which is 2 - w.
                expected = static_cast<float>(2.0 - w);
            }
            ASSERT_NEAR(job.output[p], expected, 1e-5) << "sample " << p;
        }
        // One part gets no region suffix, and without a split the crossover status text doesn't
        // appear.
        EXPECT_EQ(job.statusTexts, std::vector<std::string>{"Running Test"});
        EXPECT_EQ(job.progress.back(), 1.0f);
    }
}

// Scales by `gain` and delays by `delay` frames (mono).
class ScalingDelay : public TestElement {
public:
    // The delay is the length of the ring buffer, which starts out silent. The scaling happens on
    // the way in, so delayed samples already carry the factor. The buffer keeps its content
    // between renders, hence a new instance for each case below.
    ScalingDelay(ElementHost* host, float gainFactor, uint32_t delayFrames)
        : TestElement(host, "Test", kRate, 1), factor(gainFactor), line(delayFrames, 0.0f) {}

protected:
    // Must equal the real delay: RenderRegion feeds this many extra frames of silence and drops as
    // many from the start of the output.
    [[nodiscard]] uint32_t ComputeLatency(Side) const override { return static_cast<uint32_t>(line.size()); }
    void ProcessStreamBlock(uint32_t, uint32_t frames, float** buffers) noexcept override {
        for (uint32_t i = 0; i < frames; ++i) {
            const float in = buffers[0][i] * factor;
            // Without a delay there is no slot to use, and the modulo below would divide by zero.
            if (line.empty()) {
                buffers[0][i] = in;
                continue;
            }
            // Reading the slot before overwriting it gives a delay of exactly the buffer's length:
            // with 100 slots, the input of frame 0 comes out at frame 100.
            buffers[0][i] = line[position];
            line[position] = in;
            position = (position + 1) % line.size();
        }
    }

private:
    float factor;
    std::vector<float> line;
    size_t position = 0;
};

// The phase is computed from the sample index in double precision instead of being accumulated, so
// no error builds up towards the end of the signal.
std::vector<float> Sine(float hz, size_t length) {
    std::vector<float> s(length);
    for (size_t i = 0; i < length; ++i)
        s[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    return s;
}

// The source is a 3 kHz sine inside the region's band plus a 300 Hz sine below it. Only the first
// may be changed by the element; the second has to come through the split at full level and in
// time with it.
TEST_F(RenderTest, BandLimitedRegionsKeepTheSourceOutsideTheirBandAndSpan) {
    struct Case {
        const char* name;
        RegionVertexList loop;
        float gain;
        uint32_t delay;
        int64_t first, last;           // the range written
        int64_t insideFrom, insideTo;  // where a 3 kHz sine lies well inside the region
    };
    // 1 kHz to 6 kHz over 20000 samples at 48 kHz: crossovers and filterbanks of 1024. The rectangle's
    // range reaches half its 480-sample fade beyond it; the trapezoid's 17 quarter hops of 128 samples.
    const RegionVertexList rectangle = Rectangle(10000, 29999, 1000.0, 6000.0);
    // The hop is 1024 / 8 = 128 samples, a quarter of it 32, and 17 * 32 = 544: the range goes
    // from 10000 - 544 = 9456 to 30000 + 544 = 30544. At 3 kHz the slanted sides lie at 10800 and
    // 29200, so the span 12000 to 28000 checked below keeps 1200 samples away from them.
    const RegionVertexList trapezoid = {
        {10000, 1000}, {30000, 1000}, {28000, 6000}, {12000, 6000}, {10000, 1000}};
    // The inside span matters only when the gain isn't 1. A pass-through is compared with the
    // source over the entire written range, edges included.
    const Case kCases[] = {
        {"rectangle, pass-through", rectangle, 1.0f, 0, 9760, 30239, 9760, 30239},
        {"rectangle, pass-through with latency", rectangle, 1.0f, 100, 9760, 30239, 9760, 30239},
        {"rectangle, silencing", rectangle, 0.0f, 0, 9760, 30239, 11000, 29000},
        {"rectangle, half gain with latency", rectangle, 0.5f, 100, 9760, 30239, 11000, 29000},
        {"polygon, pass-through", trapezoid, 1.0f, 0, 9456, 30544, 9456, 30544},
        {"polygon, pass-through with latency", trapezoid, 1.0f, 100, 9456, 30544, 9456, 30544},
        {"polygon, silencing", trapezoid, 0.0f, 0, 9456, 30544, 12000, 28000},
        {"polygon, half gain with latency", trapezoid, 0.5f, 100, 9456, 30544, 12000, 28000},
    };
    constexpr size_t kLength = 40000;
    const std::vector<float> inside = Sine(3000.0f, kLength);
    const std::vector<float> outside = Sine(300.0f, kLength);
    std::vector<float> source(kLength);
    for (size_t i = 0; i < kLength; ++i)
        source[i] = inside[i] + outside[i];
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScalingDelay scaling(&host, c.gain, c.delay);
        MemoryRenderJob job(source);
        job.region = MakeRegion({c.loop}, 10.0f);
        ASSERT_TRUE(scaling.RenderOffline(job));
        // The first text is set just before the split is built, for a band-limited rectangle and
        // for any other shape alike.
        EXPECT_EQ(job.statusTexts, (std::vector<std::string>{"Initializing crossover", "Running Test"}));
        for (int64_t p = 0; p < static_cast<int64_t>(kLength); ++p) {
            const auto i = static_cast<size_t>(p);
            if (p < c.first || p > c.last) {
                ASSERT_EQ(job.output[i], MemoryRenderJob::kUnwritten) << p;  // the source stays
            } else if (c.gain == 1.0f) {
                // The element's output equals the source here, so fades, mask and rejoin must all
                // blend equal signals. A latency wrongly accounted for in any of them would show
                // as a difference.
                ASSERT_NEAR(job.output[i], source[i], 1e-4) << p;
            } else if (p >= c.insideFrom && p <= c.insideTo) {
                // Samples in the written range but outside the inside span are left unchecked,
                // since there the result depends on the shape of the transition.
                ASSERT_NEAR(job.output[i], c.gain * inside[i] + outside[i], 2e-3) << p;
            }
        }
    }
}

// The loop in RenderRegion must run until all owed frames are through, not for the number of steps
// worked out from whole blocks. Here that number is 4, while the short steps make it 34.
TEST_F(RenderTest, ShorterStepsAnElementAsksForStillFlushItsLatency) {
    class Stepping : public ScalingDelay {
    public:
        using ScalingDelay::ScalingDelay;

    protected:
        // A minimum only while input remains: the steps take 512 and 488 frames of the range
        // first, then 32 frames of silence each. The last one starts at frame 1992 and contributes
        // just the 8 output frames still missing.
        [[nodiscard]] uint32_t ComputeRenderStepFrames() const override { return 32; }
    };
    // 1000 frames and 1000 of latency owed; past the range the steps are 32 frames, not 512.
    Stepping stepping(&host, 2.0f, 1000);
    MemoryRenderJob job(std::vector<float>(5000, 1.0f));
    job.region = MakeRegion({Rectangle(1000, 1999, 0.0, kNyquist)}, 0.0f);
    ASSERT_TRUE(stepping.RenderOffline(job));
    for (int p = 1000; p <= 1999; ++p)
        ASSERT_EQ(job.output[p], 2.0f) << p;
    // Progress reaches 1 after the 4 planned steps and is held there for the others, so it never
    // passes the end or falls back.
    EXPECT_TRUE(std::is_sorted(job.progress.begin(), job.progress.end()));
    EXPECT_EQ(job.progress.back(), 1.0f);
}

// With 2000 frames in the range and 100 of latency, 2100 frames go through the element. The first
// block of 512 loses its first 100 frames and writes 412; the last one, of 52 frames, completes
// the range.
TEST_F(RenderTest, LatencyIsFlushedAndSkipped) {
    // An element that delays by 100 frames: its output is lined up with the source again.
    class Delaying : public TestElement {
    public:
        using TestElement::TestElement;

    protected:
        [[nodiscard]] uint32_t ComputeLatency(Side) const override { return 100; }
        void ProcessStreamBlock(uint32_t, uint32_t frames, float** buffers) noexcept override {
            for (uint32_t i = 0; i < frames; ++i) {
                const float in = buffers[0][i];
                buffers[0][i] = line[position % 100];
                line[position % 100] = in;
                ++position;
            }
        }

    private:
        std::vector<float> line = std::vector<float>(100, 0.0f);
        uint64_t position = 0;
    };
    Delaying delaying(&host, "Delay", kRate, 1);
    // Each sample's value is its own position, so a shift by a single frame fails the comparison.
    std::vector<float> ramp(5000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    MemoryRenderJob job(ramp);
    job.region = MakeRegion({Rectangle(1000, 2999, 0.0, kNyquist)}, 0.0f);
    ASSERT_TRUE(delaying.RenderOffline(job));
    EXPECT_EQ(job.output[999], MemoryRenderJob::kUnwritten);
    for (int p = 1000; p <= 2999; ++p)
        ASSERT_EQ(job.output[p], static_cast<float>(p)) << p;
    EXPECT_EQ(job.output[3000], MemoryRenderJob::kUnwritten);
}

TEST_F(RenderTest, DistantLoopsRenderAsPartsWithAResetBetween) {
    // The render tail at 48 kHz is 96000 samples; these loops lie 199000 apart.
    MemoryRenderJob job(std::vector<float>(300000, 1.0f));
    job.region =
        MakeRegion({Rectangle(1000, 1999, 0.0, kNyquist), Rectangle(201000, 201999, 0.0, kNyquist)}, 0.0f);
    // Compared as a difference, because the element may have been reset before the render. Only
    // the second part is preceded by a Reset, so two parts add one.
    const int resetsBefore = element.resetStateCalls;
    ASSERT_TRUE(element.RenderOffline(job));
    EXPECT_EQ(job.statusTexts,
              (std::vector<std::string>{"Running Test (region 1/2)", "Running Test (region 2/2)"}));
    EXPECT_EQ(element.resetStateCalls, resetsBefore + 1);
    EXPECT_EQ(job.output[1000], 2.0f);
    EXPECT_EQ(job.output[201999], 2.0f);
    EXPECT_EQ(job.output[100000], MemoryRenderJob::kUnwritten);
    EXPECT_TRUE(std::is_sorted(job.progress.begin(), job.progress.end()));
    EXPECT_FLOAT_EQ(job.progress.back(), 1.0f);
    // Each part takes two steps, so the progress runs 0, 0.25, 0.5, then 0.5, 0.75, 1, and the
    // middle entry is where the second part begins.
    EXPECT_NEAR(job.progress[job.progress.size() / 2], 0.5f, 0.01f);  // both parts have 1000 samples
}

// Asks for the ranges alone, without a render. The gap to the first loop's end at 1999 decides:
// 50000 leaves 48001 samples, less than the tail, and gives one part; 99000 leaves 97001 and gives
// two.
TEST_F(RenderTest, SplitsOnlyWhereLoopsLieFartherApartThanTheTail) {
    using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;
    struct Case {
        const char* name;
        double secondFirst, secondLast;
        float fadeMs;
        uint64_t total;
        Ranges expected;  // the render range of each part
    };
    // The render tail at 48 kHz is 96000 samples. A 10 ms fade (480 samples) widens each full-band
    // rectangle by half of it, but never beyond the source. Two loops in one part are no rectangle: their
    // margin is half a hop of the filterbank (N = 64 for loops of 1000 samples).
    const Case kCases[] = {
        {"near", 50000, 50999, 0.0f, 300000, {{996, 51003}}},
        {"far", 99000, 99999, 0.0f, 300000, {{1000, 1999}, {99000, 99999}}},
        {"far, with fades", 99000, 99999, 10.0f, 300000, {{760, 2239}, {98760, 100239}}},
        {"far, the second at the source's end", 99000, 99999, 10.0f, 100100, {{760, 2239}, {98760, 100099}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto region = MakeRegion(
            {Rectangle(1000, 1999, 0.0, kNyquist), Rectangle(c.secondFirst, c.secondLast, 0.0, kNyquist)},
            c.fadeMs);
        Ranges found;
        for (const Region::SampleRange& range : element.GetRegionRenderRanges(region, c.total))
            found.emplace_back(range.first, range.last);
        EXPECT_EQ(found, c.expected);
    }
}

// Each case changes one thing in a job that would otherwise render. A region count of zero is the
// exception to the name: RenderRegions returns true before it even asks for the region.
TEST_F(RenderTest, AnswersFalseForEveryFailure) {
    struct Case {
        const char* name;
        void (*setUp)(MemoryRenderJob&);
        bool result;
    };
    // The two failed reads hit different places. The default region has a fade, so reading the
    // source under the fade-in fails first; the band-limited one has no fade and fails at the
    // first block read in the loop.
    const Case kCases[] = {
        {"nothing to render", [](MemoryRenderJob& job) { job.regionCount = 0; }, true},
        {"no region", [](MemoryRenderJob& job) { job.region = nullptr; }, false},
        {"region without loops", [](MemoryRenderJob& job) { job.region = std::make_shared<Region>(); },
         false},
        {"failed read", [](MemoryRenderJob& job) { job.failReads = true; }, false},
        {"failed write", [](MemoryRenderJob& job) { job.failWrites = true; }, false},
        {"cancelled before the first step", [](MemoryRenderJob& job) { job.cancelAfterQueries = 0; }, false},
        {"cancelled after two steps", [](MemoryRenderJob& job) { job.cancelAfterQueries = 2; }, false},
        {"band-limited: a failed read",
         [](MemoryRenderJob& job) {
             job.region = MakeRegion({Rectangle(1000, 2999, 100.0, 5000.0)}, 0.0f);
             job.failReads = true;
         },
         false},
        {"polygon: cancelled",
         [](MemoryRenderJob& job) {
             job.region = MakeRegion({{{1000, 100}, {2999, 100}, {2000, 5000}, {1000, 100}}}, 0.0f);
             job.cancelAfterQueries = 1;
         },
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryRenderJob job(std::vector<float>(20000, 1.0f));
        job.region = MakeRegion({Rectangle(1000, 2999, 0.0, kNyquist)}, 10.0f);
        // Has to follow the default region, because several cases replace or remove it.
        c.setUp(job);
        EXPECT_EQ(element.RenderOffline(job), c.result);
    }
}

TEST_F(RenderTest, ALongFadeOverAShortSourceAsksOnlyForWhatTheSourceHolds) {
    // A polygon whose fade reaches far beyond its source once sized its edge smoothing from the whole
    // fade: some 600 MB and minutes of priming for a source of 20000 samples.
    MemoryRenderJob job(std::vector<float>(20000, 1.0f));
    job.region = MakeRegion({{{0, 100}, {1e7, 100}, {5e6, 5000}, {0, 100}}}, 100000.0f);
    ASSERT_TRUE(element.RenderOffline(job));
    // The region starts at 0 and extends far past the source, so the written range is the whole
    // source. Only coverage and finite values are checked, not the levels.
    for (size_t p = 0; p < job.output.size(); ++p) {
        ASSERT_NE(job.output[p], MemoryRenderJob::kUnwritten) << p;
        ASSERT_TRUE(std::isfinite(job.output[p])) << p;
    }
}

TEST_F(RenderTest, RefusesAFadeTooLongToHold) {
    // A source far longer than memory holds: reads give silence, writes go nowhere.
    class EndlessJob : public MemoryRenderJob {
    public:
        EndlessJob() : MemoryRenderJob(std::vector<float>(1, 0.0f)) {}
        [[nodiscard]] uint64_t GetTotalLength() const override { return uint64_t{1} << 40; }
        [[nodiscard]] bool ReadInput(uint64_t, uint32_t frames, float** buffers) override {
            std::fill_n(buffers[0], frames, 0.0f);
            return true;
        }
        [[nodiscard]] bool WriteOutput(uint64_t, uint32_t, float**) override { return true; }
    };
    struct Case {
        const char* name;
        RegionVertexList loop;
    };
    const Case kCases[] = {
        // Its edge copies once took a size cut to 32 bits.
        {"rectangle", Rectangle(0, 1e12, 0.0, kNyquist)},
        {"polygon", {{0, 100}, {1e12, 100}, {5e11, 5000}, {0, 100}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EndlessJob job;
        job.region = MakeRegion({c.loop}, 1e9f);
        job.cancelAfterQueries = 3;  // a render that is not refused stops here instead of running for days
        EXPECT_FALSE(element.RenderOffline(job));
        EXPECT_EQ(job.statusTexts, std::vector<std::string>{"Region fade too long to render"});
    }
}

TEST_F(RenderTest, RunsOutOfMemoryForTheSplitWithoutThrowing) {
    // Allocations fail from the moment the split is being set up.
    class FailingJob : public MemoryRenderJob {
    public:
        using MemoryRenderJob::MemoryRenderJob;
        void SetStatusText(const char* text) override {
            // The base class call comes first because it stores the text, which may itself need
            // memory; failures start only afterwards, right before MakeSplit allocates.
            MemoryRenderJob::SetStatusText(text);
            if (statusTexts.back() == "Initializing crossover") Testing::FailAllocations(true);
        }
    };
    // The rectangle leads to the crossover split and the triangle to the filterbank split, so both
    // constructions run out of memory once.
    for (const RegionVertexList& loop :
         {Rectangle(1000, 2999, 100.0, 5000.0),
          RegionVertexList{{1000, 100}, {2999, 100}, {2000, 5000}, {1000, 100}}}) {
        FailingJob job(std::vector<float>(20000, 1.0f));
        job.region = MakeRegion({loop}, 0.0f);
        // Starts as true, so that the check below can pass only if the render really returned
        // false.
        bool result = true;
        EXPECT_NO_THROW(result = element.RenderOffline(job));
        // Switched back before any further check, since reporting a failed expectation needs
        // memory too.
        Testing::FailAllocations(false);
        EXPECT_FALSE(result);
        EXPECT_EQ(job.output[1000], MemoryRenderJob::kUnwritten);
    }
}

TEST_F(RenderTest, WhatTheJobThrowsEndsTheRenderWithFalse) {
    // The job is the caller's: it may throw anything, and none of it may leave the render.
    class ThrowingJob : public MemoryRenderJob {
    public:
        ThrowingJob(std::vector<float> source, bool standard)
            : MemoryRenderJob(std::move(source)), standard(standard) {}
        // Reached in the middle of a render, with the processing lock held. RenderOffline's
        // catch-all turns the exception into false, and the scoped lock is released as the stack
        // unwinds; the int covers types not derived from std::exception.
        bool WriteOutput(uint64_t, uint32_t, float**) override {
            if (standard) throw std::runtime_error("disk full");
            throw 42;
        }
        bool standard;
    };
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "a standard exception" : "any other");
        ThrowingJob job(std::vector<float>(20000, 1.0f), standard);
        job.region = MakeRegion({Rectangle(1000, 2999, 0.0, kNyquist)}, 0.0f);
        bool result = true;
        EXPECT_NO_THROW(result = element.RenderOffline(job));
        EXPECT_FALSE(result);
    }
}

// The job is asked once per step, before the step reads anything. The first two queries let 1024
// frames through and the third ends the render; what was written by then stays in the output.
TEST_F(RenderTest, CancelStopsWriting) {
    MemoryRenderJob job(std::vector<float>(20000, 1.0f));
    job.region = MakeRegion({Rectangle(1000, 9999, 0.0, kNyquist)}, 0.0f);
    job.cancelAfterQueries = 2;  // two steps of 512 frames, then cancelled
    EXPECT_FALSE(element.RenderOffline(job));
    EXPECT_EQ(job.output[1000 + 1023], 2.0f);
    EXPECT_EQ(job.output[1000 + 1024], MemoryRenderJob::kUnwritten);
}

TEST_F(RenderTest, InspectsTheRenderInputWhenTheJobWantsIt) {
    class Inspecting : public TestElement {
    public:
        using TestElement::TestElement;
        uint64_t inspectedFrames = 0;

    protected:
        void InspectRenderInput(MultichannelBufferView<float> input) override {
            inspectedFrames += input.GetNumFrames();
        }
    };
    class WantingJob : public MemoryRenderJob {
    public:
        using MemoryRenderJob::MemoryRenderJob;
        // Gives the render input buffer its channels. With false it would have none, and both the
        // fetch and the hook would be skipped.
        bool WantsRenderInput() override { return true; }
        // Leaves the buffer unfilled, as only the frame counts are compared.
        void GetRenderInput(MultichannelBuffer&, uint64_t, uint32_t frames) override { fetched += frames; }
        uint64_t fetched = 0;
    };
    Inspecting inspecting(&host, "Inspect", kRate, 1);
    WantingJob job(std::vector<float>(20000, 1.0f));
    job.region = MakeRegion({Rectangle(1000, 2999, 0.0, kNyquist)}, 0.0f);
    ASSERT_TRUE(inspecting.RenderOffline(job));
    // Without latency the steps are 512, 512, 512 and 464 frames, 2000 in all. An element with
    // latency would see more, because the silent flushing steps are fetched and inspected as well.
    EXPECT_EQ(job.fetched, 2000u);
    EXPECT_EQ(inspecting.inspectedFrames, 2000u);
}

}  // namespace
}  // namespace DSP
