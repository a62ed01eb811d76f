/*
 * Checks the crossfade's ramp, state changes and output samples on short signals. Most cases turn
 * jumpImmediately off first, because it starts out true and would skip the fade. With dry at 1 and
 * processed at 0 the blend reduces to the ramp weight itself, which is why exact float comparison
 * works.
 */
#include "dsp/framework/elements/bypass_crossfade.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One channel: dry 1.0 everywhere, processed 0.0, so the output is the dry weight.
struct Mono {
    explicit Mono(size_t n) : dry(n, 1.0f), out(n, 0.0f) {}
    // Both signals are refilled on each call because Process overwrites its output; otherwise a
    // second call would blend already faded samples.
    void Run(DSP::BypassCrossfade& fade, size_t frames) {
        dry.assign(frames, 1.0f);
        out.assign(frames, 0.0f);
        float* d[] = {dry.data()};
        float* o[] = {out.data()};
        fade.Process(static_cast<uint32_t>(frames), d, o);
    }
    std::vector<float> dry, out;
};

void Request(DSP::BypassCrossfade& fade, bool bypass) {
    fade.bypassRequested = bypass;
    // Without this step the next Process call would render its first segment in the old state.
    fade.UpdateState();
}

TEST(BypassCrossfade, RampRisesFromZeroToJustBelowOne) {
    DSP::BypassCrossfade fade(1, 441);
    const auto& ramp = fade.GetRamp();
    ASSERT_EQ(ramp.size(), 441u);
    EXPECT_EQ(ramp[0], 0.0f);
    for (size_t i = 1; i < ramp.size(); ++i)
        EXPECT_GT(ramp[i], ramp[i - 1]);
    // The ramp never reaches 1 itself; full dry weight comes from the kDry state that follows.
    EXPECT_LT(ramp.back(), 1.0f);
}

TEST(BypassCrossfade, JumpsWithoutARampWhileJumpImmediatelyIsSet) {
    DSP::BypassCrossfade fade(1, 441);
    Mono signal(64);
    Request(fade, true);
    signal.Run(fade, 64);
    EXPECT_EQ(fade.GetState(), DSP::BypassCrossfade::kDry);
    for (float v : signal.out)
        EXPECT_EQ(v, 1.0f);
}

TEST(BypassCrossfade, AFadeInCallsOf64FramesLastsExactlyItsLength) {
    DSP::BypassCrossfade fade(1, 441);
    fade.jumpImmediately = false;
    Request(fade, true);
    Mono signal(64);
    std::vector<float> all;
    // Eight calls give 512 samples: six cover 384 of the fade, the seventh its last 57 plus 7 dry
    // ones, and the eighth is all dry.
    for (int call = 0; call < 8; ++call) {
        signal.Run(fade, 64);
        all.insert(all.end(), signal.out.begin(), signal.out.end());
    }
    for (size_t i = 0; i < 441; ++i)
        EXPECT_EQ(all[i], fade.GetRamp()[i]) << i;
    for (size_t i = 441; i < all.size(); ++i)
        EXPECT_EQ(all[i], 1.0f) << i;
    EXPECT_EQ(fade.GetState(), DSP::BypassCrossfade::kDry);
}

TEST(BypassCrossfade, AReversedRequestContinuesFromTheSameGain) {
    DSP::BypassCrossfade fade(1, 441);
    fade.jumpImmediately = false;
    Request(fade, true);
    Mono signal(100);
    signal.Run(fade, 100);
    ASSERT_EQ(fade.GetPosition(), 100u);
    Request(fade, false);
    EXPECT_EQ(fade.GetState(), DSP::BypassCrossfade::kFadingToProcessed);
    // 441 - 100 - 1 = 340, the mirrored index.
    EXPECT_EQ(fade.GetPosition(), 340u);
    // Fading back, the dry weight starts next to where the fade to dry stopped, not at 1 or 0.
    signal.Run(fade, 1);
    const auto& ramp = fade.GetRamp();
    // The first dry weight is 1 - ramp[340], which mathematically equals ramp[101], one step from
    // ramp[100]; the tolerance spans two ramp steps.
    EXPECT_NEAR(signal.out[0], ramp[100], ramp[101] - ramp[99]);
}

TEST(BypassCrossfade, LengthZeroFadesOverOneSampleAtTheOldSignal) {
    DSP::BypassCrossfade fade(1, 480);
    fade.SetLength(0);
    ASSERT_EQ(fade.GetRamp().size(), 1u);
    EXPECT_EQ(fade.GetRamp()[0], 0.0f);
    fade.jumpImmediately = false;
    Request(fade, true);
    Mono signal(3);
    // The only ramp entry is 0, so the first sample is still the processed 0, and kDry copies the
    // other two.
    signal.Run(fade, 3);
    EXPECT_EQ(signal.out[0], 0.0f);
    EXPECT_EQ(signal.out[1], 1.0f);
    EXPECT_EQ(signal.out[2], 1.0f);
}

TEST(BypassCrossfade, ProcessedStateLeavesTheOutputBitExact) {
    DSP::BypassCrossfade fade(2, 441);
    std::vector<float> dryL(32, 9.0f), dryR(32, 9.0f), outL(32), outR(32);
    for (size_t i = 0; i < 32; ++i) {
        outL[i] = 1.0f / static_cast<float>(i + 3);
        outR[i] = -outL[i];
    }
    const auto expectedL = outL, expectedR = outR;
    float* dry[] = {dryL.data(), dryR.data()};
    float* out[] = {outL.data(), outR.data()};
    // Any blending would show, as the dry value 9 is far from every output sample.
    fade.Process(32, dry, out);
    EXPECT_EQ(outL, expectedL);
    EXPECT_EQ(outR, expectedR);
}

}  // namespace
