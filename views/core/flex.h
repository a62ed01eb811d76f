#pragma once

// The flex style of a view: the setters code calls, the marker classes that make a setter write a property
// instead (the property's change handler then calls the setter again with the view's flex-setter depth
// raised, and the setter writes the node), and the interfaces through which content reports its natural
// size and baseline to the layout engine. UI thread only; nothing here throws.
//
// A length of magnitude 1e9 or more, NaN or infinity is stored as undefined. A setter writes and dirties the
// node only when the stored value changes.

#include <cstdint>

#include "properties/property_holder.h"
#include "vnbase/util/trackable.h"
#include "properties/text_forms/flex_values.h"
#include "views/core/view.h"
#include "views/flex_enums.h"

namespace Plexa {

/// A view class with a property holder of its own: the one the guarded setters write.
class HasPropertiesBase {
public:
    virtual ~HasPropertiesBase() = default;
    [[nodiscard]] Util::PropertyHolder& GetPropertyHolder() noexcept { return properties; }
    /// What every change-handler connection of the view's property groups is tracked by.
    [[nodiscard]] const Trackable& GetLifetimeToken() const noexcept { return lifetime; }

private:
    struct LifetimeToken : Trackable {};

    Util::PropertyHolder properties;
    LifetimeToken lifetime;  // after the holder: the connections end before the holder goes
};

namespace Private {
/// A view whose item-level flex values are also properties ("flex-grow", "width", "margin", ...).
class FlexItem {
public:
    virtual ~FlexItem() = default;
};
/// A view whose container-level flex values are also properties ("flex-direction", ...).
class FlexContainer {
public:
    virtual ~FlexContainer() = default;
};
}  // namespace Private

/// A view whose flex enabled is also the bool property "FlexEnabled".
class LayoutContainer {
public:
    virtual ~LayoutContainer() = default;
};

/// A view whose node measures its content. Installed on the node when the view is added to a parent.
class HasYogaIntrinsicSizeFn {
public:
    virtual ~HasYogaIntrinsicSizeFn() = default;
    /// The content's size for the offered width and height (1e21 with mode undefined when open).
    [[nodiscard]] virtual Geometry::SizeType<float> MeasureIntrinsicSize(float width, YGMeasureMode widthMode,
                                                                         float height, YGMeasureMode heightMode) = 0;
    /// The natural size changed: the node is measured again at the next layout, the parent lays out again.
    void MarkIntrinsicSizeDirty();

private:
    friend class View;
    Platform::FlexLayout::Node* node = nullptr;
    bool hasNode = false;
};

/// A view whose node reports a baseline for baseline alignment.
class HasYogaBaselineFn {
public:
    virtual ~HasYogaBaselineFn() = default;
    /// The baseline's offset from the top of a box of that size.
    [[nodiscard]] virtual float ComputeBaseline(float width, float height) = 0;
};

/// A fixed natural size.
template <class T>
class HasIntrinsicSize : public HasYogaIntrinsicSizeFn {
public:
    void SetIntrinsicSize(Geometry::SizeType<float> size) {
        if (size == intrinsicSize) return;
        intrinsicSize = size;
        MarkIntrinsicSizeDirty();
    }
    [[nodiscard]] Geometry::SizeType<float> GetIntrinsicSize() const noexcept { return intrinsicSize; }
    Geometry::SizeType<float> MeasureIntrinsicSize(float, YGMeasureMode, float, YGMeasureMode) override {
        return intrinsicSize;
    }

private:
    Geometry::SizeType<float> intrinsicSize{};
};

/// Measures through T::MeasureContent(width, widthMode, height, heightMode).
template <class T>
class HasParameterizedIntrinsicSize : public HasYogaIntrinsicSizeFn {
public:
    Geometry::SizeType<float> MeasureIntrinsicSize(float width, YGMeasureMode widthMode, float height,
                                                   YGMeasureMode heightMode) override {
        return static_cast<T&>(*this).MeasureContent(width, widthMode, height, heightMode);
    }
};

/// The baseline through T::ContentBaseline(width, height).
template <class T>
class HasBaseline : public HasYogaBaselineFn {
public:
    float ComputeBaseline(float width, float height) override {
        return static_cast<T&>(*this).ContentBaseline(width, height);
    }
};

/// The setters of one view's flex style. Edges are the engine's (FlexEdge).
class Flex {
public:
    explicit Flex(View& view) noexcept : view(view) {}
    virtual ~Flex() = default;
    Flex(const Flex&) = delete;
    Flex& operator=(const Flex&) = delete;

    // Container values: properties on a Private::FlexContainer.
    void SetFlexDirection(FlexDirection direction);
    void SetJustifyContent(JustifyContent justify);
    void SetAlignItems(FlexAlignment align);

    // Item values: properties on a Private::FlexItem.
    void SetFlexGrow(float grow);
    void SetFlexShrink(float shrink);
    /// Points; 1e21 is undefined.
    void SetFlexBasis(float points);
    void SetPositionType(FlexPosition type);
    /// Points. Only left, top, right and bottom are properties; the other edges always write the node.
    void SetPosition(FlexEdge edge, float points);
    void SetPositionPercent(FlexEdge edge, float percent);
    /// Edge All sets the margin every edge falls back to.
    void SetMargin(FlexEdge edge, float points);
    void SetMarginPercent(FlexEdge edge, float percent);
    void SetMarginAuto(FlexEdge edge);
    void SetPadding(FlexEdge edge, float points);
    void SetPaddingPercent(FlexEdge edge, float percent);
    /// 1e21 is undefined (flex, then grow and shrink decide).
    void SetFlex(float flex);
    void SetAlignSelf(FlexAlignment align);
    /// Width over height; 1e21 is undefined.
    void SetAspectRatio(float ratio);
    void SetWidth(float points);
    void SetHeight(float points);
    /// A percent of magnitude 1e9 or more makes the width (height) auto.
    void SetWidthPercent(float percent);
    void SetHeightPercent(float percent);
    void SetWidthAuto();
    void SetHeightAuto();
    void SetMinWidth(float points);
    void SetMinHeight(float points);
    void SetMaxWidth(float points);
    void SetMaxHeight(float points);
    /// A percent of magnitude 1e9 or more removes the limit.
    void SetMinWidthPercent(float percent);
    void SetMinHeightPercent(float percent);
    void SetMaxWidthPercent(float percent);
    void SetMaxHeightPercent(float percent);

private:
    View& view;
};

}  // namespace Plexa
