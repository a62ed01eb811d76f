#pragma once

// The OpenGL child window of the headless back end: an EGL context on Mesa's surfaceless platform drawing
// into a framebuffer object of the window's size (with up to 4 samples a pixel when asked and offered,
// resolved at each present), refresh rate 60. Its pixels can be read back after a frame, which is what the
// tests and the headless host use instead of a screen.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ui/native/opengl/frame_capture.h"
#include "ui/native/opengl/gl_loader.h"
#include "ui/native/opengl/platform_flarion.h"

namespace Flarion {

class EglHeadlessWindow final : public GLChildWindow {
public:
    /// A context of OpenGL 2.0 or later with every entry point, and a framebuffer of size (multisampled when
    /// asked and the driver can). The error is the check that failed, with the version text where one was read.
    [[nodiscard]] static std::expected<std::unique_ptr<EglHeadlessWindow>, GLCheckResult> Create(
        UI::Size size, bool refuseSoftware, bool multisample = false);
    ~EglHeadlessWindow() override;

    bool MakeCurrent() override;
    void SwapAndRelease() override;
    UI::Size GetSize() override;
    void RequestSize(UI::Size size) override;
    float GetRefreshRate() const override { return 60.0f; }
    const GLTable& GetGL() const override { return gl; }
    void DestroyContext() override;
    bool Release() override;
    bool IsCurrent() override;
    void Present() override;
    void Place(int32_t x, int32_t y, UI::Size size) override;
    void SetVisible(bool visible) override;
    /// As a native child that went with its parent: the context is never made current again.
    void WindowGone() override { gone = true; }

    /// Where Place put the window, and whether it is shown.
    [[nodiscard]] UI::Point GetPosition();
    [[nodiscard]] bool IsShown();

    /// The window's teardown, as when its parent goes: the platform object stops its thread here.
    void Destroy() { NotifyDestroyed(); }

    /// The picture of the next frame that ends after framesToSkip more have ended, as 0xAARRGGBB rows from
    /// the top; empty after waiting timeoutMs without one. UI or test thread, while the render thread runs.
    [[nodiscard]] std::vector<uint32_t> CaptureFrame(int framesToSkip, int timeoutMs) {
        return capture.Capture(framesToSkip, timeoutMs);
    }
    /// Frames presented so far.
    [[nodiscard]] uint64_t FrameCount() { return capture.FrameCount(); }

private:
    struct Egl;
    EglHeadlessWindow(std::unique_ptr<Egl> egl, GLTable gl, UI::Size size);
    void ApplySize();

    std::unique_ptr<Egl> egl;
    GLTable gl;

    FrameCapture capture;
    std::mutex lock;  // the sizes
    UI::Size size;
    UI::Size requested;
    UI::Point position;
    bool shown = true;
    std::atomic<bool> gone{false};
};

}  // namespace Flarion
