#pragma once

// The top-level view window: hosts one view tree in a native host window and the frame of that host
// window. It owns the root view, makes the root's backing window the frame's main window, keeps the root
// sized to the frame and lets every view of the tree find it (View::GetWindow). Always owned by a shared
// pointer. UI thread only.

#include <memory>

#include "ui/core/native/host_window.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "views/core/view.h"

namespace Plexa {

/// What the window needs of its native host window. The host windows of the platform layer implement it;
/// tests implement it over a frame of their own.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    /// The host's frame, or null while it has none.
    [[nodiscard]] virtual UI::Frame* GetFrame() = 0;
    /// Hands a host without a frame the one the window made for it.
    virtual void SetFrame(std::unique_ptr<UI::Frame> frame) = 0;
    /// The client rectangle: its position and the client size.
    [[nodiscard]] virtual RectF GetRect() = 0;
    /// False while a host with a frame still has to make its native window.
    [[nodiscard]] virtual bool HasNativeWindow() { return true; }
    /// Makes and shows the native window at the window rect, kept inside the work area.
    virtual void Open(const String& /*title*/, const UI::Rect& /*windowRect*/,
                      const UI::Native::HostWindowOptions& /*options*/) {}
};

/// A view host over a host window of the installed platform back end. The window opens its native window
/// in Window::Create.
class NativeViewHost : public ViewHost {
public:
    explicit NativeViewHost(std::unique_ptr<UI::Native::HostWindow> window);
    /// A new host window (with its own frame) from the installed back end; null when it makes no windows.
    [[nodiscard]] static std::shared_ptr<NativeViewHost> Make(UI::Canvas* canvas, const String& name);

    UI::Frame* GetFrame() override;
    void SetFrame(std::unique_ptr<UI::Frame> frame) override;
    RectF GetRect() override;
    bool HasNativeWindow() override;
    void Open(const String& title, const UI::Rect& windowRect, const UI::Native::HostWindowOptions& options) override;
    [[nodiscard]] UI::Native::HostWindow& GetHostWindow() noexcept { return *window; }

private:
    // Declared first so that it outlives the host window, whose native window may still paint it.
    std::unique_ptr<UI::Frame> ownFrame;
    std::unique_ptr<UI::Native::HostWindow> window;
};

class Window : public std::enable_shared_from_this<Window> {
public:
    Window();
    /// Closes nothing of the host; the root's backing window leaves the frame.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Binds the window to its host and canvas: a host without a frame gets one of the client size; the
    /// frame's Tab key follows the window tree and its painting is switched on; its size changes resize
    /// the root. Called once, before the first root view.
    void Create(std::shared_ptr<UI::Canvas> canvas, const RectF& clientRect, std::shared_ptr<ViewHost> host);

    /// The root view; a plain view of the client size is made on first use.
    [[nodiscard]] std::shared_ptr<View> GetRootView();
    /// Installs view as the root in the current root's frame rectangle. Throws std::bad_weak_ptr when this
    /// window is not owned by a shared pointer.
    void SetRootView(const std::shared_ptr<View>& view);
    /// The root view's new size; its origin stays.
    void Resize(Geometry::SizeType<float> size);
    /// The frame's size signal: the root follows the client size and lays out again.
    void OnFrameResized();

    [[nodiscard]] UI::Frame* GetFrame() const noexcept;
    [[nodiscard]] RectF GetRect() const noexcept;

private:
    struct Record;
    /// Makes the root's backing window a root window of the frame and, when the frame has no other, its
    /// main window at the client size.
    void Install(View& root);

    std::unique_ptr<Record> record;
    std::shared_ptr<View> rootView;
};

}  // namespace Plexa
