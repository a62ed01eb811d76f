/*
 * Keeps each colour channel in its own float array with a table of row pointers into it, and
 * rebuilds the table whenever its plane is refilled. Separately, the capture clips a scaled
 * rectangle to a context's snapshot and copies it row by row into a new 32-bit buffer, honouring
 * the stride of each side.
 */
#include "ui/native/draw/planar_bitmap.h"

#include <algorithm>

#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/memory_draw_context.h"

namespace UI {

namespace Bmp {

namespace {

// The pointers aim into the plane's storage, so this must run again after any assign that may
// reallocate. With width 5, rows[2] is data + 10.
void PointRows(std::vector<float>& plane, std::vector<float*>& rows, uint32_t width, uint32_t height) {
    rows.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = plane.data() + static_cast<std::size_t>(y) * width;
}

}  // namespace

void Bitmap::SetSize(uint32_t w, uint32_t h) {
    // This early return keeps the existing samples. With an alpha plane attached, the same size
    // falls through and the colours are zeroed again.
    if (w == width && h == height && alphaRows.empty()) return;
    width = w;
    height = h;
    if (w == 0 || h == 0) {
        for (auto* plane : {&red, &green, &blue, &alpha})
            plane->clear();
        for (auto* rows : {&redRows, &greenRows, &blueRows, &alphaRows})
            rows->clear();
        return;
    }
    const std::size_t count = static_cast<std::size_t>(w) * h;
    for (auto* plane : {&red, &green, &blue})
        plane->assign(count, 0.0f);
    PointRows(red, redRows, w, h);
    PointRows(green, greenRows, w, h);
    PointRows(blue, blueRows, w, h);
}

void Bitmap::AddAlpha(float value) {
    if (width == 0 || height == 0) return;
    alpha.assign(static_cast<std::size_t>(width) * height, value);
    PointRows(alpha, alphaRows, width, height);
}

}  // namespace Bmp

std::shared_ptr<DIBits> CaptureFramePixels(const BaseMemoryDrawContext* context, const Rect& rect,
                                           float scale) {
    if (!context) return nullptr;
    const auto snapshot = context->Snapshot();
    if (!snapshot || snapshot->PixelCount() == 0) return nullptr;
    if (rect.right < rect.left || rect.bottom < rect.top) return nullptr;
    Rect r = rect.Scale(scale);
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    // Edges are inclusive, so size - 1 is the last valid one. The left - 1 floor makes a rect
    // outside the buffer empty instead of negative: for 120..150 in a width of 100, right becomes
    // 119 and the width 0.
    r.right = std::max(std::min(r.right, snapshot->size.width - 1), r.left - 1);
    r.bottom = std::max(std::min(r.bottom, snapshot->size.height - 1), r.top - 1);
    auto capture = DIBits::Create({r.right - r.left + 1, r.bottom - r.top + 1});
    capture->scale = scale;
    for (int32_t y = 0; y < capture->size.height; ++y) {
        const uint32_t* from =
            snapshot->pixels.get() + static_cast<std::size_t>(r.top + y) * snapshot->stride + r.left;
        uint32_t* to = capture->pixels.get() + static_cast<std::size_t>(y) * capture->stride;
        for (int32_t x = 0; x < capture->size.width; ++x)
            to[x] = from[x] | 0xFF000000u;
    }
    return capture;
}

}  // namespace UI
