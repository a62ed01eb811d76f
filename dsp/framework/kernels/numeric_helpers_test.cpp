#include "dsp/framework/kernels/numeric_helpers.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace DSP
