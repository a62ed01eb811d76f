/*
 * Runs the section cascade through its public calls and compares it with a direct biquad
 * reference, with closed-form values or with a second filter fed differently. Gains glide to their
 * targets, so tests that need settled values first run silence, which moves the parameters while
 * the integrators stay at zero; one second covers twenty time constants of 50 ms. The other way
 * round the glide is Reset followed by SetCoefficients. Where runs are compared with each other,
 * both see the same noise and differ in one respect only.
 */
#include "dsp/engines/equalizer/svf_iir_filter.h"

#include <array>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/filter_test_support.h"
#include "dsp/engines/equalizer/section_response.h"
#include "dsp/framework/kernels/biquad_design.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP {
namespace {

using Testing::Noise;

constexpr float kRate = 48000.0f;
constexpr double kPi = std::numbers::pi;

const BiquadSection kBell = PeakingBiquad(kRate, 1000, 9, 1.2);
const BiquadSection kCut = PeakingBiquad(kRate, 5000, -12, 3);
// Handed over as &kPair[0].b0 and read as a flat run of doubles, six per section, so BiquadSection
// has to hold b0 b1 b2 a0 a1 a2 in that order without gaps.
const std::array<BiquadSection, 2> kPair = {kBell, kCut};

// A bilinear low-pass at 2 kHz: zeros at the Nyquist frequency.
BiquadSection BilinearLowpass() {
    const double w = 2 * kPi * 2000;
    // Numerator, then denominator, in rising powers of s: w² / (w² + (w / 0.7)·s + s²), which is 1
    // at DC.
    return BilinearTransform({w * w, 0, 0, w * w, w / 0.7, 1}, kRate);
}

// The samples are taken by value and filtered in the copy, so the caller can still run the same
// input through the filter under test.
std::vector<double> Reference(std::span<const BiquadSection> sections, std::vector<double> x) {
    Testing::ReferenceCascade reference(sections);
    for (double& v : x)
        v = reference.Step(v);
    return x;
}

TEST(SVFIIRFilter, PassesSamplesUnchangedWithoutCoefficients) {
    SVFIIRFilter filter(kRate, 2, nullptr, 3);
    std::vector<double> x = Noise(256);
    const std::vector<double> in = x;
    filter.Process(128, x.data());
    EXPECT_EQ(x, in);
}

TEST(SVFIIRFilter, ConvertsGainsAtDcAndNyquist) {
    struct ConvertCase {
        const char* name;
        BiquadSection section;
    };
    const ConvertCase kCases[] = {{"bell", kBell}, {"cut", kCut}, {"bilinear low-pass", BilinearLowpass()}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // At DC only the low-pass output passes and at Nyquist only the high-pass one, so their
        // gains must equal the response there. The 1 and 2 are the current g and k, which matter
        // to an identity section alone.
        const auto to = SVFIIRFilter::Convert(&c.section.b0, 1, 2);
        EXPECT_NEAR(to.lpGain, std::real(DigitalResponse(c.section, 0)), 1e-12);
        EXPECT_NEAR(to.hpGain, std::real(DigitalResponse(c.section, kPi)), 1e-12);
    }
    const BiquadSection lowpass = BilinearLowpass();
    EXPECT_NEAR(SVFIIRFilter::Convert(&lowpass.b0, 1, 2).hpGain, 0.0, 1e-12);
    // The three outputs satisfy hp + k·bp + lp = input, so the gains 1, k and 1 give the input
    // back for whatever g and k are current.
    const auto identity = SVFIIRFilter::Convert(&kIdentitySection.b0, 0.3, 1.7);
    EXPECT_EQ(identity.g, 0.3);
    EXPECT_EQ(identity.k, 1.7);
    EXPECT_EQ(identity.hpGain, 1.0);
    EXPECT_EQ(identity.bpGain, 1.7);
    EXPECT_EQ(identity.lpGain, 1.0);
}

TEST(SVFIIRFilter, IdentitySectionsGiveTheInput) {
    SVFIIRFilter filter(kRate, 1, nullptr, 2);
    const std::array<BiquadSection, 2> identity{};
    filter.SetCoefficients(&identity[0].b0);
    std::vector<double> x = Noise(500);
    const std::vector<double> in = x;
    filter.Process(x.size(), x.data());
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(x[n], in[n], 1e-14);
}

TEST(SVFIIRFilter, AfterResetMatchesTheBiquadCascadeFromTheFirstFrame) {
    // Sections coming into use glide from the identity gains; once in use, a reset makes the next set jump.
    const std::array<BiquadSection, 2> other = {kCut, kBell};
    // The warm-up uses the pair in swapped order, so history or parameters left over from it would
    // show as a difference from the reference.
    SVFIIRFilter filter(kRate, 1, &other[0].b0, 2);
    std::vector<double> warm = Noise(100, 5);
    filter.Process(warm.size(), warm.data());
    filter.Reset();
    // This has to follow Reset, which makes the next set jump; a glide would miss the reference
    // from the first frames on.
    filter.SetCoefficients(&kPair[0].b0);
    std::vector<double> x = Noise(3000);
    const std::vector<double> expected = Reference(kPair, x);
    filter.Process(x.size(), x.data());
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(x[n], expected[n], 1e-9) << n;
}

// The 50 ms glide measured on the output: a pure gain step from 1 to 2 moves all three gains together, so
// the output follows 2 − e^(−t/50 ms) times the input.
TEST(SVFIIRFilter, GlidesToNewCoefficientsWithAFiftyMillisecondTimeConstant) {
    SVFIIRFilter filter(kRate, 1, nullptr, 1);
    // Both sections share their denominator, so g and k keep their targets and only the gains
    // move, each to twice its value.
    const BiquadSection unity{1, 0, 0, 1, -0.5, 0.1};
    const BiquadSection twice{2, 0, 0, 1, -0.5, 0.1};
    filter.SetCoefficients(&unity.b0);
    std::vector<double> settle(48000, 0.0);
    filter.Process(settle.size(), settle.data());
    filter.SetCoefficients(&twice.b0);
    // One frame of the gain's own steady output: a constant input through the section's pole pair.
    const double dcGain = 1.0 / (1 - 0.5 + 0.1);
    std::vector<double> ones(48000, 1.0);
    std::vector<double> y = ones;
    filter.Process(y.size(), y.data());
    // After 2400 steps e^−1 of the distance is left, so the output over dcGain is 2 − 0.368 =
    // 1.632. The poles have radius √0.1 ≈ 0.32 and add no visible lag at this scale.
    const std::size_t tau = 2400;  // 0.05 s at 48 kHz
    // The constant input has long settled through the poles before; only the gain moves.
    EXPECT_NEAR(y[tau - 1] / dcGain, 2.0 - std::exp(-1.0), 2e-3);
    EXPECT_NEAR(y[5 * tau] / dcGain, 2.0 - std::exp(-5.0), 2e-3);
    EXPECT_NEAR(y.back() / dcGain, 2.0, 1e-6);
    // 1 − e^(−1/2400) ≈ 4.166e-4 of the remaining distance is covered per frame.
    const double c = 1.0 - std::exp(-1.0 / (0.05f * kRate));
    EXPECT_NEAR(filter.GetParameters(0).hpGain.coefficient, c, 1e-15);
}

TEST(SVFIIRFilter, SolvesTheSaturatedFeedExactly) {
    struct SolveCase {
        const char* name;
        double residual, d, e;
    };
    // Where both drives are set they differ, so using the wrong half of the curve would fail.
    const SolveCase kCases[] = {
        {"positive, positive drive", 3.0, 0.8, 0.0},
        {"negative, negative drive", -3.0, 0.0, 0.5},
        {"positive, both", 50.0, 0.2, 0.9},
        {"negative, both", -50.0, 0.2, 0.9},
        {"small", 1e-6, 10.0, 10.0},
    };
    // Leaves a factor D − 1 = 0.4. For R = 3 and d = 0.8 the equation becomes 0.8·hp² − hp − 3 =
    // 0, so hp ≈ 2.660 and fed ≈ 0.850; back in, 3 − 0.4·0.850 = 2.660.
    const double denominator = 1.4;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto s = SVFIIRFilter::SolveSaturated(c.residual, denominator, c.d, c.e);
        const double curve = s.hp >= 0 ? s.hp / (1 + c.d * s.hp) : s.hp / (1 - c.e * s.hp);
        EXPECT_NEAR(s.fed, curve, 1e-12 * std::max(1.0, std::abs(curve)));
        EXPECT_NEAR(s.hp, c.residual - (denominator - 1.0) * s.fed, 1e-9 * std::abs(c.residual));
    }
    // A large positive input drives the fed value towards 1/d.
    EXPECT_NEAR(SVFIIRFilter::SolveSaturated(1e9, denominator, 0.5, 0).fed, 2.0, 1e-6);
    // Without drive s(hp) = hp, so hp = R / D, here 0.7 / 1.4. Exact equality asks for that very
    // division, not a product with a rounded reciprocal.
    const auto linear = SVFIIRFilter::SolveSaturated(0.7, denominator, 0, 0);
    EXPECT_EQ(linear.hp, 0.7 / denominator);
    EXPECT_EQ(linear.fed, linear.hp);
}

TEST(SVFIIRFilter, TinyDrivesSoundLikeTheLinearPath) {
    const auto run = [](double drive) {
        SVFIIRFilter filter(kRate, 2, &kPair[0].b0, 2);
        filter.SetSaturation(drive, drive);
        std::vector<double> x = Noise(2000);
        filter.Process(1000, x.data());
        return x;
    };
    // A drive of 1e-12 still selects the saturating path, so this compares the two code paths on
    // practically the same curve.
    const std::vector<double> linear = run(0.0), tiny = run(1e-12);
    for (std::size_t n = 0; n < linear.size(); ++n)
        ASSERT_NEAR(tiny[n], linear[n], 1e-9);
    // With both drives at 5 the first integrator is fed less than 1/5 in magnitude, however large
    // hp grows.
    const std::vector<double> driven = run(5.0);
    double linearPeak = 0, drivenPeak = 0;
    for (std::size_t n = 0; n < linear.size(); ++n) {
        linearPeak = std::max(linearPeak, std::abs(linear[n]));
        drivenPeak = std::max(drivenPeak, std::abs(driven[n]));
    }
    EXPECT_LT(drivenPeak, linearPeak);
}

TEST(SVFIIRFilter, AFewerActiveSectionsGlideToIdentityAndAreSkipped) {
    SVFIIRFilter filter(kRate, 1, &kPair[0].b0, 2);
    std::vector<double> warm(4800, 0.0);
    filter.Process(warm.size(), warm.data());
    filter.SetCoefficients(&kPair[0].b0, 1);
    // The count drops at once, although the second section still has to glide.
    EXPECT_EQ(filter.GetActiveSections(), 1u);
    // Forty time constants. Settled compares doubles exactly, so the glide has to land on its
    // targets, not just come near them.
    std::vector<double> glide(96000, 0.0);
    filter.Process(glide.size(), glide.data());
    const auto& second = filter.GetParameters(1);
    EXPECT_TRUE(second.Settled());
    EXPECT_EQ(second.hpGain.current, 1.0);
    EXPECT_EQ(second.lpGain.current, 1.0);
    EXPECT_EQ(second.bpGain.current, second.k.current);
    // Only the bell is left.
    std::vector<double> x = Noise(1000);
    std::vector<double> bellOnly = x;
    SVFIIRFilter single(kRate, 1, &kBell.b0, 1);
    // The single bell gets the same silence so that its own gains have arrived before the outputs
    // are compared.
    std::vector<double> preroll = glide;
    single.Process(preroll.size(), preroll.data());
    filter.Process(x.size(), x.data());
    single.Process(bellOnly.size(), bellOnly.data());
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR(x[n], bellOnly[n], 1e-9);
}

TEST(SVFIIRFilter, GivesTheSameOutputForAnySplitOfItsInput) {
    constexpr std::uint32_t kChannels = 2;
    const std::size_t frames = 8000, change = 3000;
    const std::vector<double> in = Noise(frames * kChannels);
    const auto run = [&](std::uint32_t seed, double drive) {
        SVFIIRFilter filter(kRate, kChannels, &kBell.b0, 1);
        filter.SetSaturation(drive, 0.5 * drive);
        std::vector<double> x = in;
        Testing::InRandomBlocks(frames, seed == 0 ? frames : 500, seed,
                                [&](std::size_t offset, std::size_t n) {
                                    // The block holding frame 3000 is cut there, so the call falls
                                    // on the same frame for every split. A block of 300 frames at
                                    // 2800 runs 200, sets, then runs 100. A block starting at 3000
                                    // makes the first Process call one of zero frames.
                                    if (offset <= change && change < offset + n) {
                                        filter.Process(change - offset, x.data() + offset * kChannels);
                                        filter.SetCoefficients(&kPair[0].b0);
                                        filter.Process(offset + n - change, x.data() + change * kChannels);
                                        return;
                                    }
                                    filter.Process(n, x.data() + offset * kChannels);
                                });
        return x;
    };
    // The results must be bit-identical, so smoothing and state have to advance per frame and not
    // per block, on the linear path (0) as on the saturating one (2).
    for (double drive : {0.0, 2.0}) {
        SCOPED_TRACE(drive);
        const std::vector<double> whole = run(0, drive);
        for (std::uint32_t seed : {1u, 2u, 3u})
            EXPECT_EQ(run(seed, drive), whole) << seed;
    }
}

TEST(SVFIIRFilter, RespondsAtOnceAndRingsOut) {
    SVFIIRFilter filter(kRate, 1, &kPair[0].b0, 2);
    std::vector<double> warm(48000, 0.0);
    filter.Process(warm.size(), warm.data());  // the gains have glided to their targets
    std::vector<double> x(20000, 0.0);
    x[0] = 1.0;
    filter.Process(x.size(), x.data());
    // The trapezoidal sections have no delay, so an impulse leaves the cascade in its own frame,
    // scaled by the product of the b0 values.
    EXPECT_NEAR(x[0], kPair[0].b0 * kPair[1].b0, 1e-9);
    for (std::size_t n = 10000; n < x.size(); ++n)
        ASSERT_LT(std::abs(x[n]), 1e-12) << n;
}

TEST(SVFIIRFilter, AllocatesNothingOnTheAudioThread) {
    // The filter and the samples are allocated before counting starts. What follows covers
    // sections coming into use, the saturating path, and a reset with fewer sections.
    SVFIIRFilter filter(kRate, 3, nullptr, 6);
    std::vector<double> x = Noise(3 * 1024);
    Testing::StartCountingAllocations();
    filter.SetCoefficients(&kPair[0].b0, 2);
    filter.Process(1024, x.data());
    filter.SetSaturation(3.0, 1.0);
    filter.Process(1024, x.data());
    filter.Reset();
    filter.SetCoefficients(&kPair[0].b0, 1);
    filter.Process(1024, x.data());
    EXPECT_EQ(Testing::StopCountingAllocations(), 0u);
}

}  // namespace
}  // namespace DSP
