#include "platform/sigkit/fft.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fftw3.h>
#include <gtest/gtest.h>

#include "platform/sigkit/fft_test_support.h"
#include "platform/sigkit/fft_wisdom.h"
#include "platform/sigkit/memory.h"

namespace SigKit {
namespace {

std::vector<float> Noise(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(count);
    for (auto& s : samples)
        s = uniform(random);
    return samples;
}

// Bins 0 … N/2 of the direct DFT with kernel e^(-2πi jk/N), in double precision. The inner loop works on
// plain doubles through raw pointers: the same sums, but in an unoptimised build std::complex's operators
// and the vectors' checked accesses are calls, and N²/2 of them took most of the test program's time.
std::vector<std::complex<double>> DirectDft(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<double> cosines(n), sines(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        cosines[i] = std::cos(angle);
        sines[i] = std::sin(angle);
    }
    const float* samples = x.data();
    const double* re = cosines.data();
    const double* im = sines.data();
    std::vector<std::complex<double>> bins(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        double sumRe = 0.0, sumIm = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t t = (j * k) & (n - 1);
            const double value = samples[j];
            sumRe += value * re[t];
            sumIm += value * im[t];
        }
        bins[k] = {sumRe, sumIm};
    }
    return bins;
}

TEST(RealFft, MatchesDirectDftForEveryOrderUpTo15) {
    for (std::uint32_t order = 1; order <= 15; ++order) {
        SCOPED_TRACE(order);
        const std::size_t n = std::size_t{1} << order;
        const PlannedFft fft(order);
        ASSERT_NE(fft.setup, nullptr);
        const auto x = Noise(n, order);
        std::vector<float> packed(n + 2);
        fft.Forward(x.data(), packed.data());

        const auto expected = DirectDft(x);
        double errorSquares = 0.0, signalSquares = 0.0;
        for (std::size_t k = 0; k <= n / 2; ++k) {
            errorSquares += std::norm(std::complex<double>(packed[2 * k], packed[2 * k + 1]) - expected[k]);
            signalSquares += std::norm(expected[k]);
        }
        // Single-precision FFT error grows about with log2 N times the rounding unit.
        EXPECT_LT(std::sqrt(errorSquares / signalSquares), 2e-7 * order) << "relative rms error";
        EXPECT_EQ(packed[1], 0.0f);
        EXPECT_EQ(packed[n + 1], 0.0f);
    }
}

TEST(RealFft, InverseOfForwardReturnsTheInput) {
    for (std::uint32_t order = 0; order <= 15; ++order) {
        SCOPED_TRACE(order);
        const std::size_t n = std::size_t{1} << order;
        const PlannedFft fft(order);
        ASSERT_NE(fft.setup, nullptr);
        const auto x = Noise(n, 100 + order);
        std::vector<float> packed(n + 2), back(n);
        fft.Forward(x.data(), packed.data());
        fft.Inverse(packed.data(), back.data());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], x[i], 1e-6 * (order + 1)) << "sample " << i;
    }
}

// The planner is freed only when no plan could still use it, and planning works again afterwards.
TEST(RealFft, PlannerIsReleasedOnlyWhenNoPlanLives) {
    {
        const PlannedFft held(6);
        ASSERT_NE(held.setup, nullptr);
        EXPECT_FALSE(ReleasePlannerWhenIdle());
        const auto x = Noise(64, 5);
        std::vector<float> packed(66), back(64);
        held.Forward(x.data(), packed.data());
        held.Inverse(packed.data(), back.data());
        EXPECT_NEAR(back[17], x[17], 1e-5) << "the live plan still works after the refused release";
    }
    EXPECT_TRUE(ReleasePlannerWhenIdle());
    const PlannedFft again(6);
    ASSERT_NE(again.setup, nullptr);
    const auto x = Noise(64, 6);
    std::vector<float> packed(66), back(64);
    again.Forward(x.data(), packed.data());
    again.Inverse(packed.data(), back.data());
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(back[i], x[i], 1e-5) << i;
}

// Setups of one order share their plans: one released early leaves the others transforming as before,
// whichever directions each planned, and the planner stays until the last is gone. A forward-only setup
// refuses the inverse and leaves the destination alone.
TEST(RealFft, SetupsOfOneOrderOutliveEachOther) {
    const auto x = Noise(256, 8);
    for (const auto& [early, kept] : {std::pair{FftDirections::kBoth, FftDirections::kBoth},
                                     std::pair{FftDirections::kBoth, FftDirections::kForwardOnly},
                                     std::pair{FftDirections::kForwardOnly, FftDirections::kBoth}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(early) << " released before " << static_cast<int>(kept));
        std::vector<float> first(258), later(258), back(256, 7.0f);
        {
            auto released = std::make_unique<PlannedFft>(8, early);
            const PlannedFft staying(8, kept);
            ASSERT_NE(released->setup, nullptr);
            ASSERT_NE(staying.setup, nullptr);
            staying.Forward(x.data(), first.data());
            released.reset();
            EXPECT_FALSE(ReleasePlannerWhenIdle());
            staying.Forward(x.data(), later.data());
            EXPECT_EQ(std::memcmp(first.data(), later.data(), later.size() * sizeof(float)), 0);
            if (kept == FftDirections::kBoth) {
                staying.Inverse(later.data(), back.data());
                EXPECT_NEAR(back[200], x[200], 1e-5);
            } else {
                EXPECT_EQ(InverseRealFromPacked(later.data(), back.data(), staying.setup, staying.work.get()),
                          FftStatus::kNoPlan);
                EXPECT_EQ(back[200], 7.0f);
            }
        }
        EXPECT_TRUE(ReleasePlannerWhenIdle());
    }
}

TEST(RealFft, PackedSpectrumOfEightSamplesTakesTenFloats) {
    const PlannedFft fft(3);
    const std::vector<float> x = {1, 2, 3, 4, -1, 0.5f, 7, -2};
    std::vector<float> packed(16, 99.0f);
    fft.Forward(x.data(), packed.data());
    EXPECT_EQ(packed[1], 0.0f);
    EXPECT_EQ(packed[9], 0.0f);
    EXPECT_FLOAT_EQ(packed[0], 14.5f);  // bin 0 is the sum
    EXPECT_FLOAT_EQ(packed[8], 5.5f);   // bin 4 is the alternating sum
    for (std::size_t i = 10; i < packed.size(); ++i)
        EXPECT_EQ(packed[i], 99.0f) << i;
}

// Buffers at any alignment, and the same buffer for both sides, give the bits of the aligned, separate case.
TEST(RealFft, LayoutOfTheBuffersDoesNotChangeTheResult) {
    constexpr std::uint32_t kOrder = 9;
    constexpr std::size_t kN = 1 << kOrder;
    const PlannedFft fft(kOrder);
    const auto x = Noise(kN, 7);

    AlignedPtr<float[]> source{MallocFloat(kN + 8)}, destination{MallocFloat(kN + 8)};
    std::copy(x.begin(), x.end(), source.get());
    std::vector<float> reference(kN + 2), referenceBack(kN);
    fft.Forward(source.get(), reference.data());
    fft.Inverse(reference.data(), referenceBack.data());

    struct LayoutCase {
        const char* name;
        std::size_t sourceOffset, destinationOffset;
        bool inPlace;
    };
    constexpr LayoutCase kCases[] = {
        {"aligned", 0, 0, false},
        {"misaligned source", 1, 0, false},
        {"misaligned destination", 0, 3, false},
        {"both misaligned", 1, 1, false},
        {"in place", 0, 0, true},
        {"in place, misaligned", 1, 1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        float* in = source.get() + c.sourceOffset;
        float* out = c.inPlace ? in : destination.get() + c.destinationOffset;
        std::copy(x.begin(), x.end(), in);
        fft.Forward(in, out);
        ASSERT_EQ(std::memcmp(out, reference.data(), (kN + 2) * sizeof(float)), 0) << "forward";
        std::vector<float> spectrum(out, out + kN + 2);
        float* back = c.inPlace ? out : source.get() + c.sourceOffset;
        fft.Inverse(out, back);
        ASSERT_EQ(std::memcmp(back, referenceBack.data(), kN * sizeof(float)), 0) << "inverse";
        if (!c.inPlace) {
            EXPECT_EQ(std::memcmp(out, spectrum.data(), (kN + 2) * sizeof(float)), 0)
                << "inverse kept its source";
        }
    }
}

TEST(RealFft, RefusesWhatItCannotPlan) {
    EXPECT_TRUE(QueryRealFftSizes(kMaxFftOrder).has_value());
    EXPECT_FALSE(QueryRealFftSizes(kMaxFftOrder + 1).has_value());
    EXPECT_FALSE(QueryRealFftSizes(32).has_value());

    const auto sizes = QueryRealFftSizes(4);
    AlignedPtr<void> setupBuffer{Malloc(sizes->setupBytes)}, init{Malloc(sizes->initBytes)};
    EXPECT_EQ(InitRealFft(kMaxFftOrder + 1, setupBuffer.get(), init.get()), nullptr);
    EXPECT_EQ(InitRealFft(4, nullptr, init.get()), nullptr);
    EXPECT_EQ(InitRealFft(4, setupBuffer.get(), nullptr), nullptr);

    const PlannedFft fft(4);
    std::vector<float> data(18);
    EXPECT_EQ(ForwardRealToPacked(data.data(), data.data(), nullptr, fft.work.get()),
              FftStatus::kNullArgument);
    EXPECT_EQ(ForwardRealToPacked(data.data(), data.data(), fft.setup, nullptr), FftStatus::kNullArgument);
    EXPECT_EQ(InverseRealFromPacked(nullptr, data.data(), fft.setup, fft.work.get()),
              FftStatus::kNullArgument);
    EXPECT_EQ(RealFftOrder(*fft.setup), 4u);
}

// FFTW's printed plan of every order from `first` to `last`, forward then inverse, made on arrays aligned as
// the kit's; "none" where FFTW gives no plan (with kWisdomOnly, one the wisdom lacks).
std::vector<std::string> PrintedPlans(std::uint32_t first, std::uint32_t last, unsigned flags) {
    std::vector<std::string> printed;
    for (std::uint32_t order = first; order <= last; ++order) {
        const int n = 1 << order;
        const AlignedPtr<float[]> real{MallocFloat(static_cast<std::size_t>(n))};
        const AlignedPtr<float[]> packed{MallocFloat(static_cast<std::size_t>(n) + 2)};
        auto* spectrum = reinterpret_cast<fftwf_complex*>(packed.get());
        for (fftwf_plan plan : {fftwf_plan_dft_r2c_1d(n, real.get(), spectrum, flags),
                                fftwf_plan_dft_c2r_1d(n, spectrum, real.get(), flags)}) {
            if (plan == nullptr) {
                printed.emplace_back("none");
                continue;
            }
            char* text = fftwf_sprint_plan(plan);
            printed.emplace_back(text);
            std::free(text);
            fftwf_destroy_plan(plan);
        }
    }
    return printed;
}

// The wisdom built into the kit holds, for every order it covers, the very plans FFTW's own search makes
// on this machine (so plans taken from it change no result), and the kit hands it to every new planner.
TEST(RealFft, BuiltInWisdomHoldsThePlansTheSearchMakes) {
    const Detail::FftWisdom wisdom = Detail::BuiltInFftWisdom();
    if (wisdom.instructionSets != Detail::FftInstructionSets()) {
        GTEST_SKIP() << "the kit was built on a machine with other instruction sets; it searches here";
    }
    constexpr std::uint32_t kFirst = Detail::kFirstWisdomOrder, kLast = Detail::kLastWisdomOrder;
    constexpr unsigned kWisdomOnly = FFTW_ESTIMATE | FFTW_WISDOM_ONLY;
    ASSERT_TRUE(ReleasePlannerWhenIdle());
    fftwf_forget_wisdom();
    const std::vector<std::string> searched = PrintedPlans(kFirst, kLast, FFTW_ESTIMATE);
    ASSERT_EQ(searched.size(), 2 * (kLast - kFirst + 1));
    fftwf_forget_wisdom();
    ASSERT_EQ(PrintedPlans(kFirst, kFirst, kWisdomOnly), (std::vector<std::string>{"none", "none"}))
        << "without wisdom FFTW gives no plan from wisdom alone";
    ASSERT_EQ(fftwf_import_wisdom_from_string(wisdom.text), 1);
    const std::vector<std::string> recorded = PrintedPlans(kFirst, kLast, kWisdomOnly);
    for (std::size_t i = 0; i < searched.size(); ++i) {
        EXPECT_EQ(recorded[i], searched[i])
            << "order " << kFirst + i / 2 << (i % 2 == 0 ? " forward" : " inverse");
    }
    EXPECT_EQ(PrintedPlans(kLast + 1, kLast + 1, kWisdomOnly), (std::vector<std::string>{"none", "none"}))
        << "an order beyond the wisdom is searched";

    // A new planner (also one made again after a release) gets the wisdom with the kit's first plan.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ReleasePlannerWhenIdle());
        const PlannedFft first(6, FftDirections::kForwardOnly);
        ASSERT_NE(first.setup, nullptr);
        EXPECT_EQ(PrintedPlans(kFirst, kLast, kWisdomOnly), searched);
    }
}

}  // namespace
}  // namespace SigKit
