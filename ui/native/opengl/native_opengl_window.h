#pragma once

// A window of the tree that shows OpenGL drawing: it owns a native child window of the frame's native
// window, placed over its own rectangle and shown while the window is effectively visible, with a context
// of its own. Subclasses draw in RenderGL and set up and release their GL resources in InitializeGL and
// ShutdownGL. Without OpenGL 2.0 the window shows a centred white message on a black box instead. The
// context is current only inside the subclass's four GL calls, each bracketed by WillMakeCurrent and
// DidReleaseCurrent. UI thread only.
//
// The window lets go of its context and child window when its host window says its native window goes.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "ui/core/window/effective_visibility_watcher.h"
#include "ui/core/window/window.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/opengl/gl_loader.h"
#include "ui/native/opengl/platform_flarion.h"

namespace UI {

class NativeOpenGLWindow : public Window {
public:
    /// A child of parent at deviceRect (the native window's pixels) with its context, or the check that failed.
    using SurfaceFactory = std::function<std::expected<std::unique_ptr<Flarion::GLChildWindow>, Flarion::GLCheckResult>(
        Native::NativeWindow parent, const Rect& deviceRect, bool multisample)>;

    /// How this process makes GL child windows (X11 or headless); set by the platform before any window draws.
    static void SetSurfaceFactory(SurfaceFactory factory);
    /// GLX windows on displayName whose parents are X window ids.
    [[nodiscard]] static SurfaceFactory GlxSurfaceFactory(std::string displayName, bool refuseSoftware);
    /// EGL framebuffers for the headless back end, whose parents are not windows at all.
    [[nodiscard]] static SurfaceFactory HeadlessSurfaceFactory(bool refuseSoftware);

    NativeOpenGLWindow(Frame* frame, String name);
    ~NativeOpenGLWindow() override;

    void Draw(DrawContext& dc) override;
    void Resized() override;

    /// Sets up the child window and context (once the frame has a native window), or the message.
    void CreateGLWindow();
    /// Releases GL resources (ShutdownGL with the context current), deletes the context and, when asked,
    /// the child window. The next Draw sets the window up again.
    void DestroyGLContext(bool destroyWindow);
    /// True only when it switched to this window's context.
    bool MakeCurrent();
    /// Draws the picture again at once, outside the frame's paint, so that nothing of the frame under the
    /// child window is repainted for a new picture. False when the window has no context to draw with (not
    /// set up yet, the message instead, hidden): the caller invalidates then.
    bool RenderNow();
    /// Presents what RenderGL drew, with live design's overlay over it while the design mode is on; for
    /// RenderGL to call.
    void SwapBuffers();

    [[nodiscard]] bool IsCreated() const noexcept { return created; }
    [[nodiscard]] bool IsFallback() const noexcept { return fallback; }
    /// The message window, or null.
    [[nodiscard]] Window* GetUnsupportedText() const noexcept { return fallbackText; }
    /// What the message says, empty without one.
    [[nodiscard]] const String& GetUnsupportedMessage() const noexcept { return unsupportedMessage; }
    [[nodiscard]] Flarion::GLChildWindow* GetChildWindow() const noexcept { return surface.get(); }
    /// GL_SAMPLES of the context as it was set up: 0 without multisampling.
    [[nodiscard]] int GetSamples() const noexcept { return samples; }
    /// The window's rectangle in the native window's device pixels (frame coordinates times the scale).
    [[nodiscard]] Rect GetDeviceRect() const;
    /// The frame's display scale, 1 without a frame.
    [[nodiscard]] float GetDisplayScale() const;

protected:
    virtual void RenderGL() = 0;
    virtual void ResizeGL() = 0;
    virtual void InitializeGL() = 0;
    virtual void ShutdownGL() = 0;
    virtual void WillMakeCurrent() {}
    virtual void DidReleaseCurrent() {}

    /// Ask for 4 samples per pixel; a subclass that turns it on while a child window exists calls
    /// DestroyGLContext(true) and CreateGLWindow.
    bool multisampleWanted = false;

private:
    void ShowUnsupportedMessage(const String& version);
    /// Releases after a successful MakeCurrent, and reports it.
    void ReleaseCurrent();
    /// MakeCurrent, call, then release when it switched.
    void CallWithContext(const std::function<void()>& call);
    void ApplyVisibility();
    /// Draws the frame's design overlay over this window's part of it, with the context current.
    void CompositeDesignOverlay();

    bool fallback = false;
    bool created = false;
    int samples = 0;
    Window* fallbackText = nullptr;
    String unsupportedMessage;
    std::unique_ptr<Flarion::GLChildWindow> surface;
    OffscreenMemoryDrawContext overlay{"OpenGL window design overlay"};
    GLuint overlayTexture = 0;
    EffectiveVisibilityWatcher visibilityWatcher;
    struct SetupToken : Trackable {};
    std::unique_ptr<SetupToken> lifetime;  // the connections of one setup
};

}  // namespace UI
