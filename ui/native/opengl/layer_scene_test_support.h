#pragma once

// One picture for the real-GL tests of the animation layer: a gradient background with three overlays (half
// transparent, opaque over it, one cut by the window's edges), the same composed in software, and the
// comparison within one level per channel. With VN_PNG_DIR set, what the layer showed goes to a PNG there.

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/flarion/flarion_interface.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"

namespace Flarion::Testing {

// Mesa unloads its driver when the last GLX connection closes and loses a few bytes of the driver's own state
// with it, which the leak checker then reports from an unknown module. Kept loaded, they stay reachable.
inline void KeepMesaDriverLoaded() {
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    (void)driver;
}

inline PixelBuffer MakeBuffer(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& colour) {
    PixelBuffer buffer = PixelBuffer::Allocate(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            buffer.pixels[y * width + x] = colour(x, y);
    return buffer;
}

inline void WritePng(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, const std::string& folder,
                     const std::string& name) {
    UI::Bmp::Bitmap bitmap(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[y * width + x];
            bitmap.redRows[y][x] = static_cast<float>((p >> 16) & 0xFF);
            bitmap.greenRows[y][x] = static_cast<float>((p >> 8) & 0xFF);
            bitmap.blueRows[y][x] = static_cast<float>(p & 0xFF);
        }
    (void)UI::EncodePNG(String(folder + "/" + name + ".png"), bitmap, false, UI::PngEncodeOptions{});
}

// Premultiplied "over" per channel, as the layer blends (one, one minus source alpha).
inline uint32_t Over(uint32_t src, uint32_t dst) {
    const uint32_t inverse = 255 - (src >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = (src >> shift) & 0xFF;
        const uint32_t d = (dst >> shift) & 0xFF;
        out |= std::min(255u, s + (d * inverse + 127) / 255) << shift;
    }
    return out;
}

class LayerScene {
public:
    struct Placed {
        int32_t x, y, width, height;
        uint32_t colour;  // premultiplied
    };

    /// Sends the background and the overlays; the size is the window's, 128 x 96 or larger.
    LayerScene(FlarionInterface& layer, UI::Size sizeIn) : size(sizeIn) {
        layer.UpdateBackground(MakeBuffer(size.width, size.height, Background));
        for (const Placed& o : kOverlays) {
            handles.push_back(layer.CreateOverlay());
            handles.back()->Update({MakeBuffer(o.width, o.height, [&](int32_t, int32_t) { return o.colour; }),
                                    FlarionInterface::Position{float(o.x), float(o.y)}, {}, {}, {}});
        }
    }

    void ExpectShown(const std::vector<uint32_t>& shown, const std::string& name) const {
        ASSERT_EQ(shown.size(), static_cast<size_t>(size.width * size.height));
        if (const char* folder = std::getenv("VN_PNG_DIR"))
            WritePng(shown, size.width, size.height, folder, name);
        int differing = 0;
        for (int32_t y = 0; y < size.height; ++y)
            for (int32_t x = 0; x < size.width; ++x) {
                uint32_t expected = Background(x, y);
                for (const Placed& o : kOverlays)
                    if (x >= o.x && x < o.x + o.width && y >= o.y && y < o.y + o.height)
                        expected = Over(o.colour, expected);
                const uint32_t actual = shown[y * size.width + x];
                for (int shift = 0; shift < 24; shift += 8) {
                    const int e = static_cast<int>((expected >> shift) & 0xFF);
                    const int a = static_cast<int>((actual >> shift) & 0xFF);
                    if (std::abs(e - a) > 1 && differing++ < 5)
                        ADD_FAILURE() << "pixel (" << x << "," << y << ") " << std::hex << actual
                                      << " != " << expected;
                }
            }
        EXPECT_EQ(differing, 0);
    }

private:
    static uint32_t Background(int32_t x, int32_t y) {
        return 0xFF000000u | static_cast<uint32_t>(x * 2 & 0xFF) << 16 | static_cast<uint32_t>(y * 2 & 0xFF) << 8 |
               0x40u;
    }
    static constexpr Placed kOverlays[] = {
        {20, 16, 40, 20, 0x80400000u},   // half-transparent dark red
        {40, 24, 16, 60, 0xFF00C000u},   // opaque green over it
        {112, 80, 40, 40, 0x40004040u},  // past the right and bottom edges of a 128 x 96 window: clipped
    };

    UI::Size size;
    std::vector<std::unique_ptr<FlarionInterface::OverlayInterface>> handles;
};

}  // namespace Flarion::Testing
