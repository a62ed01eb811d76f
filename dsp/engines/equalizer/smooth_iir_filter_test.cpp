#include "dsp/engines/equalizer/smooth_iir_filter.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/filter_test_support.h"
#include "dsp/framework/kernels/biquad_design.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP {
namespace {

using Testing::Noise;
using Testing::ReferenceCascade;

constexpr float kSmoothRate = 48000.0f;
constexpr std::size_t kSettle = 960;  // 0.02 s at 48 kHz

const std::array<BiquadSection, 2> kSetA = {PeakingBiquad(kSmoothRate, 300, 9, 0.8),
                                            PeakingBiquad(kSmoothRate, 4000, -6, 2)};
const std::array<BiquadSection, 2> kSetB = {PeakingBiquad(kSmoothRate, 800, -12, 1.5),
                                            PeakingBiquad(kSmoothRate, 9000, 5, 0.7)};

const double* Values(const std::array<BiquadSection, 2>& set) {
    return &set[0].b0;
}

std::vector<double> Filtered(std::span<const BiquadSection> sections, const std::vector<double>& in) {
    ReferenceCascade reference(sections);
    std::vector<double> out(in.size());
    for (std::size_t n = 0; n < in.size(); ++n)
        out[n] = reference.Step(in[n]);
    return out;
}

TEST(SmoothIIRFilter, PassesSamplesUnchangedUntilStarted) {
    SmoothIIRFilter filter(kSmoothRate, 2, Values(kSetA), 2);
    std::vector<double> x = Noise(64);
    const std::vector<double> in = x;
    filter.Process(x.size(), x.data());
    EXPECT_EQ(x, in);
    EXPECT_FALSE(filter.IsRunning());
}

TEST(SmoothIIRFilter, RunsItsFirstSetFromTheFirstSampleOnceStarted) {
    SmoothIIRFilter filter(kSmoothRate, 2, Values(kSetA), 2);
    ASSERT_TRUE(filter.Start());
    std::vector<double> x = Noise(4000);
    const std::vector<double> expected = Filtered(kSetA, x);
    filter.Process(x.size(), x.data());
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(x[n], expected[n], 1e-12) << n;
}

// A change while running: the old path alone for 0.02 s after the next sample, then a linear fade that
// ends on the new path 0.04 s after the change, the new path having settled from silence.
TEST(SmoothIIRFilter, SettlesThenCrossfadesOverTwentyMillisecondsEach) {
    SmoothIIRFilter filter(kSmoothRate, 2, Values(kSetA), 2);
    filter.Start();
    const std::size_t total = 4 * kSettle + 3000;
    std::vector<double> x = Noise(total);
    const std::vector<double> in = x;
    // The start-up take-over runs its own 0.04 s fade between two equal paths; change after it.
    const std::size_t change = 2 * kSettle + 100;
    filter.Process(change, x.data());
    filter.SetCoefficients(Values(kSetB));
    filter.Process(total - change, x.data() + change);

    const std::vector<double> oldPath = Filtered(kSetA, in);
    std::vector<double> tail(in.begin() + change, in.end());
    const std::vector<double> newPath = Filtered(kSetB, tail);
    for (std::size_t n = change; n < change + kSettle; ++n)
        ASSERT_EQ(x[n], oldPath[n]) << n;
    const std::size_t mid = change + kSettle + kSettle / 2;
    EXPECT_NEAR(x[mid], 0.5 * (oldPath[mid] + newPath[mid - change]), 1e-3);
    for (std::size_t n = change + 2 * kSettle + 1; n < total; ++n) {
        ASSERT_NEAR(x[n], newPath[n - change], 1e-12) << n;
    }
}

TEST(SmoothIIRFilter, HoldsALaterSetUntilTheFadeIsOverAndKeepsOnlyTheLast) {
    SmoothIIRFilter filter(kSmoothRate, 2, Values(kSetA), 2);
    filter.Start();
    std::vector<double> x(10, 0.0);
    filter.Process(x.size(), x.data());  // takes the first set over: a fade is running
    filter.SetCoefficients(Values(kSetB));
    filter.SetCoefficients(nullptr);
    EXPECT_TRUE(filter.HasPending());
    std::vector<double> y(2 * kSettle - 20, 0.0);
    filter.Process(y.size(), y.data());
    EXPECT_TRUE(filter.HasPending());  // the fade of the first take-over has 10 samples left
    std::vector<double> z(20, 0.0);
    filter.Process(z.size(), z.data());
    EXPECT_FALSE(filter.HasPending());
}

TEST(SmoothIIRFilter, NormalisesByA0AndGivesIdentityForNull) {
    const std::array<double, 6> doubled = {2, 1, 0.5, 2, -1, 0.4};
    SmoothIIRFilter filter(kSmoothRate, 2, doubled.data(), 1);
    EXPECT_EQ(filter.GetRequested(), (std::vector<double>{1, 0.5, 0.25, 1, -0.5, 0.2}));
    const std::array<double, 6> zeroA0 = {2, 1, 0.5, 0, -1, 0.4};
    filter.SetCoefficients(zeroA0.data());
    EXPECT_EQ(filter.GetRequested(), (std::vector<double>(zeroA0.begin(), zeroA0.end())));
    SmoothIIRFilter identity(kSmoothRate, 2, nullptr, 2);
    EXPECT_EQ(identity.GetRequested(), (std::vector<double>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
}

TEST(SmoothIIRFilter, CrossfadesWithinTwoSamplesAtRateZero) {
    SmoothIIRFilter filter(0.0f, 2, nullptr, 1);
    filter.Start();
    std::vector<double> x(4, 1.0);
    filter.Process(x.size(), x.data());
    const std::array<double, 6> half = {0.5, 0, 0, 1, 0, 0};
    filter.SetCoefficients(half.data());
    filter.Process(x.size(), x.data());
    EXPECT_EQ(x, (std::vector<double>{1.0, 1.0, 0.5, 0.5}));
}

TEST(SmoothIIRFilter, ResetClearsTheHistoryAndKeepsTheCoefficients) {
    SmoothIIRFilter filter(kSmoothRate, 2, Values(kSetA), 2);
    filter.Start();
    std::vector<double> warm = Noise(500, 3);
    filter.Process(warm.size(), warm.data());
    filter.Reset();
    std::vector<double> x = Noise(300);
    const std::vector<double> in = x;
    filter.Process(x.size(), x.data());
    EXPECT_EQ(x, in);  // idle until started again
    filter.Start();
    x = in;
    filter.Process(x.size(), x.data());
    const std::vector<double> expected = Filtered(kSetA, in);
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(x[n], expected[n], 1e-12) << n;
}

TEST(SmoothIIRFilter, GivesTheSameOutputForAnySplitOfItsInput) {
    const std::size_t total = 6000;
    const std::vector<double> in = Noise(total);
    const auto run = [&](std::uint32_t seed) {
        SmoothIIRFilter filter(kSmoothRate, 2, Values(kSetA), 2);
        filter.Start();
        std::vector<double> x = in;
        bool changed = false;
        Testing::InRandomBlocks(total, seed == 0 ? total : 700, seed,
                                [&](std::size_t offset, std::size_t count) {
                                    // The change lands at a fixed sample, whatever the split.
                                    if (!changed && offset + count > 2500) {
                                        const std::size_t before = 2500 - std::min<std::size_t>(offset, 2500);
                                        filter.Process(before, x.data() + offset);
                                        filter.SetCoefficients(Values(kSetB));
                                        filter.Process(count - before, x.data() + offset + before);
                                        changed = true;
                                        return;
                                    }
                                    filter.Process(count, x.data() + offset);
                                });
        return x;
    };
    const std::vector<double> whole = run(0);
    for (std::uint32_t seed : {1u, 2u, 3u})
        EXPECT_EQ(run(seed), whole) << seed;
}

// No latency: the impulse response starts with the sections' b0 at once; its tail dies away as the poles
// (radius r) do, below 1e-12 of the peak within log(1e-12) / log(r) samples.
TEST(SmoothIIRFilter, RespondsAtOnceAndRingsOutAsItsPoles) {
    SmoothIIRFilter filter(kSmoothRate, 2, Values(kSetA), 2);
    filter.Start();
    std::vector<double> x(20000, 0.0);
    x[0] = 1.0;
    filter.Process(x.size(), x.data());
    EXPECT_DOUBLE_EQ(x[0], kSetA[0].b0 * kSetA[1].b0);
    double radius = 0;
    for (const auto& s : kSetA)
        radius = std::max(radius, std::sqrt(s.a2));
    const auto tail = static_cast<std::size_t>(std::log(1e-12) / std::log(radius)) + 100;
    ASSERT_LT(tail, x.size());
    for (std::size_t n = tail; n < x.size(); ++n)
        ASSERT_LT(std::abs(x[n]), 1e-12) << n;
}

// Where the filter says it passes samples through, Process must leave every bit; where a set differs from
// identity or a crossfade is still running, it must not say so.
TEST(SmoothIIRFilter, PassesThroughOnlyWhenProcessWouldChangeNothing) {
    const std::array<BiquadSection, 2> identity = {kIdentitySection, kIdentitySection};
    struct Case {
        const char* name;
        const std::array<BiquadSection, 2>* first;  // null: identity sections
        bool start;
        const std::array<BiquadSection, 2>* later;  // set after 100 samples; null: none
        std::size_t thenSamples;                    // processed after the later set
        bool passes;
    };
    const Case cases[] = {
        {"identity, not started", nullptr, false, nullptr, 0, false},
        // Starting leaves the set queued, and the first sample takes it over with a fade.
        {"identity, just started", nullptr, true, nullptr, 0, false},
        {"identity, at rest", nullptr, true, nullptr, 2 * kSettle, true},
        {"peaks, at rest", &kSetA, true, nullptr, 2 * kSettle, false},
        {"peaks to identity, mid-fade", &kSetA, true, &identity, kSettle + kSettle / 2, false},
        // The old path still holds the peaks: the output is 1 × (new − old) + old, not the new path.
        {"peaks to identity, faded", &kSetA, true, &identity, 4 * kSettle, false},
        {"identity to peaks, queued", nullptr, true, &kSetA, 0, false},
        {"identity to identity, faded", nullptr, true, &identity, 4 * kSettle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmoothIIRFilter filter(kSmoothRate, 2, c.first ? Values(*c.first) : nullptr, 2);
        if (c.start) {
            ASSERT_TRUE(filter.Start());
        }
        std::vector<double> x = Noise(100);
        filter.Process(x.size(), x.data());
        if (c.later) filter.SetCoefficients(Values(*c.later));
        std::vector<double> settle = Noise(c.thenSamples);
        filter.Process(settle.size(), settle.data());
        EXPECT_EQ(filter.PassesThrough(), c.passes);
        if (filter.PassesThrough()) {
            const std::vector<double> input = Noise(256);
            std::vector<double> output = input;
            filter.Process(output.size(), output.data());
            EXPECT_EQ(output, input);
        }
    }
}

TEST(SmoothIIRFilter, AllocatesNothingOnTheAudioThread) {
    SmoothIIRFilter filter(kSmoothRate, 2, Values(kSetA), 2);
    std::vector<double> x = Noise(4096);
    Testing::StartCountingAllocations();
    filter.Start();
    filter.Process(x.size(), x.data());
    filter.SetCoefficients(Values(kSetB));
    filter.Process(x.size(), x.data());
    filter.Reset();
    filter.SetCoefficients(nullptr);
    filter.Start();
    filter.Process(x.size(), x.data());
    EXPECT_EQ(Testing::StopCountingAllocations(), 0u);
}

}  // namespace
}  // namespace DSP
