#pragma once

// Text form of a float-controller reference: either "range(<minimum>,<maximum>)", which makes a parameter
// of its own with that range, or the key path of a float parameter registered elsewhere. The text is kept
// beside the reference (the property's scratch value), so that it is written back as it was read and so
// that a parameter made by "range(" lives as long as the property holds the reference. UI thread.

#include <memory>
#include <optional>
#include <string>

#include "controller/key_value_coding.h"
#include "controller/param_kinds.h"
#include "vnbase/util/string.h"

namespace Plexa {

struct FloatControllerPropertyType {
    /// The text as read and, for "range(", the parameter it made (empty for a key path).
    struct scratch_type {
        std::string text;
        std::shared_ptr<Controller::FloatParam> owner;
    };
};

struct FloatControllerReference {
    std::optional<FloatControllerPropertyType::scratch_type> source;
    /// The owned parameter for "range(", the one found for a key path; never owning.
    Controller::FloatParam* parameter = nullptr;
};

/// "range(" number "," number ")" with no white space anywhere (text after ")" is ignored) makes a
/// parameter; any other text is resolved as a key path against `context` (none without a context). Bounds
/// that are not finite make no parameter: the text then counts as a key path.
[[nodiscard]] std::optional<FloatControllerReference> FloatControllerFromText(
    const String& text, Controller::KeyValueCoding* context);

/// A float parameter in memory holding `minimum`, with range (minimum, maximum) in that order, unsorted,
/// and default `minimum`; the result owns it and keeps `text`.
[[nodiscard]] FloatControllerReference MakeRangeFloatParam(const String& text, float minimum, float maximum);

}  // namespace Plexa
