#pragma once

// A raster surface over pixels the caller owns and keeps alive: premultiplied BGRA, `width` pixels per row
// (the row length), `height` rows. Nothing is copied; drawing goes straight into the caller's pixels through
// the surface's one canvas. UI thread; a surface and its canvas are never shared between threads.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/raster2d/color.h"

namespace Raster2D {

class Canvas;

class Surface {
public:
    /// None for a null pointer, a side that is not positive, or rows shorter than 4 × width bytes.
    [[nodiscard]] static std::unique_ptr<Surface> MakeRasterDirect(int32_t width, int32_t height,
                                                                   void* pixels, size_t rowBytes);
    ~Surface();
    Surface(const Surface&) = delete;  // its canvas points back at it
    Surface& operator=(const Surface&) = delete;

    /// The same canvas on every call, living as long as the surface.
    [[nodiscard]] Canvas& GetCanvas() noexcept { return *canvas; }

    [[nodiscard]] int32_t Width() const noexcept { return width; }
    [[nodiscard]] int32_t Height() const noexcept { return height; }
    [[nodiscard]] size_t RowBytes() const noexcept { return rowBytes; }
    [[nodiscard]] uint8_t* Pixels() const noexcept { return pixels; }
    /// x in 0..Width−1, y in 0..Height−1.
    [[nodiscard]] PMColor PixelAt(int32_t x, int32_t y) const noexcept {
        return reinterpret_cast<const PMColor*>(pixels + static_cast<size_t>(y) * rowBytes)[x];
    }

private:
    Surface(int32_t width, int32_t height, uint8_t* pixels, size_t rowBytes);

    int32_t width;
    int32_t height;
    uint8_t* pixels;
    size_t rowBytes;
    std::unique_ptr<Canvas> canvas;
};

}  // namespace Raster2D
