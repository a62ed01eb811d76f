#pragma once

// The design tools' side of the window core, as far as the core needs it: the per-window design adapter
// the layout files work through, the live design tools of a frame (inactive until the design tools are
// built); the palette lives in palette.h.

#include <cstdint>
#include <map>
#include <optional>
#include <typeindex>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/core/window/palette.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"
#include "vnbase/util/trackable.h"

namespace UI {
class Window;
class Frame;
class DrawContext;

/// A key names "<layout folder>/<key>.layout" below the folder it is read from or written into, so it must
/// stay below it: empty, a leading "/", a ".." segment, "\" or a NUL is refused. Sub-folders are allowed.
[[nodiscard]] bool IsValidLayoutKey(const String& key);

/// How the layout writer treats a window (UI::Window::LayoutSaveMode); the design tools call its number the
/// design role.
enum class LayoutSaveMode : int32_t {
    Save = 0,
    SaveWithRootGeometry = 1,
    SaveChildrenSeparately = 2,
    SaveChildrenOnly = 3,
    NoSave = 4,
};
}  // namespace UI

namespace Util {
class PropertyHolder;
}

namespace Tamsel {

/// How a window lays out its children, as the design tools see it.
enum class FrameworkKind : int32_t { Free = 0, Flex = 1, Classic = 2 };

/// What the design tools and layout files do to one window: its name, geometry, properties, parent and
/// children, moving, sizing, re-parenting and its layout file. This base answers for a classic window; the
/// view toolkit's backing windows carry an adapter that answers for their view. It keeps no state of its own:
/// every answer is read from the window at the time of the call. Trackable, so that views keyed by a designed
/// object (the design aid's window tree) notice its end. UI thread only.
class DesignInterface : public Trackable {
public:
    explicit DesignInterface(UI::Window* window) : window(window) {}
    virtual ~DesignInterface() = default;
    DesignInterface(const DesignInterface&) = delete;
    DesignInterface& operator=(const DesignInterface&) = delete;

    [[nodiscard]] UI::Window* GetWindow() const noexcept { return window; }

    // ---- what the object is ---------------------------------------------------------------------------
    /// Null when there is none (or no window).
    [[nodiscard]] virtual Util::PropertyHolder* GetPropertyHolder() const;
    /// The bool properties "SaveXPosition" ... "SaveProperties"; true when the window has none, so that a
    /// window without the switches is written in full.
    [[nodiscard]] virtual bool GetSaveXPosition() const;
    [[nodiscard]] virtual bool GetSaveYPosition() const;
    [[nodiscard]] virtual bool GetSaveWidth() const;
    [[nodiscard]] virtual bool GetSaveHeight() const;
    [[nodiscard]] virtual bool GetSaveProperties() const;
    /// The object's run-time class, which the window factory names.
    [[nodiscard]] virtual std::type_index GetTypeInfo() const;
    /// The adapted object (the window, or the view).
    [[nodiscard]] virtual void* GetObject() const { return window; }
    /// The name the design tools show.
    [[nodiscard]] virtual String GetName() const;
    /// The name written to and matched in layout files ("Name").
    [[nodiscard]] virtual String GetLayoutName() const;

    // ---- visibility ---------------------------------------------------------------------------------------
    /// True shows the window, false hides it.
    virtual void SetVisible(bool visible);
    [[nodiscard]] virtual bool IsVisible() const;
    [[nodiscard]] virtual bool IsEnabled() const;
    /// Set when a layout file said "Hidden" = "true"; the writer writes it back.
    [[nodiscard]] virtual bool GetLayoutHidden() const;
    virtual void SetLayoutHidden(bool hidden);

    // ---- geometry -------------------------------------------------------------------------------------------
    /// The rect in the parent's coordinates, right and bottom inclusive.
    [[nodiscard]] virtual UI::Rect GetRect() const;
    /// The top-left corner in frame coordinates.
    [[nodiscard]] virtual UI::Point GetFrameOrigin() const;
    /// Moves and sizes the window; a locked dimension keeps its value.
    virtual void SetRect(const UI::Rect& rect);
    /// The rect UI::Window::ResetToLayoutSize restores.
    virtual void setDefaultGeometry(const UI::Rect& rect);
    [[nodiscard]] virtual bool HasFixedPosition() const { return false; }
    [[nodiscard]] virtual bool HasFixedWidth() const;
    [[nodiscard]] virtual bool HasFixedHeight() const;

    // ---- the tree ---------------------------------------------------------------------------------------------
    [[nodiscard]] virtual UI::Frame* GetFrame() const;
    /// The parent window's adapter; null at the top.
    [[nodiscard]] virtual DesignInterface* GetParent() const;
    /// In child order (first drawn first).
    [[nodiscard]] virtual std::vector<DesignInterface*> GetChildren() const;
    /// Moves the other object's window under this one, as the last child; an adapter without a window, this
    /// window itself or one of its ancestors changes nothing.
    virtual void AdoptChild(DesignInterface* other);

    // ---- layout files -------------------------------------------------------------------------------------------
    /// The window's layout key when it is a non-empty text.
    [[nodiscard]] virtual std::optional<String> GetLayoutKey() const;
    /// False (and nothing changes) for a key UI::IsValidLayoutKey refuses; an empty text clears the key.
    virtual bool SetLayoutKey(String key);
    /// The layout that the root element of the file last read onto this window names ("Layout"): read into
    /// the window with that file and written back into it. None when that root named none.
    [[nodiscard]] std::optional<String> GetLayoutInclude() const;
    void SetLayoutInclude(String key);
    /// Deletes the dynamically created descendants, then reads the layout file of the key when there is one;
    /// false when a key's file did not load. Defined with the layout files, so it is not virtual: a window
    /// library linked without them must not need it.
    bool ReloadLayout();
    /// How the layout writer treats the object: 0 in full, 2 a file of its own, 3 only its name (new
    /// windows), 4 auxiliary (UI::LayoutSaveMode's numbers).
    [[nodiscard]] virtual int32_t GetDesignRole() const;
    virtual void SetDesignRole(int32_t role);
    /// Made by the window factory at run time (or from a layout file's "NewChild").
    [[nodiscard]] virtual bool IsCreatedDynamically() const;
    virtual void SetCreatedDynamically(bool created);
    /// The parent's layout file names this object's key in a "Layout" attribute.
    [[nodiscard]] virtual bool RecordsLayoutKey() const;
    /// UI::Window::SaveLayout with the negated flag; false without a key or an override folder, or when the
    /// write fails. Defined with the layout files (not virtual, as ReloadLayout).
    bool SaveLayout(bool omitRootAttributes);
    /// After live design placed the object with a click.
    virtual void DesignGeometryChanged();
    [[nodiscard]] virtual FrameworkKind GetFrameworkKind() const { return FrameworkKind::Classic; }
    virtual void SetFlexEnabled(bool /*enabled*/) {}
    /// Live design selects such a control as a whole, never one of its inner windows.
    [[nodiscard]] virtual bool IsDesignable() const;
    /// The layout writer leaves dialogs out; no window class of the system is one.
    [[nodiscard]] virtual bool IsDialog() const { return false; }
    /// Deletes the window (and with it this adapter); nothing without a window.
    virtual void DeleteObject();
    /// After the layout reader filled the window.
    virtual void LayoutLoaded();

    // ---- edges along an axis (0 x, 1 y) in frame coordinates; they write through SetRect and do not clamp --
    [[nodiscard]] UI::Rect GetFrameRect() const;
    [[nodiscard]] int32_t GetMinEdge(int axis) const;
    /// Inclusive.
    [[nodiscard]] int32_t GetMaxEdge(int axis) const;
    [[nodiscard]] int32_t GetExtent(int axis) const;
    /// Moves the object along the axis, keeping its size.
    void SetMinEdge(int axis, int32_t edge);
    void SetMaxEdge(int axis, int32_t edge);
    /// Keeps the min edge.
    void SetExtent(int axis, int32_t extent);

private:
    UI::Window* window;
};

}  // namespace Tamsel

namespace UI {

/// The live design tools of one frame. Until the design tools exist they are never active and take nothing.
class Design : public Trackable {
public:
    explicit Design(Frame* frame) : frame(frame) {}
    virtual ~Design() = default;
    Design(const Design&) = delete;
    Design& operator=(const Design&) = delete;

    [[nodiscard]] virtual bool IsActive() const { return false; }
    /// The process-wide runtime-design mode (UI::SetRuntimeDesignMode) as it stands now: never, while Caps
    /// Lock is on, or while the pointer is in the screen's top-left corner.
    [[nodiscard]] static bool IsRuntimeDesignActive();
    /// True when the design tools took the mouse event.
    virtual bool HandleMouse(int /*type*/, const Point& /*framePoint*/) { return false; }
    /// True when the design tools took the key; repeat: the key was already down (auto-repeat).
    virtual bool HandleKeyCommand(int /*type*/, unsigned /*key*/, bool /*repeat*/) { return false; }
    virtual void DrawOverlay(DrawContext& /*dc*/) {}
    [[nodiscard]] virtual bool HasSelection() const { return false; }
    virtual void UpdateActiveState() {}

    /// Emitted after an event the tools took while windows are selected.
    Signal<> changeSignal;
    /// Emitted with every window that leaves the frame.
    Signal<Window*> windowRemovedSignal;
    bool suppressed = false;

protected:
    Frame* frame;
};

}  // namespace UI
