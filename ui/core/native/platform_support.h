#pragma once

// The one process-wide door from the GUI to the window system: native focus, key state, cursors, monitors,
// the modal disabling of a thread's windows and the message box. The window core never talks to the window
// system itself; a back end (the headless one in tests, X11 in the product) installs its implementation
// with SetInstance. UI thread only, except PostMessage, which a back end must accept from any thread, and
// IsUIThread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/core/native/host_window.h"
#include "vnbase/util/string.h"

namespace UI {
class Canvas;
class CanvasUICodeToken;
class Frame;
class Window;
}

namespace Util {
class ConfigFile;
}

namespace UI::Native {

class DIBSection;
class HostWindow;
class Menu;
class PopupMenu;

/// The accessibility tree of one frame, as the window core tells it of changes.
class AccessibilityServerRoot {
public:
    virtual ~AccessibilityServerRoot() = default;
    /// A window joined, left or moved: the server re-synchronises later.
    virtual void WindowTreeChanged() = 0;
    virtual void WindowFocused(UI::Window* window) = 0;
    virtual void WindowRemoved(UI::Window* window) = 0;
    virtual void FrameClosing() = 0;
};

/// A native cursor of the back end; null is no cursor.
using NativeCursor = void*;

/// A drag in progress over a host window: the data types it offers and the effects its source allows
/// (copy 1, move 2, link 4).
struct DragInfo {
    static constexpr uint32_t kCopy = 1, kMove = 2, kLink = 4;
    uint32_t allowedEffects = 0;
    std::vector<String> types;
};

/// A periodic callback made by the back end; destroying it stops the callback, also from inside it.
class Timer {
public:
    virtual ~Timer() = default;
};

/// System cursors the back end can load, in the order of the window core's cursor shapes.
enum class SystemCursor : int32_t {
    Arrow, Wait, Hand, SizeAll, SizeNeSw, SizeNS, SizeNwSe, SizeWE, IBeam, Cross,
};

/// One 32 x 32 cursor drawn by the module: AND and XOR masks, 128 bytes each, rows of 32 bits high bit first.
struct CursorImage {
    UI::Point hotSpot;
    const uint8_t* andMask = nullptr;
    const uint8_t* xorMask = nullptr;
};

class PlatformSupportFactoryImpl {
public:
    virtual ~PlatformSupportFactoryImpl() = default;

    /// The installed implementation; never null (before a back end installs one, an implementation without
    /// windows, keys or cursors answers). Not owned.
    [[nodiscard]] static PlatformSupportFactoryImpl* Instance() noexcept;
    /// Installs `factory` (null goes back to the one without a window system) and answers the one it replaces.
    static PlatformSupportFactoryImpl* SetInstance(PlatformSupportFactoryImpl* factory) noexcept;

    // ---- windows and menus (each null where the back end has none) ---------------------------------------
    /// A host window object for the canvas (the native window comes with its Open); `frame` null makes a
    /// new one, `settings` null keeps no placement. Null when the back end makes no windows.
    [[nodiscard]] virtual std::unique_ptr<HostWindow> CreateHostWindow(UI::Canvas* /*canvas*/,
                                                                       const String& /*name*/,
                                                                       UI::Frame* /*frame*/,
                                                                       Util::ConfigFile* /*settings*/) {
        return nullptr;
    }
    /// Called once right after a host window was opened as a popup.
    virtual void PreparePopupWindow(HostWindow& /*window*/) {}
    [[nodiscard]] virtual std::unique_ptr<Menu> CreateMenu();
    [[nodiscard]] virtual std::unique_ptr<PopupMenu> CreatePopupMenu();
    /// Copies the source rect of the bitmap to the destination point plus offset of a window's surface.
    virtual void BlitBitmap(const DIBSection& /*bitmap*/, NativeWindow /*window*/, const UI::Point& /*destination*/,
                            const UI::Rect& /*source*/, const UI::Point& /*offset*/) {}
    /// Runs the in-place text entry at a frame point; true when the text was accepted.
    virtual bool EditTextInPlace(UI::Frame& /*frame*/, const UI::Point& /*point*/, String& /*text*/,
                                 std::optional<int32_t> /*width*/, const String& /*forbiddenCharacters*/,
                                 int32_t /*alignment*/) {
        return false;
    }
    /// The entry without waiting for it: opens it and returns; `done` gets the accepted text, or nothing when
    /// it was cancelled, could not open or its frame closed first. Where entries can only wait, it runs to
    /// its end first, `done` included.
    virtual void BeginEditTextInPlace(UI::Frame& frame, const UI::Point& point, const String& text,
                                      std::optional<int32_t> width, const String& forbiddenCharacters,
                                      int32_t alignment, std::function<void(std::optional<String>)> done) {
        String edited = text;
        const bool accepted = EditTextInPlace(frame, point, edited, width, forbiddenCharacters, alignment);
        if (done) done(accepted ? std::optional<String>(edited) : std::nullopt);
    }
    /// Waits for one key with its modifiers; true when one was taken.
    virtual bool CaptureKeyInPlace(UI::Frame& /*frame*/, const UI::Point& /*point*/, bool& /*ctrl*/, bool& /*shift*/,
                                   bool& /*alt*/, bool& /*windowsKey*/, unsigned& /*key*/,
                                   std::optional<int32_t> /*width*/) {
        return false;
    }

    // ---- rectangles -------------------------------------------------------------------------------------
    [[nodiscard]] virtual UI::Rect ClientToWindowRect(const UI::Rect& client, bool hasMenu,
                                                      const HostWindowOptions& options, const String& title) = 0;
    [[nodiscard]] virtual UI::Rect WindowToClientRect(const UI::Rect& window, bool hasMenu,
                                                      const HostWindowOptions& options, const String& title) = 0;
    [[nodiscard]] UI::Rect GetEmptyRect() const noexcept { return UI::Rect{0, -1, 0, -1}; }
    /// The work area of the monitor nearest to the rect, or nothing when the back end cannot tell.
    [[nodiscard]] virtual std::optional<UI::Rect> GetMonitorWorkArea(const UI::Rect& rect) = 0;

    // ---- focus and pointer ------------------------------------------------------------------------------
    [[nodiscard]] virtual bool HasFocus(NativeWindow window) = 0;
    virtual void SetFocus(NativeWindow window) = 0;
    /// The pointer in frame coordinates; (0, 0) without a native window.
    [[nodiscard]] virtual UI::Point GetCursorPosInFrame(const UI::Frame& frame) = 0;
    [[nodiscard]] virtual UI::Point GetFrameScreenOrigin(const UI::Frame& frame) = 0;
    /// The pointer on the screen, or nothing when the query fails.
    [[nodiscard]] virtual std::optional<UI::Point> GetCursorScreenPos() = 0;
    [[nodiscard]] virtual NativeWindow WindowFromPoint(const UI::Point& screenPoint) = 0;
    [[nodiscard]] virtual NativeWindow GetActiveWindow() = 0;
    /// Sends every mouse event to the window until ReleaseCapture; a back end without the notion ignores it.
    virtual void SetCapture(NativeWindow /*window*/) {}
    virtual void ReleaseCapture() {}

    // ---- keys (live state, not the state of the event being handled) -------------------------------------
    [[nodiscard]] virtual bool IsControlKeyDown() = 0;
    [[nodiscard]] virtual bool IsShiftKeyDown() = 0;
    [[nodiscard]] virtual bool IsShiftModifierDown() { return IsShiftKeyDown(); }
    [[nodiscard]] virtual bool IsAltKeyDown() = 0;
    [[nodiscard]] virtual bool IsWindowsKeyDown() = 0;
    [[nodiscard]] virtual bool IsCapsLockOn() = 0;
    [[nodiscard]] virtual bool IsScrollLockDown() = 0;

    // ---- messages ---------------------------------------------------------------------------------------
    virtual bool PostMessage(NativeWindow window, uint32_t message, uint32_t wParam, intptr_t lParam) = 0;
    virtual intptr_t SendMessage(NativeWindow window, uint32_t message, uint32_t wParam, intptr_t lParam) = 0;

    // ---- cursors ----------------------------------------------------------------------------------------
    /// Null when the back end has no such cursor.
    [[nodiscard]] virtual NativeCursor LoadSystemCursor(SystemCursor cursor) = 0;
    /// Null when the cursor cannot be made.
    [[nodiscard]] virtual NativeCursor CreateCursor(const CursorImage& image) = 0;
    virtual void DestroyCursor(NativeCursor cursor) = 0;
    virtual void SetCursor(NativeCursor cursor) = 0;
    /// Null: the module carries no cursor resources of its own.
    [[nodiscard]] virtual NativeCursor LoadCursorResource(int32_t /*id*/) { return nullptr; }

    // ---- modal state ------------------------------------------------------------------------------------
    /// The native windows that belong to the calling thread.
    [[nodiscard]] virtual std::vector<NativeWindow> GetThreadWindows() = 0;
    [[nodiscard]] virtual bool IsWindow(NativeWindow window) = 0;
    [[nodiscard]] virtual bool IsWindowEnabled(NativeWindow window) = 0;
    virtual void EnableWindow(NativeWindow window, bool enable) = 0;
    /// Shows a box with one OK button and returns when it is closed. Icons: 0 none, 1 stop, 2 exclamation,
    /// 3 question, 4 information.
    virtual void MessageBox(NativeWindow owner, const String& caption, const String& text, bool systemModal,
                            int32_t icon) = 0;
    /// Asks a question with Yes and No, No preselected; true only for Yes (a closed box, Escape or a box
    /// that cannot be shown say No).
    [[nodiscard]] virtual bool AskYesNo(NativeWindow /*owner*/, const String& /*caption*/, const String& /*text*/) {
        return false;
    }

    // ---- accessibility ----------------------------------------------------------------------------------
    /// The root accessibility server of a frame ("AccessibilityServer (Top-Level)"), or null when the
    /// window system offers none.
    [[nodiscard]] virtual std::shared_ptr<AccessibilityServerRoot> CreateAccessibilityRoot(UI::Frame& /*frame*/) {
        return nullptr;
    }

    // ---- time -------------------------------------------------------------------------------------------
    /// Calls `callback` every `periodMs` on the calling thread's loop under the owner's lock (a failed try
    /// drops the tick when `nonBlocking`); mode 0 ticks on the loop's own timer, mode 1 from a timer thread
    /// that never queues a tick behind a loop silent for longer than the heartbeat limit. Null when the back
    /// end has no timers.
    [[nodiscard]] virtual std::unique_ptr<Timer> CreateTimer(std::function<void()>&& /*callback*/,
                                                             uint32_t /*periodMs*/, bool /*nonBlocking*/,
                                                             const std::shared_ptr<UI::CanvasUICodeToken>& /*owner*/,
                                                             int /*mode*/,
                                                             const std::optional<uint32_t>& /*heartbeatLimitMs*/) {
        return nullptr;
    }
    /// Milliseconds of the monotonic clock, 32 bits, wrapping; compare readings only by difference.
    [[nodiscard]] virtual uint32_t GetTickCount();

    // ---- threads (any thread) ---------------------------------------------------------------------------
    /// True on the thread that owns the back end's run loop; a back end without a loop cannot tell and
    /// answers true.
    [[nodiscard]] virtual bool IsUIThread() const noexcept { return true; }
};

/// *PlatformSupportFactoryImpl::Instance().
[[nodiscard]] PlatformSupportFactoryImpl& Platform();

}  // namespace UI::Native
