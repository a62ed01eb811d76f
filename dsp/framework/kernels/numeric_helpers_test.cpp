#include "dsp/framework/kernels/numeric_helpers.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/framework/kernels/instruction_set.h"
#include "platform/sigkit/complex.h"

namespace DSP {
namespace {

TEST(SafeLog, GuardsOnlyTheValuesNearZero) {
    struct LogCase {
        const char* name;
        float x, expected;
    };
    const LogCase kCases[] = {
        {"zero", 0.0f, -1e35f},
        {"tiny positive", 1e-37f, -1e35f},
        {"tiny negative", -1e-37f, -1e35f},
        {"the bound itself", 1e-36f, std::log(1e-36f)},
        {"one", 1.0f, 0.0f},
        {"e", std::exp(1.0f), 1.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(SafeLog(c.x), c.expected);
    }
}

TEST(RoundedLog2, RoundsHalfAwayFromZero) {
    struct Log2Case {
        const char* name;
        double x;
        std::int32_t expected;
    };
    const Log2Case kCases[] = {
        {"largest block", 8192, 13},
        {"one", 1, 0},
        {"just above a half", 5800, 13},  // log2 = 12.502
        {"just below a half", 5780, 12},  // log2 = 12.497
        {"three", 3, 2},
        {"fraction", 0.3, -2},
        {"quarter", 0.25, -2},
        // No logarithm: ln would give -inf or NaN, whose conversion to an integer is undefined.
        {"zero", 0, 0},
        {"negative", -4, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0},
        {"infinite", std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundedLog2(c.x), c.expected);
    }
}

// The AVX2 path makes eight at a time and leaves the rest to the baseline: every count, and values whose
// squares overflow, underflow or are not numbers, must give the baseline's bits.
TEST(ComplexMagnitudes, GiveTheBaselineBitsWithAvx2) {
    if (!IsSupported(InstructionSet::kAvx2)) GTEST_SKIP() << "no AVX2 on this processor";
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> spectrum = {3,    4, -0.0f, 0,    1e30f, 1e30f, 1e-30f, -1e-30f, 1e-45f, 0,
                                   kInf, 1, -kInf, kNaN, kNaN,  2,     -5,     12,      0.1f,   0.2f};
    for (std::size_t i = spectrum.size(); i < 2 * 1027; ++i)
        spectrum.push_back(std::sin(0.37f * static_cast<float>(i)) * static_cast<float>(i % 11));
    for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 10u, 17u, 1027u}) {
        SCOPED_TRACE(count);
        std::vector<float> expected(count + 1, -1.0f), out(count + 1, -1.0f);  // one past the end stays
        SigKit::Magnitude(spectrum.data(), expected.data(), count);
        ComplexMagnitudes(count, spectrum.data(), out.data());
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0);
    }
}

}  // namespace
}  // namespace DSP
