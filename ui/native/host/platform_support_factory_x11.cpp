// Apart from the rest: Xlib's macros (None, Bool, CursorShape) must not meet the window tree's headers.
#include "ui/native/host/platform_support_factory.h"

#include "ui/native/host/host_window_layer.h"
#include "ui/native/opengl/gl_loader.h"
#include "ui/native/opengl/glx_child_window.h"
#include "ui/native/opengl/native_opengl_window.h"
// Last: it brings Xlib.
#include "platform/windowing/x11/x11_window_system.h"

namespace UI::Native {

std::unique_ptr<PlatformSupportFactoryX11> PlatformSupportFactoryX11::Connect(
    Windowing::RunLoop& loop, const std::string& displayName) {
    auto system = Windowing::X11WindowSystem::Connect(loop, displayName);
    if (!system) return nullptr;
    return std::unique_ptr<PlatformSupportFactoryX11>(new PlatformSupportFactoryX11(std::move(system)));
}

PlatformSupportFactoryX11::PlatformSupportFactoryX11(std::unique_ptr<Windowing::X11WindowSystem> system)
    : OwnedWindowSystem{std::move(system)}, PlatformSupportFactoryLayer(*owned) {}

PlatformSupportFactoryX11::~PlatformSupportFactoryX11() = default;

std::unique_ptr<HostWindow> PlatformSupportFactoryX11::CreateHostWindow(UI::Canvas* canvas,
                                                                        const String& name, UI::Frame* frame,
                                                                        Util::ConfigFile* settings) {
    // OpenGL windows of the tree make GLX children of this server's windows.
    UI::NativeOpenGLWindow::SetSurfaceFactory(UI::NativeOpenGLWindow::GlxSurfaceFactory(
        XDisplayString(owned->NativeDisplay()), Flarion::RefusesSoftwareOpenGL(settings)));
    return std::make_unique<HostWindowX11>(*this, canvas, name, frame, settings);
}

LayerHostWindow::AnimationChild HostWindowX11::MakeAnimationChild(bool refuseSoftware) {
    auto* x11 = dynamic_cast<Windowing::X11WindowSystem*>(&System());
    if (x11 == nullptr || !x11->IsConnected()) return {};
    auto made = Flarion::GlxChildWindow::Create(XDisplayString(x11->NativeDisplay()), WindowId(), refuseSoftware);
    if (!made) return {};
    Flarion::GlxChildWindow* window = made->get();
    return {std::move(*made), [window] { window->Destroy(); }};
}

}  // namespace UI::Native
