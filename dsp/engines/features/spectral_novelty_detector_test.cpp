#include "dsp/engines/features/spectral_novelty_detector.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/features/features_test_support.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::FeatureExtraction {
namespace {

using Testing::Sine;

constexpr float kRate = 44100.0f;
constexpr uint32_t kN = 1024;

float Analyze(SpectralNoveltyDetector& detector, std::vector<float>& block) {
    return detector.Analyze({block.data(), block.size()});
}

TEST(SpectralNoveltyDetector, SilenceScoresZero) {
    SpectralNoveltyDetector detector(kRate, kN, 8, nullptr);
    std::vector<float> silence(kN / 8, 0.0f);
    for (int call = 0; call < 20; ++call)
        EXPECT_EQ(Analyze(detector, silence), 0.0f) << "call " << call;
}

// Whole frames of one steady tone: each new frame enters the later half of the judged frame's
// neighbourhood while the earlier half still holds the zeros of the reset, for six calls.
TEST(SpectralNoveltyDetector, SteadyFramesArePositiveForSixCallsThenZero) {
    for (const bool withPool : {false, true}) {
        SCOPED_TRACE(withPool ? "pool" : "own scratch");
        DSP::TestElementHost pool;
        pool.Reserve(8 * (kN + 2));
        SpectralNoveltyDetector detector(kRate, kN, 8, withPool ? &pool : nullptr);
        auto tone = Sine(kN, kRate, 1000.0, 0.5);
        for (int round = 0; round < 2; ++round) {
            for (int call = 1; call <= 10; ++call) {
                const float score = Analyze(detector, tone);
                if (call <= 6)
                    EXPECT_GT(score, 0.01f) << "call " << call;
                else
                    EXPECT_NEAR(score, 0.0f, 1e-5f) << "call " << call;
            }
            detector.Reset();  // the second round starts from silence again
        }
        EXPECT_EQ(pool.GetUsedBytes(), 0u);
    }
}

// The drop from a steady tone into silence mirrors the rise into it, at a tenth of its weight.
TEST(SpectralNoveltyDetector, ADropWeighsATenthOfARise) {
    SpectralNoveltyDetector detector(kRate, kN, 8, nullptr);
    auto tone = Sine(kN, kRate, 700.0, 0.5);
    std::vector<float> silence(kN, 0.0f);
    std::vector<float> rise, fall;
    for (int call = 0; call < 7; ++call)
        rise.push_back(Analyze(detector, tone));
    for (int call = 0; call < 7; ++call)
        fall.push_back(Analyze(detector, silence));
    // After seven steady frames the ring is full of the tone: the fall's frames replace it one by one as
    // the rise's replaced the zeros.
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(fall[i], 0.1f * rise[i], 1e-4f * rise[i] + 1e-7f);
    }
    EXPECT_GT(rise[0], 0.0f);
}

struct EdgeCase {
    const char* name;
    float rate;
    uint32_t n;
};

TEST(SpectralNoveltyDetector, BandEdgesAreRoundedBinsUpToHalfTheFrame) {
    for (const auto& c : {EdgeCase{"44.1 kHz, 4096", 44100.0f, 4096}, EdgeCase{"8 kHz, 512", 8000.0f, 512}}) {
        SCOPED_TRACE(c.name);
        SpectralNoveltyDetector detector(c.rate, c.n, 8, nullptr);
        const auto& edges = detector.GetBandEdgeBins();
        if (c.n == 4096) {
            EXPECT_EQ(edges.back(), 1440u);  // 15500 Hz: 1439.7
            EXPECT_EQ(edges[1], 9u);         // 100 Hz: 9.29
            EXPECT_EQ(edges[5], 47u);        // 510 Hz: 47.36
            for (std::size_t b = 0; b + 1 < edges.size(); ++b)
                EXPECT_LT(edges[b], edges[b + 1]) << "band " << b << " is empty";
        } else {
            // 4400 Hz and above lie beyond 4 kHz: all at the last bin, so those bands are empty
            for (std::size_t e = 18; e < edges.size(); ++e)
                EXPECT_EQ(edges[e], 256u) << "edge " << e;
            EXPECT_EQ(edges[17], 237u);  // 3700 Hz: 236.8
        }
    }
}

// At 8 kHz the empty top bands add nothing: the score stays finite and steady frames still reach 0.
TEST(SpectralNoveltyDetector, EmptyBandsContributeNothing) {
    SpectralNoveltyDetector detector(8000.0f, 512, 8, nullptr);
    auto tone = Sine(512, 8000.0, 440.0, 0.5);
    float score = 0.0f;
    for (int call = 0; call < 8; ++call) {
        score = Analyze(detector, tone);
        EXPECT_TRUE(std::isfinite(score));
    }
    EXPECT_NEAR(score, 0.0f, 1e-5f);
}

// The callback gets the fine spectrum before smoothing: a tone's energy stays on its own bins, where
// smoothing across frequency would spread it over a critical band.
TEST(SpectralNoveltyDetector, CallbackSeesTheRawFineSpectrum) {
    SpectralNoveltyDetector detector(kRate, kN, 8, nullptr);
    std::vector<float> seen;
    int calls = 0;
    detector.SetSpectrumCallback([&](FeatureView spectrum) {
        seen.assign(spectrum.data, spectrum.data + spectrum.count);
        ++calls;
    });
    const double binHz = kRate / kN;
    auto tone = Sine(kN, kRate, 40 * binHz);
    (void)Analyze(detector, tone);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(seen.size(), kN / 2 + 1);
    const auto peak = std::max_element(seen.begin(), seen.end());
    EXPECT_EQ(peak - seen.begin(), 40);
    EXPECT_LT(seen[60], 1e-6f * *peak);
    EXPECT_LT(seen[20], 1e-6f * *peak);
}

// Frames no caller uses stay inside their buffers: a sub-frame of one sample, a frame that is no power of
// two, and blocks longer than the frame (cut to its last N samples).
TEST(SpectralNoveltyDetector, OddSizesStayInBounds) {
    DSP::TestElementHost pool;
    pool.Reserve(8 * 2048);
    for (const uint32_t n : {8u, 1000u})
        for (ProcessingMemoryPool* source :
             {static_cast<ProcessingMemoryPool*>(nullptr), static_cast<ProcessingMemoryPool*>(&pool)}) {
            SCOPED_TRACE(n);
            SpectralNoveltyDetector detector(kRate, n, 8, source);
            auto block = Sine(3 * n, kRate, 500.0);
            for (int call = 0; call < 10; ++call)
                EXPECT_TRUE(std::isfinite(Analyze(detector, block)));
            EXPECT_NEAR(Analyze(detector, block), 0.0f, 1e-5f);  // the same last N samples every call
        }
}

TEST(SpectralNoveltyDetector, AnalyzeAllocatesNothing) {
    DSP::TestElementHost pool;
    pool.Reserve(8 * (kN + 2));
    for (ProcessingMemoryPool* source :
         {static_cast<ProcessingMemoryPool*>(nullptr), static_cast<ProcessingMemoryPool*>(&pool)}) {
        SpectralNoveltyDetector detector(kRate, kN, 8, source);
        int calls = 0;
        detector.SetSpectrumCallback([&calls](FeatureView) { ++calls; });
        auto block = Sine(kN / 8, kRate, 300.0);
        DSP::Testing::StartCountingAllocations();
        for (int call = 0; call < 16; ++call)
            (void)Analyze(detector, block);
        detector.Reset();
        EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
        EXPECT_EQ(calls, 16);
    }
}

}  // namespace
}  // namespace DSP::FeatureExtraction
