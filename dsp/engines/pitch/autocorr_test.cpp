/*
 * Checks Autocorr from three sides: FFT lengths at worked sizes, values against slow
 * double-precision sums, and calls against one another. The comparisons with direct sums scale
 * their tolerance by lag 0, so it follows the frame's level. The later tests look at what an
 * object carries from call to call and at what it writes past the requested lags, with some
 * outputs prefilled so that an untouched slot shows.
 */
#include "dsp/engines/pitch/autocorr.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/pitch/pitch_test_signals_test_support.h"

namespace DSP {
namespace {

constexpr double kPi = 3.141592653589793;

using Testing::Noise;

// The inverse cosine transform of a spectrum taken by a direct DFT of the zero-padded frame.
std::vector<double> DirectCosineOfSpectrum(const std::vector<double>& x, std::uint32_t fftLength,
                                           bool power) {
    const std::uint32_t h = fftLength / 2;
    std::vector<double> bins(h + 1);
    for (std::uint32_t j = 0; j <= h; ++j) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            re += x[i] * std::cos(2.0 * kPi * j * i / fftLength);
            im -= x[i] * std::sin(2.0 * kPi * j * i / fftLength);
        }
        bins[j] = power ? re * re + im * im : std::sqrt(re * re + im * im);
    }
    std::vector<double> out(x.size());
    for (std::size_t k = 0; k < out.size() && k <= h; ++k) {
        // Bins 0 and L/2 occur once in the full spectrum and the others twice, so the ends get
        // half weight; the alternating sign is cos(πk) for the last bin. The sum comes to L/2
        // times the normalised inverse transform, and the magnitude test expects that scale.
        double s = (bins[0] + ((k % 2) ? -bins[h] : bins[h])) / 2.0;
        for (std::uint32_t j = 1; j < h; ++j)
            s += bins[j] * std::cos(kPi * j * k / h);
        out[k] = s;
    }
    return out;
}

TEST(Autocorr, FftLengthCoversFrameAndLags) {
    struct Case {
        std::uint32_t n, lag, fft;
    };
    // N + lag is 280, 8, 9, 308 and 200: a sum of 8 gets the short length, 9 already needs 16, and
    // the all-ones lag stands for the frame's own 100.
    for (const Case c : {Case{180, 100, 512}, Case{4, 4, 8}, Case{5, 4, 16}, Case{198, 110, 512},
                         Case{100, Autocorr::kFrameLengthLag, 256}}) {
        Autocorr a;
        a.Prepare(c.n, c.lag, 0);
        EXPECT_EQ(a.GetFftLength(), c.fft) << c.n << " " << c.lag;
    }
}

TEST(Autocorr, PowerOfAConstantFrameIsOneOnceTheWindowIsDividedOut) {
    // Prepare fills its table by running this same call on ones, so each lag compared is the
    // window's autocorrelation times its own reciprocal.
    Autocorr a;
    a.Prepare(180, 100, 0);
    std::vector<float> ones(180, 1.0f), out(180);
    a.PowerAutocorrelation(ones.data(), out.data());
    // Near k = N the window's autocorrelation falls towards 1e-12 and single precision no longer divides
    // it out; up to three quarters of the frame it does.
    for (std::uint32_t k = 0; k < 135; ++k)
        ASSERT_NEAR(out[k], 1.0f, 2e-3f) << k;
}

TEST(Autocorr, MagnitudeMatchesTheDirectTransform) {
    Autocorr a;
    a.Prepare(198, 110, 0);
    const auto frame = Noise(198, 7);
    std::vector<float> out(198);
    a.MagnitudeAutocorrelation(frame.data(), out.data());
    const auto direct = DirectCosineOfSpectrum(std::vector<double>(frame.begin(), frame.end()), 512, false);
    // Lag 0 adds the magnitudes without cancellation and is the largest value, which gives a
    // usable tolerance where other lags come close to zero.
    for (std::size_t k = 0; k < out.size(); ++k)
        ASSERT_NEAR(out[k], direct[k], 1e-3 * std::fabs(direct[0])) << k;
}

TEST(Autocorr, PowerIsTheLinearAutocorrelationOfTheWindowedFrame) {
    const std::uint32_t n = 180;
    Autocorr a;
    a.Prepare(n, 100, 0);
    const auto frame = Noise(n, 9);
    std::vector<float> out(n), ones(n, 1.0f), rw(n);
    a.PowerAutocorrelation(frame.data(), out.data());
    std::vector<double> w(n);
    for (std::uint32_t i = 0; i < n; ++i)
        w[i] = 1.0 - std::cos(2.0 * kPi * (i + 0.5) / n);
    // Frame plus lag reaches at most 280, inside L = 512, so the padding keeps the circular
    // transform from wrapping and plain sums over i + k < n apply. The transform's scale cancels
    // because the window's table went through it too.
    for (std::uint32_t k = 0; k <= 100; ++k) {
        double r = 0.0, rwin = 0.0;
        for (std::uint32_t i = 0; i + k < n; ++i) {
            r += frame[i] * w[i] * frame[i + k] * w[i + k];
            rwin += w[i] * w[i + k];
        }
        ASSERT_NEAR(out[k], r / rwin, 1e-3 * std::fabs(out[0])) << k;
    }
}

// Each call leaves the padding past the frame as it found it: a used object gives a fresh one's bits,
// whatever it transformed before, also where the lags past L/2 read 0.
TEST(Autocorr, EarlierCallsLeaveNoTrace) {
    struct SizeCase {
        std::uint32_t n, lag;
    };
    // L is 512, 256 and 16. For 198 with lag 10 only lags 0 … 128 are meaningful, which brings in
    // the zeroed tail.
    for (const SizeCase c : {SizeCase{198, 110}, SizeCase{198, 10}, SizeCase{5, 4}}) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.lag);
        Autocorr fresh, used;
        fresh.Prepare(c.n, c.lag, 0);
        used.Prepare(c.n, c.lag, 0);
        const auto frame = Noise(c.n, 3);
        std::vector<float> expected(c.n), out(c.n), scratch(c.n);
        fresh.MagnitudeAutocorrelation(frame.data(), expected.data());
        // With L = 512 the powers fill 257 work slots, 59 of them past the frame; if they were not
        // cleared, the next frame would be transformed with leftovers as its padding.
        used.PowerAutocorrelation(Noise(c.n, 4).data(), scratch.data());
        used.MagnitudeAutocorrelation(frame.data(), out.data());
        EXPECT_EQ(out, expected) << "after the power autocorrelation";
        used.MagnitudeAutocorrelation(Noise(c.n, 5).data(), scratch.data());
        used.MagnitudeAutocorrelation(frame.data(), out.data());
        EXPECT_EQ(out, expected) << "after another frame";
    }
}

// Asking for fewer lags gives the full call's bits at those lags, in place too, and zeros past them; past
// L/2 + 1 (198 + 110 → L = 512: 257) and past N nothing changes.
TEST(Autocorr, FewerLagsGiveTheFullBitsAndZerosPastThem) {
    struct LagCase {
        const char* name;
        std::uint32_t n, maxLag, lags;
    };
    // 400 + 100 gives L = 512, so the request for 390 lags stops at 257 and both outputs are zero
    // from there; the request for 500 stops at the frame's 198.
    const LagCase cases[] = {
        {"none", 198, 110, 0},
        {"lag 0 only", 198, 110, 1},
        {"an even count", 198, 110, 112},
        {"an odd count (the estimator's M + 2)", 198, 111, 113},
        {"all but one", 198, 110, 197},
        {"all", 198, 110, 198},
        {"more than the frame", 198, 110, 500},
        {"past the meaningful lags", 400, 100, 390},
        {"a short frame", 5, 4, 3},
    };
    for (const LagCase& c : cases) {
        SCOPED_TRACE(c.name);
        Autocorr a;
        a.Prepare(c.n, c.maxLag, 0);
        const auto frame = Noise(c.n, 11);
        std::vector<float> full(c.n), out(c.n, -99.0f), inPlace = frame;
        a.MagnitudeAutocorrelation(frame.data(), full.data());
        a.MagnitudeAutocorrelation(frame.data(), out.data(), c.lags);
        a.MagnitudeAutocorrelation(inPlace.data(), inPlace.data(), c.lags);
        for (std::uint32_t k = 0; k < c.n; ++k) {
            const float wanted = k < c.lags ? full[k] : 0.0f;
            // Comparing bits also tells −0 from +0, which float equality would let pass.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(out[k]), std::bit_cast<std::uint32_t>(wanted)) << k;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(inPlace[k]), std::bit_cast<std::uint32_t>(wanted)) << k;
        }
    }
}

TEST(Autocorr, SilenceGivesZeros) {
    Autocorr a;
    a.Prepare(198, 110, 0);
    std::vector<float> frame(198, 0.0f), out(198, 1.0f);
    a.MagnitudeAutocorrelation(frame.data(), out.data());
    for (const float v : out)
        ASSERT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace DSP
