#pragma once

// Shows BGRA pixels in an X window: a shared-memory image (MIT-SHM) as the fast surface, XPutImage as the
// plain path. The fast path needs a TrueColor visual whose pixels are B, G, R, X bytes in memory; on any
// other visual, or without MIT-SHM, the device reports the wrong format and the window presents plainly,
// converting each pixel to the visual. UI thread only.

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "platform/windowing/presenter.h"

namespace Windowing {

class X11PresentDevice final : public PresentDevice {
public:
    X11PresentDevice(Display* display, ::Window window, Visual* visual, int depth);
    ~X11PresentDevice() override;
    X11PresentDevice(const X11PresentDevice&) = delete;
    X11PresentDevice& operator=(const X11PresentDevice&) = delete;

    Setup PrepareSurface(int32_t width, int32_t height) override;
    void DropSurface() override;
    bool PutFast(const PixelView& pixels, std::span<const Rect> rects) override;
    void PutPlain(const PixelView& pixels, std::span<const Rect> rects) override;

    /// True when the visual stores pixels as B, G, R, X bytes (the buffer's own layout).
    [[nodiscard]] static bool IsBgraVisual(Display* display, Visual* visual, int depth) noexcept;

private:
    Display* display;
    ::Window window;
    Visual* visual;
    int depth;
    GC gc = nullptr;
    bool bgra = false;
    bool shmAvailable = false;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
};

}  // namespace Windowing
