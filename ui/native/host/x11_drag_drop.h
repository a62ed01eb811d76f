#pragma once

// Host windows on X11 take part in XDND drags: a registered window's drop target hears of drags from any
// program, and drags from a host window reach any program's windows that take drops.

#include <memory>

#include "ui/native/host/platform_support_factory.h"

namespace UI::Native {

[[nodiscard]] std::unique_ptr<DragDropBridge> MakeX11DragDrop(Windowing::X11WindowSystem& system);

}  // namespace UI::Native
