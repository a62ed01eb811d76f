#pragma once

// The native window that carries one UI::Frame: the editor's window inside the host's, and every tool window.
// This base owns the frame and the drawing context, keeps the window rect, options, size limits and the
// maximized state, saves and restores the placement in a settings store, and declares the signals through
// which a back end reports native events. A back end (HostWindowX11, HostWindowHeadless) makes the native
// window and implements the platform operations. UI thread only.
//
// Saved placement, in the settings under the sub-key "HostWindowGeometry", each value named after the
// window, a full stop and the value: "Geometry" (the normal window rect as UI::ToString writes it),
// "Maximized" and "FullScreen" (bools).

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/core/helpers/canvas_ui_code_token.h"
#include "ui/core/native/host_window.h"
#include "ui/core/native/platform_support.h"
#include "vnbase/util/object.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace Util {
class ConfigFile;
}

class FilePath;

namespace Flarion {
class FlarionInterface;
}

namespace UI {
class Canvas;
class DrawContext;
class Frame;
struct DragData;
}  // namespace UI

namespace UI::Native {

/// What a host window is opened with; resizable and both boxes are on unless the caller says otherwise.
[[nodiscard]] constexpr HostWindowOptions DefaultHostWindowOptions() noexcept {
    return {.popup = false, .toolWindow = false, .resizable = true, .minimizeBox = true, .maximizeBox = true};
}

/// Which animation layer a host window gives its frame when it makes its native window: the accelerated one
/// (the software one when that cannot be made), none, or the software one only.
enum class AnimationMode { Accelerated = 0, Off = 1, Software = 2 };

class HostWindowBase : public Object, public HostWindow {
public:
    /// `frame` null: a new frame for the canvas at (0, 0) with the rect (0, 0, 0, 0), sized once the native
    /// window exists. `settings` null: no placement is saved or restored. The frame is owned from here on.
    HostWindowBase(UI::Canvas* canvas, const String& name, UI::Frame* frame, Util::ConfigFile* settings);
    ~HostWindowBase() override;

    // ---- opening and closing ----------------------------------------------------------------------------
    /// Makes the native window at `rect` (a window rect); nothing without a frame or when one exists. With
    /// clamp and no parent the rect is first kept inside the nearest work area.
    void Open(NativeWindow owner, NativeWindow parent, const String& title, const UI::Rect& rect, bool show,
              const HostWindowOptions& options, bool clamp) override;
    /// Makes the top-level native window at the saved placement, or at `defaultRect` when none reads back;
    /// nothing without a frame or settings, or when the native window exists. keepDefaultSize keeps only the
    /// saved position (and forgets the saved maximized state).
    void RestoreGeometry(NativeWindow owner, const String& title, const UI::Rect& defaultRect,
                         const HostWindowOptions& options, bool keepDefaultSize);
    /// The native window is going away: tells WillDestroy, saves the placement (only once restored), lets
    /// go of the drop target and detaches the frame.
    void SaveGeometry();

    /// Replaces the frame (the old one is deleted) and attaches the new one to the native window.
    void SetFrame(UI::Frame* frame);

    // ---- size limits (client pixels) ---------------------------------------------------------------------
    /// Sets both minimum limits (the maxima stay) and tells sizeLimitsChangedSignal.
    void SetMinimumSize(const UI::Size& size);
    /// Sets any of the four limits (an empty one is cleared) and tells sizeLimitsChangedSignal.
    void SetSizeLimits(std::optional<uint32_t> minWidth, std::optional<uint32_t> minHeight,
                       std::optional<uint32_t> maxWidth, std::optional<uint32_t> maxHeight);
    /// Resizes the window so that its client area keeps within the limits; not re-entered.
    void EnforceSizeLimits();

    // ---- platform operations -----------------------------------------------------------------------------
    /// Makes the native window for the stored rect and options and the drawing context; false when none
    /// could be made.
    virtual bool Create(NativeWindow owner, NativeWindow parent, const String& title) = 0;
    /// Tears the native window down now (placement saved first); nothing without one.
    virtual void Destroy() = 0;
    virtual void RegisterDropTarget() {}
    virtual void UnregisterDropTarget() {}
    /// Stores the option and, with a native window that is not a popup, lets the window manager resize and
    /// maximize it or not; nothing when unchanged unless forced.
    virtual void SetResizable(bool /*value*/, bool /*force*/ = false) {}
    /// Files dropped where no window of the frame takes them come as droppedSignal.
    virtual void EnableFileDrop() {}
    /// A drag of the typed values (copying only) from this window, or of one file; false when none could
    /// start (no drag protocol, no button held).
    virtual bool StartDrag(const UI::DragData& /*data*/) { return false; }
    virtual bool StartFileDrag(const FilePath& /*path*/) { return false; }
    virtual void SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    /// The window rect; (0, -1, 0, -1) without a native window.
    [[nodiscard]] virtual UI::Rect GetGeometry() const = 0;
    /// The restored (not maximized) window rect.
    [[nodiscard]] virtual UI::Rect GetNormalGeometry() const = 0;
    virtual void SetMaximized(bool maximized) = 0;
    [[nodiscard]] virtual bool IsMaximized() const { return maximized; }
    [[nodiscard]] virtual bool IsFullScreen() const { return false; }
    virtual void Show(bool activate) = 0;
    void Hide() override = 0;
    virtual void Minimize() = 0;
    /// Shows the window restored (or maximized) and gives it the keyboard.
    virtual void Activate() = 0;
    [[nodiscard]] virtual bool IsActive() const = 0;
    /// Shows it first when asked, then raises it above the other windows (or lowers it below them).
    virtual void BringToFront(bool show, bool activate) = 0;
    virtual void SendToBack(bool show, bool activate) = 0;
    /// The screen position of the client area's top-left; (0, 0) without a native window.
    [[nodiscard]] UI::Point GetClientScreenOrigin() const override = 0;
    virtual void RequestClose() = 0;
    /// True from a RequestClose until the back end handled it.
    [[nodiscard]] virtual bool IsCloseRequestPending() const { return false; }
    /// A modified document's window shows "*" after its title.
    virtual void SetTitle(const String& title, bool modified = false) = 0;
    [[nodiscard]] virtual String GetTitle() const = 0;
    /// Sizes the frame to the client area at the display scale (not while minimized).
    virtual void ApplyClientSize() = 0;
    /// The client area, origin (0, 0), in device pixels; (0, -1, 0, -1) before there was one.
    [[nodiscard]] UI::Rect GetClientRect() const override { return clientRect; }
    [[nodiscard]] NativeWindow GetNativeWindow() const override = 0;

    // ---- HostWindow ---------------------------------------------------------------------------------------
    [[nodiscard]] bool IsMouseOver() override;
    [[nodiscard]] UI::Frame* GetFrame() const override { return frame.get(); }
    [[nodiscard]] bool IsShown() const override { return visible; }
    void SetDropTypes(const std::set<String>& types) override { dropTypes = types; }

    // ---- queries
    // -------------------------------------------------------------------------------------------
    [[nodiscard]] bool IsVisible() const noexcept { return visible; }
    [[nodiscard]] bool IsGeometryRestored() const noexcept { return geometryRestored; }
    [[nodiscard]] const HostWindowOptions& GetOptions() const noexcept { return options; }
    [[nodiscard]] UI::Canvas* GetCanvas() const noexcept { return canvas; }
    [[nodiscard]] UI::DrawContext* GetDrawContext() const noexcept { return drawContext.get(); }
    [[nodiscard]] const std::set<String>& GetDropTypes() const noexcept { return dropTypes; }
    [[nodiscard]] std::optional<uint32_t> GetMinWidth() const noexcept { return minWidth; }
    [[nodiscard]] std::optional<uint32_t> GetMinHeight() const noexcept { return minHeight; }
    [[nodiscard]] std::optional<uint32_t> GetMaxWidth() const noexcept { return maxWidth; }
    [[nodiscard]] std::optional<uint32_t> GetMaxHeight() const noexcept { return maxHeight; }
    [[nodiscard]] bool HasSizeLimits() const noexcept {
        return minWidth || minHeight || maxWidth || maxHeight;
    }

    // ---- signals (the back end emits them)
    // -----------------------------------------------------------------
    /// A receiver sets closeCancelled to keep the window open.
    Signal<> closeRequestedSignal;
    Signal<HostWindowBase*> closingSignal;
    Signal<HostWindowBase*> destroyedSignal;
    Signal<> activatedSignal;
    Signal<> deactivatedSignal;
    Signal<> moveSizeEndedSignal;
    Signal<std::vector<String>> droppedSignal;
    Signal<UI::Point> dragOverSignal;
    Signal<> dragLeftSignal;
    Signal<> sizeLimitsChangedSignal;

    bool closeCancelled = false;
    /// Takes effect when the next native window is made.
    void SetAnimationMode(AnimationMode mode) noexcept { animationMode = mode; }
    [[nodiscard]] AnimationMode GetAnimationMode() const noexcept { return animationMode; }

    /// While set, the back end swallows close requests.
    virtual void SetIgnoreClose(bool ignore) { ignoreClose = ignore; }
    /// A rect the clamp moved keeps its width and height.
    bool keepSizeWhenClamped = false;
    /// Set by the editor for the one host family whose input needs it; nothing on these back ends reads it
    /// yet.
    bool hostSpecificInput = false;

protected:
    /// The window rect with its client area brought within the limits, or the rect itself when it is
    /// already.
    [[nodiscard]] UI::Rect ApplySizeLimits(const UI::Rect& windowRect) const;
    /// Clamps to the nearest work area, keeping the size when keepSizeWhenClamped is set.
    [[nodiscard]] UI::Rect ClampToWorkArea(const UI::Rect& windowRect) const;

    UI::Canvas* canvas;
    Util::ConfigFile* settings;
    std::shared_ptr<UI::CanvasUICodeToken> ownerToken;
    std::unique_ptr<UI::DrawContext> drawContext;
    bool closing = false;
    bool ignoreClose = false;
    bool activating = false;
    bool deactivating = false;
    bool visible = false;
    bool maximized = false;
    HostWindowOptions options = DefaultHostWindowOptions();
    UI::Rect rect{0, -1, 0, -1};
    UI::Rect clientRect{0, -1, 0, -1};
    String title;
    AnimationMode animationMode = AnimationMode::Off;
    /// Every animation layer made for a native window of this host, the current one last. The frame's overlay
    /// handles point into their layer, so the layers stay until the frame is gone.
    std::vector<std::shared_ptr<Flarion::FlarionInterface>> animationLayers;

private:
    [[nodiscard]] String ValueName(const char* value) const;

    std::unique_ptr<UI::Frame> frame;
    bool geometryRestored = false;
    bool limitsGuard = false;
    std::set<String> dropTypes;
    std::optional<uint32_t> minWidth, minHeight, maxWidth, maxHeight;
};

}  // namespace UI::Native
