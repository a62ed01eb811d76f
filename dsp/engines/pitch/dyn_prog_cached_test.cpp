#include "dsp/engines/pitch/dyn_prog_cached.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

namespace DP {
namespace {

constexpr float kOctave = 22.18071f;  // 32 ln 2

std::array<Candidate, 2> Frame(float truth, float truthCost, float other, float otherCost) {
    return {Candidate{truth, truthCost, 1.0f - truthCost}, Candidate{other, otherCost, 1.0f - otherCost}};
}

// A steady pitch with one frame whose octave candidate looks better: the look-ahead keeps the steady path.
TEST(DynProgCached, LookAheadOverridesALoneOctaveJump) {
    for (const std::uint32_t patch : {1u, 4u, 64u}) {
        SCOPED_TRACE(patch);
        DynProgCached search;
        search.Reserve(2, 9);
        search.SetPatchPeriod(patch);
        search.Reset();
        std::vector<float> decided;
        for (int t = 0; t < 40; ++t) {
            const bool glitch = t == 12;
            const auto frame = glitch ? Frame(100.0f, 0.6f, 100.0f + kOctave, 0.1f)
                                      : Frame(100.0f, 0.1f, 100.0f + kOctave, 0.6f);
            decided.push_back(search.Step(frame, {9.6f, 0.25f}).position);
        }
        for (const float p : decided)
            ASSERT_EQ(p, 100.0f);
    }
}

TEST(DynProgCached, FollowsASustainedChangeAfterTheLookAhead) {
    DynProgCached search;
    search.Reserve(2, 5);
    search.Reset();
    std::vector<float> decided;
    for (int t = 0; t < 30; ++t) {
        const float a = t < 10 ? 100.0f : 100.0f + kOctave;
        decided.push_back(search.Step(Frame(a, 0.1f, a + 50.0f, 0.9f), {9.6f, 0.25f}).position);
    }
    // The oldest frame is decided four frames late.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(decided[t], 100.0f);
    for (int t = 4; t < 14; ++t)
        EXPECT_EQ(decided[t], 100.0f) << t;
    for (int t = 14; t < 30; ++t)
        EXPECT_EQ(decided[t], 100.0f + kOctave) << t;
}

TEST(DynProgCached, TiesGoToTheLowerState) {
    DynProgCached search;
    search.Reserve(2, 3);
    search.Reset();
    for (int t = 0; t < 5; ++t) {
        const auto chosen = search.Step(Frame(50.0f, 0.2f, 50.0f, 0.2f), {9.6f, 0.25f});
        EXPECT_EQ(chosen.position, 50.0f);
        EXPECT_EQ(search.GetPath().front(), 0u);
    }
}

TEST(DynProgCached, JumpsBeyondTheSoftLimitCostAQuarterPerUnit) {
    DynProgCached search;
    search.Reserve(1, 4);
    search.Reset();
    const std::array<Candidate, 1> first{Candidate{0.0f, 0.0f, 1.0f}};
    const std::array<Candidate, 1> second{Candidate{19.6f, 0.5f, 0.5f}};
    (void)search.Step(first, {9.6f, 0.25f});
    (void)search.Step(second, {9.6f, 0.25f});
    EXPECT_FLOAT_EQ(search.GetBestCost(), 9.6f + 10.0f * 0.25f + 0.5f);
}

// Four states per frame take a vector path; room for five takes the plain one with four filled (three now
// and then). Both must decide the same states at the same costs, bit for bit, through many turns of the
// window.
TEST(DynProgCached, FourStatesDecideAsTheGeneralSearchDoes) {
    for (const std::uint32_t patch : {1u, 4u}) {
        SCOPED_TRACE(patch);
        DynProgCached four;
        DynProgCached five;
        four.Reserve(4, 9);
        five.Reserve(5, 9);
        for (auto* search : {&four, &five}) {
            search->SetPatchPeriod(patch);
            search->Reset();
        }
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(80.0f, 140.0f);
        std::uniform_real_distribution<float> cost(0.0f, 1.0f);
        for (int t = 0; t < 60; ++t) {
            std::array<Candidate, 4> frame;
            for (auto& c : frame)
                c = {position(random), cost(random), 0.5f};
            // Now and then a frame with fewer candidates than states.
            const auto given = std::span<const Candidate>(frame).first(t % 5 == 3 ? 3 : 4);
            const Candidate a = four.Step(given, {9.6f, 0.25f});
            const Candidate b = five.Step(given, {9.6f, 0.25f});
            ASSERT_EQ(a.position, b.position) << t;
            ASSERT_EQ(four.GetBestCost(), five.GetBestCost()) << t;
            ASSERT_TRUE(std::ranges::equal(four.GetPath(), five.GetPath())) << t;
        }
    }
}

}  // namespace
}  // namespace DP
