/*
 * Converts slider steps to values and back by way of a fraction between 0 and 1 along the track.
 * StepToValue and ValueToStep choose the curve; the ratio and mirrored scales split the track at a
 * pivot or zero step and reuse the linear or logarithmic functions on each half, with the lower
 * half reflected. Inputs are limited to the track or the value range before the curve is applied.
 * The two directions must change together, because a step turned into a value is expected to
 * return as the same step.
 */
#include "ui/widgets/numeric/value_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Controller::ValueScale {

namespace {

using UI::SliderScaleType;

// Compares as int64, so a negative step or one beyond uint32 is limited properly before the cast:
// -5 on 0 .. 90 gives 0.
uint32_t LimitStep(int64_t step, StepRange steps) noexcept {
    if (step < static_cast<int64_t>(steps.first)) return steps.first;
    if (step > static_cast<int64_t>(steps.last)) return steps.last;
    return static_cast<uint32_t>(step);
}

// A NaN fails the first comparison and std::fmin then returns the maximum, so the result is a
// number as long as the range's ends are.
float LimitValue(float x, const value_range<float>& values) noexcept {
    return values.min > x ? values.min : std::fmin(values.max, x);
}

// The fraction of the way from the first step; 0 on a one-step range.
float StepFraction(uint32_t step, StepRange steps) noexcept {
    if (steps.first == steps.last) return 0.0f;
    return (static_cast<float>(step) - static_cast<float>(steps.first)) /
           (static_cast<float>(steps.last) - static_cast<float>(steps.first));
}

// A fraction of 0.25 on steps 5 .. 25 gives 10.
int32_t FractionToStep(float fraction, StepRange steps) noexcept {
    const float first = static_cast<float>(steps.first);
    return RoundStep(first + fraction * (static_cast<float>(steps.last) - first));
}

float Sign(float x) noexcept { return x >= 0.0f ? 1.0f : -1.0f; }

// 50 percent of steps 0 .. 5 is 2.5 and rounds to 3. A percentage below 0 can give a negative
// step, which both callers raise to 0 before making it unsigned.
int32_t RatioPivot(float ratioPercent, StepRange steps) noexcept {
    const float first = static_cast<float>(steps.first);
    return RoundStep(first + (static_cast<float>(steps.last) - first) * ratioPercent / 100.0f);
}

// The ratio scales' two halves: above the pivot the block over [P, E] and [1, B]; below it the reciprocal
// of the block over the mirrored step, [S, P] and [1, 1/A].
template <class ToValue>
float RatioStepToValue(ToValue block, int64_t step, float ratioPercent, StepRange steps,
                       const value_range<float>& values) noexcept {
    const uint32_t k = LimitStep(step, steps);
    const auto pivot = static_cast<uint32_t>(std::max(RatioPivot(ratioPercent, steps), 0));
    // Gives exactly 1 at the pivot, and leaves each half below with at least two steps.
    if (k == pivot) return 1.0f;
    if (k > pivot) return block(k, StepRange{pivot, steps.last}, value_range<float>{1.0f, values.max});
    // Example on steps 0 .. 100, pivot 50, values 0.5 .. 2: step 25 mirrors to 0 + 50 - 25 = 25,
    // the linear block over 1 .. 2 gives 1.5, and the result is 1 / 1.5 = 0.667. The half ends at
    // 1/A, so the minimum has to be above zero.
    const int64_t mirrored = int64_t(steps.first) + int64_t(pivot) - int64_t(k);
    return 1.0f / block(mirrored, StepRange{steps.first, pivot}, value_range<float>{1.0f, 1.0f / values.min});
}

template <class ToStep>
int32_t RatioValueToStep(ToStep block, float value, float ratioPercent, StepRange steps,
                         const value_range<float>& values) noexcept {
    const float x = LimitValue(value, values);
    const int32_t pivot = std::max(RatioPivot(ratioPercent, steps), 0);
    // Keeps zero and negative values, possible when the range reaches that low, away from the
    // reciprocal below.
    if (x <= 0.0f) return static_cast<int32_t>(steps.first);
    if (x == 1.0f) return pivot;
    const auto p = static_cast<uint32_t>(pivot);
    if (x > 1.0f) return block(x, StepRange{p, steps.last}, value_range<float>{1.0f, values.max});
    const int32_t y = block(1.0f / x, StepRange{steps.first, p}, value_range<float>{1.0f, 1.0f / values.min});
    // Undoes the mirroring: with the pivot at 50, a value of 0.5 in 0.5 .. 2 has the reciprocal 2,
    // which is step 50 of its half, and 0 + 50 - 50 gives step 0.
    return static_cast<int32_t>(steps.first) + pivot - y;
}

// Only the three root types reach these two.
float RootExponent(SliderScaleType type) noexcept {
    if (type == SliderScaleType::SquareRoot) return 0.5f;
    if (type == SliderScaleType::CubeRoot) return 0.33333334f;
    return 0.25f;
}

// Takes the root of the magnitude and puts the sign back, since std::pow gives NaN for a negative
// base with a fractional exponent.
float SignedRoot(float x, float exponent) noexcept { return Sign(x) * std::pow(std::fabs(x), exponent); }

// The inverse power written out, so that r³ keeps its sign and the even powers take it from r.
float SignedPower(float r, SliderScaleType type) noexcept {
    if (type == SliderScaleType::SquareRoot) return Sign(r) * r * r;
    if (type == SliderScaleType::CubeRoot) return r * r * r;
    return Sign(r) * r * r * r * r;
}

// The zero step of "Mirrored Log": the track divided in proportion to the decades on each side.
uint32_t MirroredZeroStep(StepRange steps, const value_range<float>& values) noexcept {
    // For -100 .. 10 on steps 0 .. 90, ln is 2 and lp is 1, so zero lies at 2/3 of the track, step
    // 60. The two checks for a zero end come first because that end has no usable logarithm.
    if (values.max == 0.0f) return steps.last;
    if (values.min == 0.0f) return steps.first;
    const float lp = SafeLog10(values.max);
    const float ln = SafeLog10(-values.min);
    // Avoids a division by zero, as with -1 .. 1, where both logarithms are 0.
    if (lp + ln == 0.0f) return steps.first;
    const float first = static_cast<float>(steps.first);
    const int32_t z = RoundStep(first + ln / (lp + ln) * (static_cast<float>(steps.last) - first));
    // An end with a magnitude below 1 has a negative logarithm, which can put z off the track:
    // -0.1 .. 1000 on steps 0 .. 90 gives about -45, limited to 0.
    return LimitStep(z, steps);
}

bool MirroredRangeUsable(const value_range<float>& values) noexcept {
    return !(values.min > 0.0f || values.max < 0.0f);
}

float MirroredStepToValue(int64_t step, StepRange steps, const value_range<float>& values) noexcept {
    if (!MirroredRangeUsable(values)) return 0.0f;
    if (step < static_cast<int64_t>(steps.first)) return values.min;
    const uint32_t k = LimitStep(step, steps);
    const uint32_t z = MirroredZeroStep(steps, values);
    // The track's ends are tested before the zero step, so they return the range's exact ends even
    // where the zero step falls on one of them.
    if (k == steps.first) return values.min;
    if (k == steps.last) return values.max;
    if (k == z) return 0.0f;
    if (k > z) return LogStepToValue(k, StepRange{z, steps.last}, value_range<float>{0.0f, values.max});
    // With zero at step 60 of -100 .. 10, step 30 mirrors to 30, halfway along the logarithmic map
    // of 0 .. 100. That gives 23.166, returned as -23.166.
    const int64_t mirrored = int64_t(steps.first) + int64_t(z) - int64_t(k);
    return -LogStepToValue(mirrored, StepRange{steps.first, z}, value_range<float>{0.0f, -values.min});
}

int32_t MirroredValueToStep(float value, StepRange steps, const value_range<float>& values) noexcept {
    if (!MirroredRangeUsable(values)) return 0;
    const float x = LimitValue(value, values);
    const uint32_t z = MirroredZeroStep(steps, values);
    if (x == 0.0f) return static_cast<int32_t>(z);
    if (x > 0.0f) return LogValueToStep(x, StepRange{z, steps.last}, value_range<float>{0.0f, values.max});
    // For -10 in -100 .. 10 with zero at step 60, the logarithmic map of 0 .. 100 puts 10 at step
    // 17, and 0 + 60 - 17 gives step 43.
    return static_cast<int32_t>(steps.first) + static_cast<int32_t>(z) -
           LogValueToStep(-x, StepRange{steps.first, z}, value_range<float>{0.0f, -values.min});
}

}  // namespace

float SafeLog10(float x) noexcept {
    // The substitute is finite, so later differences and quotients of logarithms do not meet an
    // infinity. A negative x beyond this band still gives NaN.
    if (x > -1e-36f && x < 1e-36f) return -1e35f;
    return std::log10(x);
}

int32_t RoundStep(float position) noexcept {
    // Must come first: a NaN passes both limit checks below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(position)) return 0;
    const float rounded = std::trunc(position >= 0.0f ? position + 0.5f : position - 0.5f);
    // As a float this constant is 2147483648, the first value that no longer fits, hence >= and
    // not >.
    if (rounded >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

std::pair<value_range<float>, value_range<float>> LogRange(const value_range<float>& values) noexcept {
    value_range<float> working = values;
    if (!(values.min > 0.0f)) {
        // A minimum at or below zero: shift so that the working minimum is a tenth of the width.
        const float shift = (values.max - values.min) / 10.0f - values.min;
        // For -10 .. 90 the shift is 10 + 10 = 20, which gives a working range of 10 .. 110.
        working = {values.min + shift, values.max + shift};
    }
    return {working, value_range<float>{SafeLog10(working.min), SafeLog10(working.max)}};
}

float LinearStepToValue(int64_t step, StepRange steps, const value_range<float>& values) noexcept {
    const float fraction = StepFraction(LimitStep(step, steps), steps);
    return values.min + fraction * (values.max - values.min);
}

int32_t LinearValueToStep(float value, StepRange steps, const value_range<float>& values) noexcept {
    // Equal ends would make the fraction below 0 / 0.
    if (values.min == values.max) return static_cast<int32_t>(steps.first);
    const float x = LimitValue(value, values);
    return FractionToStep((x - values.min) / (values.max - values.min), steps);
}

float LogStepToValue(int64_t step, StepRange steps, const value_range<float>& values) noexcept {
    const float fraction = StepFraction(LimitStep(step, steps), steps);
    const auto [working, logs] = LogRange(values);
    // Interpolates between the logarithms. Step 50 of 0 .. 100 over values 0 .. 1 works on 0.1 ..
    // 1.1, where the middle is 0.3317; less the working minimum this gives 0.2317.
    const float l = logs.min + fraction * (logs.max - logs.min);
    if (working.min == working.max) return values.min;
    // Laid over the working range and carried back linearly onto [A, B] (plainly 10^L when A > 0).
    return values.min + (std::pow(10.0f, l) - working.min) / (working.max - working.min) * (values.max - values.min);
}

int32_t LogValueToStep(float value, StepRange steps, const value_range<float>& values) noexcept {
    if (values.min == values.max) return static_cast<int32_t>(steps.first);
    const float x = LimitValue(value, values);
    const auto [working, logs] = LogRange(values);
    // Moves the value linearly into the working range before taking its logarithm: 0.5 in 0 .. 1
    // becomes 0.6, which lies 0.747 of the way along and gives step 75 of 100.
    const float y = working.min + (x - values.min) / (values.max - values.min) * (working.max - working.min);
    const float l = SafeLog10(y);
    // Ends that differ by very little can still have equal logarithms, which would divide by zero
    // below.
    if (logs.min == logs.max) return static_cast<int32_t>(steps.first);
    return FractionToStep((l - logs.min) / (logs.max - logs.min), steps);
}

float StepToValue(SliderScaleType type, int64_t step, float ratioPercent, StepRange steps,
                  const value_range<float>& values) noexcept {
    // Settles a range of no width for all the scales at once, before the curves whose formulas
    // divide by a width.
    if (values.min == values.max) return values.min;
    switch (type) {
        case SliderScaleType::Linear: return LinearStepToValue(step, steps, values);
        case SliderScaleType::Log: return LogStepToValue(step, steps, values);
        case SliderScaleType::RatioLinear:
            return RatioStepToValue(&LinearStepToValue, step, ratioPercent, steps, values);
        case SliderScaleType::RatioLog: return RatioStepToValue(&LogStepToValue, step, ratioPercent, steps, values);
        case SliderScaleType::SquareRoot:
        case SliderScaleType::CubeRoot:
        case SliderScaleType::QuarticRoot: {
            const float e = RootExponent(type);
            // The steps are spaced evenly between the roots of the ends. For a square root over -1
            // .. 1, step 75 of 100 gives r = 0.5 and the value 0.25.
            const float ra = SignedRoot(values.min, e), rb = SignedRoot(values.max, e);
            const float r = ra + StepFraction(LimitStep(step, steps), steps) * (rb - ra);
            return SignedPower(r, type);
        }
        case SliderScaleType::MirroredLog: break;
    }
    // Also reached by a type number that matches no case, such as 9.
    return MirroredStepToValue(step, steps, values);
}

int32_t ValueToStep(SliderScaleType type, float value, float ratioPercent, StepRange steps,
                    const value_range<float>& values) noexcept {
    if (values.min == values.max) return static_cast<int32_t>(steps.first);
    switch (type) {
        case SliderScaleType::Linear: return LinearValueToStep(value, steps, values);
        case SliderScaleType::Log: return LogValueToStep(value, steps, values);
        case SliderScaleType::RatioLinear:
            return RatioValueToStep(&LinearValueToStep, value, ratioPercent, steps, values);
        case SliderScaleType::RatioLog: return RatioValueToStep(&LogValueToStep, value, ratioPercent, steps, values);
        case SliderScaleType::SquareRoot:
        case SliderScaleType::CubeRoot:
        case SliderScaleType::QuarticRoot: {
            const float e = RootExponent(type);
            const float ra = SignedRoot(values.min, e), rb = SignedRoot(values.max, e);
            if (ra == rb) return static_cast<int32_t>(steps.first);
            const float x = LimitValue(value, values);
            // For a quartic root over -16 .. 16 the roots run from -2 to 2. A value of 1 lies (1 +
            // 2) / 4 = 0.75 of the way along, step 75 of 100.
            return FractionToStep((SignedRoot(x, e) - ra) / (rb - ra), steps);
        }
        case SliderScaleType::MirroredLog: break;
    }
    return MirroredValueToStep(value, steps, values);
}

}  // namespace Controller::ValueScale
