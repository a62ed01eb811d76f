#pragma once

// The design tools' side of the window core, as far as the core needs it: the per-window design adapter
// the layout files work through, the live design tools of a frame (inactive until the design tools are
// built) and the palette of named colours, alphas, bools and integers.

#include <cstdint>
#include <map>
#include <optional>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"
#include "vnbase/util/trackable.h"

namespace UI {
class Window;
class Frame;
class DrawContext;
}  // namespace UI

namespace Tamsel {

/// What the design tools and layout files do to one window. The classic adapter keeps no state of its own.
class DesignInterface {
public:
    explicit DesignInterface(UI::Window* window) : window(window) {}
    virtual ~DesignInterface() = default;
    DesignInterface(const DesignInterface&) = delete;
    DesignInterface& operator=(const DesignInterface&) = delete;

    [[nodiscard]] UI::Window* GetWindow() const noexcept { return window; }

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

/// Named colours, alphas, bools and integers that windows look up by name.
struct Palette {
    std::map<String, Colour> colours;
    std::map<String, uint8_t> alphas;
    std::map<String, bool> bools;
    std::map<String, int32_t> integers;
};

}  // namespace UI
