#pragma once

// The node of the classic window tree: a named window with a parent, children in z-order (index 0 at the
// bottom), a rectangle in its parent's coordinates with its origin in frame coordinates cached, visibility,
// enabling, keyboard-focus flags, colour and four alphas, and the hooks the frame routes input to. The frame
// (UI::Frame) owns the top-level windows, routes input and keeps the dirty region that Invalidate adds to.
//
// UI thread only. Hooks may change the tree, the focus or the capture while the frame routes an event.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <cstddef>
#include <vector>

#include "properties/property_holder.h"
#include "ui/core/geometry/geometry.h"
#include "ui/core/helpers/command_manager.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/death_watch.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/input_vocabulary.h"
#include "vnbase/util/object.h"
#include "vnbase/util/signal.h"

namespace Tamsel {
class CanFocus;
}

namespace UI {

class Canvas;
class DrawContext;
class Frame;

class Window : public Object, public Util::PropertyHolder {
public:
    using LayoutSaveMode = UI::LayoutSaveMode;
    // Apart from the frame's visitor answer and the views' one: Stop here ends only the sibling list being
    // walked, and the walks of the levels above go on.
    enum class TraversalControl : int32_t { Stop = 0, Continue = 1 };

    Window(Frame* frame, Window* parent, String name);
    Window(Frame* frame, Window* parent, String name, std::unique_ptr<Tamsel::DesignInterface> design);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- hooks and overridables, in the order subclasses meet them -------------------------------------
    virtual void LayoutLoaded() {}
    /// Live design placed the window with a click.
    virtual void DesignGeometryChanged() {}
    /// True for controls that live design selects as a whole, never one of their inner windows.
    [[nodiscard]] virtual bool IsDesignable() const { return false; }
    /// Draws the children that meet the clip (see UI::DrawWindow).
    virtual void Draw(DrawContext& dc);
    /// 1: focus traversal takes this window's children in reverse order.
    [[nodiscard]] virtual int GetChildFocusOrder(Window* /*from*/) { return 0; }
    /// The frame rect, or the "Focus Rect Override" property moved by the frame origin when it is valid.
    [[nodiscard]] virtual Rect GetFocusRect();
    [[nodiscard]] virtual int32_t GetFocusIndicatorStyle() { return 0; }
    /// A window that takes the focus in this one's place, or null.
    [[nodiscard]] virtual Window* GetFocusDelegate() { return nullptr; }
    [[nodiscard]] virtual Rect GetLocalRect() const { return Rect::FromXYWH(0, 0, Width(), Height()); }
    [[nodiscard]] virtual String GetClassName() const { return String(""); }
    [[nodiscard]] virtual String GetAccessibleName() const { return String(""); }
    [[nodiscard]] virtual bool IsIgnoredByAccessibility() const { return true; }
    /// True for windows the accessibility layer presents as containers of their children.
    [[nodiscard]] virtual bool IsAccessibilityContainer() const { return false; }
    /// The name the interaction log and accessibility use: the accessible name, else the object name.
    [[nodiscard]] virtual String GetInteractionName() const;
    virtual void AnimatedValueChanged() {}
    virtual bool ExecuteCommand(const String& commandId, Window* source);
    virtual bool HandleCommand(const Command::CommandInvocation& invocation);
    virtual void PrepareForPaint();
    virtual void ChildAdded(Window* /*child*/) {}
    virtual void ChildRemoved(Window* /*child*/) {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void EnabledChanged(bool /*enabled*/) {}
    /// After every change of position or size.
    virtual void Resized() {}
    /// Re-read the "Color" and "Alpha" properties into the cached values (window_properties.cpp).
    virtual void UpdateColor();
    virtual void UpdateAlpha();
    virtual void ColorChanged() {}
    virtual void AlphaChanged() {}
    virtual void PaletteChanged() {}
    virtual void FocusGained() {}
    virtual void FocusLost() {}
    virtual void FocusIndicatorChanged() {}
    virtual void TimerFired(uint32_t /*id*/) {}
    virtual void ScaleChanged() {}

    // Mouse: points in the window's own coordinates; modifiers as the frame's (0x01 left, 0x02 middle,
    // 0x04 right button held, 0x08 Ctrl, 0x10 Shift, 0x40 Alt). True: handled.
    virtual bool MouseDown(const Point&, unsigned) { return false; }
    virtual bool MouseUp(const Point&, unsigned) { return false; }
    virtual bool MouseDoubleClick(const Point& p, unsigned modifiers) { return MouseDown(p, modifiers); }
    virtual bool RightMouseDown(const Point&, unsigned) { return false; }
    virtual bool RightMouseUp(const Point&, unsigned) { return false; }
    virtual bool RightMouseDoubleClick(const Point& p, unsigned modifiers) { return RightMouseDown(p, modifiers); }
    virtual bool MouseMove(const Point&, unsigned) { return false; }
    virtual void OnMouseEnter(const Point&, unsigned) {}
    virtual void MouseEnter(const Point& p, unsigned modifiers) { OnMouseEnter(p, modifiers); }
    virtual void OnMouseLeave(const Point&, unsigned) {}
    virtual void MouseLeave(const Point& p, unsigned modifiers) { OnMouseLeave(p, modifiers); }
    /// A horizontal-only scroll is not handled; otherwise MouseWheel with dy rounded half away from zero.
    virtual bool MouseWheelPrecise(const Point& p, float dx, float dy, unsigned modifiers);
    virtual bool MouseWheel(const Point&, int /*delta*/, unsigned) { return false; }

    // Keys: the virtual-key code (keypad Enter 4096), modifiers 0x08 Ctrl and 0x10 Shift.
    virtual bool KeyDown(unsigned /*key*/, unsigned /*modifiers*/, bool /*repeat*/) { return false; }
    virtual bool KeyUp(unsigned /*key*/, unsigned /*modifiers*/) { return false; }
    /// A typed character (not a key code): kept apart from KeyUp, whose codes it would collide with.
    virtual bool KeyChar(unsigned /*character*/, unsigned /*modifiers*/) { return false; }

    // Drag and drop: points in frame coordinates.
    virtual uint32_t DragEnter(const Point& p, Native::DragInfo& info);
    virtual uint32_t DragOver(const Point& p, Native::DragInfo& info) { return DragEnter(p, info); }
    virtual void DragLeave() {}
    virtual bool Drop(const Point&, Native::DragInfo&) { return false; }

    /// The window whose layer this one draws into: the parent's answer; null at the top.
    [[nodiscard]] virtual Window* GetLayerWindow();

    // ---- tree -------------------------------------------------------------------------------------------
    void AddChild(Window* child);
    void RemoveChild(Window* child);
    void SetParent(Window* newParent, std::optional<Frame*> frameOverride = std::nullopt);
    void SetFrame(Frame* newFrame);
    void BringToFront(Window* above = nullptr);
    void SendToBack();
    void PurgeDeletedChildren();
    /// Calls fn for each child in order; Continue descends into it first. An empty fn throws
    /// std::bad_function_call.
    void TraverseChildren(const std::function<TraversalControl(Window*)>& fn);
    [[nodiscard]] Canvas* GetCanvas() const;
    /// The child indexed under the name (the first added of that name), or null.
    [[nodiscard]] Window* FindChild(const String& childName) const;

    // ---- geometry ---------------------------------------------------------------------------------------
    void SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetPosition(int32_t x, int32_t y) { SetGeometry(x, y, Width(), Height()); }
    void SetWidth(int32_t w) { SetGeometry(rect.left, rect.top, w, Height()); }
    void SetHeight(int32_t h) { SetGeometry(rect.left, rect.top, Width(), h); }
    void SetSize(int32_t w, int32_t h) { SetGeometry(rect.left, rect.top, w, h); }
    void SetFixedWidth(int32_t w);
    void SetFixedHeight(int32_t h);
    void SetFixedSize(int32_t w, int32_t h);
    /// Whether the width or height is locked (SetGeometry then keeps it).
    [[nodiscard]] bool IsWidthFixed() const noexcept { return fixedWidth; }
    [[nodiscard]] bool IsHeightFixed() const noexcept { return fixedHeight; }
    /// Releases the named locks; the size stays as it is.
    void ReleaseSizeLocks(bool width, bool height) noexcept {
        if (width) fixedWidth = false;
        if (height) fixedHeight = false;
    }
    void ResetToLayoutSize();
    void UpdateFrameOrigin();
    /// The frame rect cut by every ancestor's frame rect.
    [[nodiscard]] Rect GetVisibleFrameRect() const;
    [[nodiscard]] Rect GetFrameRect() const;
    [[nodiscard]] const Rect& GetRect() const noexcept { return rect; }
    [[nodiscard]] Point GetFrameOrigin() const noexcept { return frameOrigin; }
    [[nodiscard]] bool HasFixedWidth() const noexcept { return fixedWidth; }
    [[nodiscard]] bool HasFixedHeight() const noexcept { return fixedHeight; }
    [[nodiscard]] int32_t Width() const noexcept { return rect.right - rect.left + 1; }
    [[nodiscard]] int32_t Height() const noexcept { return rect.bottom - rect.top + 1; }
    /// Left = this right + 6, vertically centred on this window, the given width or this one's.
    void PlaceToTheRightOf(Window* other, std::optional<uint32_t> width = std::nullopt);
    /// Sets the "ToolTip" text (adding the property when the window has none).
    void SetToolTip(const String& text);

    // ---- the window's own properties (window_properties.cpp) ------------------------------------------------
    [[nodiscard]] Colour GetColor() const;
    void SetColor(Colour colour);
    /// Writes "Alpha"; the own alpha takes its low 8 bits.
    void SetAlpha(uint8_t alpha);
    /// The "ToolTip" of the tool-tip source (this window without one): present and not empty.
    [[nodiscard]] bool HasToolTip() const;
    [[nodiscard]] String GetToolTip() const;
    [[nodiscard]] String GetUndoPrefix() const;
    [[nodiscard]] String GetUndoUnits() const;
    /// "SaveWidth" and "SaveHeight" become false while they still follow the stylesheet.
    void ClearSaveSize();
    /// Stores the cursor (none for the arrow) and shows it when the pointer is over this window.
    void SetCursor(const CursorSpec& spec, bool force);
    void ResetCursor();

    // ---- layout files (defined with them, in ui/core/layout) ------------------------------------------------
    /// Writes the window's own layout file into the override folder; false without a key or an override
    /// folder, or when any file of it could not be written. `all` also writes this window's geometry and
    /// properties.
    bool SaveLayout(bool all);
    /// Reads the layout of the window's own key (LoadLayoutFrom).
    bool LoadLayout();
    /// Reads the layout of `key` onto this window: the override folder's file first, then the resources.
    bool LoadLayoutFrom(const String& key);

    // ---- painting ---------------------------------------------------------------------------------------
    /// Adds the rect (own coordinates, or frame coordinates) or the whole window to the frame's dirty
    /// region; nothing when the window or an ancestor is hidden, unless forced.
    void Invalidate(std::optional<Rect> area = std::nullopt, bool inFrameCoordinates = false, bool force = false);

    // ---- visibility, enabling, focus --------------------------------------------------------------------
    void Show();
    void Hide();
    void SetEnabled(bool enable);
    /// Called by the frame only.
    void SetFocused(bool focus);
    /// Own flag and every ancestor's.
    [[nodiscard]] bool IsVisibleOnScreen() const;
    [[nodiscard]] bool IsVisible() const noexcept { return visible; }
    [[nodiscard]] bool IsEnabled() const noexcept { return enabled; }
    [[nodiscard]] bool IsFocused() const noexcept { return focused; }
    [[nodiscard]] bool ContainsFocus() const noexcept { return containsFocus; }
    /// True when `ancestor` is this window or on its parent chain.
    [[nodiscard]] bool IsWithin(const Window* ancestor) const noexcept;

    // ---- alpha ------------------------------------------------------------------------------------------
    void SetGroupAlpha(uint8_t alpha);
    /// The cached own alpha (the "Alpha" property writes it).
    void SetOwnAlpha(uint8_t alpha);
    void PropagateInheritedAlpha(uint8_t parentInherited);
    void NotifyPaletteChanged();
    [[nodiscard]] uint8_t GetOwnAlpha() const noexcept { return ownAlpha; }
    [[nodiscard]] uint8_t GetGroupAlpha() const noexcept { return groupAlpha; }
    [[nodiscard]] uint8_t GetInheritedAlpha() const noexcept { return inheritedAlpha; }
    [[nodiscard]] uint8_t GetEffectiveAlpha() const noexcept { return effectiveAlpha; }

    // ---- conveniences -----------------------------------------------------------------------------------
    void SetControllersAtPoint(std::function<std::vector<Object*>(Point)> fn) { controllersAtPoint = std::move(fn); }
    [[nodiscard]] std::vector<Object*> GetControllersAtPoint(Point p) const {
        return controllersAtPoint ? controllersAtPoint(p) : std::vector<Object*>{};
    }
    void SetPrePaintCallback(std::function<void()> fn) { prePaintCallback = std::move(fn); }

    [[nodiscard]] Frame* GetFrame() const noexcept { return frame; }
    [[nodiscard]] Window* GetParent() const noexcept { return parent; }
    [[nodiscard]] const std::vector<Window*>& GetChildren() const noexcept { return children; }
    [[nodiscard]] bool IsDying() const noexcept { return dying; }
    [[nodiscard]] Tamsel::DesignInterface* GetDesignInterface() const noexcept { return designInterface.get(); }

    // ---- signals ----------------------------------------------------------------------------------------
    Signal<> destroyedSignal;
    Signal<> parentChangedSignal;
    Signal<> frameChangedSignal;
    Signal<bool> visibilitySignal;
    Signal<bool> focusSignal;
    Signal<Window*> windowSignal;
    Signal<String> undoTextSignal;
    Signal<> geometrySignal;
    Signal<> movedSignal;

    // ---- fields other parts of the window core read and write --------------------------------------------
    std::set<String> dropTypes;
    bool ownedByParent = true;
    LayoutSaveMode layoutSaveMode = LayoutSaveMode::SaveChildrenOnly;
    String layoutKey;
    String layoutInclude;  // the "Layout" of the root element last read onto this window
    String helpLayoutKey;
    bool hasHelpLayoutKey = false;
    Rect layoutRect{0, 0, 0, 0};
    bool wantsAllMouseMoves = false;
    Colour color = 0x010101;
    std::unique_ptr<CursorSpec> cursor;
    bool hasOwnCursor = false;
    Window* toolTipSource = nullptr;
    bool blockMouseClicks = false;
    bool createdByLayout = false;
    bool hiddenByLayout = false;
    float animatedValue = 0;
    bool writeLayoutAttribute = true;

private:
    friend class Frame;
    // The fifteen properties every window has, with their change handlers.
    void AddWindowProperties();
    void BindEnableController();
    void ApplyEnableValue(bool value);
    void ApplyCursorProperty();
    ScopedConnection enableParamConnection;
    ScopedConnection invertEnableConnection;
    // Dropped on a rebind: the earlier parameter's end must not cut the new binding's invert link.
    ScopedConnection enableParamGoneConnection;

    void InvalidateFrameRect(const Rect& frameRect);

    Frame* frame;
    Window* parent;
    std::unique_ptr<Tamsel::DesignInterface> designInterface;
    std::vector<Window*> children;
    struct NamedChild {
        Window* first;   // the first child of the name, in child order
        uint32_t count;  // children of the name: the last one leaves without a search for another
    };
    std::map<String, NamedChild> childrenByName;
    bool dying = false;
    bool fixedWidth = false;
    bool fixedHeight = false;
    Rect rect{0, 0, 0, 0};
    Point frameOrigin;
    bool visible = true;
    bool enabled = true;
    bool focused = false;
    bool containsFocus = false;
    uint8_t ownAlpha = 255;
    uint8_t groupAlpha = 255;
    uint8_t inheritedAlpha = 255;
    uint8_t effectiveAlpha = 255;
    std::function<std::vector<Object*>(Point)> controllersAtPoint;
    std::function<void()> prePaintCallback;
};

/// Watches windows that routing code holds while it calls hooks that may delete them.
using WindowDeathWatch = DeathWatch<Window>;

/// The children of a window, or the top-level windows of a frame, as a walk that calls hooks sees them: the
/// list as it was, where At(i) is null for a window that died or left that list since.
class WindowWalk {
public:
    explicit WindowWalk(const Window& parent);
    explicit WindowWalk(const Frame& frame);

    [[nodiscard]] std::size_t Size() const noexcept { return walk.Size(); }
    [[nodiscard]] Window* At(std::size_t i) const noexcept;

private:
    Walk<Window> walk;
    const Window* parent = nullptr;
    const Frame* frame = nullptr;
};

/// Draws one window with its clip and origin set up, the canvas's drawing stack updated around it.
void DrawWindow(DrawContext& dc, Window* window);

/// The next or previous focusable window after `from` in tree order, wrapping at the frame's root window;
/// null when there is none. The int form takes the raw direction (0 forward, 1 backward).
[[nodiscard]] Tamsel::CanFocus* FindNextFocusTarget(FocusDirection direction, Window* from);
[[nodiscard]] Tamsel::CanFocus* FindNextFocusTarget(int direction, Window* from);

}  // namespace UI
