/*
 * Asks for a file name, captures the frame's pixels, turns them into colour planes and writes them
 * as a PNG. Each step can end the call with its own result, and the steps run in that order, so
 * nothing is captured before the user has settled the name. The settings store supplies the
 * dialog's starting folder and name, and is written again only on the last path, after the encoder
 * has succeeded.
 */
#include "design/aid/frame_screenshot.h"

#include "controller/config_file.h"
#include "design/live/design_settings.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/window/frame.h"
#include "ui/native/dialogs/file_dialogs.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"
#include "vnbase/util/file.h"

namespace UI {

namespace {

// Both icon values go to ShowMessageBox as its last argument: the stop icon for a failed write,
// the warning icon for an empty capture.
constexpr int32_t kStopIcon = 1;
constexpr int32_t kWarningIcon = 2;

/// The capture's colours as the encoder's planes; every pixel is opaque, so no alpha plane.
Bmp::Bitmap PlanesOf(const DIBits& pixels) {
    const auto width = static_cast<uint32_t>(pixels.size.width);
    const auto height = static_cast<uint32_t>(pixels.size.height);
    Bmp::Bitmap bitmap(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        // The stride counts 32-bit pixels, not bytes, because it is added to a uint32_t pointer.
        // Source rows may be longer than the width, while the planes are packed at exactly `width`
        // per row.
        const uint32_t* row = pixels.pixels.get() + static_cast<std::size_t>(y) * pixels.stride;
        for (uint32_t x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            // Channels stay in the range 0 to 255 as floats: the pixel 0x00FF8000 gives red 255,
            // green 128 and blue 0.
            bitmap.red[i] = static_cast<float>((row[x] >> 16) & 0xFFu);
            bitmap.green[i] = static_cast<float>((row[x] >> 8) & 0xFFu);
            bitmap.blue[i] = static_cast<float>(row[x] & 0xFFu);
        }
    }
    return bitmap;
}

}  // namespace

FilePath ScreenshotPathFor(const FilePath& chosen) {
    // The extension is taken from the file name alone, so a dot in a folder name cannot pass for
    // one.
    const String extension = FilePath::GetExtension(FilePath::GetFileName(chosen));
    if (!extension.IsNull() && extension.ToLower() == String("png")) return chosen;
    return FilePath(FilePath::Simplified(FilePath::ToNative(chosen)) + ".png");
}

ScreenshotResult SaveScreenshot(Frame& frame, std::optional<Rect> captureRect) {
    Util::ConfigFile settings{String(DesignSettings::kKey)};
    const String lastName = settings.GetString(String(kLastScreenShotFilename), String());
    const String lastFolder = settings.GetString(String(kLastScreenShotFolder), String());
    const Native::NativeWindow owner = frame.GetNativeWindow();
    const FilePath chosen = Native::ShowSaveFileDialog(FilePath::WithTrailingSeparator(FilePath(lastFolder)),
                                                       lastName, String("Screenshots (*.png)"),
                                                       String("*.png"), String("Save Screenshot"), owner);
    if (chosen.IsEmpty()) return ScreenshotResult::Cancelled;

    // The overwrite question must use this path, not the dialog's answer: for "x" the file at risk
    // is "x.png", which the dialog was never given.
    const FilePath path = ScreenshotPathFor(chosen);
    const FilePath fileName = FilePath::GetFileName(path);
    if (Util::File(path).Exists() &&
        !AskYesNo(owner, String("Confirm Overwrite"),
                  String("The file %1 already exists, are you sure you want to overwrite it?").Arg(fileName)))
        return ScreenshotResult::Declined;

    const Rect whole = frame.GetFrameRect();
    // The default is the frame's own rectangle moved to the origin. Both ends are included, so a
    // frame from 100 to 299 becomes 0 to 199, still 200 pixels wide.
    const Rect rect = captureRect.value_or(Rect{0, whole.right - whole.left, 0, whole.bottom - whole.top});
    // An inverted rectangle skips the capture and ends in the same message as a failed one. Equal
    // edges pass, since they still describe one pixel.
    const std::shared_ptr<DIBits> pixels =
        rect.right < rect.left || rect.bottom < rect.top ? nullptr : CaptureFramePixels(frame, rect);
    if (pixels == nullptr || !pixels->HasPixels() || pixels->size.width == 0 || pixels->size.height == 0) {
        ShowMessageBox(owner, String("Save Screenshot"),
                       String("There is nothing to capture: the screenshot %1 was not saved.").Arg(fileName),
                       false, kWarningIcon);
        return ScreenshotResult::NothingToCapture;
    }
    Bmp::Bitmap bitmap = PlanesOf(*pixels);
    const PngEncodeOptions options{.Filter = 5,
                                   .Strategy = 0,
                                   .TooFarDistance = 4096,
                                   .MemoryLevel = 9,
                                   .GoodLength = -1,
                                   .MaxLazy = -1,
                                   .NiceLength = -1,
                                   .MaxChain = -1,
                                   .TryPalette = true,
                                   .SortPalette = true};
    // The encoder writes a temporary file and renames it over the path: a failure leaves the old file.
    if (EncodePNG(FilePath::ToNative(path), bitmap, true, options) != PngEncodeResult::Written) {
        ShowMessageBox(owner, String("Save Screenshot"),
                       String("The screenshot could not be written to %1.").Arg(path), false, kStopIcon);
        return ScreenshotResult::WriteFailed;
    }
    // Remembered only after a good write, in the "/" form.
    settings.SetString(
        String(kLastScreenShotFolder),
        FilePath::WithTrailingSlash(FilePath::WithTrailingSeparator(FilePath::GetParent(path))));
    // The stored name carries the forced extension, so after "x" the next dialog proposes "x.png".
    settings.SetString(String(kLastScreenShotFilename), fileName);
    return ScreenshotResult::Written;
}

}  // namespace UI
