#pragma once

// How an element hands out its controllers by parameter name. The set keeps ownership of what it returns.

#include "controller/param_kinds.h"
#include "vnbase/util/noncopyable.h"
#include "vnbase/util/string.h"

namespace Controller {

class ControllerSet : private noncopyable {
public:
    /// Null when the set has no controller of that kind for the name.
    [[nodiscard]] virtual FloatParam* GetFloatController(const String& name) = 0;
    [[nodiscard]] virtual BoolParam* GetBoolController(const String& name) = 0;
    [[nodiscard]] virtual EnumParam* GetEnumController(const String& name) = 0;
    virtual ~ControllerSet() = default;
};

}  // namespace Controller
