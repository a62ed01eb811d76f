#include "dsp/engines/pitch/lag_passes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace DSP::Orvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Form {
    const char* name;
    InstructionSet set;
};

// Every form this processor runs.
std::vector<Form> Forms() {
    std::vector<Form> forms = {{"SSE2", InstructionSet::kSse2}};
    if (IsSupported(InstructionSet::kAvx2)) forms.push_back({"AVX2", InstructionSet::kAvx2});
    return forms;
}

// Seeded values from `low` to `high` with NaN, −0 and repeated values among them, which the lanes must treat
// as the scalar comparisons do.
std::vector<float> Values(std::size_t n, float low, float high, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(low, high);
    std::vector<float> v(n);
    for (float& x : v)
        x = value(random);
    for (std::size_t i = 3; i < n; i += 11)
        v[i] = kNaN;
    for (std::size_t i = 6; i < n; i += 13)
        v[i] = -0.0f;
    for (std::size_t i = 9; i < n; i += 17)
        v[i] = v[i - 1];
    return v;
}

void ExpectSameBits(const std::vector<float>& expected, const std::vector<float>& actual, const char* row) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(expected[i]), std::bit_cast<std::uint32_t>(actual[i]))
            << row << " " << i;
}

struct SuppressCase {
    const char* name;
    std::uint32_t first, maxLag;
};

// The lanes pair lags by the parity of the lowest lag of each group, which the top lag fixes; below lag 9
// (eight lanes) and lag 5 (four) the pass runs lag by lag.
constexpr SuppressCase kSuppressCases[] = {
    {"from lag 0, odd top", 0, 41},
    {"from lag 0, even top", 0, 40},
    {"from the minimum lag, even top", 13, 110},
    {"from the minimum lag, odd top", 13, 111},
    {"from the lowest eight-lane lag", 9, 30},
    {"below the lanes", 2, 7},
    {"first above the top: nothing", 50, 40},
};

TEST(LagPasses, SuppressSubharmonicsReadsOnlyTheOldValues) {
    for (const Form& form : Forms()) {
        for (const SuppressCase& c : kSuppressCases) {
            SCOPED_TRACE(std::string(form.name) + ": " + c.name);
            const std::vector<float> before = Values(c.maxLag + 1, -0.25f, 2.0f, c.maxLag);
            std::vector<float> expected = before;
            for (std::uint32_t k = c.maxLag; k >= std::max(c.first, 1u); --k) {
                const float q = std::min(0.125f * (before[k / 2] + before[(k + 1) / 2]), 0.5f * before[k]);
                if (q > 0.0f) expected[k] = before[k] - q;
            }
            std::vector<float> r = before;
            SuppressSubharmonics(r.data(), c.first, c.maxLag, form.set);
            ExpectSameBits(expected, r, c.name);
        }
    }
}

// Every remainder of four and eight lanes (the AVX2 form ends with a group overlapping the one before), and
// levels below the flush.
TEST(LagPasses, SmoothLagsStepsEachLagAsOneSmoother) {
    constexpr float kRise = 0.3f, kFall = 0.02f, kRelax = 0.05f;
    for (const Form& form : Forms()) {
        for (std::uint32_t count : {1u, 3u, 4u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 31u, 111u}) {
            SCOPED_TRACE(std::string(form.name) + " " + std::to_string(count));
            const std::vector<float> r = Values(count, -0.5f, 2.0f, count);
            std::vector<float> levels = Values(count, 0.0f, 1.5f, count + 100);
            for (std::size_t i = 2; i < count; i += 5)
                levels[i] = 1e-31f;  // falls under the flush where the input is 0
            std::vector<float> prior = Values(count, 0.2f, 2.0f, count + 200);
            std::vector<float> smoothed(count, 0.0f);

            std::vector<float> expectedLevels = levels, expectedPrior = prior, expectedSmoothed(count);
            for (std::uint32_t k = 0; k < count; ++k) {
                const float x = std::max(r[k], 0.0f);
                float level = expectedLevels[k];
                level = (x - level) * (x > level ? kRise : kFall) + level;
                if (level < 1e-30f) level = 0.0f;
                expectedLevels[k] = level;
                expectedSmoothed[k] = level * expectedPrior[k];
                expectedPrior[k] = (1.0f - expectedPrior[k]) * kRelax + expectedPrior[k];
            }
            SmoothLags(r.data(), count, {levels.data(), prior.data(), smoothed.data(), kRise, kFall, kRelax},
                       form.set);
            ExpectSameBits(expectedLevels, levels, "levels");
            ExpectSameBits(expectedSmoothed, smoothed, "smoothed");
            ExpectSameBits(expectedPrior, prior, "prior");
        }
    }
}

// Every peak of rows with long slopes, plateaus (ties end a slope) and NaN (which ends one too), against
// the lag-by-lag scans: the lags the scans compare are never the ones they zero.
TEST(LagPasses, ClearPeakZeroesWhatTheScansZero) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-3, 3);
    std::vector<float> row(60);
    float level = 20.0f;
    for (std::size_t i = 0; i < row.size(); ++i) {
        level += static_cast<float>(i % 17 < 9 ? std::abs(step(random)) : -std::abs(step(random)));
        row[i] = level;
    }
    row[40] = kNaN;
    for (const std::uint32_t end : {60u, 45u, 1u}) {
        for (std::uint32_t peak = 0; peak < row.size(); ++peak) {
            SCOPED_TRACE("end " + std::to_string(end) + ", peak " + std::to_string(peak));
            std::vector<float> expected = row;
            for (std::uint32_t k = peak; k >= 1; --k) {
                if (k + 5 > peak || expected[k] > expected[k - 1]) {
                    expected[k] = 0.0f;
                } else {
                    break;
                }
            }
            for (std::uint32_t k = peak + 1; k < end; ++k) {
                if (k < peak + 6 || expected[k - 1] > expected[k]) {
                    expected[k - 1] = 0.0f;
                } else {
                    break;
                }
            }
            std::vector<float> v = row;
            ClearPeak(v.data(), peak, end);
            ExpectSameBits(expected, v, "cleared");
        }
    }
}

struct BumpCase {
    const char* name;
    std::uint32_t width, count, peak;
    float t;
};

constexpr BumpCase kBumpCases[] = {
    {"all three inside", 8, 111, 40, 40.3f},
    {"half lag clipped at lag 0", 8, 111, 6, 5.7f},
    {"peak at lag 1", 8, 111, 1, 1.2f},
    {"double lag clipped at the top", 8, 111, 53, 52.6f},
    {"double lag past the top", 8, 111, 70, 70.4f},
    {"peak at the top", 8, 111, 110, 109.8f},
    {"offsets past the table", 8, 111, 50, -30.0f},  // the cosine itself, lag by lag
    {"offsets partly past the table", 8, 111, 50, -10.5f},
    {"double lag's bump seven lags long", 8, 102, 51, 51.2f},  // the prior below it is above 1
    {"five groups of lanes, the last overlapping", 20, 200, 60, 59.5f},
    // The half lag's bump from lag 2 at 1 + 2^-23: lag 2 lies 1 − 2^-23 past it (offset 0) and lag 9 rounds
    // to 8 past it (offset 8), so the group of lags 2 … 9 spans nine table entries.
    {"eight lags spanning nine offsets", 20, 111, 42, 2.00000024f},
};

float Shape(std::int32_t offset, std::uint32_t width) {
    return 0.5f * std::cos(static_cast<float>(offset) * 3.1415927f / static_cast<float>(width)) + 0.5f;
}

TEST(LagPasses, PriorBumpBendsEveryLagOfItsThreeBumps) {
    constexpr float kRaise = 0.9f, kCut = 0.6f;
    for (const Form& form : Forms()) {
        for (const BumpCase& c : kBumpCases) {
            SCOPED_TRACE(std::string(form.name) + ": " + c.name);
            std::vector<float> prior = Values(c.count, 0.1f, 2.5f, c.count + c.peak);
            std::vector<float> expected = prior;
            const auto bend = [&](std::int64_t centre, float at, bool raise, float amount) {
                const auto w = static_cast<std::int64_t>(c.width);
                for (std::int64_t q = std::max<std::int64_t>(0, centre - w + 1);
                     q < std::min<std::int64_t>(centre + w, c.count); ++q) {
                    const float shape = Shape(static_cast<std::int32_t>(static_cast<float>(q) - at), c.width);
                    expected[q] = raise ? std::max(expected[q], shape * amount + 1.0f)
                                        : std::min(expected[q], 1.0f - shape * amount);
                }
            };
            const auto i = static_cast<std::int64_t>(c.peak);
            bend(i, c.t, true, kRaise);
            bend(i / 2, 0.5f * c.t, false, kCut);
            bend(2 * i, 2.0f * c.t, false, kCut);
            PriorBump(c.width).BendAround(prior.data(), c.count, c.peak, c.t, kRaise, kCut, form.set);
            ExpectSameBits(expected, prior, c.name);
        }
    }
}

// Lowered to exactly 0 where the prior holds −0: std::min keeps the −0 the prior had.
TEST(LagPasses, PriorBumpKeepsTheSignOfAZeroPrior) {
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.name);
        std::vector<float> prior(100, 1.0f);
        prior[20] = -0.0f;  // the half lag of a peak at 40, its bump's shape 1 there
        PriorBump(8).BendAround(prior.data(), 100, 40, 40.0f, 0.5f, 1.0f, form.set);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(prior[20]), std::bit_cast<std::uint32_t>(-0.0f));
    }
}

}  // namespace
}  // namespace DSP::Orvane
