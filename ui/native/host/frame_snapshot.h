#pragma once

// The design tools' copy of a frame's picture to the clipboard, as a device-independent bitmap. UI thread
// only.

#include <optional>

#include "ui/core/geometry/geometry.h"

namespace UI {
class Frame;
}

namespace UI::Native {

/// Copies `capture` (logical pixels; the whole frame without one) of the frame's picture, painted afresh
/// without the design overlay, to the clipboard in the DIB format. Nothing without a memory drawing
/// context or for an empty rect; a rect reaching past the picture is cut to it.
void CopyFrameSnapshotToClipboard(UI::Frame& frame, std::optional<UI::Rect> capture = std::nullopt);

}  // namespace UI::Native
