/*
 * Checks a caller's pixel buffer and wraps it in a surface that owns one canvas drawing into it;
 * the constructor checks nothing, so MakeRasterDirect must.
 */
#include "platform/raster2d/surface.h"

#include "platform/raster2d/canvas.h"

namespace Raster2D {

Surface::Surface(int32_t width, int32_t height, uint8_t* pixels, size_t rowBytes)
    : width(width),
      height(height),
      pixels(pixels),
      rowBytes(rowBytes),
      canvas(std::make_unique<Canvas>(*this)) {}

// Defaulted here, where Canvas is a complete type: unique_ptr cannot delete the class the header
// only forward-declares.
Surface::~Surface() = default;

std::unique_ptr<Surface> Surface::MakeRasterDirect(int32_t width, int32_t height, void* pixels,
                                                   size_t rowBytes) {
    // Rows are addressed with int strides by the rasterizer.
    if (pixels == nullptr || width <= 0 || height <= 0 || rowBytes < size_t{4} * static_cast<size_t>(width) ||
        rowBytes % 4 != 0 || rowBytes > 0x7FFFFFFF) {
        return nullptr;
    }
    return std::unique_ptr<Surface>(new Surface(width, height, static_cast<uint8_t*>(pixels), rowBytes));
}

}  // namespace Raster2D
