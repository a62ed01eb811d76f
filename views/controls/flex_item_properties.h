#pragma once

// The flex-item group: a view's item-level layout values (position type and offsets, margin, padding, flex
// factors, self alignment, sizes and their limits, aspect ratio) as nineteen properties of its own holder.
// The property is the value's one home. A Plexa::Flex setter called from code on such a view writes the
// property; the property's change handler reads it back and, with the view's flex-setter depth raised,
// applies it through the same setters, which then write the layout node. So each change runs its handler
// once, whoever made it (code, stylesheet, layout file, design tools). UI thread only.

#include <functional>
#include <optional>
#include <type_traits>

#include "views/controls/property_definitions.h"
#include "views/core/flex.h"
#include "views/core/view.h"

namespace Plexa {

// Apply the value of each property to the view's node, the depth raised around the write. Percent and auto
// choose the matching setter; what an auto bound or padding cannot be becomes 0 points.
namespace FlexItemAppliers {
void ApplyPosition(View& view, FlexEdge edge, FlexFloat value);
void ApplyMargin(View& view, const FlexEdgeValues& values);
void ApplyPadding(View& view, const FlexEdgeValues& values);
/// Empty is undefined.
void ApplyFlexBasis(View& view, std::optional<float> value);
void ApplyFlex(View& view, std::optional<float> value);
void ApplyAspectRatio(View& view, std::optional<float> value);
void ApplyAlignSelf(View& view, FlexAlignment value);
void ApplyWidth(View& view, FlexFloat value);
void ApplyHeight(View& view, FlexFloat value);
void ApplyMinWidth(View& view, FlexFloat value);
void ApplyMinHeight(View& view, FlexFloat value);
void ApplyMaxWidth(View& view, FlexFloat value);
void ApplyMaxHeight(View& view, FlexFloat value);
}  // namespace FlexItemAppliers

namespace FlexItemProperties {

#define VN_FLEX_ITEM_PROPERTY(Class, Type, Key, DefaultExpression, ApplyExpression)                 \
    struct Class : PropertyDefinition<Class, Type> {                                             \
        using PropertyDefinition::PropertyDefinition;                                            \
        static constexpr const char* kName = Key;                                                \
        static value_type DefaultValue() { return DefaultExpression; }                           \
        static void Apply([[maybe_unused]] View& view, [[maybe_unused]] const value_type& value) { \
            ApplyExpression;                                                                     \
        }                                                                                        \
    }

using OptionalFloat = OptionalProperty<FloatPropertyType>;
using namespace FlexItemAppliers;

VN_FLEX_ITEM_PROPERTY(FlexPosition, PropertyType<Plexa::FlexPosition>, "flex-position", Plexa::FlexPosition::Relative,
                      view.GetFlex().SetPositionType(value));
VN_FLEX_ITEM_PROPERTY(Top, FlexFloatPropertyType, "p-top", FlexFloat{}, ApplyPosition(view, FlexEdge::Top, value));
VN_FLEX_ITEM_PROPERTY(Left, FlexFloatPropertyType, "p-left", FlexFloat{}, ApplyPosition(view, FlexEdge::Left, value));
VN_FLEX_ITEM_PROPERTY(Right, FlexFloatPropertyType, "p-right", FlexFloat{},
                      ApplyPosition(view, FlexEdge::Right, value));
VN_FLEX_ITEM_PROPERTY(Bottom, FlexFloatPropertyType, "p-bottom", FlexFloat{},
                      ApplyPosition(view, FlexEdge::Bottom, value));
VN_FLEX_ITEM_PROPERTY(Margin, FlexEdgeValuesPropertyType, "margin", FlexEdgeValues{}, ApplyMargin(view, value));
VN_FLEX_ITEM_PROPERTY(Padding, FlexEdgeValuesPropertyType, "padding", FlexEdgeValues{}, ApplyPadding(view, value));
VN_FLEX_ITEM_PROPERTY(FlexBasis, OptionalFloat, "flex-basis", std::nullopt, ApplyFlexBasis(view, value));
VN_FLEX_ITEM_PROPERTY(FlexGrow, FloatPropertyType, "flex-grow", 0.0f, view.GetFlex().SetFlexGrow(value));
VN_FLEX_ITEM_PROPERTY(FlexShrink, FloatPropertyType, "flex-shrink", 1.0f, view.GetFlex().SetFlexShrink(value));
VN_FLEX_ITEM_PROPERTY(Flex, OptionalFloat, "flex", std::nullopt, ApplyFlex(view, value));
VN_FLEX_ITEM_PROPERTY(AlignSelf, PropertyType<FlexAlignment>, "align-self", FlexAlignment::Auto,
                      ApplyAlignSelf(view, value));
VN_FLEX_ITEM_PROPERTY(Width, FlexFloatPropertyType, "width", FlexFloat{}, ApplyWidth(view, value));
VN_FLEX_ITEM_PROPERTY(Height, FlexFloatPropertyType, "height", FlexFloat{}, ApplyHeight(view, value));
VN_FLEX_ITEM_PROPERTY(MinWidth, FlexFloatPropertyType, "min-width", FlexFloat{}, ApplyMinWidth(view, value));
VN_FLEX_ITEM_PROPERTY(MinHeight, FlexFloatPropertyType, "min-height", FlexFloat{}, ApplyMinHeight(view, value));
VN_FLEX_ITEM_PROPERTY(MaxWidth, FlexFloatPropertyType, "max-width", FlexFloat{}, ApplyMaxWidth(view, value));
VN_FLEX_ITEM_PROPERTY(MaxHeight, FlexFloatPropertyType, "max-height", FlexFloat{}, ApplyMaxHeight(view, value));
VN_FLEX_ITEM_PROPERTY(AspectRatio, OptionalFloat, "aspect-ratio", std::nullopt, ApplyAspectRatio(view, value));

#undef VN_FLEX_ITEM_PROPERTY

using List = PropertyList<FlexPosition, Top, Left, Right, Bottom, Margin, Padding, FlexBasis, FlexGrow, FlexShrink, Flex,
                          AlignSelf, Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight, AspectRatio>;

template <class P, class L>
struct InList : std::false_type {};
template <class P, class... Ps>
struct InList<P, PropertyList<Ps...>> : std::bool_constant<(std::is_same_v<P, Ps> || ...)> {};

/// What a missing property or one of another type reads as: the type's zero value (Relative for the
/// position type, whose zero names nothing).
template <class V>
[[nodiscard]] V Fallback() {
    if constexpr (std::is_same_v<V, Plexa::FlexPosition>) return Plexa::FlexPosition::Relative;
    else return V{};
}

}  // namespace FlexItemProperties

/// Registers the group on T (a View and a HasPropertiesBase, constructed before this base) and makes T a
/// flex item whose setters write the properties.
template <class T>
class HasFlexItemProperties : public HasProperties<T, FlexItemProperties::List>, public Private::FlexItem {
public:
    template <class P>
        requires FlexItemProperties::InList<P, FlexItemProperties::List>::value
    std::function<void()> MakeChangeHandler(P) {
        return [this] {
            T& view = static_cast<T&>(*this);
            using V = typename P::value_type;
            const V value = view.GetPropertyHolder().template GetProperty<V>(String(P::kName)).value_or(
                FlexItemProperties::Fallback<V>());
            const FlexSetterDepthScope depth(view);
            P::Apply(view, value);
        };
    }

protected:
    explicit HasFlexItemProperties(T& view) : HasProperties<T, FlexItemProperties::List>(view) {}
};

/// A view with the flex-item group: the base of the styled controls.
class FlexItemView : public View, public HasPropertiesBase, public HasFlexItemProperties<FlexItemView> {
public:
    explicit FlexItemView(const RectF& initialFrame = {});
    ~FlexItemView() override;
};

}  // namespace Plexa
