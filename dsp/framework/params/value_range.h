#pragma once

// Element parameters use the parameter model's range type, so ranges pass to controllers unchanged.

#include "controller/value_range.h"

namespace DSP {

using Controller::value_range;

/// min when value is below it, else the smaller of max and value.
template <class T>
[[nodiscard]] constexpr T ClampValue(const value_range<T>& range, T value) noexcept {
    Controller::ClampToRange(range, value);
    return value;
}

}  // namespace DSP
