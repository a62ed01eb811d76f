/*
 * Gives a control's accessibility side null-tolerant reading, writing and watching of one float
 * parameter.
 */
#include "views/value_controls/accessible_param.h"

#include <algorithm>
#include <cmath>

#include "controller/grab_param.h"

namespace Plexa {

AccessibleParamRange ReadAccessibleParam(const ::Controller::FloatParam* parameter) {
    if (parameter == nullptr) return {};
    const auto range = parameter->GetRange();
    return {parameter->GetValue(), range.min, range.max};
}

void WriteAccessibleParam(::Controller::FloatParam* parameter, float value) {
    if (parameter == nullptr || !std::isfinite(value)) return;
    const auto range = parameter->GetRange();
    // One gesture, as a drag or a typed value is, so a host records one edit.
    const auto grab = ::Controller::GrabParam<float>(*parameter);
    // With an empty range there are no bounds to hold to, so the value passes as it is; otherwise
    // 1.2 in a range of 0 to 1 is set as 1.
    parameter->SetValue(range.IsEmpty() ? value : std::clamp(value, range.min, range.max));
}

Connection ConnectAccessibleParam(::Controller::FloatParam* parameter, const Trackable& tracker,
                                  std::function<void()> changed) {
    if (parameter == nullptr) return {};
    // The new value is dropped, so the listener reads it back itself.
    return parameter->GetChangedSignal().Connect(tracker, [changed = std::move(changed)](const float&) { changed(); });
}

}  // namespace Plexa
