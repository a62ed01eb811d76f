#include "dsp/engines/features/chroma_histogram.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/test_support/allocation_counter.h"

namespace DSP::FeatureExtraction {
namespace {

// N = 4096 at 45056 Hz puts bin j at 11·j Hz: 440 Hz is bin 40, 220 Hz bin 20, 880 Hz bin 80.
class ChromaHistogramTest : public testing::Test {
protected:
    static constexpr uint32_t kN = 4096;
    static constexpr float kRate = 45056.0f;

    void SetUp() override { chroma.Prepare(2, kRate, kN, kN); }

    // A symmetric peak of height `height` on bin `bin` of `channel`.
    void Peak(uint32_t channel, uint32_t bin, float height) {
        float* s = spectrum.data() + channel * (kN / 2 + 1);
        s[bin] = height;
        s[bin - 1] = s[bin + 1] = height / 2;
    }

    std::vector<float> Run() {
        std::vector<float> out(chroma.GetResultSize(), -1.0f);
        const FeatureView input{spectrum.data(), spectrum.size()};
        DSP::Testing::StartCountingAllocations();
        chroma.Calculate(nullptr, {&input, 1}, {out.data(), out.size()});
        EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
        return out;
    }

    ChromaHistogram chroma{3, 440.0f};
    std::vector<float> spectrum = std::vector<float>(2 * (kN / 2 + 1), 0.0f);
};

TEST_F(ChromaHistogramTest, PreparesPeakRangeAndSize) {
    EXPECT_EQ(chroma.GetResultSize(), 72u);
    EXPECT_EQ(chroma.GetLowestPeakBin(), 9u);     // 100 Hz / 11 Hz = 9.09
    EXPECT_EQ(chroma.GetHighestPeakBin(), 455u);  // 5000 Hz / 11 Hz = 454.5, half rounds up
}

TEST_F(ChromaHistogramTest, PeakAt440FillsBinZeroAndHalfItsNeighbours) {
    Peak(0, 40, 3.0f);
    const auto h = Run();
    EXPECT_FLOAT_EQ(h[0], 1.0f);
    EXPECT_NEAR(h[1], 0.5f, 1e-5f);  // a third of a semitone: cos²(π/4)
    EXPECT_NEAR(h[35], 0.5f, 1e-5f);
    EXPECT_NEAR(h[2], 0.0f, 1e-5f);  // the kernel ends at ±2/3 semitone
    EXPECT_NEAR(h[34], 0.0f, 1e-5f);
    EXPECT_TRUE(std::all_of(h.begin() + 3, h.begin() + 34, [](float v) { return v == 0.0f; }));
    // the second channel had no peak: all zeros, no normalisation
    EXPECT_TRUE(std::all_of(h.begin() + 36, h.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(ChromaHistogramTest, OctavesFoldIntoOneBin) {
    Peak(0, 20, 1.0f);  // 220 Hz
    Peak(1, 80, 1.0f);  // 880 Hz
    const auto h = Run();
    EXPECT_FLOAT_EQ(h[0], 1.0f);
    EXPECT_FLOAT_EQ(h[36], 1.0f);
    EXPECT_NEAR(h[1], 0.5f, 1e-4f);
    EXPECT_NEAR(h[37], 0.5f, 1e-4f);
}

TEST_F(ChromaHistogramTest, PeaksOutside100To5000HzAreIgnored) {
    Peak(0, 6, 1.0f);    // 66 Hz
    Peak(0, 600, 1.0f);  // 6600 Hz
    const auto h = Run();
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](float v) { return v == 0.0f; }));
}

// A peak between bins is placed by its parabola: C5 (523.25 Hz) lies three semitones above A, bin 9.
TEST_F(ChromaHistogramTest, InterpolatesPeaksBetweenBins) {
    float* s = spectrum.data();
    s[47] = 0.8f;
    s[48] = 1.0f;  // 528 Hz, the true peak a little below
    s[46] = 0.3f;
    s[49] = 0.6f;
    const auto h = Run();
    EXPECT_EQ(std::max_element(h.begin(), h.begin() + 36) - h.begin(), 9);
}

}  // namespace
}  // namespace DSP::FeatureExtraction
