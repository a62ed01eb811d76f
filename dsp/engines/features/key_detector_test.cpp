#include "dsp/engines/features/key_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/features/features_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::AutoHarmonize {
namespace {

constexpr float kRate = 44100.0f;
constexpr uint32_t kN = 4096;  // the harmony voices' analysis size at 44.1 and 48 kHz
constexpr uint32_t kBlock = kN / 8;

std::vector<float> Progression(const std::vector<std::vector<int>>& chords, double chordSeconds,
                               int repeats) {
    return FeatureExtraction::Testing::Progression(chords, chordSeconds, repeats, kRate);
}

std::vector<std::vector<int>> Cadence(int tonic, KeyDetector::Mode mode) {
    return FeatureExtraction::Testing::Cadence(tonic, mode == KeyDetector::Mode::kMajor);
}

void Feed(KeyDetector& detector, const std::vector<float>& signal) {
    for (std::size_t start = 0; start + kBlock <= signal.size(); start += kBlock)
        detector.Accumulate(signal.data() + start, kBlock);
}

class KeyDetectorTest : public testing::Test {
protected:
    void SetUp() override {
        pool.Reserve(KeyDetector::ScratchBytes(kN, 3));
        detector.PrepareSpectrumRing();
    }

    DSP::TestElementHost pool;
    KeyDetector detector{kRate, kN, &pool, 440.0f};
};

TEST(KeyDetector, FrameLengthCoversAbout65MillisecondsAtEveryRate) {
    constexpr std::pair<float, uint32_t> kCases[] = {{22050.0f, 2048}, {44100.0f, 4096}, {48000.0f, 4096},
                                                     {88200.0f, 8192}, {96000.0f, 8192}, {8000.0f, 1024},
                                                     {0.0f, 8}};
    for (const auto& [rate, n] : kCases)
        EXPECT_EQ(KeyDetector::FrameLengthForRate(rate), n) << rate;
}

TEST_F(KeyDetectorTest, SizesFollowTheFrameLength) {
    EXPECT_EQ(KeyDetector::ScratchBytes(4096, 3), 4u * (4098u + 36u));
    EXPECT_EQ(KeyDetector::ScratchBytes(8, 3), 4u * (24u + 36u));  // at least 24 floats of spectrum scratch
    EXPECT_EQ(detector.GetBlockLength(), 512u);
    EXPECT_EQ(detector.GetSpectrumRingLength(), 193u);
    const KeyDetector small(22050.0f, 2048, nullptr, 440.0f);
    EXPECT_EQ(small.GetSpectrumRingLength(), 97u);
}

TEST_F(KeyDetectorTest, WithoutFramesEveryKeyScoresZero) {
    const auto ranked = detector.RankKeys();
    ASSERT_EQ(ranked.size(), 24u);
    std::set<std::pair<uint32_t, KeyDetector::Mode>> keys;
    for (const auto& candidate : ranked) {
        EXPECT_EQ(candidate.score, 0.0f);
        keys.insert({candidate.root, candidate.mode});
    }
    EXPECT_EQ(keys.size(), 24u);
}

// Every major and minor key, from F#3 up: the learnt root and mode are right for each, and the winner
// leads the runner-up (relative, dominant or subdominant key) by a margin that is reported.
TEST_F(KeyDetectorTest, LearnsTheKeyOfChordProgressionsInEveryKey) {
    constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    double smallestMargin[2] = {1.0, 1.0};
    for (int tonic = 54; tonic < 66; ++tonic) {
        for (const KeyDetector::Mode mode : {KeyDetector::Mode::kMajor, KeyDetector::Mode::kMinor}) {
            const bool major = mode == KeyDetector::Mode::kMajor;
            SCOPED_TRACE(std::string(kNames[tonic % 12]) + (major ? " major" : " minor"));
            detector.Reset();
            Feed(detector, Progression(Cadence(tonic, mode), 1.0, 3));
            const auto ranked = detector.RankKeys();
            ASSERT_EQ(ranked.size(), 24u);
            EXPECT_EQ(ranked[0].root, static_cast<uint32_t>(tonic % 12));
            EXPECT_EQ(ranked[0].mode, mode);
            for (std::size_t i = 1; i < ranked.size(); ++i)
                EXPECT_GE(ranked[i - 1].score, ranked[i].score);
            const double margin = 1.0 - ranked[1].score / ranked[0].score;
            EXPECT_GT(margin, 0.005);
            smallestMargin[major ? 0 : 1] = std::min(smallestMargin[major ? 0 : 1], margin);
        }
    }
    std::printf("[ key      ] smallest lead over the runner-up: major %.1f %%, minor %.1f %%\n",
                100.0 * smallestMargin[0], 100.0 * smallestMargin[1]);
}

// The chroma of a block comes from the spectrum stored K − 1 blocks earlier: K − 1 blocks of a steady
// tone add nothing (the ring still held the zeros of the reset); the silence after them then adds the
// tone's pitch class.
TEST_F(KeyDetectorTest, ChromaReadsTheSpectrumOfKMinusOneBlocksAgo) {
    const uint32_t k = detector.GetSpectrumRingLength();
    const auto tone = FeatureExtraction::Testing::Sine(kBlock * (k - 1), kRate, 440.0, 0.5);
    Feed(detector, tone);
    EXPECT_EQ(detector.GetFrameCount(), k - 1);
    for (const double value : detector.GetAccumulator())
        EXPECT_EQ(value, 0.0);
    // the drop into silence is novel for a few blocks; the steady silence after it is not
    const std::vector<float> silence(kBlock * 20, 0.0f);
    Feed(detector, silence);
    const auto accumulator = detector.GetAccumulator();
    EXPECT_EQ(std::max_element(accumulator.begin(), accumulator.end()) - accumulator.begin(), 0);  // A
    EXPECT_GE(accumulator[0], 5.0);  // each counted block adds a normalised chroma: 1 at A
}

// Blocks the novelty gate rejects count as frames but add nothing. A twin novelty detector on the same
// input tells which blocks those are.
TEST_F(KeyDetectorTest, NovelFramesCountButAddNothing) {
    FeatureExtraction::SpectralNoveltyDetector twin(kRate, kN, 8, nullptr);
    std::mt19937 random(14);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const uint32_t k = detector.GetSpectrumRingLength();
    std::vector<float> block(kBlock);
    int gated = 0, counted = 0;
    for (uint32_t b = 0; b < k + 200; ++b) {
        // a steady tone with a burst of noise of one to three blocks every 30 blocks
        const uint32_t phase = (b + 30 - k % 30) % 30;
        const bool burst = b > k && phase < 1 + random() % 3;
        for (uint32_t i = 0; i < kBlock; ++i) {
            const double t = static_cast<double>(b * kBlock + i) / kRate;
            block[i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 330.0 * t)) +
                       (burst ? noise(random) : 0.0f);
        }
        const std::vector<double> before(detector.GetAccumulator().begin(), detector.GetAccumulator().end());
        detector.Accumulate(block.data(), kBlock);
        const float score = twin.Analyze({block.data(), kBlock});
        const std::vector<double> after(detector.GetAccumulator().begin(), detector.GetAccumulator().end());
        if (b < k) continue;  // the ring still holds reset zeros
        if (score >= KeyDetector::kNoveltyLimit) {
            ++gated;
            EXPECT_EQ(after, before) << "block " << b;
        } else {
            ++counted;
            EXPECT_NE(after, before) << "block " << b;
        }
    }
    EXPECT_EQ(detector.GetFrameCount(), k + 200);
    EXPECT_GT(gated, 10);
    EXPECT_GT(counted, 10);
}

// The ring exists only once learning is prepared: before, steady frames count but add nothing; preparing it
// while frames arrive starts the learning without a heap call on the audio side.
TEST(KeyDetector, LearnsOnlyOnceItsRingIsPrepared) {
    DSP::TestElementHost pool;
    pool.Reserve(KeyDetector::ScratchBytes(kN, 3));
    KeyDetector detector(kRate, kN, &pool, 440.0f);
    EXPECT_FALSE(detector.HasSpectrumRing());
    const auto signal = Progression(Cadence(60, KeyDetector::Mode::kMajor), 0.5, 1);
    DSP::Testing::StartCountingAllocations();
    Feed(detector, signal);
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    EXPECT_GT(detector.GetFrameCount(), 0u);
    for (const double value : detector.GetAccumulator())
        EXPECT_EQ(value, 0.0);
    detector.PrepareSpectrumRing();
    ASSERT_TRUE(detector.HasSpectrumRing());
    Feed(detector, Progression(Cadence(60, KeyDetector::Mode::kMajor), 1.0, 3));
    const auto best = detector.RankKeys().front();
    EXPECT_EQ(best.root, 0u);
    EXPECT_EQ(best.mode, KeyDetector::Mode::kMajor);
}

TEST_F(KeyDetectorTest, LearningAllocatesNothing) {
    const auto signal = Progression(Cadence(60, KeyDetector::Mode::kMajor), 0.5, 1);
    DSP::Testing::StartCountingAllocations();
    Feed(detector, signal);
    const auto ranked = detector.RankKeys();
    detector.Reset();
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
    EXPECT_EQ(ranked.size(), 24u);
    EXPECT_EQ(pool.GetUsedBytes(), 0u);
    EXPECT_EQ(detector.GetFrameCount(), 0u);
}

}  // namespace
}  // namespace DSP::AutoHarmonize
