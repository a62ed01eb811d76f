#include "dsp/engines/pitch/dyn_prog_cached.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/kernels/instruction_set.h"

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

// Makes frame t's candidates and answers how many of the four are given.
using FrameMaker = std::uint32_t (*)(std::mt19937& random, int t, std::array<Candidate, 4>& frame);

template <std::size_t N>
float Pick(std::mt19937& random, const std::array<float, N>& values) {
    return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

std::uint32_t RandomFrame(std::mt19937& random, int, std::array<Candidate, 4>& frame) {
    std::uniform_real_distribution<float> position(80.0f, 140.0f);
    std::uniform_real_distribution<float> cost(0.0f, 1.0f);
    for (auto& c : frame)
        c = {position(random), cost(random), 0.5f};
    return 4;
}

std::uint32_t FewerCandidates(std::mt19937& random, int t, std::array<Candidate, 4>& frame) {
    (void)RandomFrame(random, t, frame);
    return std::uniform_int_distribution<std::uint32_t>(0, 4)(random);
}

std::uint32_t EqualSums(std::mt19937& random, int, std::array<Candidate, 4>& frame) {
    constexpr std::array kPositions{100.0f, 100.0f + kOctave, 110.0f};
    constexpr std::array kCosts{0.25f, 0.5f};
    for (auto& c : frame)
        c = {Pick(random, kPositions), Pick(random, kCosts), 0.5f};
    return 4;
}

std::uint32_t SignedZeros(std::mt19937& random, int, std::array<Candidate, 4>& frame) {
    for (auto& c : frame)
        c = {100.0f, Pick(random, std::array{0.0f, -0.0f}), 0.5f};
    return 4;
}

std::uint32_t AtTheSoftLimit(std::mt19937& random, int, std::array<Candidate, 4>& frame) {
    // 9.6 apart exactly: a jump that is not beyond the limit; 19.2 apart: one that is.
    constexpr std::array kPositions{-9.6f, 0.0f, 9.6f, 400.0f};
    std::uniform_real_distribution<float> cost(0.0f, 1.0f);
    for (auto& c : frame)
        c = {Pick(random, kPositions), cost(random), 0.5f};
    return 4;
}

std::uint32_t Unreachable(std::mt19937& random, int t, std::array<Candidate, 4>& frame) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr std::array kCosts{0.5f, 1e30f, 3e38f, kInfinity, -kInfinity, kNan, 0.0f, -1e30f};
    constexpr std::array kPositions{100.0f, 120.0f, kNan, kInfinity};
    (void)RandomFrame(random, t, frame);
    for (auto& c : frame) {
        if (random() % 2 == 0) c.cost = Pick(random, kCosts);
        if (random() % 8 == 0) c.position = Pick(random, kPositions);
    }
    return random() % 2 == 0 ? 3 : 4;
}

std::uint32_t OneLostCandidate(std::mt19937& random, int t, std::array<Candidate, 4>& frame) {
    (void)RandomFrame(random, t, frame);
    frame[random() % 4].position = std::numeric_limits<float>::quiet_NaN();
    return 4;
}

struct SearchCase {
    const char* name;
    FrameMaker make;
};

constexpr SearchCase kSearchCases[] = {
    {"random", RandomFrame},
    {"fewer candidates", FewerCandidates},  // sources past the previous size, and empty frames
    {"equal sums", EqualSums},              // ties go to the lower source and state
    {"signed zeros", SignedZeros},          // -0 is not below +0: the first zero stays
    {"at the soft limit", AtTheSoftLimit},
    {"unreachable", Unreachable},              // sums of NaN, infinity and ≥ 1e30 are never taken
    {"one lost candidate", OneLostCandidate},  // a NaN source must not hide the others
};

std::uint32_t Bits(float x) {
    return std::bit_cast<std::uint32_t>(x);
}

// Four states take their own path (costs kept in registers, a tournament over the sources, a word of
// backs per row); five states with at most four filled take the plain loops. The baseline and AVX2 builds
// of the four, and the five, must decide the same states at the same costs, bit for bit, for every window
// and patch period.
TEST(DynProgCached, FourStatesMatchThePlainLoops) {
    for (const SearchCase& c : kSearchCases) {
        SCOPED_TRACE(c.name);
        for (const std::uint32_t window : {1u, 2u, 3u, 9u, 65u}) {
            for (const std::uint32_t patch : {1u, 2u, 4u, 64u}) {
                SCOPED_TRACE(testing::Message() << "window " << window << ", patch " << patch);
                DSP::LimitInstructionSet(DSP::InstructionSet::kSse2);
                DynProgCached baseline;
                DSP::LimitInstructionSet(DSP::InstructionSet::kAvx2);
                DynProgCached four;
                DynProgCached five;
                four.Reserve(4, window);
                baseline.Reserve(4, window);
                five.Reserve(5, window);
                for (auto* search : {&four, &baseline, &five}) {
                    search->SetPatchPeriod(patch);
                    search->Reset();
                }
                std::mt19937 random(7);
                for (int t = 0; t < 200; ++t) {
                    std::array<Candidate, 4> frame;
                    const auto given = std::span<const Candidate>(frame).first(c.make(random, t, frame));
                    const Candidate a = five.Step(given, {9.6f, 0.25f});
                    for (auto* search : {&four, &baseline}) {
                        const Candidate b = search->Step(given, {9.6f, 0.25f});
                        ASSERT_EQ(Bits(a.position), Bits(b.position)) << t;
                        ASSERT_EQ(Bits(a.cost), Bits(b.cost)) << t;
                        ASSERT_EQ(Bits(a.confidence), Bits(b.confidence)) << t;
                        ASSERT_EQ(Bits(five.GetBestCost()), Bits(search->GetBestCost())) << t;
                        ASSERT_TRUE(std::ranges::equal(five.GetPath(), search->GetPath())) << t;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace DP
