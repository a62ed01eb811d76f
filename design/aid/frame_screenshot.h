#pragma once

// Saves what a frame shows as a PNG the user names in a save dialog: ".png" is forced, an existing file is
// replaced only after a Yes (No preselected), and the folder and name are remembered in the settings store
// ("LastScreenShotFolder", absolute with one trailing "/"; "LastScreenShotFilename") only once the file was
// written. A capture or write that fails shows a message box and remembers nothing. UI thread only; blocks
// in the dialog and the boxes.

#include <optional>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/file_path.h"

namespace UI {

class Frame;

inline constexpr const char* kLastScreenShotFolder = "LastScreenShotFolder";
inline constexpr const char* kLastScreenShotFilename = "LastScreenShotFilename";

/// The dialog's answer as it is written: "x" → "x.png", "x.PNG" kept, "x.jpg" → "x.jpg.png".
[[nodiscard]] FilePath ScreenshotPathFor(const FilePath& chosen);

enum class ScreenshotResult { Written, Cancelled, Declined, NothingToCapture, WriteFailed };

/// `captureRect` (frame coordinates, inclusive) limits the picture, as the pixel zoom's save does; without
/// one the whole frame is saved.
ScreenshotResult SaveScreenshot(Frame& frame, std::optional<Rect> captureRect = std::nullopt);

}  // namespace UI
