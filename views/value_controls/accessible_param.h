#pragma once

// A value control's float parameter as the accessibility layer reads and writes it: the value and its range,
// a written value taken as one edit of the user (grabbed, held to the range, released), and its change.

#include <functional>

#include "controller/param_kinds.h"
#include "vnbase/util/signal.h"

namespace Plexa {

struct AccessibleParamRange {
    double value = 0, minimum = 0, maximum = 0;
};

/// Zeros without a parameter.
[[nodiscard]] AccessibleParamRange ReadAccessibleParam(const ::Controller::FloatParam* parameter);
/// Nothing without a parameter or for a value that is not finite.
void WriteAccessibleParam(::Controller::FloatParam* parameter, float value);
[[nodiscard]] Connection ConnectAccessibleParam(::Controller::FloatParam* parameter, const Trackable& tracker,
                                                std::function<void()> changed);

}  // namespace Plexa
