#pragma once

// The host window over the window layer, one class for both back ends: the native window, its geometry,
// visibility and maximized state, update requests, closing with a veto and the frame's input come from
// HostWindowCore; this class ties them to a real UI::Frame, gives the frame a DeviceDrawContext and turns
// the core's notices into the base's signals. HostWindowX11 and HostWindowHeadless name the two back ends
// and make the OpenGL child window that carries the accelerated animation layer (GLX, or EGL into memory).
// The layer is made once the native window exists; when it cannot be, the software layer draws into the
// drawing context instead. Before the native window goes, the render thread stops and the context goes.
// UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "ui/native/host/host_window_base.h"
#include "ui/native/host/host_window_core.h"
#include "ui/native/opengl/platform_flarion.h"

namespace UI::Native {

class PlatformSupportFactoryLayer;
class FlarionFallbackImpl;
class HostWindowDropTarget;
class DataObject;

/// The window class of a canvas's top-level windows, "Vn_<canvas name>_v<version>_X11Window" (X11's
/// WM_CLASS name and class); "Vn_X11Window" without a canvas.
[[nodiscard]] std::string WindowClassName(const UI::Canvas* canvas);

class LayerHostWindow : public HostWindowBase {
public:
    LayerHostWindow(PlatformSupportFactoryLayer& platform, UI::Canvas* canvas, const String& name,
                    UI::Frame* frame, Util::ConfigFile* settings);
    /// Saves the placement and destroys a native window still there, without the destroyed signal.
    ~LayerHostWindow() override;

    // HostWindowBase.
    bool Create(NativeWindow owner, NativeWindow parent, const String& title) override;
    /// Saves the placement, destroys the native window and tells destroyedSignal.
    void Destroy() override;
    void SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height) override;
    [[nodiscard]] UI::Rect GetGeometry() const override;
    [[nodiscard]] UI::Rect GetNormalGeometry() const override;
    void SetMaximized(bool value) override;
    void Show(bool activate) override;
    void Hide() override;
    void Minimize() override;
    void Activate() override;
    [[nodiscard]] bool IsActive() const override;
    void BringToFront(bool show, bool activate) override;
    void SendToBack(bool show, bool activate) override;
    [[nodiscard]] UI::Point GetClientScreenOrigin() const override;
    void RequestClose() override;
    [[nodiscard]] bool IsCloseRequestPending() const override { return core.IsClosePending(); }
    void SetTitle(const String& text, bool modified = false) override;
    [[nodiscard]] String GetTitle() const override;
    void ApplyClientSize() override;
    [[nodiscard]] UI::Rect GetClientRect() const override;
    [[nodiscard]] NativeWindow GetNativeWindow() const override;
    void SetIgnoreClose(bool ignore) override;
    [[nodiscard]] bool IsNativeWindowLost() const override { return nativeWindowLost; }
    void SetResizable(bool value, bool force = false) override;
    void RegisterDropTarget() override;
    void UnregisterDropTarget() override;
    void EnableFileDrop() override;
    bool StartDrag(const UI::DragData& data) override;
    bool StartFileDrag(const FilePath& path) override;
    /// The frame's drop target, made on first use: drags of the window system come to it, and so may a
    /// test's. Null without a frame.
    [[nodiscard]] HostWindowDropTarget* GetDropTarget();

    // HostWindow.
    void SetAlwaysOnTop(bool value, bool force = false) override;
    /// The types the frame's windows accept (plus "FilePaths" with file drop on) become the drop target's.
    void SetDropTypes(const std::set<String>& types) override;
    [[nodiscard]] float GetDisplayScale() const override { return core.GetDisplayScale(); }
    [[nodiscard]] Flarion::FlarionInterface* GetAnimationLayer() override;
    void RequestUpdate() override { core.RequestUpdate(); }
    void ClearUpdateRequested() override { core.ClearUpdateRequest(); }

    [[nodiscard]] Windowing::WindowId WindowId() const noexcept { return core.NativeWindow(); }
    /// Key routing and the custom message handler.
    [[nodiscard]] HostWindowCore& Core() noexcept { return core; }
    /// The OpenGL child window of the accelerated layer while it renders, else null.
    [[nodiscard]] Flarion::GLChildWindow* GetAnimationChild() const noexcept { return animationChild; }

protected:
    struct AnimationChild {
        std::unique_ptr<Flarion::GLChildWindow> window;
        /// The child's teardown, which stops the render thread and deletes the context.
        std::function<void()> destroy;
    };
    /// The back end's OpenGL child window over the native window; none when no context could be made.
    [[nodiscard]] virtual AnimationChild MakeAnimationChild(bool refuseSoftware) {
        (void)refuseSoftware;
        return {};
    }
    [[nodiscard]] Windowing::WindowSystem& System() const noexcept { return system; }

private:
    class FallbackLayer;

    /// After the native window and the drawing context exist, in the animation mode.
    void CreateAnimationLayer();
    /// The native window is about to go: the render thread ends and the context goes; a software layer
    /// stops drawing.
    void StopAnimationLayer();

    class FrameBridge;
    friend class FrameBridge;

    void PushSizeHints();
    /// SaveGeometry once per native window.
    void SavePlacementOnce();

    /// Starts a drag of the data through the platform's protocol; the frame lets go of the mouse after it.
    bool RunDrag(std::shared_ptr<DataObject> data);

    PlatformSupportFactoryLayer& platform;
    Windowing::WindowSystem& system;
    std::unique_ptr<HostWindowDropTarget> dropTarget;
    bool fileDrop = false;
    bool dropRegistered = false;
    std::unique_ptr<FrameBridge> bridge;
    HostWindowCore core;
    bool placementSaved = true;
    bool nativeWindowLost = false;
    bool savingPlacement = false;
    Flarion::GLChildWindow* animationChild = nullptr;
    std::function<void()> destroyAnimationChild;
    FallbackLayer* fallback = nullptr;
    Flarion::FlarionInterface* currentLayer = nullptr;
};

/// The host window on an X server.
class HostWindowX11 final : public LayerHostWindow {
public:
    using LayerHostWindow::LayerHostWindow;

protected:
    /// A GLX child of the native window, on a connection of its own.
    AnimationChild MakeAnimationChild(bool refuseSoftware) override;
};

/// The host window on the in-memory back end of the tests.
class HostWindowHeadless final : public LayerHostWindow {
public:
    using LayerHostWindow::LayerHostWindow;

protected:
    /// An EGL framebuffer of the client area's size, read back instead of shown.
    AnimationChild MakeAnimationChild(bool refuseSoftware) override;
};

}  // namespace UI::Native
