#include "dsp/engines/pitch/resampler.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/engines/pitch/granular_synth.h"
#include "dsp/engines/pitch/resampler_banks.h"

namespace DSP {
namespace {

constexpr double kResamplerPi = 3.141592653589793;

struct QualityCase {
    float halfWidth;
    std::uint32_t length, centreTaps, otherTaps;
    std::int32_t left, right;
    double phaseGainTolerance;  // the short bank's transition band straddles the input Nyquist frequency
};

TEST(Resampler, BankShapesOfBothQualities) {
    for (const QualityCase c :
         {QualityCase{3.0f, 24577, 7, 6, 3, 5, 3e-3}, QualityCase{8.0f, 65537, 17, 16, 8, 10, 1e-5}}) {
        SCOPED_TRACE(c.halfWidth);
        Resampler r;
        r.Design(c.halfWidth, 1.0f, 1.0f);
        const auto& bank = r.GetBank();
        EXPECT_EQ(r.GetPrototypeLength(), c.length);
        ASSERT_EQ(bank.records.size(), 4097u);
        EXPECT_EQ(bank.records[0].coefficients.size(), c.centreTaps);
        EXPECT_EQ(bank.records[4096].coefficients.size(), c.centreTaps);
        EXPECT_EQ(bank.records[4096].offset, bank.records[0].offset - 1);
        for (std::uint32_t k = 1; k < 4096; ++k)
            ASSERT_EQ(bank.records[k].coefficients.size(), c.otherTaps) << k;
        EXPECT_EQ(bank.leftExtent, c.left);
        EXPECT_EQ(bank.rightExtent, c.right);
        // Taps of each phase sum to about 1: unit gain at 0 Hz.
        for (const std::uint32_t k : {0u, 1u, 2048u, 4095u}) {
            double sum = 0.0;
            for (const float v : bank.records[k].coefficients)
                sum += v;
            EXPECT_NEAR(sum, 1.0, c.phaseGainTolerance) << k;
        }
    }
}

// The shared banks take their taps from the build: they must be what the design lays out, bit for bit,
// or every engine's output would change with the build.
TEST(Resampler, BuiltInBanksAreTheDesignsOfTheSharedBanks) {
    for (const float halfWidth : Orvane::kSharedBankHalfWidths) {
        SCOPED_TRACE(halfWidth);
        const auto parameters = Resampler::ParametersFor(Orvane::kSharedBankPhases, halfWidth, 1.0f, 1.0f);
        ASSERT_TRUE(parameters.has_value());
        const std::span<const float> built = Detail::BuiltInBankTaps(*parameters);
        ASSERT_FALSE(built.empty()) << "the shared bank's taps are built in";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(built.data()) % 64, 0u) << "rows a cache line apart";
        const Resampler::Bank designed =
            Resampler::LayOutBank(*parameters, Resampler::DesignPrototype(*parameters), {});
        ASSERT_EQ(built.size(), designed.taps.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < built.size(); ++i)
            differing +=
                std::bit_cast<std::uint32_t>(built[i]) != std::bit_cast<std::uint32_t>(designed.taps[i]);
        EXPECT_EQ(differing, 0u);
        // The shared bank reads them where they are, through the same records.
        const Resampler::Bank shared = Resampler::DesignBank(*parameters);
        EXPECT_EQ(shared.taps.data(), built.data());
        EXPECT_TRUE(shared.designedTaps.empty());
        ASSERT_EQ(shared.records.size(), designed.records.size());
        for (std::size_t k = 0; k < shared.records.size(); ++k) {
            ASSERT_EQ(shared.records[k].offset, designed.records[k].offset) << k;
            ASSERT_EQ(shared.records[k].coefficients.data() - shared.taps.data(),
                      designed.records[k].coefficients.data() - designed.taps.data())
                << k;
        }
    }
    // A design the build did not make is made when asked for.
    auto other = *Resampler::ParametersFor(Orvane::kSharedBankPhases, 3.0f, 2.0f, 1.0f);
    EXPECT_TRUE(Detail::BuiltInBankTaps(other).empty());
    EXPECT_FALSE(Resampler::DesignBank(other).designedTaps.empty());
    other = *Resampler::ParametersFor(Orvane::kSharedBankPhases, 3.0f, 1.0f, 1.0f);
    other.beta = std::nextafter(other.beta, 13.0f);
    EXPECT_TRUE(Detail::BuiltInBankTaps(other).empty()) << "a window that differs in its last bit";
    // Taps of another layout's size are no bank.
    const auto shared = *Resampler::ParametersFor(Orvane::kSharedBankPhases, 3.0f, 1.0f, 1.0f);
    const std::span<const float> built = Detail::BuiltInBankTaps(shared);
    EXPECT_TRUE(Resampler::LayOutBank(shared, {}, built.first(built.size() - 1)).taps.empty());
}

TEST(Resampler, DesignKeepsTheBankOnBadArgumentsAndWidensForDownsampling) {
    Resampler r;
    r.Design(3.0f, 1.0f, 1.0f);
    for (const auto bad :
         {std::array{0.0f, 1.0f, 1.0f}, std::array{3.0f, -1.0f, 1.0f}, std::array{3.0f, 1.0f, 0.0f}}) {
        r.Design(bad[0], bad[1], bad[2]);
        EXPECT_EQ(r.GetPrototypeLength(), 24577u);
    }
    r.Design(3.0f, 2.0f, 1.0f);
    EXPECT_EQ(r.GetPrototypeLength(), 49153u);
}

std::vector<float> Sine(std::uint32_t n, double cyclesPerSample) {
    std::vector<float> x(n);
    for (std::uint32_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::sin(2.0 * kResamplerPi * cyclesPerSample * i));
    return x;
}

TEST(Resampler, InterpolatesASineAndReadsAcrossTheRingEnds) {
    // 256 samples hold exactly 10 cycles, so the ring is seamless and every position has a true value.
    const std::uint32_t n = 256;
    const double f = 10.0 / n;
    const auto ring = Sine(n, f);
    for (const float halfWidth : {3.0f, 8.0f}) {
        SCOPED_TRACE(halfWidth);
        Resampler r;
        r.Design(halfWidth, 1.0f, 1.0f);
        // Measured: quality 1 within 5.1e-3 (−46 dB), quality 2 within 2.9e-5 (−90 dB) of the true sine.
        const double tolerance = halfWidth > 4.0f ? 5e-5 : 6e-3;
        EXPECT_NEAR(r.ReadOne(17.0, ring.data(), n), ring[17], halfWidth > 4.0f ? 2e-6 : 3e-3);
        for (double x = -3.3; x < n + 3.0; x += 0.37) {
            ASSERT_NEAR(r.ReadOne(x, ring.data(), n), std::sin(2.0 * kResamplerPi * f * x), tolerance) << x;
        }
    }
}

// Runs read inner phases from the bank's rows and the centre phases from their records; near the ends they
// wrap. Every way gives the single read's value.
TEST(Resampler, RunsNearTheEndsEqualSingleReads) {
    const std::uint32_t n = 300;
    const auto a = Sine(n, 0.013), b = Sine(n, 0.031);
    const float* input[2] = {a.data(), b.data()};
    for (const float halfWidth : {3.0f, 8.0f}) {
        Resampler r;
        r.Design(halfWidth, 1.0f, 1.0f);
        for (const double start : {0.2, 5.5, 120.25, 150.0, 280.0, 299.9}) {
            for (const double speed : {0.75, 1.0, 1.9, 0.0137}) {
                std::vector<float> left(40), right(40);
                float* output[2] = {left.data(), right.data()};
                r.ReadRun(input, 2, n, start, output, 40, speed);
                for (std::uint32_t k = 0; k < 40; ++k) {
                    double position = start + k * speed;
                    while (position >= n)
                        position -= n;
                    ASSERT_EQ(left[k], r.ReadOne(position, a.data(), n))
                        << halfWidth << " " << start << " " << speed << " " << k;
                    ASSERT_EQ(right[k], r.ReadOne(position, b.data(), n));
                }
            }
        }
    }
}

TEST(Resampler, DotProductSumsEveryLength) {
    std::vector<float> a(40), b(40);
    for (int i = 0; i < 40; ++i) {
        a[i] = 0.25f * (i + 1);
        b[i] = 1.0f / (1 << (i % 5));
    }
    for (std::uint32_t n = 0; n <= 40; ++n) {
        double sum = 0.0;
        for (std::uint32_t i = 0; i < n; ++i)
            sum += double{a[i]} * b[i];
        ASSERT_NEAR(Resampler::DotProduct(n, a.data(), b.data()), sum, 1e-5 * (1.0 + sum)) << n;
    }
}

// The stated order of additions: sixteen lanes while 16 values remain, then four, the rest lane by lane,
// lanes j, j + 4, j + 8, j + 12 paired, then the four sums paired. Vector code must round the same way.
float DotProductInStatedOrder(std::uint32_t count, const float* a, const float* b) {
    float lanes[16] = {};
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
        for (int j = 0; j < 16; ++j)
            lanes[j] += a[i + j] * b[i + j];
    for (; i + 4 <= count; i += 4)
        for (int j = 0; j < 4; ++j)
            lanes[j] += a[i + j] * b[i + j];
    for (int j = 0; i < count; ++i, ++j)
        lanes[j] += a[i] * b[i];
    float quads[4];
    for (int j = 0; j < 4; ++j)
        quads[j] = (lanes[j] + lanes[j + 4]) + (lanes[j + 8] + lanes[j + 12]);
    return (quads[0] + quads[1]) + (quads[2] + quads[3]);
}

TEST(Resampler, DotProductRoundsInTheStatedOrder) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> a(48), b(48);
    for (int trial = 0; trial < 50; ++trial) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = uniform(random);
            b[i] = uniform(random) * 1e-3f;
        }
        for (std::uint32_t n = 0; n <= 48; ++n) {
            // Offset by one: the ring and the taps are not aligned to vectors.
            const float got = Resampler::DotProduct(n, a.data() + (48 - n) % 2, b.data());
            const float expected = DotProductInStatedOrder(n, a.data() + (48 - n) % 2, b.data());
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << n;
        }
    }
}

struct RunCase {
    const char* name;
    double start, speed;
    std::uint64_t first;
    std::uint32_t count;
};

// Runs that the AVX2 path cuts into batches of eight outputs and chunks of eight batches.
constexpr RunCase kRunCases[] = {
    {"one output", 100.3, 1.0003, 0, 1},
    {"short of a batch", 100.3, 0.9997, 5, 7},
    {"a batch and one", 200.7, 1.3, 0, 9},
    {"a chunk and one", 300.1, 0.7, 3, 65},
    {"chunks and a part batch", 50.45, 1.0003, 11, 203},
    // Every output reads phase 0, which has no row: no batch reads rows.
    {"centre phase throughout", 40.0, 1.0, 0, 100},
    {"centre phase at twice the speed", 40.0, 2.0, 7, 100},
    // Outputs 10 to 13 read phase 0, in the second batch.
    {"centre phase in one batch", 21.0 - 3.0 / 4096, 1.0 + 0.25 / 4096, 0, 40},
    {"from a later index", 10.25, 0.5, 1000, 150},
    {"still", 77.7, 0.0, 0, 40},
    // Reads past the ring's end wrap, which no batch does.
    {"across the end", 900.5, 1.1, 0, 150},
    {"from before the start", -3.2, 1.0, 0, 30},
};

// The AVX2 runs must give the SSE2 runs' bits for both banks and a downsampling one (twelve taps), in the
// table's runs and in random ones inside the ring and across its ends, at speeds below, at and above 1.
TEST(Resampler, AvxRunsGiveTheSseBits) {
    if (!IsSupported(InstructionSet::kAvx2)) GTEST_SKIP() << "this processor has no AVX2";
    std::mt19937 random(54);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const std::uint32_t n = 1000;
    std::vector<float> a(n), b(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        a[i] = noise(random);
        b[i] = noise(random);
    }
    const float* input[2] = {a.data(), b.data()};
    std::vector<RunCase> runs(std::begin(kRunCases), std::end(kRunCases));
    std::uniform_real_distribution<double> where(0.0, n), speed(0.3, 2.5);
    for (int run = 0; run < 200; ++run) {
        const double start = where(random), step = run % 7 == 0 ? 1.0 : speed(random);
        const std::uint64_t first = run % 3 == 0 ? 0 : random() % 500;
        runs.push_back({"random", start, step, first, 64 + static_cast<std::uint32_t>(random() % 9)});
    }
    for (const auto& [halfWidth, outputRate] : {std::pair{3.0f, 1.0f}, {8.0f, 1.0f}, {3.0f, 2.0f}}) {
        SCOPED_TRACE(halfWidth * outputRate);
        Resampler narrow(4096, InstructionSet::kSse2), wide(4096, InstructionSet::kAvx2);
        narrow.Design(halfWidth, outputRate, 1.0f);
        wide.Design(halfWidth, outputRate, 1.0f);
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const RunCase& c = runs[r];
            SCOPED_TRACE(testing::Message() << c.name << " " << r);
            std::vector<float> x0(c.count), x1(c.count), y0(c.count), y1(c.count);
            float* narrowOut[2] = {x0.data(), x1.data()};
            float* wideOut[2] = {y0.data(), y1.data()};
            narrow.ReadRun(input, 2, n, c.start, narrowOut, c.count, c.speed, c.first);
            wide.ReadRun(input, 2, n, c.start, wideOut, c.count, c.speed, c.first);
            for (std::uint32_t k = 0; k < c.count; ++k) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(x0[k]), std::bit_cast<std::uint32_t>(y0[k])) << k;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(x1[k]), std::bit_cast<std::uint32_t>(y1[k])) << k;
            }
        }
    }
}

}  // namespace
}  // namespace DSP
