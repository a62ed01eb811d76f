#pragma once

// Test support: a small surface over pixels the test owns, filled with one colour, and a PNG writer for the
// pictures a person looks at.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/png/png_codec.h"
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
        std::vector<uint32_t> argb(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const PMColor p = pixels[i];
            const unsigned a = p >> 24;
            const auto straight = [a](unsigned c) { return a == 0 ? 0u : (c * 255 + a / 2) / a; };
            argb[i] = a << 24 | straight((p >> 16) & 0xFF) << 16 | straight((p >> 8) & 0xFF) << 8 |
                      straight(p & 0xFF);
        }
        const auto file = Platform::Png::WriteArgb(argb, static_cast<uint32_t>(width),
                                                   static_cast<uint32_t>(height), true);
        if (!file) return false;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file->data()), static_cast<std::streamsize>(file->size()));
        return static_cast<bool>(out.flush());
    }

    const int32_t width;
    const int32_t height;

private:
    std::vector<PMColor> pixels;
    std::unique_ptr<Surface> surface;
};

}  // namespace Raster2D
