#pragma once

// The window layer on an X server: top-level, child (also inside a foreign window, such as a host's
// editor frame) and override-redirect popup windows; events translated to the boundary's numbers; grabs,
// cursor-font and 32×32 image cursors, monitors and work areas from XRandR and the window manager, Caps
// Lock from Xkb; presenting through MIT-SHM with an XPutImage fallback; a message box of our own.
//
// Protocol errors reach our handler: a window (or its foreign parent) that is gone is reported destroyed.
// Keys typed while the keyboard focus is on a foreign window we made a child in (where a window manager
// puts the focus: on the host's top-level) are reported as that child's.
// A lost connection never ends the process: every window is reported destroyed and the system answers
// empty values from then on. UI thread only.

#include <X11/Xlib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/windowing/presenter.h"
#include "platform/windowing/window_system.h"

namespace Windowing {

class X11PresentDevice;

class X11WindowSystem final : public WindowSystem {
public:
    /// Connects to the display (DISPLAY when empty) and adds the connection to the loop; null when the
    /// server cannot be reached.
    [[nodiscard]] static std::unique_ptr<X11WindowSystem> Connect(RunLoop& loop,
                                                                  const std::string& displayName = {});
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    [[nodiscard]] Display* NativeDisplay() const noexcept { return display; }
    [[nodiscard]] bool IsConnected() const noexcept { return !lost; }
    /// Waits until the server has handled every request and queued events are read.
    void Sync();
    /// Whether the window presents through shared memory (false after a fallback for good).
    [[nodiscard]] bool PresentsThroughSharedMemory(WindowId window) const;
    /// Handles an event another event loop (an in-place edit, a menu) took off the connection but does not own.
    void HandleForeignEvent(XEvent& event) { Handle(event); }
    /// Sees every event before the system does (a protocol of its own, such as drag and drop, or an in-place
    /// edit open over one of our windows); true takes the event. Filters run in the order added; one may
    /// remove itself or another while it runs.
    using EventFilter = std::function<bool(XEvent&)>;
    [[nodiscard]] uint64_t AddEventFilter(EventFilter filter);
    void RemoveEventFilter(uint64_t id);

    // WindowSystem.
    RunLoop& Loop() override { return loop; }
    void SetEventHandler(EventHandler handler) override { this->handler = std::move(handler); }
    WindowId CreateWindow(const WindowParams& params) override;
    void DestroyWindow(WindowId window) override;
    bool IsWindow(WindowId window) const override { return windows.contains(window); }
    void Show(WindowId window, bool activate) override;
    void Hide(WindowId window) override;
    bool IsVisible(WindowId window) const override;
    void SetGeometry(WindowId window, const Rect& client) override;
    Rect GetGeometry(WindowId window) const override;
    Point ClientToScreen(WindowId window, Point client) const override;
    void SetTitle(WindowId window, const std::string& title) override;
    std::string GetTitle(WindowId window) const override;
    void SetSizeLimits(WindowId window, const SizeLimits& limits) override;
    void SetResizable(WindowId window, bool resizable) override;
    void SetAlwaysOnTop(WindowId window, bool onTop) override;
    void Raise(WindowId window) override;
    void Lower(WindowId window) override;
    void SetMaximized(WindowId window, bool maximized) override;
    void Minimize(WindowId window) override;
    bool IsMinimized(WindowId window) const override;
    float DisplayScale(WindowId) const override { return 1.0f; }
    void Activate(WindowId window) override;
    WindowId ActiveWindow() const override { return active; }
    void SetFocus(WindowId window) override;
    WindowId FocusedWindow() const override { return focus; }
    KeyStates LiveKeys() const override;
    Point PointerPosition() const override;
    WindowId WindowFromPoint(Point screen) const override;
    bool GrabPointer(WindowId window) override;
    void ReleasePointer() override;
    void SetCursor(WindowId window, const Cursor& cursor) override;
    bool SendKey(WindowId target, const Event& key) override;
    std::vector<Screen> Screens() const override;
    void Present(WindowId window, const PixelView& pixels, std::span<const Rect> dirty) override;
    std::vector<uint32_t> ReadPixels(WindowId window, const Rect& area) const override;
    uint32_t ScreenPixel(Point screen) const override;
    MessageBoxAnswer ShowMessageBox(WindowId owner, const std::string& title, const std::string& text,
                                    MessageBoxButtons buttons) override;

private:
    struct Window {
        WindowParams params;
        ::Window parentX = 0;
        Rect rect;
        bool mapped = false;
        bool activateOnMap = false;
        bool maximized = false;
        bool minimized = false;
        ::Cursor cursor = 0;
        SizeLimits limits;
        std::unique_ptr<X11PresentDevice> device;
        std::unique_ptr<Presenter> presenter;
    };
    class MessageBox;

    X11WindowSystem(RunLoop& loop, Display* display);
    void ReadEvents();
    void Handle(XEvent& event);
    void HandleKey(XKeyEvent& key, bool press);
    void HandleButton(XButtonEvent& button, bool press);
    void Emit(Event event);
    /// Forgets the window and its children and reports them destroyed (children first).
    void Forget(WindowId window);
    void OnConnectionLost();
    /// True when the event belonged to the open message box (or was input the box keeps from others).
    bool MessageBoxHandles(XEvent& event);
    void OnProtocolError(const XErrorEvent& error);
    [[nodiscard]] KeyStates KeysFromState(unsigned state) const;
    [[nodiscard]] Atom Intern(const char* name) const;
    void SendWmState(WindowId window, bool add, const char* first, const char* second);
    // The window manager's hints (x11_window_hints.cpp).
    /// WM_CLASS and, before the first map, the initial _NET_WM_STATE of a new top-level window.
    void SetCreationHints(WindowId window);
    /// WM_NORMAL_HINTS from the size limits, a window that is not resizable held at its client size (or at
    /// the size it is about to take).
    void ApplyNormalHints(WindowId window, std::optional<Rect> client = std::nullopt);

    RunLoop& loop;
    Display* display;
    int screen = 0;
    ::Window root = 0;
    bool lost = false;
    EventHandler handler;
    std::map<WindowId, Window> windows;
    WindowId active = 0;
    WindowId focus = 0;
    WindowId grab = 0;
    std::set<unsigned> keysDown;  // keycodes, to tell auto-repeat from a new press
    std::set<WindowId> gone;      // windows an error told us about, forgotten after the event batch
    /// Foreign windows we made a child in (a host's editor window, `tessaly edit`'s top-level), with that
    /// child: the keys typed while the focus sits on the foreign window are that child's.
    std::map<::Window, WindowId> keysOfForeignParent;
    struct LastClick {
        unsigned button = 0;
        Time time = 0;
        Point position;
        WindowId window = 0;
    } lastClick;
    std::map<uint32_t, ::Cursor> fontCursors;
    MessageBox* openBox = nullptr;
    std::map<uint64_t, EventFilter> filters;
    uint64_t nextFilterId = 1;
};

}  // namespace Windowing
