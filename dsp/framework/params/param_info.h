#pragma once

// Self-contained descriptions of parameters as the plug-in core publishes them to the host: kind, display
// name, the description's fields, default, range and, for an enumeration, every value's name. UI side.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "dsp/framework/params/element_param.h"
#include "dsp/framework/params/value_range.h"
#include "vnbase/util/string.h"

namespace DSP {

// The kind-specific part of a record (defined outside it so that the variant can be built by default).
struct ParamInfoFloat {
    float defaultValue = 0.0f;
    value_range<float> range;
};
struct ParamInfoBool {
    bool defaultValue = false;
};
struct ParamInfoEnum {
    unsigned defaultValue = 0;
    value_range<unsigned> range;
    std::map<unsigned, String> valueNames;  // one per value of the range
};

struct ParamInfo {
    using Float = ParamInfoFloat;
    using Bool = ParamInfoBool;
    using Enum = ParamInfoEnum;

    [[nodiscard]] ParamKind GetKind() const noexcept { return static_cast<ParamKind>(values.index()); }

    std::string name;
    uint32_t storage = ParamDescription::kStorageInstanceState;
    std::string unitText;
    bool hostFlag = false;
    int hostRole = ParamDescription::kNoHostRole;
    std::variant<Float, Bool, Enum> values;  // the alternative's index is the kind
};

/// One entry of a parameter list; its position in the list is the parameter's index for the host.
struct PluginParameterInfo {
    String elementName;
    String paramName;
    ParamInfo info;
};

/// The record of `handle` under `name` (a host display name or the parameter's own name). An empty handle
/// gives the kind's zero default, the empty range and the empty description.
[[nodiscard]] ParamInfo MakeParamInfo(const std::string& name, const ElementParamVariant& handle);

}  // namespace DSP
