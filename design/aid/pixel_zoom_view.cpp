/*
 * Paints a magnified cut of a source bitmap and tracks the picked pixel and the measured span over
 * it. Paint settles the placement first: PlaceSource turns the window size, zoom and pointer into
 * sourceRect, the source pixels shown, and viewRect, the window area they fill, and the drawing
 * steps work from those two. Press and Move convert mouse points with the zoom and rectangles left
 * by the last placement, so a picture has to be painted before they can pick or stretch a span.
 * Rectangle edges are inclusive, hence the + 1 in the width and height sums.
 */
#include "design/aid/pixel_zoom_view.h"

#include <algorithm>
#include <cstdlib>

#include "ui/core/helpers/rect_ops.h"
#include "ui/native/draw/agg_render_helper.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/draw/pixel_blend.h"
#include "ui/native/text/font.h"

namespace UI {

namespace {

constexpr uint32_t kZoomBlack = 0xFF000000, kZoomWhite = 0xFFFFFFFF;

void Fill(DrawContext& dc, int32_t left, int32_t right, int32_t top, int32_t bottom, uint32_t colour,
          uint8_t alpha = 255) {
    dc.FillRect(Rect{left, right, top, bottom}, 1, colour, alpha);
}

// The midpoint of a measured span on one axis.
int32_t SpanMiddle(int32_t a, int32_t b) noexcept { return std::min(a, b) + (std::abs(b - a) + 1) / 2; }

}  // namespace

// Thawing drops the span back onto the anchor. Freezing leaves anchor, spanEnd and centre as they
// are, which is what holds the view still while the pointer moves on.
void PixelZoomView::SetFrozen(bool on) noexcept {
    frozen = on;
    if (!frozen) spanEnd = anchor;
}

void PixelZoomView::PlaceSource(Size size, Size sourceSize, Point cursor, int32_t z) {
    const ZoomCells fit = CellsFor(size.width, size.height, z);
    // A source smaller than the window caps the cell count: with room for 40 columns and a source
    // 16 pixels wide, 16 are shown.
    const int32_t cols = std::min(fit.cols, sourceSize.width), rows = std::min(fit.rows, sourceSize.height);
    const Point picked = frozen ? anchor : cursor;
    // The pointer may lie outside the source, and a frozen anchor may come from a larger one.
    // std::clamp needs a source of at least 1 x 1, which Paint checks before calling.
    anchor = {std::clamp(picked.x, 0, sourceSize.width - 1), std::clamp(picked.y, 0, sourceSize.height - 1)};
    if (!frozen) centre = anchor;

    int32_t left = centre.x - cols / 2, top = centre.y - rows / 2;
    // Here zoom and sourceRect still hold the previous placement, so they must not be updated
    // earlier. Example: the old view shows columns 100 to 139 with centre 120, and 20 columns now
    // fit. A span middle of 110 gives left = 100 and a view of 100 to 119; a middle of 130 gives
    // left = 139 - 20 + 1 = 120.
    if (frozen && z > zoom) {
        // Zooming in on a span keeps the edge of the old view on the span's side, so the span stays in sight.
        const int32_t mx = SpanMiddle(anchor.x, spanEnd.x), my = SpanMiddle(anchor.y, spanEnd.y);
        if (mx < centre.x) left = sourceRect.left;
        else if (mx > centre.x) left = sourceRect.right - cols + 1;
        if (my < centre.y) top = sourceRect.top;
        else if (my > centre.y) top = sourceRect.bottom - rows + 1;
        centre = {left + cols / 2, top + rows / 2};
    }
    zoom = z;

    // Moved, not shrunk, inside the source; centre stays where the pointer or the span put it.
    sourceRect = SourceRectFor({left + cols / 2, top + rows / 2}, {cols, rows}, sourceSize);
    viewRect = ViewRectFor(size.width, size.height, {cols, rows}, z);
}

ZoomPainted PixelZoomView::Paint(DrawContext& dc, Size size, const DIBits* source, Point cursor,
                                 const ZoomPaintSettings& settings, Font* font) {
    Fill(dc, 0, size.width - 1, 0, size.height - 1, kZoomBackground);
    if (source == nullptr || !source->HasPixels() || source->size.width < 1 || source->size.height < 1)
        return ZoomPainted::Background;

    const int32_t z = IntegerZoom(settings.zoomFactor);
    // Leaves before PlaceSource, so the stored placement and readout colour stay those of the last
    // picture.
    if (!CellsFor(size.width, size.height, z).HasRoom()) {
        if (font != nullptr) {
            // Centred in the whole window: the box is the window and the position an offset within it.
            const Rect whole = Rect::FromXYWH(0, 0, size.width, size.height);
            dc.DrawTextInRect(*font, whole, {0, -7}, String("Make this window larger to"), kZoomBlack, 255, 1,
                              1);
            dc.DrawTextInRect(*font, whole, {0, 7}, String("use the Pixel Zoom tool."), kZoomBlack, 255, 1,
                              1);
        }
        return ZoomPainted::Hint;
    }
    PlaceSource(size, source->size, cursor, z);

    const int32_t vw = (viewRect.right - viewRect.left + 1), vh = (viewRect.bottom - viewRect.top + 1);
    if (settings.circles) {
        DrawDiscs(dc, *source);  // the last block picture is kept
    } else {
        zoomImage = DIBits::Create({vw, vh});
        source->ScaledCopyTo(sourceRect, *zoomImage, Rect::FromXYWH(0, 0, vw, vh));
        dc.DrawBitmap(*zoomImage, Rect::FromXYWH(0, 0, vw, vh), {viewRect.left, viewRect.top}, 255);
    }

    if (settings.pixelGrid) {
        // The <= adds a closing line just past the picture's last pixel: for vw = 80 and z = 8 the
        // offsets run 0, 8, ... 80, which makes 11 lines for 10 cells.
        for (int32_t s = 0; s <= vw; s += z)
            Fill(dc, viewRect.left + s, viewRect.left + s, viewRect.top, viewRect.top + vh, kZoomBlack);
        for (int32_t s = 0; s <= vh; s += z)
            Fill(dc, viewRect.left, viewRect.left + vw, viewRect.top + s, viewRect.top + s, kZoomBlack);
    }
    DrawGrids(dc, settings);
    // Has to run before the readout, because it may send anchor and spanEnd back to centre and the
    // readout indexes the source with both.
    DrawMeasurement(dc, settings.pixelGrid, font);

    // The readout shows the span's top-left pixel.
    const Point read{std::min(anchor.x, spanEnd.x), std::min(anchor.y, spanEnd.y)};
    // Taken from the source, not the painted picture, so grids and marks can't alter it. Rows are
    // stride pixels apart: with stride 100, pixel (5, 2) is at index 205.
    readoutColour = source->pixels[static_cast<std::size_t>(read.y) * source->stride + read.x];
    const int32_t h = size.height;
    // The swatch is forced opaque to show a translucent pixel's plain colour; readoutColour itself
    // keeps the source's alpha.
    Fill(dc, 6, 19, h - 221, h - 208, readoutColour | 0xFF000000);
    dc.FillRect(Rect{5, 20, h - 222, h - 207}, 0, kZoomBlack, 255);
    if (font != nullptr) {
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF336699 reads as
        // 0x33 0x66 0x99 and (51 102 153).
        const unsigned r = (readoutColour >> 16) & 0xFFu, g = (readoutColour >> 8) & 0xFFu, b = readoutColour & 0xFFu;
        dc.DrawText(*font, {25, h - 222}, String::Format("0x{:02X} 0x{:02X} 0x{:02X}", r, g, b), kZoomBlack,
                    255);
        dc.DrawText(*font, {130, h - 222}, String::Format("({} {} {})", r, g, b), kZoomBlack, 255);
        dc.DrawText(*font, {5, h - 205}, String::Format("Pos in frame: ({}, {})", read.x, read.y), kZoomBlack,
                    255);
    }
    return ZoomPainted::Picture;
}

void PixelZoomView::DrawDiscs(DrawContext& dc, const DIBits& source) const {
    // Stamping writes straight into a bitmap, so a context without accessible bits gets no discs
    // and keeps the plain background.
    auto* memory = dynamic_cast<BaseMemoryDrawContext*>(&dc);
    if (memory == nullptr || memory->GetBitmap() == nullptr || memory->GetBitmap()->Bits() == nullptr) return;
    // Zoom 8 gives centre 4.5 and radius 3.5, covering 1 to 8 within the cell; zoom 7 gives 3.5
    // and 3, covering 0.5 to 6.5.
    const float centre = static_cast<float>(zoom / 2) + 0.5f, radius = static_cast<float>(zoom) / 2.0f - 0.5f;
    const auto sourceAt = [&](int32_t i, int32_t j) {
        return source.pixels[static_cast<std::size_t>(sourceRect.top + j) * source.stride + sourceRect.left + i];
    };
    const int32_t cols = sourceRect.right - sourceRect.left + 1, rows = sourceRect.bottom - sourceRect.top + 1;
    // The stamping further down equates one cell unit with one bitmap pixel, which holds only at
    // scale 1. At other scales the renderer draws each disc separately.
    if (memory->GetScale() != 1.0f) {
        AGGRenderScope scope{String("PixelZoom Circle Renderer"), nullptr, false};
        AGGRenderHelperRGBA::ForDrawContext(scope, *memory);
        if (scope.helper == nullptr) return;
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < cols; ++i) {
                const uint32_t p = sourceAt(i, j);
                scope.helper->FillCircle(static_cast<float>(viewRect.left + zoom * i) + centre,
                                         static_cast<float>(viewRect.top + zoom * j) + centre, radius,
                                         AggColour::From(p, uint8_t(p >> 24)));
            }
        return;
    }
    // Every disc lies at the same place in its cell (it fits the z x z block): its coverage is rasterised
    // once and stamped in each pixel's colour, a few thousand renderer passes fewer in a tall zoom.
    const std::shared_ptr<DIBits> mask = DIBits::Create({zoom, zoom});
    // A white disc on black makes the low byte of a mask pixel its coverage, from 0 outside the
    // disc to 255 inside.
    std::fill_n(mask->pixels.get(), mask->PixelCount(), 0xFF000000u);
    {
        AGGRenderHelperRGBA stamp(mask->pixels.get(), mask->size, mask->stride, 1.0f);
        stamp.clipSource = [z = zoom] { return Rect::FromXYWH(0, 0, z, z); };
        stamp.originSource = [] { return Point{}; };
        stamp.FillCircle(centre, centre, radius, AggColour{255, 255, 255, 255});
    }
    Native::DIBSection& target = *memory->GetBitmap();
    // The raw writes below have no bounds check of their own, so the clip is also cut to the
    // bitmap's size.
    const Rect clip = Intersect(memory->GetClipRect(),
                                Rect::FromXYWH(0, 0, target.GetSize().width, target.GetSize().height));
    const Point origin = memory->GetOrigin();
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < cols; ++i) {
            const uint32_t p = sourceAt(i, j), alpha = p >> 24;
            const int32_t left = origin.x + viewRect.left + zoom * i, top = origin.y + viewRect.top + zoom * j;
            for (int32_t y = std::max(top, clip.top); y <= std::min(top + zoom - 1, clip.bottom); ++y)
                for (int32_t x = std::max(left, clip.left); x <= std::min(left + zoom - 1, clip.right); ++x) {
                    // Subtracting top and left keeps a partly clipped disc aligned: with top = -3
                    // and clip.top = 0, stamping begins at mask row 3.
                    const uint32_t cover = mask->pixels[static_cast<std::size_t>(y - top) * mask->stride + (x - left)] & 0xFFu;
                    uint32_t& d = target.Bits()[static_cast<std::size_t>(y) * target.Stride() + x];
                    // Coverage and source alpha multiply into one weight, with 127 added for
                    // rounding: 128 and 128 give (16384 + 127) / 255 = 64. The colour goes in
                    // opaque because its alpha is already in that weight.
                    d = BlendOpaque(d, p | 0xFF000000u, (cover * alpha + 127) / 255);
                }
        }
}

void PixelZoomView::DrawGrids(DrawContext& dc, const ZoomPaintSettings& settings) const {
    const int32_t x0 = viewRect.left, y0 = viewRect.top, vw = (viewRect.right - viewRect.left + 1), vh = (viewRect.bottom - viewRect.top + 1);
    // Lines stick out two pixels beyond the picture. The pixel grid's closing line lies one pixel
    // further out, so the far ends move by one to keep that overhang.
    const int32_t extra = settings.pixelGrid ? 1 : 0;
    for (int grid = 0; grid < 2; ++grid) {
        if (!settings.designGrids[grid]) continue;
        // A cell size below one pixel would never end the loop.
        const int32_t stepX = zoom * std::max(1, settings.gridCells[grid][0]);
        const int32_t stepY = zoom * std::max(1, settings.gridCells[grid][1]);
        const uint32_t colour = kZoomDesignGridColours[grid];
        for (int32_t s = 0; s <= vw; s += stepX)
            Fill(dc, x0 + s, x0 + s, y0 - 2, y0 + vh + 1 + extra, colour, settings.gridAlpha);
        for (int32_t s = 0; s <= vh; s += stepY)
            Fill(dc, x0 - 2, x0 + vw + 1 + extra, y0 + s, y0 + s, colour, settings.gridAlpha);
    }
}

void PixelZoomView::DrawMeasurement(DrawContext& dc, bool pixelGrid, Font* font) {
    // A pick or span that has left the view, for instance after zooming in while frozen, is
    // replaced by the centre pixel.
    if (!Contains(sourceRect, anchor) || !Contains(sourceRect, spanEnd)) anchor = spanEnd = centre;
    if (!frozen) spanEnd = anchor;
    const int32_t ax = std::min(anchor.x, spanEnd.x), bx = std::max(anchor.x, spanEnd.x);
    const int32_t ay = std::min(anchor.y, spanEnd.y), by = std::max(anchor.y, spanEnd.y);
    // With the pixel grid on, the mark also takes in the line that closes its last cell: three
    // cells at zoom 8 measure 25 pixels instead of 24.
    const int32_t grow = pixelGrid ? 1 : 0;
    const int32_t left = viewRect.left + zoom * (ax - sourceRect.left);
    const int32_t top = viewRect.top + zoom * (ay - sourceRect.top);
    const Rect mark = Rect::FromXYWH(left, top, zoom * (bx - ax + 1) + grow, zoom * (by - ay + 1) + grow);
    // White inside black keeps the mark visible on both dark and light pixels.
    dc.FillRect(mark, 0, kZoomWhite, 255);
    dc.FillRect(Rect{mark.left - 1, mark.right + 1, mark.top - 1, mark.bottom + 1}, 0, kZoomBlack, 255);
    if (anchor == spanEnd || font == nullptr) return;

    const String label = String::Format("{} x {}", bx - ax + 1, by - ay + 1);
    const int32_t t = font->GetStringWidth(label, 1.0f);
    // The box is the text plus two pixels of padding on either side. For a mark 40 wide at 100 and
    // text 26 wide, it starts at 100 + 20 - 15 = 105 and ends at 134.
    const int32_t boxLeft = mark.left + (mark.right - mark.left + 1) / 2 - (t + 4) / 2;
    Fill(dc, boxLeft, boxLeft + t + 3, mark.bottom + 2, mark.bottom + 14, kZoomBlack, 0x88);
    dc.DrawText(*font, {boxLeft + 2, mark.bottom + 2}, label, kZoomWhite, 255);
}

bool PixelZoomView::Press(Point p) noexcept {
    // zoom is 0 until the first placement, so this test also guards the divisions below.
    if (!frozen || zoom < 1 || !Contains(viewRect, p)) return false;
    // With the picture at x = 10, zoom 8 and sourceRect.left = 100, a press at x = 30 picks column
    // 20 / 8 + 100 = 102.
    anchor = spanEnd = {(p.x - viewRect.left) / zoom + sourceRect.left, (p.y - viewRect.top) / zoom + sourceRect.top};
    return true;
}

void PixelZoomView::Move(Point p, bool captured) noexcept {
    if (!frozen || !captured || zoom < 1) {
        spanEnd = anchor;
        return;
    }
    // Dragging outside the picture holds the span at the edge cell: in a picture 80 wide at zoom
    // 8, an offset of 95 gives cell 11, clamped to 9.
    const int32_t cx = std::clamp((p.x - viewRect.left) / zoom, 0, std::max(0, (viewRect.right - viewRect.left + 1) / zoom - 1));
    const int32_t cy = std::clamp((p.y - viewRect.top) / zoom, 0, std::max(0, (viewRect.bottom - viewRect.top + 1) / zoom - 1));
    spanEnd = {sourceRect.left + cx, sourceRect.top + cy};
}

}  // namespace UI
