// Apart from the rest: Xlib's macros (None, Bool, CursorShape) must not meet the window tree's headers.
#include "ui/native/host/platform_support_factory.h"

#include "platform/windowing/x11/x11_window_system.h"
#include "ui/native/host/host_window_layer.h"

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
    return std::make_unique<HostWindowX11>(*this, canvas, name, frame, settings);
}

}  // namespace UI::Native
