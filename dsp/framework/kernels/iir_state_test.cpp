/*
 * Runs a one-pole decay through the filter state to check loading, clearing and moving, reading
 * the delay line's content from the samples that come out.
 */
#include "dsp/framework/kernels/iir_state.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Util {
namespace {

// y[t] = x[t] + 0.5 y[t-1] as one section.
constexpr double kDecay[] = {1.0, 0.0, 0.0, 1.0, -0.5, 0.0};

std::vector<double> Filtered(IIRState& state, std::vector<double> samples) {
    state.Process(samples.data(), samples.size());
    return samples;
}

TEST(IIRState, PassesSamplesThroughUntilLoaded) {
    IIRState state(IIRState::Kind::kBiquadCascade, 1);
    EXPECT_FALSE(state.IsLoaded());
    EXPECT_EQ(Filtered(state, {1, 2, 3}), (std::vector<double>{1, 2, 3}));
    // Index 3 is a0, after b0, b1 and b2; Init refuses a 0 there.
    const double noA0[] = {1, 0, 0, 0, 0, 0};
    EXPECT_FALSE(state.Init(noA0));
    EXPECT_EQ(Filtered(state, {1, 2, 3}), (std::vector<double>{1, 2, 3}));
}

TEST(IIRState, StartsFromAndClearsToSilence) {
    IIRState state(IIRState::Kind::kBiquadCascade, 1);
    ASSERT_TRUE(state.Init(kDecay));
    // Each output is half the one before: 1, then 0.5, then 0.5 · 0.5 = 0.25.
    EXPECT_EQ(Filtered(state, {1, 0, 0}), (std::vector<double>{1, 0.5, 0.25}));
    state.Clear();
    // Without Clear the tail would go on with 0.125.
    EXPECT_EQ(Filtered(state, {0, 0}), (std::vector<double>{0, 0}));
    // Re-loading taps starts from silence too.
    EXPECT_EQ(Filtered(state, {1}), (std::vector<double>{1}));
    // The last output was 1, so a delay line that survived Init would give 0.5 here.
    ASSERT_TRUE(state.Init(kDecay));
    EXPECT_EQ(Filtered(state, {0}), (std::vector<double>{0}));
}

TEST(IIRState, MovingHandsTheFilterOver) {
    std::vector<IIRState> channels;
    channels.emplace_back(IIRState::Kind::kDirectForm, 2);
    // A direct form of order 2 takes 2 · 2 + 2 = 6 taps in the order of one section, so kDecay
    // serves both kinds.
    ASSERT_TRUE(channels[0].Init(kDecay));
    channels.emplace_back(IIRState::Kind::kDirectForm, 2);  // reallocates: the first state moves
    EXPECT_EQ(Filtered(channels[0], {1, 0}), (std::vector<double>{1, 0.5}));

    IIRState taken = std::move(channels[0]);
    EXPECT_FALSE(channels[0].IsLoaded());
    // The last output was 0.5, so 0.25 shows that the delay line moved with the taps.
    EXPECT_EQ(Filtered(taken, {0}), (std::vector<double>{0.25}));
}

}  // namespace
}  // namespace Util
