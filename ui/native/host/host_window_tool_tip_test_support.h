#pragma once

// The canvas's tool-tip for host-window tests: a real popup host window of the installed back end, opened
// hidden, holding a 40 x 12 pale-yellow tip window; both become the canvas's tool-tip window and host.

#include <memory>
#include <string>
#include <vector>

#include "ui/core/window/window_test_support.h"
#include "ui/native/host/host_window_layer.h"

namespace UI::Native {

inline constexpr uint32_t kTipColour = 0xFFE890;
inline constexpr int32_t kTipWidth = 40;
inline constexpr int32_t kTipHeight = 12;

/// The canvas owns the host from here on; RemoveToolTipHost gives it up before the canvas goes.
inline LayerHostWindow& InstallToolTipHost(PlatformSupportFactoryImpl& factory, UI::Canvas& canvas) {
    std::unique_ptr<LayerHostWindow> host(
        static_cast<LayerHostWindow*>(factory.CreateHostWindow(&canvas, "Tool Tip", nullptr, nullptr).release()));
    UI::Frame& frame = *host->GetFrame();
    frame.paintEnabled = true;
    auto* tip = new UI::Testing::ProbeToolTip(&frame, "tip");
    tip->SetGeometry(0, 0, kTipWidth, kTipHeight);
    tip->color = kTipColour;
    tip->Hide();
    host->Open(nullptr, nullptr, "tip", Rect::FromXYWH(0, 0, kTipWidth, kTipHeight), false,
               HostWindowOptions{.popup = true}, false);
    factory.PreparePopupWindow(*host);
    LayerHostWindow& installed = *host;
    canvas.toolTip.window = tip;
    canvas.toolTip.host = std::move(host);
    return installed;
}

inline void RemoveToolTipHost(UI::Canvas& canvas) {
    canvas.toolTip.window = nullptr;
    canvas.toolTip.host.reset();
}

}  // namespace UI::Native
