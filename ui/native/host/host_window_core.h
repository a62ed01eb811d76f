#pragma once

// The platform half of a native host window over the window layer, for both back ends: it makes the
// native window, keeps geometry, visibility and maximized state in step, throttles update requests, closes
// on request (with a veto), and turns native events into calls on the frame it carries, under the owner
// token's lock. The frame is reached through HostFrame, so the window runs before and without the window
// tree; the window core's host-window class wraps this one.
//
// One HostWindowDispatcher per window system receives every event and hands it to the window it belongs
// to; events of a window that is gone, whose frame is being destroyed, or whose instance is gone take the
// default path (nothing happens). UI thread only.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/windowing/window_system.h"
#include "ui/core/helpers/canvas_ui_code_token.h"
#include "ui/native/host/host_input.h"
#include "ui/native/host/host_window_support.h"

namespace UI::Native {

/// What the host window needs of the frame it carries.
class HostFrame {
public:
    virtual ~HostFrame() = default;
    virtual bool HandleKey(const KeyMessage& key) = 0;
    virtual bool HandleMouse(const MouseMessage& mouse) = 0;
    virtual void SetFocus() {}
    virtual void KillFocus() {}
    /// The pointer left the window: hover ends.
    virtual void PointerLeft() {}
    /// The canvas-update message: redraw what is dirty and present it.
    virtual void Paint() = 0;
    /// A native paint: show again what the frame last drew, in logical pixels.
    virtual void PresentRect(const Windowing::Rect& logical) = 0;
    /// Invalidates everything with an update request (after an activation change).
    virtual void InvalidateAll() {}
    [[nodiscard]] virtual InclusiveRect GetRect() const = 0;
    virtual void Resize(const InclusiveRect& rect) = 0;
    [[nodiscard]] virtual bool IsBeingDestroyed() const { return false; }
};

struct HostWindowSignals {
    /// Asked before a close; setting the flag keeps the window open.
    std::function<void(bool& veto)> closeRequested;
    std::function<void()> closing;
    /// The native window went without us (a foreign parent was destroyed), just before destroyed.
    std::function<void()> lost;
    std::function<void()> destroyed;
    std::function<void()> activated;
    std::function<void()> deactivated;
    /// A move or resize the window system reported has settled (see MoveSizeWatch).
    std::function<void()> moveSizeEnded;
};

class HostWindowCore;
class MoveSizeWatch;

class HostWindowDispatcher {
public:
    explicit HostWindowDispatcher(Windowing::WindowSystem& system);
    ~HostWindowDispatcher();
    HostWindowDispatcher(const HostWindowDispatcher&) = delete;
    HostWindowDispatcher& operator=(const HostWindowDispatcher&) = delete;

    [[nodiscard]] Windowing::WindowSystem& System() noexcept { return system; }
    /// Runs one event as the native window procedure would.
    void Dispatch(const Windowing::Event& event);
    /// The native windows of the host windows alive now.
    [[nodiscard]] std::vector<Windowing::WindowId> Windows() const;
    /// A disabled window (under a modal box) takes no key or mouse input; every window starts enabled.
    void SetInputEnabled(Windowing::WindowId window, bool enabled);
    [[nodiscard]] bool IsInputEnabled(Windowing::WindowId window) const { return !disabled.contains(window); }

    /// Queues a message (a registered id, Windowing::RegisterMessage) for a host window's custom handler.
    /// Any thread; a window gone by the time it arrives drops it.
    void PostMessage(Windowing::WindowId window, uint32_t message, uint32_t wparam, intptr_t lparam);
    /// Delivers a message at once, on the UI thread; 0 when the window has no handler for it.
    intptr_t SendMessage(Windowing::WindowId window, uint32_t message, uint32_t wparam, intptr_t lparam);

private:
    friend class HostWindowCore;
    [[nodiscard]] HostWindowCore* Find(Windowing::WindowId window) const;

    /// Posts work that finds the dispatcher again when it runs, so a post outliving it does nothing.
    void PostToSelf(std::function<void(HostWindowDispatcher&)> work);

    Windowing::WindowSystem& system;
    std::map<Windowing::WindowId, HostWindowCore*> windows;
    std::set<Windowing::WindowId> disabled;
    std::shared_ptr<HostWindowDispatcher*> self = std::make_shared<HostWindowDispatcher*>(this);
};

class HostWindowCore {
public:
    HostWindowCore(HostWindowDispatcher& dispatcher, std::shared_ptr<CanvasUICodeToken> token,
                   HostFrame* frame);
    ~HostWindowCore();
    HostWindowCore(const HostWindowCore&) = delete;
    HostWindowCore& operator=(const HostWindowCore&) = delete;

    /// Makes the native window for the window rect; nothing without a frame or when one exists. A top-level
    /// window carries the window class and may start above the others.
    bool Create(Windowing::WindowId owner, Windowing::WindowId parent, const std::string& title,
                const InclusiveRect& rect, const Windowing::WindowStyle& style, const std::string& windowClass = {},
                bool alwaysOnTop = false);
    /// Tears the native window down now; nothing without one.
    void Destroy();
    [[nodiscard]] Windowing::WindowId NativeWindow() const noexcept { return native; }
    /// A child of another window (ours or a host's), not a window of its own on the desktop.
    [[nodiscard]] bool IsChild() const noexcept { return parent != 0; }

    void Show(bool activate);
    void Hide();
    [[nodiscard]] bool IsVisible() const noexcept { return visible; }
    /// Nothing without a native window, for a non-positive size or the current rect.
    void SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height);
    /// The window rect; (0, −1, 0, −1) without a native window.
    [[nodiscard]] InclusiveRect GetGeometry() const;
    /// The window rect last placed while not maximized, also once the native window is gone.
    [[nodiscard]] const InclusiveRect& GetNormalGeometry() const noexcept { return normalRect; }
    /// Without a native window, or unchanged, nothing (the value is not kept).
    void SetMaximized(bool maximized);
    [[nodiscard]] bool IsMaximized() const noexcept { return maximized; }
    [[nodiscard]] float GetDisplayScale() const;

    /// Posts one close request; nothing while one is pending.
    void RequestClose();
    /// A posted close request not handled yet.
    [[nodiscard]] bool IsClosePending() const noexcept { return closePending; }
    /// Posts one canvas update; again once it was handled or after 3000 ms.
    void RequestUpdate();
    /// Forgets the pending update, so the next request posts at once.
    void ClearUpdateRequest() noexcept { updates.Clear(); }
    /// Sizes the frame to the client area at the display scale.
    void ApplyClientSize();
    /// Client size limits, handed to the window manager.
    void SetSizeLimits(const Windowing::SizeLimits& limits);
    /// Receives the listed messages (first match wins); an empty handler and list remove it.
    using MessageHandler = std::function<intptr_t(uint32_t wparam, intptr_t lparam)>;
    void SetMessageHandler(MessageHandler handler, std::vector<uint32_t> messages);
    /// Swallows close requests while set.
    void SetCloseBlocked(bool blocked) noexcept { closeBlocked = blocked; }

    /// Runs `body` as native events run GUI code: under the owner's lock, in a UI-code scope, and only while
    /// the frame is there and the instance is not being reopened.
    void RunAsGui(const std::function<void()>& body) const;
    /// The back end's style of the window (resizable as set since it was made).
    void SetResizable(bool resizable);

    [[nodiscard]] KeyRouting& Routing() noexcept { return routing; }
    [[nodiscard]] HostWindowSignals& Signals() noexcept { return signals; }

private:
    friend class HostWindowDispatcher;
    void Handle(const Windowing::Event& event, KeyRouteResult& forward, Windowing::Event& forwardEvent);
    void HandleClose();
    void StorePlacement();
    void Forget();
    [[nodiscard]] intptr_t HandleCustom(uint32_t message, uint32_t wparam, intptr_t lparam);

    HostWindowDispatcher& dispatcher;
    Windowing::WindowSystem& system;
    std::shared_ptr<CanvasUICodeToken> token;
    HostFrame* frame;
    Windowing::WindowId native = 0;
    Windowing::WindowId parent = 0;
    Windowing::WindowStyle style;
    InclusiveRect rect;        // the window rect, in screen or parent coordinates
    InclusiveRect normalRect;  // the rect to restore: the manager's maximized placement does not count
    bool visible = false;
    bool maximized = false;
    bool closePending = false;
    bool closeBlocked = false;
    bool activating = false;
    bool deactivating = false;
    UpdateRequestThrottle updates;
    // True while a key this window forwarded is being delivered: keys coming back to it go no further.
    // Shared, so that it outlives the window should the delivery delete it.
    std::shared_ptr<bool> forwarding = std::make_shared<bool>(false);
    KeyRouting routing;
    HostWindowSignals signals;
    MessageHandler messageHandler;
    std::vector<uint32_t> handledMessages;
    std::unique_ptr<MoveSizeWatch> moveSize;
};

}  // namespace UI::Native
