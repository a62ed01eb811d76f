/*
 * Drives EqualizerBands directly, with no element or command around it. Each test writes into the
 * public band values, calls an update so that the filters are designed from them, and then
 * processes a signal in place and looks at the samples or their level. Exact comparisons are used
 * where the result must be bit-identical, and level differences in decibels where only the
 * response matters. Every test builds its own bands, so no filter state passes from one to the
 * next.
 */
#include "dsp/engines/equalizer/equalizer_bands.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/equalizer/filter_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::Shared::EqualizerIIR {
namespace {

constexpr float kRate = 48000.0f;

Settings TwoBands() {
    Settings s;
    s.bandCount = 2;
    return s;
}

// Two channels of a test signal, processed through the bands in one call.
struct Block {
    std::vector<double> left, right;
    explicit Block(std::size_t frames, std::uint32_t seed = 7)
        : left(Testing::Noise(frames, seed)), right(Testing::Noise(frames, seed + 1)) {}
    // Overwrites both channels, so a test that still needs the input copies the block first. The
    // scratch buffer has 2 × frames values, enough for a saturating band. It is allocated here,
    // which is why the allocation test calls Process itself.
    void Through(EqualizerBands& bands) {
        double* channels[2] = {left.data(), right.data()};
        std::vector<double> interleaved(2 * left.size());
        bands.Process(static_cast<std::uint32_t>(left.size()), channels, interleaved.data());
    }
};

// Ten times the logarithm of the mean square, which equals 20·log10 of the RMS: a sine of
// amplitude 1 gives about -3.01 dB. `from` skips the start-up of a filter and must stay below the
// size of x, or the mean divides by zero.
double RmsDb(const std::vector<double>& x, std::size_t from = 0) {
    double sum = 0;
    for (std::size_t n = from; n < x.size(); ++n)
        sum += x[n] * x[n];
    return 10 * std::log10(sum / static_cast<double>(x.size() - from));
}

std::vector<double> Sine(std::size_t frames, double hz) {
    std::vector<double> x(frames);
    for (std::size_t n = 0; n < frames; ++n)
        x[n] = std::sin(2 * std::numbers::pi * hz * n / kRate);
    return x;
}

TEST(EqualizerBands, LeaveTheSignalExactlyAloneWhileEveryBandIsOff) {
    EqualizerBands bands(kRate, 2, TwoBands());
    // The band keeps enabled = false, so this gain must not reach the signal.
    bands.bands[0].gain = 12;
    bands.UpdateAllBands();
    Block block(1000);
    const Block original = block;
    block.Through(bands);
    EXPECT_EQ(block.left, original.left);
    EXPECT_EQ(block.right, original.right);
}

TEST(EqualizerBands, ALowShelfOfSixDecibelsLiftsLowsByTwelve) {
    EqualizerBands bands(kRate, 2, TwoBands());
    // The values follow the field order of BandValues: enabled, shape, frequency, gain, Q. The
    // saturation fields keep their defaults, so the band stays linear.
    bands.bands[0] = {true, static_cast<std::uint32_t>(Shape::kLowShelf), 500, 6, 1};
    bands.UpdateAllBands();
    Block block(48000);
    block.left = Sine(48000, 50);
    block.right = Sine(48000, 15000);
    const double lowBefore = RmsDb(block.left), highBefore = RmsDb(block.right);
    block.Through(bands);
    // Skips the first 0.1 s, where the filter settles. At 50 Hz a period is 960 samples, so the
    // remaining 43200 samples are 45 whole periods and the level compares directly with that of
    // the full signal. 15 kHz lies far above the 500 Hz shelf and must stay at its level.
    EXPECT_NEAR(RmsDb(block.left, 4800) - lowBefore, 12.0, 0.1);
    EXPECT_NEAR(RmsDb(block.right, 4800) - highBefore, 0.0, 0.1);
}

TEST(EqualizerBands, TakeACarriedDesignOnlyForTheInputsItWasMadeFrom) {
    EqualizerBands bands(kRate, 1, TwoBands());
    bands.bands[0] = {true, static_cast<std::uint32_t>(Shape::kBell), 1000, 0, 1};
    // One entry per band, as UpdateAllBands expects, although only band 0 is enabled.
    std::vector<PrecomputedDesign> designs(2);
    designs[0].set.count = 6;
    designs[0].set.valid = true;
    designs[0].set.SetSection(0, {2, 0, 0, 1, 0, 0});  // a plain gain of 2: recognisable
    // Read after the band's values are set, so that the inputs match and the design is accepted.
    designs[0].inputs = bands.AudioInputs(0);
    // Feeds a constant 1.0 from cleared filters and returns the last of 500 outputs, which is the
    // band's gain at 0 Hz once the start has passed. The interleaved buffer may be null because no
    // band saturates.
    const auto run = [&] {
        bands.ResetAllBands();
        std::vector<double> x(500, 1.0);
        double* channels[1] = {x.data()};
        bands.Process(500, channels, nullptr);
        return x.back();
    };
    bands.UpdateAllBands(designs);
    EXPECT_DOUBLE_EQ(run(), 2.0);
    designs[0].inputs.gain = 0.5f;  // made for other inputs: designed here, a 0 dB bell
    bands.UpdateAllBands(designs);
    EXPECT_DOUBLE_EQ(run(), 1.0);
}

TEST(EqualizerBands, ResetBandDropsTheTail) {
    EqualizerBands bands(kRate, 1, TwoBands());
    bands.bands[0] = {true, static_cast<std::uint32_t>(Shape::kBell), 100, 12, 10};  // long ringing
    bands.UpdateAllBands();
    std::vector<double> x = Testing::Noise(2000);
    double* channels[1] = {x.data()};
    bands.Process(2000, channels, nullptr);
    // Only the state goes; the coefficients still describe the ringing bell. Any remainder of the
    // noise would appear in the silence that follows, hence the exact comparison with zero.
    bands.ResetBand(0);
    std::vector<double> silence(100, 0.0);
    channels[0] = silence.data();
    bands.Process(100, channels, nullptr);
    EXPECT_EQ(silence, std::vector<double>(100, 0.0));
}

TEST(EqualizerBands, ClearTheStateOfACascadeWhoseSectionCountComesBack) {
    EqualizerBands bands(kRate, 1, TwoBands());
    BandValues& band = bands.bands[0];
    band = {true, static_cast<std::uint32_t>(Shape::kBell), 100, 12, 10};
    bands.UpdateBand(0, nullptr);
    std::vector<double> x = Testing::Noise(2000);
    double* channels[1] = {x.data()};
    bands.Process(2000, channels, nullptr);
    // The low-pass runs on a cascade of another section count, so the bell's cascade is left with
    // the tail of the noise. Nothing is processed in between; only the update that switches back
    // can clear it.
    band.shape = static_cast<std::uint32_t>(Shape::kBrickwallLowPass);
    bands.UpdateBand(0, nullptr);
    band.shape = static_cast<std::uint32_t>(Shape::kBell);
    bands.UpdateBand(0, nullptr);  // back to one section: that cascade starts from silence
    std::vector<double> silence(100, 0.0);
    channels[0] = silence.data();
    bands.Process(100, channels, nullptr);
    EXPECT_EQ(silence, std::vector<double>(100, 0.0));
}

TEST(EqualizerBands, SaturateOnlyWhereEnabled) {
    EqualizerBands bands(kRate, 2, TwoBands());
    bands.bands[0] = {true, static_cast<std::uint32_t>(Shape::kBell), 1000, 12, 1, true, 20.0f, 0.5f};
    bands.UpdateAllBands();
    EXPECT_TRUE(bands.AnySaturating());
    Block loud(4000);
    for (double& v : loud.left)
        v *= 4;
    for (double& v : loud.right)
        v *= 4;
    // Copied before processing, so that both runs start from the same input.
    Block linear = loud;
    loud.Through(bands);
    bands.bands[0].saturationEnabled = false;
    // Brings the drives in line with the changed flag. The reset that follows lets the linear run
    // start at rest, as the saturating one did.
    bands.ApplySaturation(0);
    bands.ResetAllBands();
    bands.UpdateAllBands();
    linear.Through(bands);
    EXPECT_LT(RmsDb(loud.left), RmsDb(linear.left) - 1.0);
}

TEST(EqualizerBands, GiveTheSameOutputForAnySplitAndAllocateNothing) {
    const std::size_t frames = 6000;
    // Seed 0 processes everything in one block; other seeds split the signal into random blocks of
    // at most 512 frames. The buffers are created before counting starts, so that only the
    // equalizer's work is counted.
    const auto run = [&](std::uint32_t seed, bool count) {
        EqualizerBands bands(kRate, 2, TwoBands());
        bands.bands[0] = {true, static_cast<std::uint32_t>(Shape::kLowShelf), 200, -4, 1};
        bands.bands[1] = {true, static_cast<std::uint32_t>(Shape::kHighShelf), 4000, 5, 1, true, 3.0f, 0.3f};
        bands.UpdateAllBands();
        Block block(frames);
        std::vector<double> interleaved(2 * frames);
        if (count) Testing::StartCountingAllocations();
        Testing::InRandomBlocks(
            frames, seed == 0 ? frames : 512, seed, [&](std::size_t offset, std::size_t n) {
                const auto process = [&](std::size_t from, std::size_t to) {
                    double* channels[2] = {block.left.data() + from, block.right.data() + from};
                    bands.Process(static_cast<std::uint32_t>(to - from), channels, interleaved.data());
                };
                // True for exactly one block, the one that contains sample 3000. It is cut there:
                // the single block of 6000 becomes 0–3000 and 3000–6000. A block that starts at
                // 3000 gives a first piece of zero frames, which Process has to accept.
                if (offset <= 3000 && 3000 < offset + n) {
                    process(offset, 3000);
                    bands.bands[0].gain = 3;  // a change at a fixed sample whatever the split
                    // Lies inside the counted stretch, so the redesign is also shown to allocate
                    // nothing.
                    bands.UpdateBand(0, nullptr);
                    process(3000, offset + n);
                    return;
                }
                process(offset, offset + n);
            });
        if (count) {
            EXPECT_EQ(Testing::StopCountingAllocations(), 0u);
        }
        return block;
    };
    const Block whole = run(0, false);
    for (std::uint32_t seed : {1u, 2u}) {
        const Block split = run(seed, seed == 1);
        EXPECT_EQ(split.left, whole.left);
        EXPECT_EQ(split.right, whole.right);
    }
}

}  // namespace
}  // namespace DSP::Shared::EqualizerIIR
