#pragma once

// The property definitions the scrub text and the knob share, and how both read a property at the moment
// of use: by key, with a fallback for a missing property or a value of another type. The "FloatScale" type
// has no text form: "Scale" is set from code only. UI thread only.

#include <optional>
#include <string>

#include "controller/param_kinds.h"
#include "properties/property_holder.h"
#include "properties/view_type_names.h"
#include "views/controls/property_definitions.h"
#include "views/value_controls/value_text.h"

template <>
struct Util::PropertyTypeName<Plexa::FloatScale> {
    static constexpr const char* kName = "FloatScale";
};

namespace Plexa {

namespace ValueProperties {

using IntType = PropertyType<int>;
using BoolType = PropertyType<bool>;
using ScaleType = PropertyType<FloatScale>;

/// One definition: its class, property type tag, key and default. The controls' headers use it too.
#define VN_VALUE_PROPERTY(Class, Type, Key, DefaultExpression)        \
    struct Class : PropertyDefinition<Class, Type> {                   \
        using PropertyDefinition::PropertyDefinition;                  \
        static constexpr const char* kName = Key;                      \
        static value_type DefaultValue() { return DefaultExpression; } \
    }

VN_VALUE_PROPERTY(InlineEditDecimalPlaces, IntType, "Inline Edit Decimal Places", 2);
VN_VALUE_PROPERTY(DisplayLeadingPlus, BoolType, "Display Leading Plus", false);
VN_VALUE_PROPERTY(Scale, ScaleType, "Scale", FloatScale::Linear());
VN_VALUE_PROPERTY(ShowUnits, BoolType, "Show Units", true);
VN_VALUE_PROPERTY(ReadoutDecimalPlaces, IntType, "Readout Decimal Places", 2);
VN_VALUE_PROPERTY(LabelFont, FontPropertyType, "Label Font", Typeface());
VN_VALUE_PROPERTY(LabelTextColor, ColorPropertyType, "Label Text Color", (Color{235 / 255.0f, 235 / 255.0f, 235 / 255.0f, 1}));
VN_VALUE_PROPERTY(Sensitivity, FloatPropertyType, "Sensitivity", 0.4f);

/// The controller a new control binds to: a parameter in memory, 0 to 100 at 0, owned by the property's
/// binding object (its scratch value), as the text "range(0,100)" makes it.
[[nodiscard]] Util::PropertyDeserializationResult DefaultFloatController();
/// The same parameter as the float alternative of an enum-or-float controller.
[[nodiscard]] Util::PropertyDeserializationResult DefaultEnumOrFloatController();

}  // namespace ValueProperties

/// The property's value when it exists and holds exactly T, else the fallback.
template <class T>
[[nodiscard]] T ReadProperty(const Util::PropertyHolder& holder, const char* key, T fallback) {
    return holder.GetProperty<T>(String(key)).value_or(std::move(fallback));
}

}  // namespace Plexa
