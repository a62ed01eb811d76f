#pragma once

// Text forms of the two float intervals of the view toolkit: "<minimum> <maximum>" for a plain interval
// (the maximum strictly greater), and the same two numbers in either order for a directional one, whose
// flag records that the larger came first. Free, reentrant functions; a text that does not read gives no
// value.

#include <cstdint>
#include <optional>

#include "controller/value_range.h"
#include "vnbase/util/string.h"

namespace Plexa {

/// minimum <= maximum always; `descending` says the text named the larger value first.
struct DirectionalFloatInterval {
    int32_t descending = 0;  // a flag, kept in 32 bits
    float minimum = 0.0f;
    float maximum = 0.0f;

    friend bool operator==(const DirectionalFloatInterval&, const DirectionalFloatInterval&) = default;
};

/// '0 1' for {0, 1}; numbers by FormatFloatTrimmed.
[[nodiscard]] String FloatIntervalToText(const Controller::value_range<float>& interval);
/// Exactly two blank-separated numbers, the second strictly greater than the first ('1 1' does not read).
[[nodiscard]] std::optional<Controller::value_range<float>> FloatIntervalFromText(const String& text);

/// The maximum first when descending: {descending, 1, 5} is '5 1'.
[[nodiscard]] String DirectionalFloatIntervalToText(const DirectionalFloatInterval& interval);
/// Exactly two blank-separated numbers in any order; unless the second is strictly greater, descending.
[[nodiscard]] std::optional<DirectionalFloatInterval> DirectionalFloatIntervalFromText(const String& text);

}  // namespace Plexa
