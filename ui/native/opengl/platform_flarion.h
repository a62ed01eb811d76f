#pragma once

// Puts the accelerated animation layer on the screen: a platform object that owns an OpenGL child window
// (EGL headless, GLX under X11), the layer and the render thread that runs one frame after another through
// it. Creation and shutdown on the UI thread; the delegate's operations on the render thread.

#include <chrono>
#include <functional>
#include <memory>

#include "ui/core/animation/flarion_impl.h"

namespace Flarion {

/// What the platform object needs from its child window and context.
class GLChildWindow {
public:
    virtual ~GLChildWindow() = default;

    // ---- render thread ----
    /// Makes the context current on the calling thread; false when it cannot.
    virtual bool MakeCurrent() = 0;
    /// Presents the frame and releases the context from the calling thread.
    virtual void SwapAndRelease() = 0;
    [[nodiscard]] virtual UI::Size GetSize() = 0;
    /// Asks for a new size; takes effect later, on the window's own terms.
    virtual void RequestSize(UI::Size size) = 0;

    // ---- any thread ----
    [[nodiscard]] virtual float GetRefreshRate() const = 0;
    /// Every entry point the renderer calls, loaded for this context; lives as long as the window.
    [[nodiscard]] virtual const GLTable& GetGL() const = 0;

    // ---- UI thread, for windows that draw on the UI thread (the OpenGL window) ----
    /// Releases the context from the calling thread without presenting; false when it was not released.
    virtual bool Release() = 0;
    /// Whether the context is current on the calling thread.
    [[nodiscard]] virtual bool IsCurrent() = 0;
    /// Presents the back buffer; the context stays current.
    virtual void Present() = 0;
    /// Places the window at (x, y) of its parent with the given size.
    virtual void Place(int32_t x, int32_t y, UI::Size size) = 0;
    virtual void SetVisible(bool visible) = 0;

    // ---- UI thread ----
    /// Deletes the context; called once, never while a thread renders with it.
    virtual void DestroyContext() = 0;
    /// The native window went without us (its parent was destroyed): from now on nothing draws to it, makes
    /// the context current on it or destroys it again; DestroyContext only deletes the context. Any thread.
    virtual void WindowGone() {}
    /// Called when the window is torn down (its parent goes); the platform object stops the thread then.
    void SetDestroyHandler(std::function<void()> handler) { destroyHandler = std::move(handler); }

protected:
    /// The window's own teardown path calls this first.
    void NotifyDestroyed() {
        if (auto handler = std::exchange(destroyHandler, {}))
            handler();
    }

private:
    std::function<void()> destroyHandler;
};

struct PlatformFlarionOptions {
    /// How long shutdown waits for a frame in progress before it leaves the thread, the layer and the
    /// context alive for the thread to release when it ends.
    std::chrono::milliseconds stopTimeout{2000};
    /// Clock of the frame requests; monotonic seconds when empty.
    FlarionImpl::Clock clock;
    /// The render thread's pacing: its clock, and a sleep until a point on that clock. The monotonic clock
    /// and a real sleep when empty; a test drives both.
    std::function<std::chrono::nanoseconds()> paceClock;
    std::function<void(std::chrono::nanoseconds until)> paceSleepUntil;
};

/// Builds the layer over window and starts its render thread. Empty when window is null (the caller then
/// uses the software fallback). The result points at the layer and owns the platform object; the window's
/// destroy path stops and joins the thread and deletes the context, which must happen before the owner
/// releases the result.
[[nodiscard]] std::shared_ptr<FlarionInterface> CreatePlatformFlarion(std::unique_ptr<GLChildWindow> window,
                                                                      const FlarionImpl::TimerFactory& timerFactory,
                                                                      PlatformFlarionOptions options = {});

}  // namespace Flarion
