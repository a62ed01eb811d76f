#pragma once

// The colour picker in its own tool window: a frame not yet attached to a native window, the picker as its
// root window, and a resizable tool host window "ColorPicker Host Window" titled "Choose Color" (400 x 300,
// at least 300 x 300) owned by the canvas's main window. Its placement is saved and restored under
// "HostWindowGeometry" in the canvas's settings. It opens hidden; "Accept", "Cancel" and the close box only
// hide it. UI thread only.

#include <memory>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/native/host/host_window_base.h"

namespace UI {

class Canvas;
class ColorPicker;

struct ColorPickerWindow {
    /// Owns the frame, which owns the picker: destroying it destroys both. Null when the platform makes no
    /// host windows (the picker is then gone too).
    std::unique_ptr<Native::HostWindowBase> host;
    ColorPicker* picker = nullptr;
};

inline constexpr const char* kColorPickerHostName = "ColorPicker Host Window";

/// Builds the frame, the picker with the caller's swatches, and its hidden tool window.
[[nodiscard]] ColorPickerWindow CreateColorPicker(Canvas& canvas, std::vector<Colour> swatches);

}  // namespace UI
