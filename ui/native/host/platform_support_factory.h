#pragma once

// The window core's platform support over the window layer: host windows, rect conversions with the
// layer's frame model, work areas, focus, the pointer, live keys, cursors, messages, the modal state of the
// thread's windows and the message box, all through one Windowing::WindowSystem and the dispatcher that
// hands its events to the host windows. PlatformSupportFactoryX11 connects to an X server;
// PlatformSupportFactoryHeadless runs in memory for tests. Install one with
// PlatformSupportFactoryImpl::SetInstance. UI thread only, except PostMessage.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/windowing/headless/headless_window_system.h"
#include "ui/core/native/platform_support.h"
#include "ui/native/host/host_window_core.h"

namespace Windowing {
class X11WindowSystem;
}

namespace UI {
class FontHost;
class Font;
}

namespace UI::Native {

class MenuPresenter;
class InPlaceEditBackend;
class LayerHostWindow;
namespace Atspi {
class AtspiWindow;
class Bridge;
}  // namespace Atspi
class DataObject;

/// The window system's drag-and-drop protocol for host windows. A registered window takes drops from other
/// programs (and from itself) into its drop target; a drag from it offers the data object's values to them.
class DragDropBridge {
public:
    virtual ~DragDropBridge() = default;
    virtual void Register(LayerHostWindow& window) = 0;
    virtual void Unregister(LayerHostWindow& window) = 0;
    /// Copying only; `ended` runs when the drag is over. False when none could start.
    virtual bool StartDrag(LayerHostWindow& window, std::shared_ptr<DataObject> data, std::function<void()> ended) = 0;
};
class X11MenuPresenter;
class PlainFontHost;

/// A window of the layer as the window core stores it, and back.
[[nodiscard]] inline NativeWindow ToNative(Windowing::WindowId id) noexcept {
    return reinterpret_cast<NativeWindow>(static_cast<uintptr_t>(id));
}
[[nodiscard]] inline Windowing::WindowId ToWindowId(NativeWindow window) noexcept {
    return static_cast<Windowing::WindowId>(reinterpret_cast<uintptr_t>(window));
}

/// The layer's window style for a window core's options.
[[nodiscard]] Windowing::WindowStyle StyleFor(const HostWindowOptions& options, bool hasMenu) noexcept;

class PlatformSupportFactoryLayer : public PlatformSupportFactoryImpl {
public:
    explicit PlatformSupportFactoryLayer(Windowing::WindowSystem& system);
    ~PlatformSupportFactoryLayer() override;

    [[nodiscard]] Windowing::WindowSystem& System() noexcept { return system; }
    [[nodiscard]] HostWindowDispatcher& Dispatcher() noexcept { return dispatcher; }

    UI::Rect ClientToWindowRect(const UI::Rect& client, bool hasMenu, const HostWindowOptions& options,
                                const String& title) override;
    UI::Rect WindowToClientRect(const UI::Rect& window, bool hasMenu, const HostWindowOptions& options,
                                const String& title) override;
    std::optional<UI::Rect> GetMonitorWorkArea(const UI::Rect& rect) override;

    bool HasFocus(NativeWindow window) override;
    void SetFocus(NativeWindow window) override;
    UI::Point GetCursorPosInFrame(const UI::Frame& frame) override;
    UI::Point GetFrameScreenOrigin(const UI::Frame& frame) override;
    std::optional<UI::Point> GetCursorScreenPos() override;
    NativeWindow WindowFromPoint(const UI::Point& screenPoint) override;
    NativeWindow GetActiveWindow() override;
    void SetCapture(NativeWindow window) override;
    void ReleaseCapture() override;

    bool IsControlKeyDown() override;
    bool IsShiftKeyDown() override;
    bool IsAltKeyDown() override;
    bool IsWindowsKeyDown() override;
    bool IsCapsLockOn() override;
    bool IsScrollLockDown() override;

    bool PostMessage(NativeWindow window, uint32_t message, uint32_t wParam, intptr_t lParam) override;
    intptr_t SendMessage(NativeWindow window, uint32_t message, uint32_t wParam, intptr_t lParam) override;

    NativeCursor LoadSystemCursor(SystemCursor cursor) override;
    NativeCursor CreateCursor(const CursorImage& image) override;
    void DestroyCursor(NativeCursor cursor) override;
    /// Shows the cursor over our window under the pointer (else the active one).
    void SetCursor(NativeCursor cursor) override;

    std::vector<NativeWindow> GetThreadWindows() override;
    bool IsWindow(NativeWindow window) override;
    /// A disabled window takes no key or mouse input.
    bool IsWindowEnabled(NativeWindow window) override;
    void EnableWindow(NativeWindow window, bool enable) override;
    void MessageBox(NativeWindow owner, const String& caption, const String& text, bool systemModal,
                    int32_t icon) override;
    bool AskYesNo(NativeWindow owner, const String& caption, const String& text) override;

    /// The loop's clock, so a manual clock drives every timing of the GUI.
    uint32_t GetTickCount() override;
    /// A UI::SimpleTimer on the calling thread's loop.
    std::unique_ptr<Timer> CreateTimer(std::function<void()>&& callback, uint32_t periodMs, bool nonBlocking,
                                       const std::shared_ptr<UI::CanvasUICodeToken>& owner, int mode,
                                       const std::optional<uint32_t>& heartbeatLimitMs) override;
    /// The thread of the window system's loop.
    bool IsUIThread() const noexcept override;

    // ---- interaction services --------------------------------------------------------------------------
    std::unique_ptr<Menu> CreateMenu() override;
    /// A popup shown by MenuPresenterForMenus() (none: Track answers nothing).
    std::unique_ptr<PopupMenu> CreatePopupMenu() override;
    /// The entry runs in the back end's own edit window when it has one, else in the installed one.
    bool EditTextInPlace(UI::Frame& frame, const UI::Point& point, String& text, std::optional<int32_t> width,
                         const String& forbiddenCharacters, int32_t alignment) override;
    bool CaptureKeyInPlace(UI::Frame& frame, const UI::Point& point, bool& ctrl, bool& shift, bool& alt,
                           bool& windowsKey, unsigned& key, std::optional<int32_t> width) override;
    /// In the back end's own edit window, fed from the run loop, when it has one that can be; else waits.
    void BeginEditTextInPlace(UI::Frame& frame, const UI::Point& point, const String& text,
                              std::optional<int32_t> width, const String& forbiddenCharacters, int32_t alignment,
                              std::function<void(std::optional<String>)> done) override;
    /// The in-process tree; its syncs are posted to the loop and run only while the root lives.
    std::shared_ptr<AccessibilityServerRoot> CreateAccessibilityRoot(UI::Frame& frame) override;
    /// Menus made from now on are shown by `presenter` (not owned; null: the back end's own).
    void SetMenuPresenter(MenuPresenter* presenter) noexcept { menuPresenter = presenter; }
    /// The drag-and-drop protocol of the window system, or null where it has none (drops then reach a
    /// window's drop target only from within the process).
    [[nodiscard]] virtual DragDropBridge* DragDrop() { return nullptr; }

    // ---- the desktop's accessibility protocol (nothing where the back end has none) ----------------------
    /// A host window made its native window, or is about to lose it, or was activated or deactivated.
    virtual void HostWindowOpened(LayerHostWindow& /*window*/) {}
    virtual void HostWindowClosing(LayerHostWindow& /*window*/) {}
    virtual void HostWindowActivated(LayerHostWindow& /*window*/, bool /*active*/) {}
    /// An event of a frame's accessibility tree (focus, value change) for a child id.
    virtual void AccessibilityEvent(UI::Frame& /*frame*/, uint32_t /*event*/, int32_t /*id*/) {}
    /// A frame's accessibility tree was refreshed.
    virtual void AccessibilityTreeSynced(UI::Frame& /*frame*/) {}

protected:
    [[nodiscard]] virtual MenuPresenter* MenuPresenterForMenus() { return menuPresenter; }
    /// The back end's own edit window for an entry over `frame`; null where it has none.
    [[nodiscard]] virtual std::unique_ptr<InPlaceEditBackend> MakeInPlaceEdit(UI::Frame& /*frame*/);
    MenuPresenter* menuPresenter = nullptr;

private:
    Windowing::WindowSystem& system;
    HostWindowDispatcher dispatcher;
    std::map<NativeCursor, std::unique_ptr<Windowing::Cursor>> cursors;
};

namespace Detail {
/// Holds a back end's window system; a base listed before PlatformSupportFactoryLayer, so the system is made
/// before the layer's dispatcher attaches to it and outlives it.
template <typename System>
struct OwnedWindowSystem {
    std::unique_ptr<System> owned;
};
}  // namespace Detail

class PlatformSupportFactoryX11 final : private Detail::OwnedWindowSystem<Windowing::X11WindowSystem>,
                                        public PlatformSupportFactoryLayer {
public:
    /// Connects to the display (DISPLAY when empty) on `loop`; null when the server cannot be reached.
    [[nodiscard]] static std::unique_ptr<PlatformSupportFactoryX11> Connect(
        Windowing::RunLoop& loop, const std::string& displayName = {});
    ~PlatformSupportFactoryX11() override;

    std::unique_ptr<HostWindow> CreateHostWindow(UI::Canvas* canvas, const String& name, UI::Frame* frame,
                                                 Util::ConfigFile* settings) override;
    [[nodiscard]] Windowing::X11WindowSystem& X11() noexcept { return *owned; }
    /// XDND.
    DragDropBridge* DragDrop() override { return dragDrop.get(); }
    /// AT-SPI 2.
    void HostWindowOpened(LayerHostWindow& window) override;
    void HostWindowClosing(LayerHostWindow& window) override;
    void HostWindowActivated(LayerHostWindow& window, bool active) override;
    void AccessibilityEvent(UI::Frame& frame, uint32_t event, int32_t id) override;
    void AccessibilityTreeSynced(UI::Frame& frame) override;
    /// The bridge that serves our frames to assistive tools.
    [[nodiscard]] Atspi::Bridge& AccessibilityBridge() noexcept { return *atspi; }

protected:
    MenuPresenter* MenuPresenterForMenus() override;
    std::unique_ptr<InPlaceEditBackend> MakeInPlaceEdit(UI::Frame& frame) override;

private:
    explicit PlatformSupportFactoryX11(std::unique_ptr<Windowing::X11WindowSystem> system);

    // The menus' own fonts (they have no canvas), made with the first menu shown.
    std::unique_ptr<PlainFontHost> menuFonts;
    std::unique_ptr<UI::Font> menuFont;
    std::unique_ptr<X11MenuPresenter> x11Presenter;
    std::unique_ptr<DragDropBridge> dragDrop;
    std::unique_ptr<Atspi::Bridge> atspi;
    std::map<LayerHostWindow*, std::unique_ptr<Atspi::AtspiWindow>> accessibleWindows;
};

class PlatformSupportFactoryHeadless final
    : private Detail::OwnedWindowSystem<Windowing::HeadlessWindowSystem>,
      public PlatformSupportFactoryLayer {
public:
    PlatformSupportFactoryHeadless();
    ~PlatformSupportFactoryHeadless() override;

    std::unique_ptr<HostWindow> CreateHostWindow(UI::Canvas* canvas, const String& name, UI::Frame* frame,
                                                 Util::ConfigFile* settings) override;
    [[nodiscard]] Windowing::HeadlessWindowSystem& Headless() noexcept { return *owned; }
};

}  // namespace UI::Native
