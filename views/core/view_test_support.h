#pragma once

// Pictures of the view tests for a person to look at: with VN_PNG_DIR set, pixels go to a PNG there.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"

namespace Plexa::Testing {

/// pixels: 0xAARRGGBB rows, stride in pixels.
inline void WritePng(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride, const std::string& name) {
    const char* folder = std::getenv("VN_PNG_DIR");
    if (folder == nullptr) return;
    UI::Bmp::Bitmap bitmap(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * stride + x];
            bitmap.redRows[y][x] = static_cast<float>((p >> 16) & 0xFF);
            bitmap.greenRows[y][x] = static_cast<float>((p >> 8) & 0xFF);
            bitmap.blueRows[y][x] = static_cast<float>(p & 0xFF);
        }
    (void)UI::EncodePNG(String(std::string(folder) + "/" + name + ".png"), bitmap, false, UI::PngEncodeOptions{});
}

}  // namespace Plexa::Testing
