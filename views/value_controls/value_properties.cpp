/*
 * Makes the default float bindings, one from explicit bounds and one by parsing the range text,
 * each handing back the source together with its parameter.
 */
#include "views/value_controls/value_properties.h"

#include <any>

#include "properties/controller_references.h"
#include "properties/text_forms/float_controller_text.h"

namespace Plexa::ValueProperties {

namespace {
constexpr const char* kDefaultRange = "range(0,100)";
}

Util::PropertyDeserializationResult DefaultFloatController() {
    FloatControllerReference made = MakeRangeFloatParam(String(kDefaultRange), 0, 100);
    return {std::any(*made.source), std::any(made.parameter)};
}

Util::PropertyDeserializationResult DefaultEnumOrFloatController() {
    auto made = EnumOrFloatControllerFromText(kDefaultRange, nullptr);
    // If the text gives no controller, the value still has the EnumOrFloatController type, holding
    // a null float.
    if (!made) return {std::any(), std::any(EnumOrFloatController(static_cast<::Controller::FloatParam*>(nullptr)))};
    return {std::any(made->source), std::any(made->parameter)};
}

}  // namespace Plexa::ValueProperties
