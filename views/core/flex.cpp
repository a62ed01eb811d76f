// The layout half of the view: the layout pass, applying computed boxes, switching flex on and off, content
// functions on the node, and the flex setters.

#include "views/core/flex.h"

#include <any>
#include <optional>

#include "properties/view_type_names.h"
#include "ui/native/draw/debug_trace.h"
#include "views/core/view_private.h"

namespace Plexa {

using Platform::FlexLayout::EdgeStyle;
using Platform::FlexLayout::IsUndefinedLength;
using Platform::FlexLayout::Length;
using Platform::FlexLayout::Node;
using Platform::FlexLayout::SizeStyle;

namespace {

// Runs when the node asks its view for a content size. It is noexcept, so an exception leaving it
// would end the process; a throwing MeasureIntrinsicSize is therefore caught here and the content
// counts as 0 by 0.
Platform::FlexLayout::Size MeasureThunk(void* context, float width, YGMeasureMode widthMode, float height,
                                        YGMeasureMode heightMode) noexcept {
    // The context was stored as a View pointer, so it has to be cast back to View first. Casting
    // the raw pointer straight to the interface would give a wrong address, because the interface
    // is a separate base of the view class.
    auto* measured = dynamic_cast<HasYogaIntrinsicSizeFn*>(static_cast<View*>(context));
    if (measured == nullptr) return {};
    try {
        const Geometry::SizeType<float> size = measured->MeasureIntrinsicSize(width, widthMode, height, heightMode);
        return {size.width, size.height};
    } catch (...) {
        UI::DebugTrace(String("A view's measure function failed; it counts as size 0."));
        return {};
    }
}

// The fallback is the full height, which puts the baseline on the bottom edge of the box. It
// serves both a view without the interface and one whose ComputeBaseline throws.
float BaselineThunk(void* context, float width, float height) noexcept {
    auto* content = dynamic_cast<HasYogaBaselineFn*>(static_cast<View*>(context));
    if (content == nullptr) return height;
    try {
        return content->ComputeBaseline(width, height);
    } catch (...) {
        UI::DebugTrace(String("A view's baseline function failed; the baseline is its height."));
        return height;
    }
}

// The holder a guarded setter writes: only at depth 0, on a view of the guard class that has properties.
template <class Guard>
Util::PropertyHolder* GuardedHolder(View& view) {
    // The depth test ends the loop between setter and property: the change handler calls the same
    // setter with the depth raised, gets null here and goes on to the node.
    if (view.GetFlexSetterDepth() != 0 || dynamic_cast<Guard*>(&view) == nullptr) return nullptr;
    auto* withProperties = dynamic_cast<HasPropertiesBase*>(&view);
    return withProperties != nullptr ? &withProperties->GetPropertyHolder() : nullptr;
}

// True when the value reached a property of its type, whose change handler writes the node. A missing
// property is added with the value, so nothing is lost, and the caller writes the node itself, as it does
// for a property of another type.
template <class T>
bool WriteProperty(Util::PropertyHolder& holder, const char* name, T value) {
    const String key(name);
    if (holder.FindProperty(key) == nullptr) {
        holder.AddProperty(key, String(Util::PropertySerializer::TypeName<T>()), std::any(std::move(value)),
                           std::any());
        return false;
    }
    return holder.SetProperty<T>(key, std::move(value));
}

// Writes through the node's setter, which stores and dirties only on a change; a dirty node asks for the
// paint that lays the tree out again.
template <class Write>
void WriteNode(View& view, Write&& write) {
    Node& node = view.GetNode();
    write(node);
    // This tests the node's state, not whether this write changed something, so a node that was
    // dirty before asks for a repaint again.
    if (node.IsDirty()) view.Invalidate();
}

// The common path of the single-value setters. For a FlexItem with properties, SetFlexGrow(2) at
// depth 0 writes "flex-grow" and returns; the handler's call at depth 1 gets no holder and runs
// the write on the node. T has to be the exact type the property holds, or the property is passed
// over.
template <class Guard, class T, class Write>
void Set(View& view, const char* property, T propertyValue, Write&& write) {
    if (Util::PropertyHolder* holder = GuardedHolder<Guard>(view);
        holder != nullptr && WriteProperty(*holder, property, std::move(propertyValue)))
        return;
    WriteNode(view, std::forward<Write>(write));
}

// The property gets the same undefined value that the node would store: 12 becomes {12,
// YGUnitPoint}, while 1e21 or NaN becomes Undefined.
FlexFloat Points(float value) noexcept {
    return IsUndefinedLength(value) ? FlexFloat::Undefined() : FlexFloat{value, YGUnitPoint};
}

FlexFloat Percent(float value) noexcept {
    return IsUndefinedLength(value) ? FlexFloat::Undefined() : FlexFloat{value, YGUnitPercent};
}

// Null means that the edge has no property of its own, and SetPositionLength then writes the node
// directly.
const char* PositionProperty(FlexEdge edge) noexcept {
    switch (edge) {
        case FlexEdge::Left: return "p-left";
        case FlexEdge::Top: return "p-top";
        case FlexEdge::Right: return "p-right";
        case FlexEdge::Bottom: return "p-bottom";
        case FlexEdge::Start:
        case FlexEdge::End:
        case FlexEdge::Vertical:
        case FlexEdge::Horizontal:
        case FlexEdge::All: return nullptr;
    }
    return nullptr;
}

// The number is passed through unchanged, so FlexEdge has to keep the numeric values of YGEdge.
YGEdge ToEngine(FlexEdge edge) noexcept { return static_cast<YGEdge>(static_cast<int32_t>(edge)); }

// The value comes in two forms, a FlexFloat for the property and a Length for the node; callers
// must build both from the same number and unit.
void SetPositionLength(View& view, FlexEdge edge, FlexFloat propertyValue, Length length) {
    const auto write = [&](Node& node) { node.SetEdge(EdgeStyle::Position, ToEngine(edge), length); };
    if (const char* property = PositionProperty(edge)) Set<Private::FlexItem>(view, property, propertyValue, write);
    else WriteNode(view, write);
}

// Margin and padding keep all nine edges in one property: read the set, replace the edge, write it back.
void SetEdgeLength(View& view, const char* property, EdgeStyle style, FlexEdge edge, FlexFloat propertyValue,
                   Length length) {
    const auto write = [&](Node& node) { node.SetEdge(style, ToEngine(edge), length); };
    Util::PropertyHolder* holder = GuardedHolder<Private::FlexItem>(view);
    if (holder == nullptr) return WriteNode(view, write);
    // A missing set starts out empty. With left at 4, setting top to 8 writes a set holding both;
    // writing the new edge alone would lose the left one.
    FlexEdgeValues edges = holder->GetProperty<FlexEdgeValues>(String(property)).value_or(FlexEdgeValues{});
    edges[edge] = propertyValue;
    // When the property did not take the set, only the edge being changed goes to the node.
    if (!WriteProperty(*holder, property, edges)) WriteNode(view, write);
}

void SetSizeLength(View& view, const char* property, SizeStyle style, FlexFloat propertyValue, Length length) {
    Set<Private::FlexItem>(view, property, propertyValue, [&](Node& node) { node.SetSize(style, length); });
}

void SetSizePoints(View& view, const char* property, SizeStyle style, float points) {
    SetSizeLength(view, property, style, Points(points), Length::Points(points));
}

// The raw percent reaches the property: the node decides what an undefined percent means for the field.
void SetSizePercent(View& view, const char* property, SizeStyle style, float percent) {
    SetSizeLength(view, property, style, FlexFloat{percent, YGUnitPercent}, Length::Percent(percent));
}

}  // namespace

// ---- content functions --------------------------------------------------------------------------------------

void View::InstallContentFunctions() {
    // AddChild calls this on the child before moving it, so it runs again on every add; a repeat
    // just stores the same pointers and functions.
    if (auto* measured = dynamic_cast<HasYogaIntrinsicSizeFn*>(this)) {
        // A borrowed pointer: the view's private record owns the node. MarkIntrinsicSizeDirty uses
        // it to reach the node without going through the view.
        measured->node = d->node.get();
        measured->hasNode = true;
        d->node->SetMeasureFunction(&MeasureThunk);
    }
    if (dynamic_cast<HasYogaBaselineFn*>(this) != nullptr) d->node->SetBaselineFunction(&BaselineThunk);
}

void HasYogaIntrinsicSizeFn::MarkIntrinsicSizeDirty() {
    // hasNode turns true in the same step that sets the measure function. Yoga lets only nodes
    // with such a function be marked dirty by hand, so before the first add this step is skipped.
    if (hasNode && node != nullptr) node->MarkDirty();
    auto* view = dynamic_cast<View*>(this);
    if (view == nullptr) return;
    // The mark makes the parent's next Layout go through its children, and the invalidation asks
    // for the paint whose pre-paint callback runs Layout. Without a parent neither happens.
    if (View* parent = view->d->parent) {
        parent->d->layoutDirty = true;
        view->Invalidate();
    }
}

// ---- layout pass --------------------------------------------------------------------------------------------

void View::Layout() {
    Node& node = *d->node;
    // Two cases need a calculation: a style or content change dirtied the node, or this is the top
    // node and its view was marked. The second covers a resize, since UpdateFrame sets layoutDirty
    // but does not touch the node.
    if (d->flexEnabled && (node.IsDirty() || (node.Owner() == nullptr && d->layoutDirty))) {
        Node* rootNode = &node;
        // This climbs node owners, not view parents. A parent with flex off does not own its
        // children's nodes, so the calculation can start well below the top of the view tree.
        while (Node* owner = rootNode->Owner())
            rootNode = owner;
        View& root = *static_cast<View*>(rootNode->Context());
        // The root's present size is the space to divide. The results stay in the nodes, flagged
        // as new layout, until LayoutChildren turns them into frames.
        rootNode->CalculateLayout(root.bounds.size.width, root.bounds.size.height);
        if (&root != this) {
            if (root.weak_from_this().expired())
                UI::DebugTrace(String("The layout's root view is not owned by a shared pointer; laid out from itself."));
            // Ancestors apply their new boxes before this view does.
            root.Walk([this](View& v) {
                // The walk is pre-order, so the root and all views ahead of this one are laid out
                // before it stops here. By then the parent has set this view's frame, and the code
                // below can place the children.
                if (&v == this) return VisitHierarchyControl::Stop;
                v.Layout();
                return VisitHierarchyControl::Continue;
            });
        }
    }
    if (d->layoutDirty) {
        // Cleared before the children are placed, so that a mark set during that work survives for
        // the next pass.
        d->layoutDirty = false;
        LayoutChildren();
    } else if (d->flexEnabled) {
        // A calculation started by another view can leave new boxes here while this view's own
        // size, and so its mark, stays unchanged.
        for (const auto& child : d->children) {
            if (child->d->node->HasNewLayout()) {
                LayoutChildren();
                // One call handles all children, and it may change the list this loop is
                // iterating, so the loop must not go on.
                break;
            }
        }
    }
}

// Moves calculated boxes into frames, one level at a time. A child whose size changes is marked by
// UpdateFrame, and its own Layout then carries the pass further down.
void View::LayoutChildren() {
    if (!d->flexEnabled) return;
    // A top node has no parent to take its flag, so it clears its own.
    if (d->node->Owner() == nullptr) d->node->SetHasNewLayout(false);
    // The copy keeps the children alive and the iteration valid if a new frame leads to changes in
    // the child list.
    const std::vector<std::shared_ptr<View>> copy = d->children;
    for (const auto& child : copy) {
        if (child->d->parent != this) continue;  // an earlier child's new frame took it out of the list
        Node& childNode = *child->d->node;
        if (!childNode.HasNewLayout()) continue;
        // Each box is applied once. A later pass skips the child until a calculation flags it
        // again, so a frame set by other code in between is kept.
        childNode.SetHasNewLayout(false);
        const Platform::FlexLayout::Box box = childNode.Layout();
        // The box is relative to the parent, as frames are, so no offset is added. UpdateFrame
        // returns early when the frame stays the same.
        child->UpdateFrame([&box](RectF& f) { f = {{box.left, box.top}, {box.width, box.height}}; });
    }
}

void View::SetFlexEnabled(bool enabled) {
    if (enabled == d->flexEnabled) return;
    // As with the style setters, depth 0 writes the property and the handler's call at a raised
    // depth does the switching below.
    if (dynamic_cast<LayoutContainer*>(this) != nullptr && d->flexSetterDepth == 0) {
        if (auto* withProperties = dynamic_cast<HasPropertiesBase*>(this);
            withProperties != nullptr && WriteProperty(withProperties->GetPropertyHolder(), "FlexEnabled", enabled))
            return;
    }
    if (enabled) {
        // AddChild leaves the nodes apart while flex is off, so all of them are attached now, in
        // view order. Later adds use one index for both lists and depend on the two matching.
        for (std::size_t i = 0; i < d->children.size(); ++i)
            d->node->InsertChild(*d->children[i]->d->node, i);
    } else {
        // The frames keep their last values; each child's node becomes the top of its own layout.
        d->node->RemoveAllChildren();
    }
    d->flexEnabled = enabled;
    d->layoutDirty = true;
    Invalidate();
}

// ---- setters ------------------------------------------------------------------------------------------------

void Flex::SetFlexDirection(FlexDirection direction) {
    // The enum casts in these setters pass the number through, so each enum has to keep the values
    // of its Yoga counterpart. The lambdas capture by reference, which works because Set runs them
    // before it returns.
    Set<Private::FlexContainer>(view, "flex-direction", direction, [&](Node& node) {
        node.SetFlexDirection(static_cast<YGFlexDirection>(static_cast<int32_t>(direction)));
    });
}

void Flex::SetJustifyContent(JustifyContent justify) {
    Set<Private::FlexContainer>(view, "justify-content", justify, [&](Node& node) {
        node.SetJustifyContent(static_cast<YGJustify>(static_cast<int32_t>(justify)));
    });
}

void Flex::SetAlignItems(FlexAlignment align) {
    Set<Private::FlexContainer>(view, "align-items", align, [&](Node& node) {
        node.SetAlignItems(static_cast<YGAlign>(static_cast<int32_t>(align)));
    });
}

// A plain float, unlike basis, flex and aspect ratio, whose properties are written as optional
// floats.
void Flex::SetFlexGrow(float grow) {
    Set<Private::FlexItem>(view, "flex-grow", grow, [&](Node& node) { node.SetFlexGrow(grow); });
}

void Flex::SetFlexShrink(float shrink) {
    Set<Private::FlexItem>(view, "flex-shrink", shrink, [&](Node& node) { node.SetFlexShrink(shrink); });
}

// The optional is part of the property's type. It always holds a value here: 1e21 is passed on as
// a number, not as an empty optional.
void Flex::SetFlexBasis(float points) {
    Set<Private::FlexItem>(view, "flex-basis", std::optional<float>(points),
                           [&](Node& node) { node.SetFlexBasis(points); });
}

void Flex::SetPositionType(FlexPosition type) {
    Set<Private::FlexItem>(view, "flex-position", type, [&](Node& node) {
        node.SetPositionType(static_cast<YGPositionType>(static_cast<int32_t>(type)));
    });
}

void Flex::SetPosition(FlexEdge edge, float points) {
    SetPositionLength(view, edge, Points(points), Length::Points(points));
}

// Shares its property with SetPosition, and the unit tells them apart: left at 10 points followed
// by left at 25 percent leaves "p-left" at 25 percent.
void Flex::SetPositionPercent(FlexEdge edge, float percent) {
    SetPositionLength(view, edge, Percent(percent), Length::Percent(percent));
}

void Flex::SetMargin(FlexEdge edge, float points) {
    SetEdgeLength(view, "margin", EdgeStyle::Margin, edge, Points(points), Length::Points(points));
}
void Flex::SetMarginPercent(FlexEdge edge, float percent) {
    SetEdgeLength(view, "margin", EdgeStyle::Margin, edge, Percent(percent), Length::Percent(percent));
}
// Auto is stored per edge, so the other margins in the set keep their values.
void Flex::SetMarginAuto(FlexEdge edge) {
    SetEdgeLength(view, "margin", EdgeStyle::Margin, edge, FlexFloat::Auto(), Length::Auto());
}
void Flex::SetPadding(FlexEdge edge, float points) {
    SetEdgeLength(view, "padding", EdgeStyle::Padding, edge, Points(points), Length::Points(points));
}
void Flex::SetPaddingPercent(FlexEdge edge, float percent) {
    SetEdgeLength(view, "padding", EdgeStyle::Padding, edge, Percent(percent), Length::Percent(percent));
}

void Flex::SetFlex(float flex) {
    Set<Private::FlexItem>(view, "flex", std::optional<float>(flex), [&](Node& node) { node.SetFlex(flex); });
}

void Flex::SetAlignSelf(FlexAlignment align) {
    Set<Private::FlexItem>(view, "align-self", align, [&](Node& node) {
        node.SetAlignSelf(static_cast<YGAlign>(static_cast<int32_t>(align)));
    });
}

// With a ratio of 1.5, a width of 300 goes with a height of 200.
void Flex::SetAspectRatio(float ratio) {
    Set<Private::FlexItem>(view, "aspect-ratio", std::optional<float>(ratio),
                           [&](Node& node) { node.SetAspectRatio(ratio); });
}

// Points, percent and auto all write the one "width" property, so the last call wins; the same
// holds for height.
void Flex::SetWidth(float points) { SetSizePoints(view, "width", SizeStyle::Width, points); }
void Flex::SetHeight(float points) { SetSizePoints(view, "height", SizeStyle::Height, points); }
void Flex::SetWidthPercent(float percent) { SetSizePercent(view, "width", SizeStyle::Width, percent); }
void Flex::SetHeightPercent(float percent) { SetSizePercent(view, "height", SizeStyle::Height, percent); }
void Flex::SetWidthAuto() { SetSizeLength(view, "width", SizeStyle::Width, FlexFloat::Auto(), Length::Auto()); }
void Flex::SetHeightAuto() { SetSizeLength(view, "height", SizeStyle::Height, FlexFloat::Auto(), Length::Auto()); }
void Flex::SetMinWidth(float points) { SetSizePoints(view, "min-width", SizeStyle::MinWidth, points); }
void Flex::SetMinHeight(float points) { SetSizePoints(view, "min-height", SizeStyle::MinHeight, points); }
void Flex::SetMaxWidth(float points) { SetSizePoints(view, "max-width", SizeStyle::MaxWidth, points); }
void Flex::SetMaxHeight(float points) { SetSizePoints(view, "max-height", SizeStyle::MaxHeight, points); }
// The percent limits share their properties with the point limits, so a view has one minimum and
// one maximum per axis, not one for each unit.
void Flex::SetMinWidthPercent(float percent) { SetSizePercent(view, "min-width", SizeStyle::MinWidth, percent); }
void Flex::SetMinHeightPercent(float percent) { SetSizePercent(view, "min-height", SizeStyle::MinHeight, percent); }
void Flex::SetMaxWidthPercent(float percent) { SetSizePercent(view, "max-width", SizeStyle::MaxWidth, percent); }
void Flex::SetMaxHeightPercent(float percent) { SetSizePercent(view, "max-height", SizeStyle::MaxHeight, percent); }

}  // namespace Plexa
