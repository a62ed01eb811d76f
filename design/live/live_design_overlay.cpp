// Live design's overlay over the painted frame (guide image, cursor lines, guides, design grids, selection
// frames and handles, hover frame, measurements, rubber band) and the invalidation that keeps it current.

#include <algorithm>
#include <cstdlib>

#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/text/font.h"

namespace UI {

namespace {

// Paints design aids in layers over the frame and marks the screen areas they cover for
// repainting. DrawOverlay runs the drawing passes in a fixed order, later ones landing on top,
// while the Invalidate methods work out matching areas from the same selection, guides, hover and
// anchor windows and band corners. Those areas reflect the state at the moment of the call, so
// moving something needs one call before the change to clear the old pixels and one after it for
// the new. Offsets and sizes in the two halves belong together: enlarging a drawn mark means
// enlarging its invalidated area as well.
constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kCyan = 0xFF00FFFF, kRed = 0xFFFF0000,
                   kYellow = 0xFFFFFF00, kGreen = 0xFF00FF00, kFirstGridGrey = 0xFF898989, kBandGrey = 0xFFC8C8C8;
constexpr int kFill = 1, kOutline = 0;

// Rect members run left, right, top, bottom, and both edges belong to the rect. Growing 10..19 by
// 1 gives 9..20, a ring one pixel outside the original.
Rect Grown(const Rect& r, int32_t dx, int32_t dy) {
    return {r.left - dx, r.right + dx, r.top - dy, r.bottom + dy};
}

// A horizontal or vertical one-pixel line as a filled rect, both ends included.
void AxisLine(DrawContext& dc, bool vertical, int32_t at, int32_t from, int32_t to, uint32_t colour, uint8_t alpha) {
    // Callers may pass the ends reversed: DrawMeasurements does so for a gap, where the span start
    // is the larger number.
    if (to < from) std::swap(from, to);
    dc.FillRect(vertical ? Rect{at, at, from, to} : Rect{from, to, at, at}, kFill, colour, alpha);
}

// Returns null without a canvas, so callers must cope with having no font.
Font* DefaultFont(Canvas* canvas) {
    return canvas != nullptr ? canvas->GetFont(std::nullopt) : nullptr;
}

}  // namespace

// ---- invalidation ----------------------------------------------------------------------------------------------

void LiveDesign::InvalidateWindowDecorations(Object* window) {
    if (window == nullptr) return;
    const Rect r = window->GetFrameRect();
    // The selection frame sits one pixel outside the window and its tabs grow inward from there,
    // so a margin of 5 covers them.
    Invalidate(Grown(r, 5, 5));
    const int32_t w = FrameWidth(), h = FrameHeight();
    if (showCentreLines) {
        // DrawSelection takes its centre from the frame grown by 1. That moves the left edge back
        // by 1 and adds 2 to the width, so both calculations land on the same pixel.
        const int32_t cy = r.top + UI::Height(r) / 2, cx = r.left + UI::Width(r) / 2;
        Invalidate(Rect::FromXYWH(0, cy, w, 1));
        Invalidate(Rect::FromXYWH(cx, 0, 1, h));
    }
    if (showEdgeLines) {
        for (int32_t y : {r.top, r.bottom})
            Invalidate(Rect::FromXYWH(0, y, w, 1));
        for (int32_t x : {r.left, r.right})
            Invalidate(Rect::FromXYWH(x, 0, 1, h));
    }
}

void LiveDesign::InvalidateSelection() {
    for (Object* window : selection) InvalidateWindowDecorations(window);
}

void LiveDesign::InvalidateGuides() {
    // Five pixels centred on the guide cover the line itself and the tabs of a selected guide,
    // which reach from x - 2 to x + 2.
    for (int32_t x : guides[0])
        Invalidate(Rect::FromXYWH(x - 2, 0, 5, FrameHeight()));
    for (int32_t y : guides[1])
        Invalidate(Rect::FromXYWH(0, y - 2, FrameWidth(), 5));
}

// Without an anchor or hover window there are no measurements to repaint, unless force is set,
// which still repaints around the selection, for instance once both pointers have been cleared.
void LiveDesign::InvalidateMeasurements(bool force) {
    if (anchorWindow == nullptr && hoverWindow == nullptr && !force) return;
    // Starts empty instead of as a zero rect, which would stretch the union to the frame's origin.
    std::optional<Rect> area;
    const auto add = [&area](const Rect& r) { area = area ? Bounds(*area, r) : r; };
    for (Object* window : selection) add(window->GetFrameRect());
    if (hoverWindow != nullptr) add(hoverWindow->GetFrameRect());
    if (!area) return;
    Font* font = DefaultFont(canvas);
    const int32_t line = font != nullptr ? font->GetLineHeight() : 16;
    // The margin takes in labels that hang outside the windows: a label above a horizontal mark
    // starts one line height plus 2 above it. Without a font, 16 stands in for the line height.
    Invalidate(Grown(*area, 30, line + 5));
}

void LiveDesign::InvalidateCursorLines() {
    for (const Rect& r : cursorLines) Invalidate(r);
}

// Sorts the two corners so that dragging in any direction gives a proper rect. Start (50, 40) and
// current (20, 60) give left 20, right 50, top 40, bottom 60.
Rect LiveDesign::RubberBandRect() const {
    return {std::min(bandStart.x, bandCurrent.x), std::max(bandStart.x, bandCurrent.x),
            std::min(bandStart.y, bandCurrent.y), std::max(bandStart.y, bandCurrent.y)};
}

void LiveDesign::InvalidateRubberBand() {
    if (!bandActive || !bandCurrentValid) return;
    const Rect band = RubberBandRect();
    Invalidate(band);
    const int32_t centre = band.left + UI::Width(band) / 2;
    // The size label lies below the band, outside its rect, and needs its own strip: 100 pixels
    // wide around the centre, with the same top and bottom offsets as the label in DrawRubberBand.
    Invalidate({centre - 50, centre + 49, band.bottom + 2, band.bottom + 14});
}

// ---- drawing ------------------------------------------------------------------------------------------------------

void LiveDesign::DrawOverlay(DrawContext& dc) {
    if (!active) return;
    const int32_t w = FrameWidth(), h = FrameHeight();
    if (guideImage && guideImage->HasPixels())
        dc.DrawBitmap(*guideImage, Rect::FromXYWH(0, 0, guideImage->size.width, guideImage->size.height),
                      {0, 0}, guideImageAlpha);
    if (showCursorLines)
        for (const Rect& r : cursorLines) dc.FillRect(r, kFill, kWhite, 255);

    for (int axis = 0; axis < 2; ++axis) {
        for (std::size_t i = 0; i < guides[axis].size(); ++i) {
            const int32_t at = guides[axis][i];
            // Selection is stored by index into the guide list, so inserting, removing or
            // reordering guides must update selectedGuides too.
            const bool selected = selectedGuides[axis].contains(static_cast<uint32_t>(i));
            const uint32_t colour = selected ? kCyan : kWhite;
            if (axis == 0) dc.DrawLine({at, 0}, {at, h}, colour, false, 255, 1.0f);
            else dc.DrawLine({0, at}, {w, at}, colour, false, 255, 1.0f);
            if (!selected) continue;
            if (axis == 0) {
                // The inclusive edges 0..4 and at - 2..at + 2 make a 5 by 5 tab. The one at the
                // far end starts at h - 5 to finish on the last row.
                dc.FillRect({at - 2, at + 2, 0, 4}, kFill, kCyan, 255);
                dc.FillRect(Rect::FromXYWH(at - 2, h - 5, 5, 5), kFill, kCyan, 255);
            } else {
                dc.FillRect({0, 4, at - 2, at + 2}, kFill, kCyan, 255);
                dc.FillRect(Rect::FromXYWH(w - 5, at - 2, 5, 5), kFill, kCyan, 255);
            }
        }
    }
    DrawGrids(dc);
    DrawSelection(dc);
    if (hoverWindow != nullptr && !dragging) dc.FillRect(Grown(hoverWindow->GetFrameRect(), 1, 1), kOutline, kWhite, 255);
    DrawMeasurements(dc);
    DrawRubberBand(dc);
}

void LiveDesign::DrawGrids(DrawContext& dc) {
    const DesignSettings::PixelZoomSettings* zoom = Aid() != nullptr ? Aid()->GetPixelZoom() : nullptr;
    if (zoom == nullptr && storedGrids == nullptr) return;
    // Pixel zoom settings win over the stored grids. The check above guarantees that storedGrids
    // is set whenever zoom is null.
    const DesignSettings::DesignGrids grids = zoom != nullptr ? DesignSettings::ReadDesignGrids(*zoom) : *storedGrids;
    if (!grids.shown) return;
    const int32_t w = FrameWidth(), h = FrameHeight();
    for (int grid = 0; grid < DesignSettings::kGridCount; ++grid) {
        if (!grids.enabled[grid]) continue;
        const uint32_t colour = grid == 0 ? kFirstGridGrey : kWhite;
        // The steps are at least 4 (ReadDesignGrids clamps), so both loops end.
        for (int32_t x = 0; x < w; x += grids.step[grid][0]) dc.DrawLine({x, 0}, {x, h}, colour, false, grids.opacity, 1.0f);
        for (int32_t y = 0; y < h; y += grids.step[grid][1]) dc.DrawLine({0, y}, {w, y}, colour, false, grids.opacity, 1.0f);
    }
}

void LiveDesign::DrawSelection(DrawContext& dc) {
    const int32_t w = FrameWidth(), h = FrameHeight();
    for (Object* window : selection) {
        const Rect inner = window->GetFrameRect();
        const Rect r = Grown(inner, 1, 1);
        const int32_t cx = r.left + UI::Width(r) / 2, cy = r.top + UI::Height(r) / 2;
        if (showCentreLines) {
            // The lines run from the frame's edges to the selection frame and stop there, leaving
            // the window's own content uncovered.
            AxisLine(dc, false, cy, 0, r.left, kWhite, 136);
            AxisLine(dc, false, cy, r.right, w, kWhite, 136);
            AxisLine(dc, true, cx, 0, r.top, kWhite, 136);
            AxisLine(dc, true, cx, r.bottom, h, kWhite, 136);
        }
        if (showEdgeLines) {
            for (int32_t y : {inner.top, inner.bottom}) {
                AxisLine(dc, false, y, 0, r.left, kWhite, 136);
                AxisLine(dc, false, y, r.right, w, kWhite, 136);
            }
            for (int32_t x : {inner.left, inner.right}) {
                AxisLine(dc, true, x, 0, r.top, kWhite, 136);
                AxisLine(dc, true, x, r.bottom, h, kWhite, 136);
            }
        }
        // The frame switch does not affect the centre and edge lines above, which have their own
        // flags.
        if (!showSelectionFrames) continue;
        // The order matters: role 4 shows red even for a dynamically created window.
        const uint32_t colour = window->GetDesignRole() == 4 ? kRed : window->IsCreatedDynamically() ? kCyan : kYellow;
        dc.FillRect(r, kOutline, colour, 255);
        for (const Rect& tab : {Rect{r.left, r.left + 4, r.top, r.top + 4}, Rect{r.right - 4, r.right, r.top, r.top + 4},
                                Rect{r.left, r.left + 4, r.bottom - 4, r.bottom},
                                Rect{r.right - 4, r.right, r.bottom - 4, r.bottom}})
            dc.FillRect(tab, kFill, colour, 255);
        // Mid-edge tabs appear only on the sides of a dimension that is not fixed, whereas the
        // corner tabs are always part of the frame.
        if (!window->HasFixedWidth()) {
            dc.FillRect({r.left, r.left + 4, cy - 2, cy + 2}, kFill, colour, 255);
            dc.FillRect({r.right - 4, r.right, cy - 2, cy + 2}, kFill, colour, 255);
        }
        if (!window->HasFixedHeight()) {
            dc.FillRect({cx - 2, cx + 2, r.top, r.top + 4}, kFill, colour, 255);
            dc.FillRect({cx - 2, cx + 2, r.bottom - 4, r.bottom}, kFill, colour, 255);
        }
    }
}

// Compares the anchor window, or the hover window if there is no anchor, with each selected
// window. Axis 0 compares horizontal positions and yields vertical marks; axis 1 does the reverse.
void LiveDesign::DrawMeasurements(DrawContext& dc) {
    Object* a = anchorWindow != nullptr ? anchorWindow : hoverWindow;
    if (a == nullptr || selection.empty()) return;
    Font* font = DefaultFont(canvas);
    const float scale = dc.GetScale();
    const Rect af = a->GetFrameRect();
    for (int axis = 0; axis < 2; ++axis) {
        const int other = 1 - axis;
        for (Object* w : selection) {
            if (w == a) continue;
            const Rect wf = w->GetFrameRect();
            // The span lies on the other axis. For windows at 0..9 and 20..29 it starts at 19 and
            // ends at 10, which are exactly the outermost pixels of the gap. When the windows
            // overlap on that axis, the start is smaller than the end and the span covers the
            // shared stretch plus one pixel on each side.
            const int32_t spanStart = std::max(a->GetMinEdge(other), w->GetMinEdge(other)) - 1;
            const int32_t spanEnd = std::min(a->GetMaxEdge(other), w->GetMaxEdge(other)) + 1;
            struct Mark {
                int32_t at;
                bool alignment;
            };
            std::vector<Mark> marks;
            const int32_t aMin = a->GetMinEdge(axis), wMin = w->GetMinEdge(axis);
            const int32_t aMax = a->GetMaxEdge(axis), wMax = w->GetMaxEdge(axis);
            const int32_t aCentre = aMin + a->GetExtent(axis) / 2, wCentre = wMin + w->GetExtent(axis) / 2;
            if (aMin == wMin) marks.push_back({aMin, true});
            if (aCentre == wCentre) marks.push_back({aCentre, true});
            if (aMax == wMax) marks.push_back({aMax, true});
            const bool overlapOnAxis = aMin <= wMax && wMin <= aMax;
            // A plain distance mark is the fallback when nothing lines up. Sharing a range on this
            // axis without the frames overlapping means the windows are apart on the other one, so
            // there is a gap to measure.
            if (marks.empty() && overlapOnAxis && !Overlap(af, wf)) {
                // Clamps the anchor's centre to the selected window's range so that the mark meets
                // both windows. With a range of 60..90, a centre of 50 gives 60 and a centre of
                // 100 gives 90.
                const int32_t at = aCentre >= wMin && aCentre <= wMax ? aCentre : aCentre < wMin ? wMin : wMax;
                marks.push_back({at, false});
            }
            const bool nested = Intersect(af, wf) == af || Intersect(af, wf) == wf;
            for (std::size_t i = 0; i < marks.size(); ++i) {
                const Mark& m = marks[i];
                const uint32_t colour = m.alignment ? kGreen : kWhite;
                // The mark runs along the other axis, across the gap between the two windows.
                const bool vertical = axis == 0;
                if (m.alignment) {
                    if (vertical) dc.DrawLine({m.at, spanStart}, {m.at, spanEnd}, colour, false, 255, 1.0f);
                    else dc.DrawLine({spanStart, m.at}, {spanEnd, m.at}, colour, false, 255, 1.0f);
                } else {
                    AxisLine(dc, vertical, m.at, spanStart, spanEnd, colour, 255);
                }
                // Marks of one pair share the same span, so only the first carries the number.
                // Nested windows have no gap between them and get no label.
                if (i != 0 || nested || font == nullptr) continue;
                // For the gap above, 19 - 10 + 1 gives 10 pixels; touching windows give 0, and
                // overlapping ones a negative count, such as -5 for five shared pixels.
                const String text = String("%1").Arg(spanStart - spanEnd + 1);
                const int32_t tw = font->GetStringWidth(text, scale), th = font->GetLineHeight();
                // A horizontal mark has its label centred above it, a vertical mark to its left at
                // mid-height.
                const Point at = axis == 1 ? Point{(spanStart + spanEnd) / 2 - tw / 2, m.at - th - 2}
                                           : Point{m.at - tw - 5, (spanStart + spanEnd) / 2 - th / 2};
                dc.FillRect(Rect::FromXYWH(at.x - 2, at.y, tw + 4, th), kFill, kBlack, 187);
                dc.DrawText(*font, at, text, colour, 255);
            }
        }
    }
}

void LiveDesign::DrawRubberBand(DrawContext& dc) {
    if (!bandActive || !bandCurrentValid) return;
    const Rect band = RubberBandRect();
    dc.FillRect(band, kOutline, kBandGrey, 255);
    // A band of a single pixel, as before the pointer has moved, gets an outline but no size
    // label.
    if (UI::Width(band) <= 1 && UI::Height(band) <= 1) return;
    // "%1 x %1" filled first with the width, then with the height.
    const String text = String::FromInt(UI::Width(band)) + String(" x ") + String::FromInt(UI::Height(band));
    Font* font = DefaultFont(canvas);
    const int32_t tw = font != nullptr ? font->GetStringWidth(text, dc.GetScale()) : 0;
    // Centres the label, text width plus 2 pixels of padding on each side, under the band. For a
    // band of 100..199 and text 30 wide, left is 100 + 50 - 17 = 133 and the label covers
    // 133..166.
    const int32_t left = band.left + (band.right - band.left + 1) / 2 - (tw + 4) / 2;
    const Rect label{left, left + tw + 3, band.bottom + 2, band.bottom + 14};
    dc.FillRect(label, kFill, kBlack, 136);
    if (font != nullptr) dc.DrawText(*font, {left + 2, label.top}, text, kWhite, 255);
}

}  // namespace UI
