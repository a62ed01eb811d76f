#pragma once

// Pictures for the widgets' drawing tests: a memory context of a logical size and scale, its pixels, spans
// that references are filled from, and, with VN_DRAW_PICTURES set to a folder, PNGs for a person to look at.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/window.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"

namespace UI::Testing {

constexpr Colour kWhite = 0xFFFFFFFFu;
constexpr Colour kBlack = 0xFF000000u;
constexpr float kScales[] = {1.0f, 2.0f};

struct Picture : OffscreenMemoryDrawContext {
    Picture(Size size, float scale) : OffscreenMemoryDrawContext("Picture") {
        SetSize(size, scale);
        SetClipRect(Rect::FromXYWH(0, 0, size.width, size.height));
    }
    [[nodiscard]] std::vector<uint32_t> Pixels() const {
        const auto snapshot = Snapshot();
        const std::size_t count = std::size_t(snapshot->size.width) * std::size_t(snapshot->size.height);
        return {snapshot->pixels.get(), snapshot->pixels.get() + count};
    }
};

// Writes the picture magnified (eight times by default, so that single device pixels show).
inline void Save(const Picture& picture, const std::string& name, int zoom = 8) {
    const char* folder = std::getenv("VN_DRAW_PICTURES");
    if (folder == nullptr) return;
    const auto snapshot = picture.Snapshot();
    const int width = snapshot->size.width;
    const int height = snapshot->size.height;
    Bmp::Bitmap bitmap(uint32_t(width * zoom), uint32_t(height * zoom));
    for (std::size_t i = 0; i < bitmap.red.size(); ++i) {
        const std::size_t x = i % std::size_t(width * zoom) / zoom;
        const std::size_t y = i / std::size_t(width * zoom) / zoom;
        const uint32_t p = snapshot->pixels[y * std::size_t(width) + x];
        bitmap.red[i] = float((p >> 16) & 0xFFu);
        bitmap.green[i] = float((p >> 8) & 0xFFu);
        bitmap.blue[i] = float(p & 0xFFu);
    }
    (void)EncodePNG(String(folder) + "/" + name.c_str() + ".png", bitmap, false, {});
}

inline std::string ScaleName(float scale) { return scale == 1.0f ? "@1x" : "@2x"; }

// A logical rectangle with a colour and an alpha, as the reference draws it.
struct Span {
    Rect rect;
    Colour colour;
    uint8_t alpha;
};

// The outline of r as four filled one-pixel spans.
inline std::vector<Span> Outline(Rect r, Colour c, uint8_t a = 255) {
    return {{{r.left, r.right, r.top, r.top}, c, a},
            {{r.left, r.right, r.bottom, r.bottom}, c, a},
            {{r.left, r.left, r.top + 1, r.bottom - 1}, c, a},
            {{r.right, r.right, r.top + 1, r.bottom - 1}, c, a}};
}

// Draws the window over `paper` at scales 1 and 2 and expects exactly the picture `reference(Picture&)` paints
// over the same paper; both pictures are saved under the name.
template <class Reference>
void ExpectDrawn(Window& w, Colour paper, Reference&& reference, const std::string& name) {
    for (float scale : kScales) {
        SCOPED_TRACE(name + ScaleName(scale));
        const Size size{w.Width(), w.Height()};
        Picture actual(size, scale);
        actual.FillRect(Rect::FromXYWH(0, 0, size.width, size.height), 1, paper, 255);
        DrawWindow(actual, &w);
        Picture expected(size, scale);
        expected.FillRect(Rect::FromXYWH(0, 0, size.width, size.height), 1, paper, 255);
        reference(expected);
        Save(actual, name + ScaleName(scale));
        Save(expected, name + "-reference" + ScaleName(scale));
        EXPECT_EQ(actual.Pixels(), expected.Pixels());
    }
}

}  // namespace UI::Testing
