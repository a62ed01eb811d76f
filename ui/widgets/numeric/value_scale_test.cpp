// The value scales against the numbers worked out by hand from their curves, and every scale's round trip.

#include "ui/widgets/numeric/value_scale.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace UI {
namespace {

using Controller::value_range;
using Controller::ValueScale::StepRange;
using Controller::ValueScale::StepToValue;
using Controller::ValueScale::ValueToStep;
using T = SliderScaleType;

// One curve on one track. The two lists are separate because the directions are not exact
// inverses: rounding to whole steps sends many values to the same step, so a value can be listed
// without its step returning it.
struct StepValueCase {
    const char* name;
    T type;
    StepRange steps;
    value_range<float> values;
    std::vector<std::pair<int64_t, float>> stepToValue;  ///< step, value within 1e-4 relative
    // Compared exactly. Values outside the range may be listed too and belong to the nearer end,
    // such as -3 and 7 on the linear 0 .. 1.
    std::vector<std::pair<float, int32_t>> valueToStep;
};

// The ratio cases assume the 50 percent that the test passes in, which puts the pivot at step 50
// of 0 .. 100.
const StepValueCase kCases[] = {
    {"linear", T::Linear, {0, 100}, {0, 1}, {{50, 0.5f}, {0, 0}, {100, 1}}, {{0.25f, 25}, {-3, 0}, {7, 100}}},
    // The geometric mean of 20 and 20000 lies halfway.
    {"log", T::Log, {0, 100}, {20, 20000}, {{50, 632.456f}, {0, 20}, {100, 20000}}, {{632.456f, 50}}},
    // A zero minimum works over 0.1 .. 1.1 and is carried back.
    {"log from zero", T::Log, {0, 100}, {0, 1}, {{0, 0}, {100, 1}, {50, 0.2317f}}, {{0.5f, 75}}},
    {"ratio linear", T::RatioLinear, {0, 100}, {0.5f, 2},
     {{0, 0.5f}, {25, 0.6667f}, {50, 1}, {75, 1.5f}, {100, 2}},
     {{0.5f, 0}, {1.0f / 1.5f, 25}, {1, 50}, {1.5f, 75}, {2, 100}, {-1, 0}}},
    {"ratio log", T::RatioLog, {0, 100}, {0.25f, 4}, {{25, 0.5f}, {50, 1}, {75, 2}}, {{0.5f, 25}, {2, 75}}},
    {"square root signed", T::SquareRoot, {0, 100}, {-1, 1},
     {{0, -1}, {25, -0.25f}, {50, 0}, {75, 0.25f}, {100, 1}}, {{-0.25f, 25}, {0.25f, 75}}},
    {"cube root", T::CubeRoot, {0, 100}, {0, 8}, {{50, 1}}, {{1, 50}}},
    {"quartic root", T::QuarticRoot, {0, 100}, {0, 16}, {{50, 1}}, {{1, 50}}},
    {"quartic root signed", T::QuarticRoot, {0, 100}, {-16, 16},
     {{0, -16}, {25, -1}, {50, 0}, {75, 1}, {100, 16}}, {{-1, 25}, {1, 75}}},
    // Zero at step 60: two decades below zero, one above.
    {"mirrored log", T::MirroredLog, {0, 90}, {-100, 10},
     {{0, -100}, {30, -23.166f}, {60, 0}, {75, 2.3166f}, {90, 10}, {-5, -100}},
     {{-10, 43}, {1, 69}, {0, 60}}},
    // Not reaching across zero: nothing to mirror.
    {"mirrored log positive", T::MirroredLog, {0, 90}, {1, 10}, {{0, 0}, {45, 0}, {90, 0}}, {{1, 0}, {5, 0}, {10, 0}}},
    {"type above seven is mirrored", static_cast<T>(9), {0, 90}, {-100, 10}, {{60, 0}}, {{1, 69}}},
    // A range of width 0 maps every step to the minimum and every value to the first step.
    {"empty width log", T::Log, {0, 100}, {3, 3}, {{0, 3}, {70, 3}}, {{3, 0}, {9, 0}}},
    {"empty width ratio", T::RatioLinear, {0, 100}, {2, 2}, {{80, 2}}, {{2, 0}}},
    {"one step", T::Linear, {5, 5}, {0, 1}, {{5, 0}, {9, 0}}, {{0.7f, 5}}},
};

TEST(ValueScale, MapsStepsAndValuesOnEachCurve) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const auto& [step, value] : c.stepToValue) {
            SCOPED_TRACE(step);
            // The tolerance is relative only for magnitudes above 1; below that it is a flat 1e-4,
            // so an expected 0 does not demand an exact match.
            EXPECT_NEAR(StepToValue(c.type, step, 50, c.steps, c.values), value, 1e-4f * std::fmax(1.0f, std::fabs(value)));
        }
        for (const auto& [value, step] : c.valueToStep) {
            SCOPED_TRACE(value);
            EXPECT_EQ(ValueToStep(c.type, value, 50, c.steps, c.values), step);
        }
    }
}

// Tracks with an odd last step put the 50 percent pivot between two steps: 2.5 on 0 .. 5 must
// become 3, and 3.5 on 0 .. 7 must become 4. The value there is compared exactly, since the pivot
// step returns 1 without any arithmetic. The last line moves the pivot to 25 percent.
TEST(ValueScale, RatioPivotRoundsHalfAwayFromZero) {
    EXPECT_EQ(StepToValue(T::RatioLinear, 3, 50, {0, 5}, {0.5f, 2}), 1.0f);
    EXPECT_EQ(ValueToStep(T::RatioLinear, 1.0f, 50, {0, 5}, {0.5f, 2}), 3);
    EXPECT_EQ(ValueToStep(T::RatioLog, 1.0f, 50, {0, 7}, {0.25f, 4}), 4);
    EXPECT_EQ(ValueToStep(T::RatioLog, 1.0f, 25, {0, 100}, {0.25f, 4}), 25);
}

// Takes every step to its value and back. It covers what the table of cases cannot: float error in
// a curve or its inverse large enough to reach a neighbouring step.
TEST(ValueScale, EveryStepComesBack) {
    struct Range { T type; value_range<float> values; };
    // The mirrored ranges 0 .. 10 and -10 .. 0 put the zero step at the first and at the last
    // step, so one half of the track vanishes.
    const Range ranges[] = {
        {T::Linear, {0, 1}}, {T::Linear, {-60, 10}}, {T::Log, {20, 20000}}, {T::Log, {0, 1}},
        {T::RatioLinear, {0.5f, 2}}, {T::RatioLog, {0.25f, 4}}, {T::SquareRoot, {-1, 1}}, {T::CubeRoot, {0, 8}},
        {T::QuarticRoot, {-16, 16}}, {T::MirroredLog, {-100, 10}}, {T::MirroredLog, {0, 10}}, {T::MirroredLog, {-10, 0}},
    };
    for (const auto& r : ranges) {
        // The 7 gives a coarse track on which the pivot and the mirrored zero fall between steps
        // and are rounded; 200 gives the finest spacing and so the least room for error.
        for (uint32_t last : {7u, 90u, 100u, 200u}) {
            SCOPED_TRACE(::testing::Message() << kSliderScaleTypeNames[int(r.type)] << " " << r.values.min << ".."
                                              << r.values.max << " over " << last);
            for (int64_t k = 0; k <= last; ++k) {
                const float v = StepToValue(r.type, k, 50, {0, last}, r.values);
                // An assertion and not an expectation, so the first step that fails to return ends
                // the test instead of repeating the failure along the track.
                ASSERT_EQ(ValueToStep(r.type, v, 50, {0, last}, r.values), k) << "value " << v;
            }
        }
    }
}

// The width of -10 .. 90 is 100, so the working minimum must be 10 and its logarithm 1. The last
// three checks cover the special inputs of the helpers: a zero logarithm, a negative half and a
// NaN position.
TEST(ValueScale, LogRangeShiftsAMinimumAtOrBelowZero) {
    const auto [working, logs] = Controller::ValueScale::LogRange({-10, 90});
    EXPECT_FLOAT_EQ(working.min, 10);
    EXPECT_FLOAT_EQ(working.max, 110);
    EXPECT_FLOAT_EQ(logs.min, 1);
    EXPECT_EQ(Controller::ValueScale::SafeLog10(0), -1e35f);
    EXPECT_EQ(Controller::ValueScale::RoundStep(-2.5f), -3);
    EXPECT_EQ(Controller::ValueScale::RoundStep(NAN), 0);
}

}  // namespace
}  // namespace UI
