/*
 * Turns the pixel zoom's window size, zoom factor and pointer position into whole pixels. Window
 * size and integer zoom give a cell count, which decides both the source rectangle to sample and
 * the centred picture it is drawn into. The functions keep no state and answer a NaN factor or a
 * lack of room with the lowest zoom or zero cells.
 */
#include "design/aid/pixel_zoom_area.h"

#include <algorithm>
#include <cmath>

namespace UI {

ZoomCells CellsFor(int32_t width, int32_t height, int32_t zoom) noexcept {
    if (zoom < 1) return {};
    return {std::max(0, (width - kPixelZoomSideMargin) / zoom),
            std::max(0, (height - kPixelZoomControlsHeight) / zoom)};
}

int32_t IntegerZoom(float factor) noexcept {
    // std::clamp lets NaN through, and NaN has no integer value to round to.
    if (std::isnan(factor)) return static_cast<int32_t>(kMinPixelZoom);
    return std::max(1, static_cast<int32_t>(std::lround(std::clamp(factor, 1.0f, kMaxPixelZoom))));
}

Rect SourceRectFor(Point centre, ZoomCells cells, Size sourceSize) noexcept {
    const int32_t cols = std::min(cells.cols, sourceSize.width);
    const int32_t rows = std::min(cells.rows, sourceSize.height);
    // Near an edge the run slides: 30 columns around 199 in a source 200 wide would start at 184
    // and overrun, so they start at 170.
    const auto place = [](int32_t c, int32_t count, int32_t extent) {
        const int32_t first = std::clamp(c, 0, std::max(0, extent - 1)) - count / 2;
        if (first < 0) return 0;
        if (first + count > extent) return extent - count;
        return first;
    };
    const int32_t left = place(centre.x, cols, sourceSize.width);
    const int32_t top = place(centre.y, rows, sourceSize.height);
    return Rect::FromXYWH(left, top, cols, rows);
}

Rect ViewRectFor(int32_t width, int32_t height, ZoomCells cells, int32_t zoom) noexcept {
    const int32_t vw = zoom * cells.cols, vh = zoom * cells.rows;
    const int32_t x0 = (width - vw) / 2, y0 = (height - 230 - vh) / 2;
    return Rect::FromXYWH(x0, y0, vw, vh);
}

float ZoomAfterWheel(float factor, int32_t delta) noexcept {
    const float base = std::isnan(factor) ? kMinPixelZoom : factor;
    return std::clamp(base + static_cast<float>(delta) * 0.025f, kMinPixelZoom, kMaxPixelZoom);
}

std::array<String, 5> ColourForms(uint32_t colour) {
    const unsigned r = (colour >> 16) & 0xFFu, g = (colour >> 8) & 0xFFu, b = colour & 0xFFu;
    return {String::Format("{:02X}{:02X}{:02X}", r, g, b),
            String::Format("0x{:02X}, 0x{:02X}, 0x{:02X}", r, g, b), String::Format("{}, {}, {}", r, g, b),
            String::Format("MakePixel(0x{:02X}, 0x{:02X}, 0x{:02X})", r, g, b),
            String::Format("MakePixel({}, {}, {})", r, g, b)};
}

}  // namespace UI
