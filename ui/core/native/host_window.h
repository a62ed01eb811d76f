#pragma once

// What a frame needs of the native host window that owns it: its display scale, its animation service, the
// update request, whether the pointer is over it, and the drop types to register; what the canvas needs to
// place its tool-tip host. The host window proper
// (geometry, signals, size limits) extends this class. UI thread only.

#include <cstdint>
#include <set>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace Flarion {
class FlarionInterface;
}

namespace UI {
class Frame;
}

namespace UI::Native {

/// A native window of the back end; null is no window. The window core only stores and compares them.
using NativeWindow = void*;

/// The styles a host window is created with.
struct HostWindowOptions {
    bool popup = false;
    bool toolWindow = false;
    bool resizable = false;
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool alwaysOnTop = false;
};

class HostWindow {
public:
    virtual ~HostWindow() = default;

    /// Device pixels per logical pixel (1 on a plain display).
    [[nodiscard]] virtual float GetDisplayScale() const = 0;
    /// The accelerated animation service, or null without one.
    [[nodiscard]] virtual Flarion::FlarionInterface* GetAnimationLayer() = 0;
    /// Asks for one update message (at most one is pending).
    virtual void RequestUpdate() = 0;
    /// Forgets when the last update was requested, so the next request posts again.
    virtual void ClearUpdateRequested() = 0;
    [[nodiscard]] virtual bool IsMouseOver() = 0;
    virtual void SetDropTypes(const std::set<String>& types) = 0;
    /// The frame the host window owns; null before it made one.
    [[nodiscard]] virtual UI::Frame* GetFrame() const { return nullptr; }
    [[nodiscard]] virtual bool IsShown() const { return false; }
    virtual void Hide() {}
    /// Moves the window to the screen rect's left, top and size.
    virtual void SetGeometry(int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) {}
    /// Keeps the window above all others, or lets it go back among them; nothing when unchanged unless forced.
    virtual void SetAlwaysOnTop(bool /*value*/, bool /*force*/ = false) {}
    /// Raises the window above its siblings; `show` shows it too, `activate` gives it the focus as well.
    virtual void BringToFront(bool /*show*/, bool /*activate*/) {}
    /// Makes the native window at `rect` (a window rect); nothing without a frame or when one exists. With
    /// clamp and no parent the rect is first kept inside the nearest work area.
    virtual void Open(NativeWindow /*owner*/, NativeWindow /*parent*/, const String& /*title*/, const UI::Rect& /*rect*/,
                      bool /*show*/, const HostWindowOptions& /*options*/, bool /*clamp*/) {}
    /// Null until the native window exists.
    [[nodiscard]] virtual NativeWindow GetNativeWindow() const { return nullptr; }
    /// The client area at (0, 0).
    [[nodiscard]] virtual UI::Rect GetClientRect() const { return {}; }
    [[nodiscard]] virtual UI::Point GetClientScreenOrigin() const { return {}; }
    /// True once the native window went without us (a host destroyed its parent): what was made inside it
    /// went with it, so nothing may draw to, make current on or destroy those windows any more.
    [[nodiscard]] virtual bool IsNativeWindowLost() const { return false; }

    /// The native window is about to be torn down, or went without us: windows that own native children of
    /// it (OpenGL windows) let go of them here.
    Signal<HostWindow*> willDestroySignal;
};

}  // namespace UI::Native
