/*
 * Wraps one Yoga node per Node object and keeps the engine's conventions behind that boundary.
 * Lengths are translated on the way in and out, because the toolkit stores undefined as 1e21 and
 * the engine as NaN. Style writes pass through small tables of engine setters, so one routine
 * decides whether a length becomes points, percent, auto or undefined. Calls the engine would
 * refuse with a fatal error are checked first and answered with a trace line and false, and calls
 * that may throw run under a guard. Each engine node carries a pointer to its Node, which is how
 * owners and the measure and baseline callbacks are found again.
 */
#include "platform/flexlayout/flex_node.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>

namespace Platform::FlexLayout {
namespace {

// The view need not end in a null character, so its length is passed as the precision of %.*s. The
// line break is added here, which means sinks receive lines without one.
void WriteToStandardError(std::string_view line) noexcept {
    std::fprintf(stderr, "flexlayout: %.*s\n", static_cast<int>(line.size()), line.data());
}

// Atomic so that the sink can be replaced while another thread traces. Relaxed order is enough, as
// nothing but the function pointer itself is handed over.
std::atomic<TraceSink> traceSink{&WriteToStandardError};

void Trace(std::string_view line) noexcept {
    traceSink.load(std::memory_order_relaxed)(line);
}

// The text snprintf wrote into buffer, cut where it did not fit.
template <std::size_t N>
std::string_view Printed(const char (&buffer)[N], int length) noexcept {
    // snprintf returns the length the whole text would have had, or a negative number on failure.
    // With a buffer of 512, a result of 700 becomes 511 and -1 becomes an empty view.
    return {buffer, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(N) - 1))};
}

// Fixed buffers: tracing never allocates, so it cannot fail where the engine or a guard reports a fault.
int LogToTrace(YGConfigConstRef, YGNodeConstRef, YGLogLevel level, const char* format, va_list args) {
    char message[512];
    const int length = std::vsnprintf(message, sizeof message, format, args);
    std::string_view text = Printed(message, length);
    // Engine messages may end in line breaks, and the sink ends the line itself.
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    // Larger than message, so the prefix with the level name fits in front of a text of full
    // length.
    char line[600];
    const int lineLength = std::snprintf(line, sizeof line, "engine %s: %.*s", YGLogLevelToString(level),
                                         static_cast<int>(text.size()), text.data());
    Trace(Printed(line, lineLength));
    return 0;
}

void TraceFailure(const char* what, const char* reason) noexcept {
    char line[300];
    const int length = std::snprintf(line, sizeof line, "%s failed: %s", what, reason);
    Trace(Printed(line, length));
}

// Process-wide: the engine's own default configuration is read-only, and web defaults may not change once
// a node exists. Never freed, as nodes may outlive any owner of it.
YGConfigConstRef SharedConfig() {
    // Built by the first caller; the language makes this initialisation safe against several
    // threads arriving at once.
    static const YGConfigRef config = [] {
        const YGConfigRef c = YGConfigNew();
        YGConfigSetUseWebDefaults(c, true);
        // Makes the engine round the layout to whole points.
        YGConfigSetPointScaleFactor(c, 1.0f);
        YGConfigSetLogger(c, &LogToTrace);
        return c;
    }();
    return config;
}

// Runs an engine call that may allocate; a failure is traced, never thrown on.
template <class Call>
bool Guarded(const char* what, Call&& call) noexcept {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        TraceFailure(what, e.what());
    } catch (...) {
        TraceFailure(what, "unknown exception");
    }
    return false;
}

// Turns 1e21, infinities and NaN alike into the engine's NaN. Passing 1e21 through would ask for a
// layout of that many points.
[[nodiscard]] float ToEngine(float value) noexcept {
    return IsUndefinedLength(value) ? YGUndefined : value;
}
// The way back needs to look for NaN only, since ToEngine lets no other form of undefined in.
[[nodiscard]] float FromEngine(float value) noexcept {
    return std::isnan(value) ? kUndefinedLength : value;
}
// For results that are used as plain coordinates, where 1e21 or NaN would spoil any sum.
[[nodiscard]] float FiniteOrZero(float value) noexcept {
    return IsUndefinedLength(value) ? 0.0f : value;
}

// Keeps the unit, so 50 percent comes back as 50 percent and not as resolved points. Units that
// Length does not carry come back as undefined.
[[nodiscard]] Length FromEngine(YGValue value) noexcept {
    switch (value.unit) {
        case YGUnitPoint:
        case YGUnitPercent:
            return {FromEngine(value.value), value.unit};
        case YGUnitAuto:
            return Length::Auto();
        case YGUnitUndefined:
        case YGUnitMaxContent:  // never written through a node
        case YGUnitFitContent:
        case YGUnitStretch:
            return Length::Undefined();
    }
    return Length::Undefined();
}

// The engine's setters for one length; a missing auto setter stores auto as undefined.
struct SizeSetters {
    void (*points)(YGNodeRef, float);
    void (*percent)(YGNodeRef, float);
    void (*automatic)(YGNodeRef);
    YGValue (*get)(YGNodeConstRef);
};

struct EdgeSetters {
    void (*points)(YGNodeRef, YGEdge, float);
    void (*percent)(YGNodeRef, YGEdge, float);
    void (*automatic)(YGNodeRef, YGEdge);
    YGValue (*get)(YGNodeConstRef, YGEdge);
};

// Minimum and maximum sizes have no auto in the engine, hence their null setter.
[[nodiscard]] SizeSetters SettersOf(SizeStyle style) noexcept {
    switch (style) {
        case SizeStyle::Width:
            return {&YGNodeStyleSetWidth, &YGNodeStyleSetWidthPercent, &YGNodeStyleSetWidthAuto,
                    &YGNodeStyleGetWidth};
        case SizeStyle::Height:
            return {&YGNodeStyleSetHeight, &YGNodeStyleSetHeightPercent, &YGNodeStyleSetHeightAuto,
                    &YGNodeStyleGetHeight};
        case SizeStyle::MinWidth:
            return {&YGNodeStyleSetMinWidth, &YGNodeStyleSetMinWidthPercent, nullptr,
                    &YGNodeStyleGetMinWidth};
        case SizeStyle::MinHeight:
            return {&YGNodeStyleSetMinHeight, &YGNodeStyleSetMinHeightPercent, nullptr,
                    &YGNodeStyleGetMinHeight};
        case SizeStyle::MaxWidth:
            return {&YGNodeStyleSetMaxWidth, &YGNodeStyleSetMaxWidthPercent, nullptr,
                    &YGNodeStyleGetMaxWidth};
        case SizeStyle::MaxHeight:
            return {&YGNodeStyleSetMaxHeight, &YGNodeStyleSetMaxHeightPercent, nullptr,
                    &YGNodeStyleGetMaxHeight};
    }
    // Reached only by a value outside the enumeration, which is then treated as the width.
    return {&YGNodeStyleSetWidth, &YGNodeStyleSetWidthPercent, &YGNodeStyleSetWidthAuto,
            &YGNodeStyleGetWidth};
}

// Padding is the one edge style without auto.
[[nodiscard]] EdgeSetters SettersOf(EdgeStyle style) noexcept {
    switch (style) {
        case EdgeStyle::Position:
            return {&YGNodeStyleSetPosition, &YGNodeStyleSetPositionPercent, &YGNodeStyleSetPositionAuto,
                    &YGNodeStyleGetPosition};
        case EdgeStyle::Margin:
            return {&YGNodeStyleSetMargin, &YGNodeStyleSetMarginPercent, &YGNodeStyleSetMarginAuto,
                    &YGNodeStyleGetMargin};
        case EdgeStyle::Padding:
            return {&YGNodeStyleSetPadding, &YGNodeStyleSetPaddingPercent, nullptr, &YGNodeStyleGetPadding};
    }
    return {&YGNodeStyleSetPadding, &YGNodeStyleSetPaddingPercent, nullptr, &YGNodeStyleGetPadding};
}

// What a length becomes in the engine. Writing points of NaN stores undefined.
enum class Write { Points, Percent, Auto, Undefined };

// Decides by unit, then by value. A percentage of 1e21 becomes auto for a width, where
// undefinedPercentIsAuto is set, but undefined for a minimum width, which has no auto. Auto is
// returned only if hasAuto is true, so WriteLength never calls a null setter.
[[nodiscard]] Write Classify(Length length, bool hasAuto, bool undefinedPercentIsAuto) noexcept {
    switch (length.unit) {
        case YGUnitPoint:
            return IsUndefinedLength(length.value) ? Write::Undefined : Write::Points;
        case YGUnitPercent:
            if (!IsUndefinedLength(length.value)) return Write::Percent;
            return hasAuto && undefinedPercentIsAuto ? Write::Auto : Write::Undefined;
        case YGUnitAuto:
            return hasAuto ? Write::Auto : Write::Undefined;
        case YGUnitUndefined:
        case YGUnitMaxContent:
        case YGUnitFitContent:
        case YGUnitStretch:
            return Write::Undefined;
    }
    return Write::Undefined;
}

// Writes a length through the setters of one style; edge is the edge of an edge style, none for a size.
template <class Setters, class... Edge>
void WriteLength(const Setters& set, YGNodeRef node, Length length, bool undefinedPercentIsAuto,
                 Edge... edge) noexcept {
    switch (Classify(length, set.automatic != nullptr, undefinedPercentIsAuto)) {
        case Write::Points:
            set.points(node, edge..., length.value);
            return;
        case Write::Percent:
            set.percent(node, edge..., length.value);
            return;
        case Write::Auto:
            set.automatic(node, edge...);
            return;
        case Write::Undefined:
            set.points(node, edge..., YGUndefined);
            return;
    }
}

// Lets numbers that were cast to an enumeration be checked before the engine sees them. It relies
// on the enumerators running from 0 to last without gaps.
template <class E>
[[nodiscard]] bool IsKnown(E value, E last) noexcept {
    return static_cast<int>(value) >= 0 && static_cast<int>(value) <= static_cast<int>(last);
}

// An unknown value leaves the style as it was and returns false.
template <class E>
bool SetIfKnown(YGNodeRef node, void (*set)(YGNodeRef, E), E value, E last) noexcept {
    if (!IsKnown(value, last)) return false;
    set(node, value);
    return true;
}

}  // namespace

// Null restores the output to standard error, so Trace always has a function to call.
void SetTraceSink(TraceSink sink) noexcept {
    traceSink.store(sink != nullptr ? sink : &WriteToStandardError, std::memory_order_relaxed);
}

// The engine node keeps the address of this object, so a Node must stay where it was built for as
// long as it lives.
Node::Node(void* context) : node(YGNodeNewWithConfig(SharedConfig())), context(context) {
    YGNodeSetContext(node, this);
}

Node::~Node() {
    // Removing first dirties the owner; freeing alone would leave its layout stale.
    if (const YGNodeRef owner = YGNodeGetOwner(node)) YGNodeRemoveChild(owner, node);
    // Children are disconnected and not freed; each belongs to its own Node.
    YGNodeFree(node);
}

// The engine only knows its own nodes; the context set in the constructor leads back to the
// wrapper. A root gives null.
Node* Node::Owner() const noexcept {
    const YGNodeRef owner = YGNodeGetOwner(node);
    return owner != nullptr ? static_cast<Node*>(YGNodeGetContext(owner)) : nullptr;
}

std::size_t Node::ChildCount() const noexcept {
    return YGNodeGetChildCount(node);
}

// Walks from this node up to the root. InsertChild asks it about the new child: if the child is
// found on the way up, inserting it would close a loop.
bool Node::IsSelfOrOwner(const Node& other) const noexcept {
    for (const Node* n = this; n != nullptr; n = n->Owner()) {
        if (n == &other) return true;
    }
    return false;
}

bool Node::InsertChild(Node& child, std::size_t index) noexcept {
    // Both checks come before the child is touched, so a refused insertion leaves it with its
    // present owner. The engine itself treats a child under a measured node as a fatal error.
    if (YGNodeHasMeasureFunc(node)) {
        Trace("a node with a measure function takes no children; the child is not inserted");
        return false;
    }
    if (IsSelfOrOwner(child)) {
        Trace("a node cannot be inserted into itself or its own subtree");
        return false;
    }
    return Guarded("inserting a child", [&] {
        // A child can have one owner, so it is taken out of the old one first. The index is
        // clamped after that: moving a child to index 3 within an owner of three finds two left
        // and appends it at 2.
        if (const YGNodeRef owner = YGNodeGetOwner(child.node)) YGNodeRemoveChild(owner, child.node);
        YGNodeInsertChild(node, child.node, std::min(index, YGNodeGetChildCount(node)));
    });
}

void Node::RemoveChild(Node& child) noexcept {
    YGNodeRemoveChild(node, child.node);
}

void Node::RemoveAllChildren() noexcept {
    YGNodeRemoveAllChildren(node);
}

bool Node::IsDirty() const noexcept {
    return YGNodeIsDirty(node);
}

// An undefined width or height means no limit in that direction. Measure and baseline functions
// are called from within this call. If the engine throws, the failure is only traced.
void Node::CalculateLayout(float availableWidth, float availableHeight) noexcept {
    Guarded("the layout", [&] {
        YGNodeCalculateLayout(node, ToEngine(availableWidth), ToEngine(availableHeight), YGDirectionLTR);
    });
}

bool Node::HasNewLayout() const noexcept {
    return YGNodeGetHasNewLayout(node);
}

// The engine raises the flag when it lays the node out and does not lower it again; that is left
// to whoever has read the layout.
void Node::SetHasNewLayout(bool hasNewLayout) noexcept {
    YGNodeSetHasNewLayout(node, hasNewLayout);
}

// Position is relative to the owner. Values that are still undefined, as before the first layout,
// are reported as 0.
Box Node::Layout() const noexcept {
    return {FiniteOrZero(YGNodeLayoutGetLeft(node)), FiniteOrZero(YGNodeLayoutGetTop(node)),
            FiniteOrZero(YGNodeLayoutGetWidth(node)), FiniteOrZero(YGNodeLayoutGetHeight(node))};
}

// Called by the engine during a layout. The user's function gets the context given to the
// constructor, not the Node, and sees an unlimited size as 1e21. It must not throw: this function
// is noexcept, so an exception would end the program before Guarded could catch it.
YGSize Node::MeasureTrampoline(YGNodeConstRef ref, float width, YGMeasureMode widthMode, float height,
                               YGMeasureMode heightMode) noexcept {
    const auto* self = static_cast<const Node*>(YGNodeGetContext(ref));
    if (self == nullptr || self->measureFunction == nullptr) return {0.0f, 0.0f};
    const auto toToolkit = [](float v) { return IsUndefinedLength(v) ? kUndefinedLength : v; };
    const Size size =
        self->measureFunction(self->context, toToolkit(width), widthMode, toToolkit(height), heightMode);
    // An undefined answer counts as 0, so neither NaN nor 1e21 enters the layout.
    return {FiniteOrZero(size.width), FiniteOrZero(size.height)};
}

float Node::BaselineTrampoline(YGNodeConstRef ref, float width, float height) noexcept {
    const auto* self = static_cast<const Node*>(YGNodeGetContext(ref));
    // Without a usable baseline the full height is returned, which puts the baseline at the bottom
    // edge.
    if (self == nullptr || self->baselineFunction == nullptr) return height;
    // The engine throws on a NaN baseline.
    const float baseline = self->baselineFunction(self->context, width, height);
    return IsUndefinedLength(baseline) ? height : baseline;
}

bool Node::SetMeasureFunction(MeasureFunction measure) noexcept {
    // The counterpart of the check in InsertChild: a node has either children or a measure
    // function. Clearing with null is allowed in any state.
    if (measure != nullptr && YGNodeGetChildCount(node) > 0) {
        Trace("a node with children takes no measure function; it is not set");
        return false;
    }
    measureFunction = measure;
    // The engine is given the trampoline and never the user's function; null takes it out again,
    // which also lets the node accept children.
    YGNodeSetMeasureFunc(node, measure != nullptr ? &MeasureTrampoline : nullptr);
    return true;
}

void Node::SetBaselineFunction(BaselineFunction baseline) noexcept {
    baselineFunction = baseline;
    // With null the engine falls back to its own way of finding the baseline.
    YGNodeSetBaselineFunc(node, baseline != nullptr ? &BaselineTrampoline : nullptr);
}

bool Node::MarkDirty() noexcept {
    // The engine would fail on this request for any other node. Nodes without a measure function
    // become dirty through changes to their style or children.
    if (!YGNodeHasMeasureFunc(node)) {
        Trace("only a node with a measure function is marked dirty by hand; ignored");
        return false;
    }
    YGNodeMarkDirty(node);
    return true;
}

void Node::SetFlexDirection(YGFlexDirection direction) noexcept {
    YGNodeStyleSetFlexDirection(node, direction);
}

// Like the setters below, passes the highest enumerator it accepts; anything beyond it is refused
// and changes nothing.
bool Node::SetJustifyContent(YGJustify justify) noexcept {
    return SetIfKnown(node, &YGNodeStyleSetJustifyContent, justify, YGJustifyEnd);
}

bool Node::SetAlignItems(YGAlign align) noexcept {
    return SetIfKnown(node, &YGNodeStyleSetAlignItems, align, YGAlignEnd);
}

bool Node::SetAlignSelf(YGAlign align) noexcept {
    return SetIfKnown(node, &YGNodeStyleSetAlignSelf, align, YGAlignEnd);
}

bool Node::SetPositionType(YGPositionType type) noexcept {
    return SetIfKnown(node, &YGNodeStyleSetPositionType, type, YGPositionTypeAbsolute);
}

YGFlexDirection Node::FlexDirection() const noexcept {
    return YGNodeStyleGetFlexDirection(node);
}
YGJustify Node::JustifyContent() const noexcept {
    return YGNodeStyleGetJustifyContent(node);
}
YGAlign Node::AlignItems() const noexcept {
    return YGNodeStyleGetAlignItems(node);
}
YGAlign Node::AlignSelf() const noexcept {
    return YGNodeStyleGetAlignSelf(node);
}
YGPositionType Node::PositionType() const noexcept {
    return YGNodeStyleGetPositionType(node);
}

void Node::SetFlexGrow(float grow) noexcept {
    YGNodeStyleSetFlexGrow(node, ToEngine(grow));
}
void Node::SetFlexShrink(float shrink) noexcept {
    YGNodeStyleSetFlexShrink(node, ToEngine(shrink));
}
void Node::SetFlex(float flex) noexcept {
    YGNodeStyleSetFlex(node, ToEngine(flex));
}
void Node::SetAspectRatio(float ratio) noexcept {
    YGNodeStyleSetAspectRatio(node, ToEngine(ratio));
}
// No conversion is needed for grow and shrink: the engine answers an unset factor with its default
// number and not with NaN.
float Node::FlexGrow() const noexcept {
    return YGNodeStyleGetFlexGrow(node);
}
float Node::FlexShrink() const noexcept {
    return YGNodeStyleGetFlexShrink(node);
}
// Unlike grow and shrink, an unset flex or aspect ratio comes back from the engine as NaN and has
// to be translated.
float Node::Flex() const noexcept {
    return FromEngine(YGNodeStyleGetFlex(node));
}
float Node::AspectRatio() const noexcept {
    return FromEngine(YGNodeStyleGetAspectRatio(node));
}

void Node::SetFlexBasis(float points) noexcept {
    YGNodeStyleSetFlexBasis(node, ToEngine(points));
}
// Only points can be written above, but a full Length is returned, because the engine's own
// default for the basis is auto.
Length Node::FlexBasis() const noexcept {
    return FromEngine(YGNodeStyleGetFlexBasis(node));
}

void Node::SetSize(SizeStyle style, Length length) noexcept {
    // Only width and height turn an undefined percentage into auto; for the minimum and maximum
    // sizes it removes the limit.
    WriteLength(SettersOf(style), node, length, style == SizeStyle::Width || style == SizeStyle::Height);
}

Length Node::GetSize(SizeStyle style) const noexcept {
    return FromEngine(SettersOf(style).get(node));
}

bool Node::SetEdge(EdgeStyle style, YGEdge edge, Length length) noexcept {
    // The edge is checked before it reaches the engine; YGEdgeAll is the highest one accepted.
    if (!IsKnown(edge, YGEdgeAll)) return false;
    // The false keeps an undefined percentage from turning into auto. For a margin that matters,
    // since an auto margin would absorb free space.
    WriteLength(SettersOf(style), node, length, false, edge);
    return true;
}

// Returns what was stored for exactly this edge. A value set through YGEdgeAll does not show up
// when YGEdgeLeft is asked for. An unknown edge reads as undefined.
Length Node::GetEdge(EdgeStyle style, YGEdge edge) const noexcept {
    if (!IsKnown(edge, YGEdgeAll)) return Length::Undefined();
    return FromEngine(SettersOf(style).get(node, edge));
}

}  // namespace Platform::FlexLayout
