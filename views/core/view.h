#pragma once

// The retained view tree of the flex toolkit. A view is owned by shared pointers, knows its parent without
// owning it, owns its children (index 0 drawn first) and has a float frame in its parent's coordinates.
// Every view owns one backing window (a UI::Window of the window core, in a window tree of the same shape)
// through which painting, input, focus and invalidation run, and one flex layout node (flex.h) whose
// context is the view.
//
// Views are made by shared construction and then initialised: View::Make<T>(...). UI thread only. Tree
// walks and notifications copy the child list per level, so listeners may change the tree.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "ui/core/window/can_focus.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/window.h"
#include "ui/native/a11y/accessible_widget.h"
#include "views/core/view_geometry.h"

namespace Platform::FlexLayout {
class Node;
}

namespace Plexa {

class DrawContext;
class Flex;
class HasYogaIntrinsicSizeFn;
class View;
class Window;
struct ViewPrivate;

/// A hierarchy visitor's answer: 0 continues; any other value ends the whole walk and is its result.
// Apart from the window core's two answers: this one is also what the walk returns to its caller, so it
// keeps room for further non-zero results.
enum class VisitHierarchyControl : int32_t { Continue = 0, Stop = 2 };

/// Hooks a view class may implement to follow its place in the tree; all empty by default.
class ViewHierarchyListener {
public:
    virtual ~ViewHierarchyListener() = default;
    /// The new window, empty when leaving one.
    virtual void WillMoveToWindow(const std::shared_ptr<Window>& /*window*/) {}
    virtual void DidMoveToWindow() {}
    virtual void ChildAdded(const std::shared_ptr<View>& /*child*/) {}
    virtual void WillRemoveChild(const std::shared_ptr<View>& /*child*/) {}
    /// The new parent, empty when leaving one.
    virtual void WillMoveToParent(const std::shared_ptr<View>& /*parent*/) {}
    virtual void DidMoveToParent() {}
};

/// Hooks of an ancestor told when a descendant's backing window gains or loses the keyboard focus.
class FocusListener {
public:
    virtual ~FocusListener() = default;
    virtual void ChildFocusGained(View& /*descendant*/) {}
    virtual void ChildFocusLost(View& /*descendant*/) {}
};

/// A view that can be disabled: its backing window is disabled and drawn at alpha 135.
class CanDisable {
public:
    virtual ~CanDisable() = default;
    /// Nothing when the class is not also a View.
    void SetEnabled(bool enabled);
};

}  // namespace Plexa

namespace Tamsel {

/// The window core's side of one view: a window named with the view's id that refers back to its view and
/// turns the window callbacks into view events (view_events.h) and the focus, tool-tip and accessibility
/// questions into calls of the view's mix-ins (view_controls.h). The view owns it; its parent window never
/// deletes it.
class BackingView : public UI::Window, public Tamsel::CanFocus, public UI::Native::AccessibleWidgetDelegate {
public:
    BackingView(Plexa::View& view, String name);
    ~BackingView() override;
    [[nodiscard]] Plexa::View& GetView() const noexcept { return **cell; }

    /// The view first, then the child windows over it.
    void Draw(UI::DrawContext& dc) override;
    /// 1 for a view laid out in a reversed row or column, so Tab follows the visual order.
    [[nodiscard]] int GetChildFocusOrder(UI::Window* from) override;
    [[nodiscard]] UI::Rect GetFocusRect() override;
    [[nodiscard]] UI::Rect GetLocalRect() const override;
    /// The view's UIControl description, else empty.
    [[nodiscard]] String GetAccessibleDescription() const;
    /// The view's UIControl answer, else true.
    [[nodiscard]] bool IsAccessibleStatic() const;
    /// The view when it answers for accessibility itself (buttons, knobs, readouts, labels), else null.
    [[nodiscard]] UI::Native::AccessibleWidget* GetAccessibleWidget() const override;
    /// A control's "InteractionName", else a label's text, else empty: the window's own name is an id.
    [[nodiscard]] String GetAccessibleName() const override;
    /// The accessible name alone, never the id the window is named with.
    [[nodiscard]] String GetInteractionName() const override { return GetAccessibleName(); }
    void FocusGained() override;
    void FocusLost() override;

    bool MouseDown(const UI::Point& p, unsigned flags) override;
    bool MouseUp(const UI::Point& p, unsigned flags) override;
    bool MouseDoubleClick(const UI::Point& p, unsigned flags) override;
    bool RightMouseDown(const UI::Point& p, unsigned flags) override;
    bool RightMouseUp(const UI::Point& p, unsigned flags) override;
    bool RightMouseDoubleClick(const UI::Point& p, unsigned flags) override;
    bool MouseMove(const UI::Point& p, unsigned flags) override;
    void MouseEnter(const UI::Point& p, unsigned flags) override;
    void MouseLeave(const UI::Point& p, unsigned flags) override;
    bool MouseWheelPrecise(const UI::Point& p, float dx, float dy, unsigned flags) override;
    bool KeyDown(unsigned key, unsigned flags, bool repeat) override;
    bool KeyUp(unsigned key, unsigned flags) override;

    [[nodiscard]] Tamsel::CanFocus* GetPreviousFocusTarget() override;
    [[nodiscard]] Tamsel::CanFocus* GetNextFocusTarget() override;
    [[nodiscard]] Tamsel::CanFocus* GetFocusRedirect(int direction) override;
    [[nodiscard]] bool SkipsChildrenInTraversal() override;
    [[nodiscard]] bool AcceptsFocus() override;

private:
    bool Press(const UI::Point& p, unsigned flags, bool right, int32_t clickCount);
    bool Release(const UI::Point& p, unsigned flags, bool right);
    enum class PointerKind { Move, Enter, Exit };
    bool Pointer(const UI::Point& p, unsigned flags, PointerKind kind);
    bool Key(unsigned key, bool up);

    /// Filled with the view when both are made; the window never owns its view.
    std::unique_ptr<Plexa::View*> cell;
};

}  // namespace Tamsel

namespace Plexa {

class View : public std::enable_shared_from_this<View> {
public:
    using Visitor = std::function<VisitHierarchyControl(const std::shared_ptr<View>&)>;

    /// Builds the record (id, backing window, node, flex setters), then applies the initial frame and sets
    /// layout dirty. Throws only std::bad_alloc.
    explicit View(const RectF& initialFrame = {});
    virtual ~View();
    // The backing window, the node and the children refer to this object by address.
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    /// Shared construction, then Initialize.
    template <class T, class... Args>
    [[nodiscard]] static std::shared_ptr<T> Make(Args&&... args) {
        static_assert(std::is_base_of_v<View, T>);
        auto view = std::make_shared<T>(std::forward<Args>(args)...);
        view->Initialize();
        return view;
    }

    // ---- overridables ---------------------------------------------------------------------------------
    /// Paints the view into its bounds, before its children are drawn over it. Empty here.
    virtual void Draw(const RectF& /*bounds*/, DrawContext& /*dc*/) {}
    /// Builds the children after construction. Empty here.
    virtual void Initialize() {}
    /// Applies the children's new computed boxes to their frames.
    virtual void LayoutChildren();
    /// The backing window gained the keyboard focus: tells the focus-listening ancestors, nearest first,
    /// while the focus stays.
    virtual void NotifyFocusGained();
    virtual void NotifyFocusLost();
    /// True for controls that live design selects as a whole, never one of their inner views.
    [[nodiscard]] virtual bool IsDesignable() const { return false; }

    // ---- tree -----------------------------------------------------------------------------------------
    /// Inserts child at index (a negative, missing or too large index appends), taking it from any other
    /// parent. Refused (false, nothing changes) for a null child, this view or one of its ancestors. Throws
    /// std::bad_weak_ptr, before any change, when child is a hierarchy listener and this view is not owned
    /// by a shared pointer.
    bool AddChild(std::shared_ptr<View> child, std::optional<int32_t> index = std::nullopt);
    /// Removes this view from its parent with notifications; nothing without a parent.
    void RemoveFromParent();
    /// The removal alone, without window and parent notifications.
    void DetachFromParent();
    [[nodiscard]] std::weak_ptr<View> GetParent() const;
    [[nodiscard]] const std::vector<std::shared_ptr<View>>& GetChildren() const noexcept;
    /// This view's own window when set and alive, else its parent's.
    [[nodiscard]] std::shared_ptr<Window> GetWindow() const;
    /// Sets the window of a root, telling every view of the tree before and after.
    void SetWindow(const std::shared_ptr<Window>& window);
    /// Pre-order walk of this view and its descendants: the first non-zero answer ends it and is returned.
    /// The visitor may answer nothing (void): then every view is visited. Throws std::bad_weak_ptr when
    /// this view is not owned by a shared pointer.
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Visitor>)
    VisitHierarchyControl VisitHierarchy(F&& visitor) {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, const std::shared_ptr<View>&>>) {
            return VisitHierarchy(Visitor([&visitor](const std::shared_ptr<View>& v) {
                visitor(v);
                return VisitHierarchyControl::Continue;
            }));
        } else {
            return VisitHierarchy(Visitor(std::forward<F>(visitor)));
        }
    }
    VisitHierarchyControl VisitHierarchy(const Visitor& visitor);

    // ---- geometry and painting --------------------------------------------------------------------------
    /// The only way the frame changes: modify edits it in place; a negative extent is normalised. An
    /// unchanged frame does nothing; otherwise the backing window follows, a size change sets layout dirty
    /// and the parent repaints the old and the new area.
    void UpdateFrame(const std::function<void(RectF&)>& modify);
    /// Marks a part (own coordinates) or all of the backing window dirty.
    void Invalidate(std::optional<RectF> area = std::nullopt);
    [[nodiscard]] const RectF& GetFrame() const noexcept { return frame; }
    [[nodiscard]] const RectF& GetBounds() const noexcept { return bounds; }
    /// The origin in the root view's coordinates; (0, 0) for a root, whatever its own origin.
    [[nodiscard]] PointF GetPositionInRoot() const;

    // ---- layout (flex.cpp) --------------------------------------------------------------------------------
    /// The layout hook run before each paint: computes the tree's layout from its root when needed and
    /// applies this view's child boxes.
    void Layout();
    /// Whether the children's nodes are children of this view's node.
    void SetFlexEnabled(bool enabled);
    [[nodiscard]] bool IsFlexEnabled() const noexcept;
    [[nodiscard]] bool IsLayoutDirty() const noexcept;
    void SetLayoutDirty() noexcept;
    [[nodiscard]] Flex& GetFlex() const noexcept;
    [[nodiscard]] Platform::FlexLayout::Node& GetNode() const noexcept;
    /// Raised by the change handlers of flex properties around their setter call, so the setter writes
    /// the node instead of the property again.
    [[nodiscard]] int32_t GetFlexSetterDepth() const noexcept;
    void RaiseFlexSetterDepth() noexcept;
    void LowerFlexSetterDepth() noexcept;

    [[nodiscard]] Tamsel::BackingView& GetBackingWindow() const noexcept;
    /// The name and the label the design tools show; empty unless a subclass's record sets them.
    [[nodiscard]] const String& GetDesignName() const noexcept;
    [[nodiscard]] const String& GetDesignLabel() const noexcept;
    /// The id as the backing window's name: upper-case hexadecimal in groups 8-4-4-4-12.
    [[nodiscard]] String GetIdText() const;

private:
    friend class CanDisable;
    friend struct ViewPrivate;
    friend class HasYogaIntrinsicSizeFn;
    friend class Window;
    void InstallContentFunctions();
    void RemoveFromParent(bool windowNotices);
    /// Pre-order walk from this view over children held by shared pointers; the view itself by reference.
    VisitHierarchyControl Walk(const std::function<VisitHierarchyControl(View&)>& visitor);

    std::unique_ptr<ViewPrivate> d;

protected:
    RectF frame{};
    /// Origin (0, 0), the frame's size.
    RectF bounds{};
};

/// Raises a view's flex-setter depth for its lifetime.
class FlexSetterDepthScope {
public:
    explicit FlexSetterDepthScope(View& view) noexcept : view(view) { view.RaiseFlexSetterDepth(); }
    ~FlexSetterDepthScope() { view.LowerFlexSetterDepth(); }
    FlexSetterDepthScope(const FlexSetterDepthScope&) = delete;
    FlexSetterDepthScope& operator=(const FlexSetterDepthScope&) = delete;

private:
    View& view;
};

}  // namespace Plexa
