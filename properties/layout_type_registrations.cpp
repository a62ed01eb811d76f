// The second unit of the static type registry: the view toolkit's basic, geometry, flex length, colour and
// layout enumeration types and the optional form of each, 32 builders filed while the module loads.

#include <optional>
#include <string>

#include "properties/registration_codecs.h"
#include "properties/text_forms/basic_text.h"
#include "properties/text_forms/color_text.h"
#include "properties/text_forms/flex_text.h"
#include "properties/text_forms/geometry_text.h"
#include "properties/type_registry_units.h"
#include "properties/view_type_names.h"
#include "views/flex_enums.h"

namespace Util::Registration {

// The text form of a std::string value is the value itself, with no quoting or escaping, so what
// is written and read back has the same characters.
[[nodiscard]] inline std::string SameText(const std::string& text) {
    return text;
}
// The returned optional is always engaged: any text, the empty one included, is a valid string, so
// this reader refuses nothing.
[[nodiscard]] inline std::optional<std::string> AnyText(const std::string& text) {
    return text;
}

// A specialization has to be declared before anything instantiates PropertyCodec for the same
// type, so this group stands ahead of the table that names the types. In each one the first
// function writes the text and the second reads it.
template <>
struct PropertyCodec<int> : TextCodec<int, &Plexa::IntToText, &Plexa::IntFromText> {};
// The codecs here name plain types only. The optional forms and the enumerations in the table have
// no specialization in this unit.
template <>
struct PropertyCodec<float> : TextCodec<float, &Plexa::FloatToText, &Plexa::FloatFromText> {};
template <>
struct PropertyCodec<Plexa::Float4Dim>
    : TextCodec<Plexa::Float4Dim, &Plexa::Float4DimToText, &Plexa::Float4DimFromText> {};
// Specializations match the exact type without promotion, so bool needs its own entry and never
// falls to the one for int.
template <>
struct PropertyCodec<bool> : TextCodec<bool, &Plexa::BoolToText, &Plexa::BoolFromText> {};
// Text needs no conversion, so this codec takes the two local functions above instead of a pair
// from the text forms.
template <>
struct PropertyCodec<std::string> : TextCodec<std::string, &SameText, &AnyText> {};
// This matches a point of float coordinates alone; a PointType of another coordinate type does not
// pick it up.
template <>
struct PropertyCodec<Plexa::Geometry::PointType<float>>
    : TextCodec<Plexa::Geometry::PointType<float>, &Plexa::PointToText, &Plexa::PointFromText> {};
template <>
struct PropertyCodec<Plexa::Geometry::SizeType<float>>
    : TextCodec<Plexa::Geometry::SizeType<float>, &Plexa::SizeToText, &Plexa::SizeFromText> {};
template <>
struct PropertyCodec<Plexa::Geometry::RectType<float>>
    : TextCodec<Plexa::Geometry::RectType<float>, &Plexa::RectToText, &Plexa::RectFromText> {};
template <>
struct PropertyCodec<Plexa::FlexFloat>
    : TextCodec<Plexa::FlexFloat, &Plexa::FlexFloatToText, &Plexa::FlexFloatFromText> {};
template <>
struct PropertyCodec<Plexa::FlexEdgeValues>
    : TextCodec<Plexa::FlexEdgeValues, &Plexa::FlexEdgeValuesToText, &Plexa::FlexEdgeValuesFromText> {};
// A further type with its own text form gets its codec in this group and its row in the table
// below.
template <>
struct PropertyCodec<Plexa::Color> : TextCodec<Plexa::Color, &Plexa::ColorToText, &Plexa::ColorFromText> {};

namespace {

// In the order of the unit's table.
const PropertySerializer::TypeBuilder* const kLayoutRegistrations[] = {
    RegisterStatic<int>(),
    RegisterStatic<float>(),
    RegisterStatic<Plexa::Float4Dim>(),
    RegisterStatic<bool>(),
    RegisterStatic<std::string>(),
    RegisterStatic<Plexa::Geometry::PointType<float>>(),
    RegisterStatic<Plexa::Geometry::SizeType<float>>(),
    RegisterStatic<Plexa::Geometry::RectType<float>>(),
    RegisterStatic<Plexa::FlexFloat>(),
    RegisterStatic<Plexa::FlexEdgeValues>(),
    RegisterStatic<std::optional<float>>(),
    RegisterStatic<Plexa::Color>(),
    RegisterStatic<Plexa::FlexDirection>(),
    RegisterStatic<std::optional<Plexa::FlexDirection>>(),
    RegisterStatic<Plexa::FlexWrap>(),
    RegisterStatic<std::optional<Plexa::FlexWrap>>(),
    RegisterStatic<Plexa::FlexAlignment>(),
    RegisterStatic<std::optional<Plexa::FlexAlignment>>(),
    RegisterStatic<Plexa::Overflow>(),
    RegisterStatic<std::optional<Plexa::Overflow>>(),
    RegisterStatic<Plexa::FlexPosition>(),
    RegisterStatic<std::optional<Plexa::FlexPosition>>(),
    RegisterStatic<std::optional<bool>>(),
    RegisterStatic<std::optional<int>>(),
    RegisterStatic<std::optional<Plexa::Float4Dim>>(),
    RegisterStatic<std::optional<std::string>>(),
    RegisterStatic<std::optional<Plexa::Geometry::PointType<float>>>(),
    RegisterStatic<std::optional<Plexa::Geometry::SizeType<float>>>(),
    RegisterStatic<std::optional<Plexa::Geometry::RectType<float>>>(),
    RegisterStatic<std::optional<Plexa::Color>>(),
    RegisterStatic<std::optional<Plexa::FlexFloat>>(),
    RegisterStatic<std::optional<Plexa::FlexEdgeValues>>(),
};

}  // namespace

// The size comes from the array's type, so it is the constant 32 even before the RegisterStatic
// calls have run, and it follows by itself when a row is added or removed.
const std::size_t kLayoutTypeUnitSize = std::size(kLayoutRegistrations);

}  // namespace Util::Registration
