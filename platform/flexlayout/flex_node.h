#pragma once

// One node of the flex layout engine (Yoga), owned by its view: the only way the view toolkit reaches the
// engine. Lengths follow the toolkit's convention (flex_length.h: undefined is 1e21, a magnitude of 1e9 or
// more or NaN counts as undefined) and are converted to and from the engine's NaN here. UI thread only.
//
// The engine treats a broken tree invariant as a fatal programming error and throws; every call here checks
// the invariant first, answers false and writes one trace line instead, so nothing throws out of a node:
// - a node with a measure function has no children, and a node with children gets no measure function;
// - only a node with a measure function is marked dirty by hand;
// - a child is taken from its owner before it is inserted, and never into itself or its own subtree.
//
// Every node is made from one process-wide configuration: web defaults (a new node lays out as a row, flex
// shrink 1), point scale factor 1 (boxes are rounded to whole points), the engine's log into the trace.

#include <cstddef>
#include <string_view>

#include <yoga/Yoga.h>

#include "platform/flexlayout/flex_length.h"

namespace Platform::FlexLayout {

/// A length with its unit, as the toolkit writes it. The value is in points or percent; auto and
/// undefined ignore it (they read back as 1e21).
struct Length {
    float value = kUndefinedLength;
    YGUnit unit = YGUnitUndefined;

    [[nodiscard]] static constexpr Length Points(float v) noexcept { return {v, YGUnitPoint}; }
    [[nodiscard]] static constexpr Length Percent(float v) noexcept { return {v, YGUnitPercent}; }
    [[nodiscard]] static constexpr Length Auto() noexcept { return {kUndefinedLength, YGUnitAuto}; }
    [[nodiscard]] static constexpr Length Undefined() noexcept { return {}; }

    friend bool operator==(const Length&, const Length&) = default;
};

/// The lengths of a node's box and its bounds. Width and height take auto; the bounds do not (auto is
/// stored as undefined).
enum class SizeStyle { Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight };

/// The lengths a node has per edge. Position and margin take auto; padding does not (auto is stored as
/// undefined).
enum class EdgeStyle { Position, Margin, Padding };

struct Size {
    float width = 0.0f;
    float height = 0.0f;
};

/// A computed box relative to the owner's box, in whole points; never NaN.
struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const Box&, const Box&) = default;
};

/// The natural size of a node's content. An offered width or height the engine leaves open arrives as 1e21
/// with YGMeasureModeUndefined. A result that is NaN, infinite or of magnitude 1e9 or more counts as 0.
using MeasureFunction = Size (*)(void* context, float width, YGMeasureMode widthMode, float height,
                                 YGMeasureMode heightMode) noexcept;
/// The baseline of a node's content, from the top of its box. An undefined result counts as the height.
using BaselineFunction = float (*)(void* context, float width, float height) noexcept;

/// Receives each trace line, without a line end. nullptr restores the default, standard error.
using TraceSink = void (*)(std::string_view line) noexcept;
void SetTraceSink(TraceSink sink) noexcept;

class Node {
public:
    /// A node without owner, children or functions; context is what Context() answers (the view). Throws
    /// only std::bad_alloc.
    explicit Node(void* context = nullptr);
    /// Detaches the node from its owner and its children, which stay valid without an owner.
    ~Node();

    // The engine's node points back at this object.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    [[nodiscard]] void* Context() const noexcept { return context; }
    void SetContext(void* newContext) noexcept { context = newContext; }
    /// The node this one is a child of; nullptr for a root.
    [[nodiscard]] Node* Owner() const noexcept;
    [[nodiscard]] std::size_t ChildCount() const noexcept;

    // Children

    /// Inserts child at index, or appends when index is beyond the children, first taking it from any
    /// owner. False, and nothing changes, when this node has a measure function or child is this node or
    /// one of its owners.
    bool InsertChild(Node& child, std::size_t index) noexcept;
    /// Nothing happens unless child is a child of this node.
    void RemoveChild(Node& child) noexcept;
    void RemoveAllChildren() noexcept;

    // Layout

    [[nodiscard]] bool IsDirty() const noexcept;
    /// Lays out the tree whose root is this node, left to right, within the available width and height
    /// (an undefined one leaves that axis to the content). Called on a node with an owner, it lays out
    /// that subtree as if it were a root.
    void CalculateLayout(float availableWidth, float availableHeight) noexcept;
    [[nodiscard]] bool HasNewLayout() const noexcept;
    void SetHasNewLayout(bool hasNewLayout) noexcept;
    /// The box of the last layout; all zero before the first.
    [[nodiscard]] Box Layout() const noexcept;

    // Content

    /// nullptr removes the function. False when the node has children (a node with a measure function
    /// may have none).
    bool SetMeasureFunction(MeasureFunction measure) noexcept;
    /// nullptr removes the function.
    void SetBaselineFunction(BaselineFunction baseline) noexcept;
    /// Tells the engine the content's natural size changed. False when the node has no measure function:
    /// every other node is dirtied by the changes of its style and children.
    bool MarkDirty() noexcept;

    // Style. Each setter writes and dirties the node only when the stored value changes (the engine
    // compares its stored style, unit included); two undefined values are equal. An enumeration value the
    // engine does not name (its type holds more) is ignored (false).

    void SetFlexDirection(YGFlexDirection direction) noexcept;
    bool SetJustifyContent(YGJustify justify) noexcept;
    bool SetAlignItems(YGAlign align) noexcept;
    bool SetAlignSelf(YGAlign align) noexcept;
    bool SetPositionType(YGPositionType type) noexcept;
    [[nodiscard]] YGFlexDirection FlexDirection() const noexcept;
    [[nodiscard]] YGJustify JustifyContent() const noexcept;
    [[nodiscard]] YGAlign AlignItems() const noexcept;
    [[nodiscard]] YGAlign AlignSelf() const noexcept;
    [[nodiscard]] YGPositionType PositionType() const noexcept;

    /// An undefined grow or shrink reads back as the default (grow 0, shrink 1) and an undefined flex or
    /// aspect ratio as 1e21; what the engine uses when grow is undefined depends on flex.
    void SetFlexGrow(float grow) noexcept;
    void SetFlexShrink(float shrink) noexcept;
    void SetFlex(float flex) noexcept;
    void SetAspectRatio(float ratio) noexcept;
    [[nodiscard]] float FlexGrow() const noexcept;
    [[nodiscard]] float FlexShrink() const noexcept;
    [[nodiscard]] float Flex() const noexcept;
    [[nodiscard]] float AspectRatio() const noexcept;

    /// Flex basis in points.
    void SetFlexBasis(float points) noexcept;
    [[nodiscard]] Length FlexBasis() const noexcept;

    /// A percent width or height of undefined magnitude is stored as auto, every other undefined length
    /// as undefined.
    void SetSize(SizeStyle style, Length length) noexcept;
    [[nodiscard]] Length GetSize(SizeStyle style) const noexcept;
    /// False, and nothing changes, for an edge the engine does not know.
    bool SetEdge(EdgeStyle style, YGEdge edge, Length length) noexcept;
    [[nodiscard]] Length GetEdge(EdgeStyle style, YGEdge edge) const noexcept;

private:
    static YGSize MeasureTrampoline(YGNodeConstRef node, float width, YGMeasureMode widthMode, float height,
                                    YGMeasureMode heightMode) noexcept;
    static float BaselineTrampoline(YGNodeConstRef node, float width, float height) noexcept;
    [[nodiscard]] bool IsSelfOrOwner(const Node& other) const noexcept;

    YGNodeRef node;
    void* context = nullptr;
    MeasureFunction measureFunction = nullptr;
    BaselineFunction baselineFunction = nullptr;
};

}  // namespace Platform::FlexLayout
