#pragma once

// The window layer's one interface. A back end makes top-level, child and popup windows, reports their
// events through one handler on the UI thread, answers key, pointer, focus and screen queries, sets cursors
// and grabs, shows pixels (plain BGRA, top-down) and reads them back. HeadlessWindowSystem runs in memory
// for tests; X11WindowSystem talks to an X server. Everything here runs on the thread of the loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/windowing/events.h"
#include "platform/windowing/frame_metrics.h"
#include "platform/windowing/run_loop.h"

namespace Windowing {

/// Pixels to show: 4 bytes per pixel in the order B, G, R, A, rows top-down, `stride` bytes apart.
struct PixelView {
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};

struct WindowParams {
    /// A child of this window (ours or a foreign one) at `rect` in its client area; 0: a top-level window.
    WindowId parent = 0;
    /// The window this one stays above (a tool window's or popup's owner); 0: none.
    WindowId owner = 0;
    /// The client rect.
    Rect rect{};
    /// A popup is override-redirect: no frame, never activated, never given the focus by the manager.
    WindowStyle style{};
    std::string title{};
    /// A top-level window's class for the window manager (X11's WM_CLASS); empty: none set.
    std::string windowClass{};
    /// Kept above the other windows (X11's _NET_WM_STATE_ABOVE).
    bool alwaysOnTop = false;
};

struct SizeLimits {
    std::optional<int32_t> minWidth, minHeight, maxWidth, maxHeight;  // client pixels
};

/// A cursor: a shape of the X cursor font (XC_left_ptr is 68) or a 32×32 image, ARGB, with its hot spot.
struct Cursor {
    static constexpr int kImageSize = 32;
    uint32_t fontShape = 68;
    std::vector<uint32_t> image;  // empty, or kImageSize² pixels 0xAARRGGBB; an image wins over the shape
    Point hotSpot;
};

struct Screen {
    Rect bounds;
    Rect workArea;  // the bounds less panels and docks
};

/// YesNoDefaultNo: Yes and No with No preselected, so Enter answers No.
enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };

/// Answers of a message box, in the numbers the boundary carries.
enum class MessageBoxAnswer : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

class WindowSystem {
public:
    using EventHandler = std::function<void(const Event&)>;

    virtual ~WindowSystem() = default;

    [[nodiscard]] virtual RunLoop& Loop() = 0;
    /// Receives every event of every window, on the loop's thread.
    virtual void SetEventHandler(EventHandler handler) = 0;

    // Windows. An unknown or destroyed id is ignored (queries answer empty values).
    /// 0 when the window cannot be made (a parent that does not exist, a closed connection).
    [[nodiscard]] virtual WindowId CreateWindow(const WindowParams& params) = 0;
    virtual void DestroyWindow(WindowId window) = 0;
    [[nodiscard]] virtual bool IsWindow(WindowId window) const = 0;
    virtual void Show(WindowId window, bool activate) = 0;
    virtual void Hide(WindowId window) = 0;
    [[nodiscard]] virtual bool IsVisible(WindowId window) const = 0;
    /// Moves and sizes the client area; a non-positive size is ignored.
    virtual void SetGeometry(WindowId window, const Rect& client) = 0;
    /// The client rect in the parent's client coordinates, or on the screen for a top-level window.
    [[nodiscard]] virtual Rect GetGeometry(WindowId window) const = 0;
    [[nodiscard]] virtual Point ClientToScreen(WindowId window, Point client) const = 0;
    virtual void SetTitle(WindowId window, const std::string& title) = 0;
    [[nodiscard]] virtual std::string GetTitle(WindowId window) const = 0;
    /// Handed to the window manager as size hints.
    virtual void SetSizeLimits(WindowId window, const SizeLimits& limits) = 0;
    /// A window that is not resizable keeps its client size (its minimum and maximum size are that size).
    virtual void SetResizable(WindowId window, bool resizable) = 0;
    /// Keeps a top-level window above the others, or lets it go back among them.
    virtual void SetAlwaysOnTop(WindowId window, bool onTop) = 0;
    virtual void Raise(WindowId window) = 0;
    virtual void Lower(WindowId window) = 0;
    virtual void SetMaximized(WindowId window, bool maximized) = 0;
    virtual void Minimize(WindowId window) = 0;
    [[nodiscard]] virtual bool IsMinimized(WindowId window) const = 0;
    [[nodiscard]] virtual float DisplayScale(WindowId window) const = 0;

    // Focus and activation.
    virtual void Activate(WindowId window) = 0;
    [[nodiscard]] virtual WindowId ActiveWindow() const = 0;
    virtual void SetFocus(WindowId window) = 0;
    [[nodiscard]] virtual WindowId FocusedWindow() const = 0;

    // Input.
    /// The keyboard now (not at the time of the event being handled).
    [[nodiscard]] virtual KeyStates LiveKeys() const = 0;
    [[nodiscard]] virtual Point PointerPosition() const = 0;
    /// Our deepest visible window under a screen point, or 0.
    [[nodiscard]] virtual WindowId WindowFromPoint(Point screen) const = 0;
    /// Sends every pointer event to the window until released; false when the server refused.
    virtual bool GrabPointer(WindowId window) = 0;
    virtual void ReleasePointer() = 0;
    virtual void SetCursor(WindowId window, const Cursor& cursor) = 0;

    /// Passes a key event (its native code and state) on to another window, ours or foreign, as the
    /// keyboard would deliver it; false when it could not be sent.
    virtual bool SendKey(WindowId target, const Event& key) = 0;

    [[nodiscard]] virtual std::vector<Screen> Screens() const = 0;

    // Pixels.
    /// Shows the rects of `pixels` (all of it when `dirty` is empty) at the client area's top-left; the
    /// pixel buffer may be smaller or larger than the window. Rects are clipped to the buffer.
    virtual void Present(WindowId window, const PixelView& pixels, std::span<const Rect> dirty) = 0;
    /// What the window shows in `area` of its client, 0xAARRGGBB row by row (alpha FF); outside the
    /// window, 0.
    [[nodiscard]] virtual std::vector<uint32_t> ReadPixels(WindowId window, const Rect& area) const = 0;
    /// The colour on the screen at a point, 0x00RRGGBB.
    [[nodiscard]] virtual uint32_t ScreenPixel(Point screen) const = 0;

    /// A modal box with the text and buttons; runs the loop until answered. Escape answers Cancel (or No),
    /// Enter the first button.
    virtual MessageBoxAnswer ShowMessageBox(WindowId owner, const std::string& title, const std::string& text,
                                            MessageBoxButtons buttons) = 0;
};

/// The rect clipped to a width × height area; empty rects come back with zero size.
[[nodiscard]] Rect ClipRect(const Rect& r, int32_t width, int32_t height) noexcept;

}  // namespace Windowing
