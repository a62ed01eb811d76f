#pragma once

// Test support: a small surface over pixels the test owns, filled with one colour, and a PNG writer for the
// pictures a person looks at.

#include <png.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/raster2d/canvas.h"
#include "platform/raster2d/surface.h"

namespace Raster2D {

class TestSurface {
public:
    TestSurface(int32_t width, int32_t height, PMColor fill = 0)
        : width(width),
          height(height),
          pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill),
          surface(Surface::MakeRasterDirect(width, height, pixels.data(), static_cast<size_t>(width) * 4)) {}

    [[nodiscard]] Canvas& GetCanvas() { return surface->GetCanvas(); }
    [[nodiscard]] PMColor At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    [[nodiscard]] const std::vector<PMColor>& Pixels() const { return pixels; }

    /// The pixels unpremultiplied into an RGBA PNG file; false when it cannot be written.
    bool WritePng(const std::string& path) const {
        std::vector<uint8_t> rgba(pixels.size() * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const PMColor p = pixels[i];
            const unsigned a = p >> 24;
            const auto straight = [a](unsigned c) { return a == 0 ? 0u : (c * 255 + a / 2) / a; };
            rgba[4 * i] = static_cast<uint8_t>(straight((p >> 16) & 0xFF));
            rgba[4 * i + 1] = static_cast<uint8_t>(straight((p >> 8) & 0xFF));
            rgba[4 * i + 2] = static_cast<uint8_t>(straight(p & 0xFF));
            rgba[4 * i + 3] = static_cast<uint8_t>(a);
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = PNG_FORMAT_RGBA;
        return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    }

    const int32_t width;
    const int32_t height;

private:
    std::vector<PMColor> pixels;
    std::unique_ptr<Surface> surface;
};

}  // namespace Raster2D
