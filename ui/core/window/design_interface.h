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

/// How the layout writer treats a window (UI::Window::LayoutSaveMode).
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

/// What the design tools and layout files do to one window. The classic adapter keeps no state of its own.
class DesignInterface {
public:
    explicit DesignInterface(UI::Window* window) : window(window) {}
    virtual ~DesignInterface() = default;
    DesignInterface(const DesignInterface&) = delete;
    DesignInterface& operator=(const DesignInterface&) = delete;

    [[nodiscard]] UI::Window* GetWindow() const noexcept { return window; }

    // ---- what the layout files read and write (design_interface.cpp) --------------------------------------
    [[nodiscard]] virtual Util::PropertyHolder* GetPropertyHolder() const;
    /// The bool properties "SaveXPosition" ... "SaveProperties"; true when the window has none.
    [[nodiscard]] virtual bool GetSaveXPosition() const;
    [[nodiscard]] virtual bool GetSaveYPosition() const;
    [[nodiscard]] virtual bool GetSaveWidth() const;
    [[nodiscard]] virtual bool GetSaveHeight() const;
    [[nodiscard]] virtual bool GetSaveProperties() const;
    /// The window's run-time class, which the window factory names.
    [[nodiscard]] virtual std::type_index GetTypeInfo() const;
    [[nodiscard]] virtual String GetLayoutName() const;
    /// True shows the window, false hides it.
    virtual void SetHidden(bool visible);
    [[nodiscard]] virtual bool IsLayoutHidden() const;
    virtual void SetLayoutHidden(bool hidden);
    /// The rect in the parent's coordinates; setting it moves and sizes the window.
    [[nodiscard]] virtual UI::Rect GetRect() const;
    virtual void SetRect(const UI::Rect& rect);
    virtual void SetLayoutRect(const UI::Rect& rect);
    [[nodiscard]] virtual UI::Frame* GetFrame() const;
    [[nodiscard]] virtual DesignInterface* GetParent() const;
    [[nodiscard]] virtual std::vector<DesignInterface*> GetChildren() const;
    /// Makes the child's window the last child of this one.
    virtual void SetParent(DesignInterface* child);
    [[nodiscard]] virtual std::optional<String> GetLayoutKey() const;
    virtual void SetLayoutKey(const std::optional<String>& key);
    [[nodiscard]] virtual UI::LayoutSaveMode GetLayoutSaveMode() const;
    virtual void SetLayoutSaveMode(UI::LayoutSaveMode mode);
    [[nodiscard]] virtual bool IsCreatedFromLayout() const;
    virtual void SetCreatedFromLayout(bool created);
    [[nodiscard]] virtual bool GetSaveLayoutKeyInParent() const;
    /// UI::Window::SaveLayout with the negated argument. Defined with the layout files, so it is not virtual:
    /// a window library linked without them must not need it.
    bool SaveLayout(bool childrenOnly);
    virtual void LayoutLoaded();
    /// No window class of the system is a dialog; the writer leaves dialogs out.
    [[nodiscard]] virtual bool IsDialog() const { return false; }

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
    /// True when the design tools took the mouse event.
    virtual bool HandleMouse(int /*type*/, const Point& /*framePoint*/) { return false; }
    /// True when the design tools took the key.
    virtual bool HandleKeyCommand(int /*type*/, unsigned /*key*/) { return false; }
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
