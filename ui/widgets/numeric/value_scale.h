#pragma once

// Value scales: the map between the integer steps of a slider's track and a float value on one of eight
// curves. Stateless, single precision throughout (steps become floats before use, logarithms and powers
// are taken on floats), so the same inputs give the same step on every machine. Any thread.

#include <cstdint>
#include <utility>

#include "controller/value_range.h"

namespace UI {

/// Stored as 0 to 7; the names are the item texts of the "Scale Type" property type.
enum class SliderScaleType : int32_t {
    Linear = 0,
    Log = 1,
    RatioLinear = 2,
    RatioLog = 3,
    SquareRoot = 4,
    CubeRoot = 5,
    QuarticRoot = 6,
    MirroredLog = 7,
};

inline constexpr const char* kSliderScaleTypeNames[] = {
    "Linear", "Log", "Ratio - Linear", "Ratio - Log", "Square Root", "Cube Root", "Quartic Root", "Mirrored Log",
};

[[nodiscard]] constexpr bool IsRatioScale(SliderScaleType type) noexcept {
    return type == SliderScaleType::RatioLinear || type == SliderScaleType::RatioLog;
}

}  // namespace UI

namespace Controller::ValueScale {

/// First and last step, first not above last.
struct StepRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

/// log10, except that |x| below 1e-36 gives -1e35 (so a zero end never yields -inf).
[[nodiscard]] float SafeLog10(float x) noexcept;
/// Half away from zero, as an int32 (saturating).
[[nodiscard]] int32_t RoundStep(float position) noexcept;

/// The working range of the logarithmic map (the value range itself with a positive minimum, else shifted
/// so that its minimum is a tenth of its width) and the logarithms of its two ends.
[[nodiscard]] std::pair<value_range<float>, value_range<float>> LogRange(const value_range<float>& values) noexcept;

[[nodiscard]] float LinearStepToValue(int64_t step, StepRange steps, const value_range<float>& values) noexcept;
[[nodiscard]] int32_t LinearValueToStep(float value, StepRange steps, const value_range<float>& values) noexcept;
[[nodiscard]] float LogStepToValue(int64_t step, StepRange steps, const value_range<float>& values) noexcept;
[[nodiscard]] int32_t LogValueToStep(float value, StepRange steps, const value_range<float>& values) noexcept;

/// The value of a step; ratioPercent places the 1.0 pivot of the ratio scales along the steps. A type
/// number above 7 counts as "Mirrored Log".
[[nodiscard]] float StepToValue(UI::SliderScaleType type, int64_t step, float ratioPercent, StepRange steps,
                                const value_range<float>& values) noexcept;
/// The step nearest to a value: StepToValue's inverse up to the rounding of the step.
[[nodiscard]] int32_t ValueToStep(UI::SliderScaleType type, float value, float ratioPercent, StepRange steps,
                                  const value_range<float>& values) noexcept;

}  // namespace Controller::ValueScale
