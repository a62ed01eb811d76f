#pragma once

// Presenting a pixel buffer through a fast device surface (on X11 a shared-memory image) with a plain
// fallback. A put that fails repeats once with the whole buffer on a surface made again; a device whose
// surface has the wrong pixel format presents through the plain path for good. UI thread only.

#include <span>

#include "platform/windowing/window_system.h"

namespace Windowing {

class PresentDevice {
public:
    enum class Setup { Ready, Failed, WrongFormat };

    virtual ~PresentDevice() = default;
    /// Makes (or keeps) a fast surface of width × height. Failed: this present goes the plain way; the
    /// next one tries again.
    virtual Setup PrepareSurface(int32_t width, int32_t height) = 0;
    /// Forgets the fast surface, so the next PrepareSurface makes a new one.
    virtual void DropSurface() = 0;
    /// Copies the rects into the surface and shows them; false when the device lost them.
    virtual bool PutFast(const PixelView& pixels, std::span<const Rect> rects) = 0;
    /// Shows the rects without the fast surface.
    virtual void PutPlain(const PixelView& pixels, std::span<const Rect> rects) = 0;
};

class Presenter {
public:
    explicit Presenter(PresentDevice& device) : device(device) {}

    /// Shows the dirty rects of pixels (all of it when empty), clipped to the buffer.
    void Present(const PixelView& pixels, std::span<const Rect> dirty);

    /// False once the fast path was given up for good.
    [[nodiscard]] bool UsesFastPath() const noexcept { return fastPath; }

private:
    PresentDevice& device;
    bool fastPath = true;
};

}  // namespace Windowing
