/*
 * Opens a tool frame's native window once, converting a client rectangle to the outer one that the
 * host restores.
 */
#include "design/window_tree/tool_host.h"

#include "ui/core/helpers/window_system.h"
#include "ui/core/window/frame.h"
#include "ui/native/host/host_window_base.h"

namespace UI {

void OpenToolHost(Frame& frame, const String& name, Size defaultClient, Size minimumClient) {
    auto* host = dynamic_cast<Native::HostWindowBase*>(frame.GetHostWindow());
    if (host == nullptr || host->GetNativeWindow() != nullptr) return;
    constexpr Native::HostWindowOptions kOptions{.toolWindow = true, .resizable = true};
    // A 360 x 400 client gives left 220 and top 200, which puts its centre at 400, 400.
    const int32_t left = 400 - defaultClient.width / 2;
    const int32_t top = 400 - defaultClient.height / 2;
    const Rect client = Rect::FromXYWH(left, top, defaultClient.width, defaultClient.height);
    host->RestoreGeometry(nullptr, name, ClientToWindowRect(client, false, kOptions), kOptions, false);
    host->SetMinimumSize(minimumClient);
    host->SetTitle(name);
}

}  // namespace UI
