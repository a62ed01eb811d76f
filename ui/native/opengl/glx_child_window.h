#pragma once

// The OpenGL child window under X11: a GLX window inside the host's X window, covering it, on a connection
// of its own so that the render thread never shares Xlib state with the UI thread. Double-buffered RGBA with
// a 16-bit depth buffer (4 samples through GLX_ARB_multisample when asked and offered by a driver that is no
// software rasteriser), swap interval 1, refresh rate from XRandR. The host must call Destroy() before it
// destroys its own window. The connection's protocol errors never end the process: an error that says the
// window is gone stops all drawing to it, as WindowGone does.

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "ui/native/opengl/frame_capture.h"
#include "ui/native/opengl/gl_loader.h"
#include "ui/native/opengl/platform_flarion.h"

namespace Flarion {

class GlxChildWindow final : public GLChildWindow {
public:
    /// A child of parent (an X window id on displayName) with the parent's size. The error is the check that
    /// failed; "<unknown>" as the version when no context could be made current.
    [[nodiscard]] static std::expected<std::unique_ptr<GlxChildWindow>, GLCheckResult> Create(
        const std::string& displayName, unsigned long parent, bool refuseSoftware, bool multisample = false);
    ~GlxChildWindow() override;

    bool MakeCurrent() override;
    void SwapAndRelease() override;
    UI::Size GetSize() override;
    void RequestSize(UI::Size size) override;
    float GetRefreshRate() const override { return refreshRate; }
    const GLTable& GetGL() const override { return gl; }
    void DestroyContext() override;
    bool Release() override;
    bool IsCurrent() override;
    void Present() override;
    void Place(int32_t x, int32_t y, UI::Size size) override;
    void SetVisible(bool visible) override;
    void WindowGone() override;

    /// The host's window is about to go: the platform object stops its thread and the context goes.
    void Destroy();
    [[nodiscard]] unsigned long NativeWindow() const noexcept { return window; }
    /// Whether the context has 4 samples per pixel.
    [[nodiscard]] bool IsMultisampled() const noexcept { return multisampled; }

    [[nodiscard]] std::vector<uint32_t> CaptureFrame(int framesToSkip, int timeoutMs) {
        return capture.Capture(framesToSkip, timeoutMs);
    }

private:
    struct Glx;
    GlxChildWindow(std::unique_ptr<Glx> glx, GLTable gl);
    /// One window and context, with or without samples.
    [[nodiscard]] static std::expected<std::unique_ptr<GlxChildWindow>, GLCheckResult> Build(
        const std::string& displayName, unsigned long parent, bool refuseSoftware, bool multisample);

    std::unique_ptr<Glx> glx;
    GLTable gl;
    unsigned long window = 0;
    float refreshRate = 60.0f;
    bool multisampled = false;
    bool software = false;
    FrameCapture capture;
};

/// 0 and 1 mean the hardware's default: 60.
[[nodiscard]] float RefreshRateOrDefault(int reported) noexcept;

}  // namespace Flarion
