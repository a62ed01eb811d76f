/*
 * Turns flex-item property values into calls on a view's Flex setters, and defines the view class
 * that registers those properties. A change handler reads one property and passes it to an
 * applier, which picks the points, percent or auto setter from the value's unit. The size and edge
 * appliers share one routine each, told apart by the member pointers they pass. Each exported
 * applier writes while the flex-setter depth is raised, so the setter reaches the layout node and
 * does not write the property again.
 */
#include "views/controls/flex_item_properties.h"

#include <array>

namespace Plexa {

// The base order matters: registering the properties needs the holder and lifetime token of
// HasPropertiesBase, which is constructed just before this group.
FlexItemView::FlexItemView(const RectF& initialFrame)
    : View(initialFrame), HasFlexItemProperties<FlexItemView>(*this) {}

FlexItemView::~FlexItemView() = default;

namespace FlexItemAppliers {

namespace {

// The order edges are written in: top first, "all" last.
constexpr std::array<FlexEdge, FlexEdgeValues::kEdgeCount> kEdgeOrder{
    FlexEdge::Top,   FlexEdge::Right,    FlexEdge::Bottom,     FlexEdge::Left, FlexEdge::Start,
    FlexEdge::End,   FlexEdge::Vertical, FlexEdge::Horizontal, FlexEdge::All};

// An unset edge is undefined: an undefined unit, or 1e21 in any unit but auto.
bool IsUnsetEdge(const FlexFloat& edge) noexcept {
    // Auto is exempt from the number test because an auto edge may carry the undefined number and
    // must still reach the auto setter.
    return edge.unit == YGUnitUndefined || (edge.unit != YGUnitAuto && edge.value == kFlexUndefined);
}

// Only an empty optional becomes undefined; a set 0 stays 0, so clearing a basis differs from
// fixing it at 0.
float OrUndefined(std::optional<float> value) noexcept { return value.value_or(kFlexUndefined); }

using PointSetter = void (Flex::*)(float);

// Percent, auto (as `autoSetter`, or 0 points when there is none) and points or undefined.
void ApplySize(View& view, FlexFloat value, PointSetter points, PointSetter percent, void (Flex::*autoSetter)()) {
    const FlexSetterDepthScope depth(view);
    Flex& flex = view.GetFlex();
    switch (value.unit) {
        case YGUnitPercent: (flex.*percent)(value.value); return;
        case YGUnitAuto:
            if (autoSetter != nullptr) (flex.*autoSetter)();
            else (flex.*points)(0.0f);
            return;
        // These units have no setter of their own here, so their number goes through the points
        // setter; an undefined value passes through unchanged.
        case YGUnitPoint:
        case YGUnitUndefined:
        case YGUnitMaxContent:
        case YGUnitFitContent:
        case YGUnitStretch: (flex.*points)(value.value); return;
    }
    (flex.*points)(value.value);
}

using EdgeSetter = void (Flex::*)(FlexEdge, float);

// Every edge in order: unset is undefined, then percent, auto (0 points without `autoSetter`) and points.
void ApplyEdges(View& view, const FlexEdgeValues& values, EdgeSetter points, EdgeSetter percent,
                void (Flex::*autoSetter)(FlexEdge)) {
    const FlexSetterDepthScope depth(view);
    Flex& flex = view.GetFlex();
    // Unset edges are written too: if Left goes from 10 to unset, skipping it would leave the old
    // 10 on the node.
    for (const FlexEdge edge : kEdgeOrder) {
        const FlexFloat& value = values[edge];
        if (IsUnsetEdge(value)) (flex.*points)(edge, kFlexUndefined);
        else if (value.unit == YGUnitPercent) (flex.*percent)(edge, value.value);
        else if (value.unit != YGUnitAuto) (flex.*points)(edge, value.value);
        else if (autoSetter != nullptr) (flex.*autoSetter)(edge);
        else (flex.*points)(edge, 0.0f);
    }
}

}  // namespace

void ApplyPosition(View& view, FlexEdge edge, FlexFloat value) {
    const FlexSetterDepthScope depth(view);
    if (value.unit == YGUnitPercent) view.GetFlex().SetPositionPercent(edge, value.value);
    else view.GetFlex().SetPosition(edge, value.unit == YGUnitAuto ? 0.0f : value.value);
}

void ApplyMargin(View& view, const FlexEdgeValues& values) {
    ApplyEdges(view, values, &Flex::SetMargin, &Flex::SetMarginPercent, &Flex::SetMarginAuto);
}

// Without an auto setter an auto edge becomes 0 points, while a 5 percent edge still uses the
// percent setter.
void ApplyPadding(View& view, const FlexEdgeValues& values) {
    ApplyEdges(view, values, &Flex::SetPadding, &Flex::SetPaddingPercent, nullptr);
}

void ApplyFlexBasis(View& view, std::optional<float> value) {
    const FlexSetterDepthScope depth(view);
    view.GetFlex().SetFlexBasis(OrUndefined(value));
}

void ApplyFlex(View& view, std::optional<float> value) {
    const FlexSetterDepthScope depth(view);
    view.GetFlex().SetFlex(OrUndefined(value));
}

void ApplyAspectRatio(View& view, std::optional<float> value) {
    const FlexSetterDepthScope depth(view);
    view.GetFlex().SetAspectRatio(OrUndefined(value));
}

// Run from a change handler, this scope nests inside the one the handler holds; its own scope
// covers direct calls.
void ApplyAlignSelf(View& view, FlexAlignment value) {
    const FlexSetterDepthScope depth(view);
    view.GetFlex().SetAlignSelf(value);
}

void ApplyWidth(View& view, FlexFloat value) {
    ApplySize(view, value, &Flex::SetWidth, &Flex::SetWidthPercent, &Flex::SetWidthAuto);
}
void ApplyHeight(View& view, FlexFloat value) {
    ApplySize(view, value, &Flex::SetHeight, &Flex::SetHeightPercent, &Flex::SetHeightAuto);
}
// An auto minimum is written as 0 points, a lower bound that holds nothing back.
void ApplyMinWidth(View& view, FlexFloat value) {
    ApplySize(view, value, &Flex::SetMinWidth, &Flex::SetMinWidthPercent, nullptr);
}
void ApplyMinHeight(View& view, FlexFloat value) {
    ApplySize(view, value, &Flex::SetMinHeight, &Flex::SetMinHeightPercent, nullptr);
}
void ApplyMaxWidth(View& view, FlexFloat value) {
    ApplySize(view, value, &Flex::SetMaxWidth, &Flex::SetMaxWidthPercent, nullptr);
}
void ApplyMaxHeight(View& view, FlexFloat value) {
    ApplySize(view, value, &Flex::SetMaxHeight, &Flex::SetMaxHeightPercent, nullptr);
}

}  // namespace FlexItemAppliers

}  // namespace Plexa
