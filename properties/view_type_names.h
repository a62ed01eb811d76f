#pragma once

// The type names of the view toolkit's value types, so that a property definition and the record of its
// type meet under one name (PropertySerializer::TypeName<T>). Enumerations and optionals are named by rule.

#include <string>

#include "controller/param_kinds.h"
#include "controller/value_range.h"
#include "properties/controller_references.h"
#include "properties/property_serializer.h"
#include "properties/text_forms/button_interaction.h"
#include "properties/text_forms/color.h"
#include "properties/text_forms/flex_values.h"
#include "properties/text_forms/geometry.h"
#include "properties/text_forms/image_text.h"
#include "properties/text_forms/interval_text.h"
#include "properties/text_forms/typeface.h"

#define VN_PROPERTY_TYPE_NAME(Type, Name)          \
    template <>                                    \
    struct Util::PropertyTypeName<Type> {          \
        static constexpr const char* kName = Name; \
    }

// Controls: the first unit.
VN_PROPERTY_TYPE_NAME(Controller::BoolParam*, "BoolController");
VN_PROPERTY_TYPE_NAME(Controller::EnumParam*, "EnumController");
VN_PROPERTY_TYPE_NAME(Plexa::EnumOrFloatController, "EnumOrFloatController");
VN_PROPERTY_TYPE_NAME(Controller::FloatParam*, "FloatController");
VN_PROPERTY_TYPE_NAME(Plexa::Typeface, "Plexa::Font");
VN_PROPERTY_TYPE_NAME(Plexa::Image, "Plexa::Image");
VN_PROPERTY_TYPE_NAME(Controller::value_range<float>, "FloatInterval");
VN_PROPERTY_TYPE_NAME(Plexa::DirectionalFloatInterval, "DirectionalFloatInterval");
VN_PROPERTY_TYPE_NAME(Plexa::SpriteSheet, "Plexa::SpriteSheet");
VN_PROPERTY_TYPE_NAME(Plexa::ButtonInteraction, "Plexa::ButtonInteraction");

// Layout and basic values: the second unit.
VN_PROPERTY_TYPE_NAME(int, "Int");
VN_PROPERTY_TYPE_NAME(float, "Float");
VN_PROPERTY_TYPE_NAME(Plexa::Float4Dim, "Float4Dim");
VN_PROPERTY_TYPE_NAME(bool, "Bool");
VN_PROPERTY_TYPE_NAME(std::string, "std::string");
VN_PROPERTY_TYPE_NAME(Plexa::Geometry::PointType<float>, "Plexa::Point");
VN_PROPERTY_TYPE_NAME(Plexa::Geometry::SizeType<float>, "Plexa::Size");
VN_PROPERTY_TYPE_NAME(Plexa::Geometry::RectType<float>, "Plexa::Rect");
VN_PROPERTY_TYPE_NAME(Plexa::FlexFloat, "Flex Float");
VN_PROPERTY_TYPE_NAME(Plexa::FlexEdgeValues, "Flex Edge Values");
VN_PROPERTY_TYPE_NAME(Plexa::Color, "Plexa::Color");

#undef VN_PROPERTY_TYPE_NAME
