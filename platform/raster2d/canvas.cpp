/*
 * Turns the canvas calls into work for the rasterizer. A drawing method checks its input, brings
 * it into a normal form (sorted edges, fitted radii, a cut source) and, except for text, drops
 * what lies clear of the clip. What remains goes to a Detail function with the current matrix and
 * a target that carries the clip. Matrix and clip live together in one state, which Save copies to
 * a stack and Restore brings back.
 */
#include "platform/raster2d/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/raster2d/font.h"
#include "platform/raster2d/rasterizer.h"
#include "platform/raster2d/surface.h"
#include "platform/raster2d/typeface.h"

namespace Raster2D {
namespace {

bool IsFinite(const Matrix& m) {
    return std::isfinite(m.scaleX) && std::isfinite(m.skewX) && std::isfinite(m.transX) &&
           std::isfinite(m.skewY) && std::isfinite(m.scaleY) && std::isfinite(m.transY);
}

bool IsFinite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Lets callers pass edges in either order: {10, 7, 2, 3} becomes {2, 3, 10, 7}.
Rect Sorted(const Rect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

Rect Outset(const Rect& r, float by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// A device coordinate as a pixel edge; far values stay far without overflowing.
int32_t ToPixelEdge(double v) {
    // The clamp to 2^30 comes before the conversion because the result must fit an int32_t. Halves
    // round away from zero: 6.5 gives 7.
    return static_cast<int32_t>(std::lround(std::clamp(v, -1073741824.0, 1073741824.0)));
}

// A coarse test that may pass a shape which then paints nothing, as touching edges count. A NaN
// edge fails its comparison, so such bounds are dropped.
bool Touches(const Rect& device, const IRect& clip) {
    return device.right >= clip.left && device.left <= clip.right && device.bottom >= clip.top &&
           device.top <= clip.bottom;
}

// Paints a stroke may use: a finite, non-negative width.
bool HasValidStroke(const Paint& paint) {
    // Width 0 is allowed and means a hairline. A fill does not use the width, so a bad one does
    // not stop it.
    return paint.style == Paint::Style::Fill || (std::isfinite(paint.strokeWidth) && paint.strokeWidth >= 0);
}

bool HasValidGradient(const Paint& paint) {
    return !paint.gradient || (IsFinite(paint.gradient->start) && IsFinite(paint.gradient->end));
}

// Built anew for each draw, because it carries the clip of that moment.
Detail::Target TargetOf(Surface& surface, const IRect& clip) {
    return {surface.Pixels(), surface.Width(), surface.Height(), surface.RowBytes(), clip};
}

}  // namespace

// Holds a reference, so the surface must outlive the canvas. The clip starts as the entire
// surface.
Canvas::Canvas(Surface& target)
    : surface(target), state{Matrix{}, IRect{0, 0, target.Width(), target.Height()}} {}

// Can only shrink the clip, so a wider one comes back through Restore alone. Once the clip is
// empty, the drawing methods return early.
void Canvas::ClipRect(const Rect& rect) {
    if (!rect.IsFinite() || !IsFinite(state.matrix)) {
        state.clip = {};
        return;
    }
    // Sorted first, so swapped edges clip like ordered ones. At scale 1.5 a top edge of 4.4 maps
    // to 6.6 and becomes pixel edge 7.
    const Rect device = state.matrix.MapRect(Sorted(rect));
    state.clip = state.clip.Intersect({ToPixelEdge(device.left), ToPixelEdge(device.top),
                                       ToPixelEdge(device.right), ToPixelEdge(device.bottom)});
}

int Canvas::Save() {
    stack.push_back(state);
    // The size after the push equals GetSaveCount before it: the first Save returns 1.
    return static_cast<int>(stack.size());
}

void Canvas::Restore() {
    if (stack.empty()) return;
    state = stack.back();
    stack.pop_back();
}

void Canvas::Clear(Color color) {
    const PMColor value = Premultiply(color);
    for (int32_t y = state.clip.top; y < state.clip.bottom; ++y) {
        // Rows are found by RowBytes, which may exceed the width in bytes. The offset is computed
        // in size_t so that a large surface does not overflow an int.
        auto* row =
            reinterpret_cast<PMColor*>(surface.Pixels() + static_cast<size_t>(y) * surface.RowBytes());
        std::fill(row + state.clip.left, row + state.clip.right, value);
    }
}

void Canvas::DrawRect(const Rect& rect, const Paint& paint) {
    DrawRRect({rect, {}}, paint);
}

// Input is checked first, then sorted and its radii fitted, and only then tested against the clip.
// DrawRect comes through here too, with zero radii, and stays a plain rectangle.
void Canvas::DrawRRect(const RRect& rrect, const Paint& paint) {
    if (state.clip.IsEmpty() || !IsFinite(state.matrix) || !rrect.rect.IsFinite() || !HasValidStroke(paint) ||
        !HasValidGradient(paint)) {
        return;
    }
    Detail::Shape shape{Detail::ShapeKind::Rect, {Sorted(rrect.rect), {}}};
    bool rounded = false;
    for (size_t i = 0; i < 4; ++i) {
        // Must come before the clamp: std::max(NaN, 0.0f) returns the NaN.
        if (!IsFinite(rrect.radii[i])) return;
        shape.rrect.radii[i] = {std::max(rrect.radii[i].x, 0.0f), std::max(rrect.radii[i].y, 0.0f)};
        // A corner is round only if both its radii are positive; {5, 0} is a square corner.
        rounded = rounded || (shape.rrect.radii[i].x > 0 && shape.rrect.radii[i].y > 0);
    }
    if (rounded) {
        shape.kind = Detail::ShapeKind::RRect;
        // Radii that overrun a side shrink together, all by the ratio of the tightest side.
        auto& k = shape.rrect.radii;
        const Rect& r = shape.rrect.rect;
        // Division happens only when a + b exceeds the side, so zero radii give 1 and not a
        // division by zero. On a 20 x 10 rectangle, 15 + 15 across gives 0.667 and 15 + 2 down
        // gives 0.588; the smaller applies to all four corners.
        const auto fit = [](float side, float a, float b) { return a + b > side ? side / (a + b) : 1.0f; };
        const float scale = std::min({fit(r.Width(), k[0].x, k[1].x), fit(r.Width(), k[3].x, k[2].x),
                                      fit(r.Height(), k[0].y, k[3].y), fit(r.Height(), k[1].y, k[2].y)});
        for (Point& radius : k)
            radius = {radius.x * scale, radius.y * scale};
    }
    // An empty rectangle has nothing to fill, but its stroke can still be visible.
    if (paint.style == Paint::Style::Fill && shape.rrect.rect.IsEmpty()) return;
    // The full width is used though the stroke is centred on the edge, which leaves room for
    // corners. The extra device pixel on the next line does the same for hairlines and soft edges.
    const float reach = paint.style == Paint::Style::Stroke ? paint.strokeWidth : 0;
    if (!Touches(Outset(state.matrix.MapRect(Outset(shape.rrect.rect, reach)), 1), state.clip)) return;
    Detail::DrawShape(TargetOf(surface, state.clip), state.matrix, shape, paint);
}

void Canvas::DrawOval(const Rect& bounds, const Paint& paint) {
    if (state.clip.IsEmpty() || !IsFinite(state.matrix) || !bounds.IsFinite() || !HasValidStroke(paint) ||
        !HasValidGradient(paint)) {
        return;
    }
    const Rect sorted = Sorted(bounds);
    // Unlike DrawRRect, this drops an empty shape for strokes as well.
    if (sorted.IsEmpty()) return;
    const float reach = paint.style == Paint::Style::Stroke ? paint.strokeWidth : 0;
    if (!Touches(Outset(state.matrix.MapRect(Outset(sorted, reach)), 1), state.clip)) return;
    Detail::DrawShape(TargetOf(surface, state.clip), state.matrix, {Detail::ShapeKind::Oval, {sorted, {}}},
                      paint);
}

// Width 0 paints one device pixel; any other width becomes a filled square in local units. The
// width is checked whatever the style, because it sets the size.
void Canvas::DrawPoint(Point point, const Paint& paint) {
    if (state.clip.IsEmpty() || !IsFinite(state.matrix) || !IsFinite(point) ||
        !std::isfinite(paint.strokeWidth) || paint.strokeWidth < 0 || !HasValidGradient(paint)) {
        return;
    }
    Paint fill = paint;
    // Without this, a paint with stroke style would outline the square instead of filling it.
    fill.style = Paint::Style::Fill;
    if (paint.strokeWidth == 0) {
        // A hairline point is the one device pixel that holds it, whatever the matrix.
        const Point d = state.matrix.Map(point.x, point.y);
        // At scale 2 the point (3.6, 3.2) maps to (7.2, 6.4), so the pixel is 7..8 by 6..7.
        const Rect pixel{std::floor(d.x), std::floor(d.y), std::floor(d.x) + 1, std::floor(d.y) + 1};
        if (!Touches(pixel, state.clip)) return;
        // The pixel is already in device units, so the plain case draws it through the default
        // matrix.
        Matrix local;
        if (fill.gradient) {  // the gradient still runs in local units
            // The pixel is mapped back to local units and drawn through the real matrix, so the
            // gradient sees local coordinates. A matrix without an inverse draws nothing. Sorted
            // is needed because a mirroring matrix swaps the corners.
            const auto inverse = state.matrix.Inverse();
            if (!inverse) return;
            local = state.matrix;
            const Point a = inverse->Map(pixel.left, pixel.top), b = inverse->Map(pixel.right, pixel.bottom);
            Detail::DrawShape(TargetOf(surface, state.clip), local,
                              {Detail::ShapeKind::Rect, {Sorted({a.x, a.y, b.x, b.y}), {}}}, fill);
            return;
        }
        Detail::DrawShape(TargetOf(surface, state.clip), local, {Detail::ShapeKind::Rect, {pixel, {}}}, fill);
        return;
    }
    const float half = paint.strokeWidth / 2;
    DrawRect({point.x - half, point.y - half, point.x + half, point.y + half}, fill);
}

void Canvas::DrawLine(Point from, Point to, const Paint& paint) {
    if (state.clip.IsEmpty() || !IsFinite(state.matrix) || !IsFinite(from) || !IsFinite(to) ||
        !std::isfinite(paint.strokeWidth) || paint.strokeWidth < 0 || !HasValidGradient(paint)) {
        return;
    }
    const Rect bounds = Sorted({from.x, from.y, to.x, to.y});
    // The bounds of a level or upright line have no area; growing them by the width gives the test
    // something to map.
    if (!Touches(Outset(state.matrix.MapRect(Outset(bounds, paint.strokeWidth)), 1), state.clip)) return;
    Detail::DrawSegment(TargetOf(surface, state.clip), state.matrix, from, to, paint);
}

void Canvas::DrawImageRect(const Image& image, const Rect& src, const Rect& dst, const Paint& paint,
                           SrcRectConstraint constraint) {
    if (state.clip.IsEmpty() || !IsFinite(state.matrix) || image.Width() == 0 || !src.IsFinite() ||
        !dst.IsFinite() || src.IsEmpty() || dst.IsEmpty()) {
        return;
    }
    // Cut the source to the image and the destination with it, in proportion.
    const Rect cut{std::max(src.left, 0.0f), std::max(src.top, 0.0f),
                   std::min(src.right, float(image.Width())), std::min(src.bottom, float(image.Height()))};
    if (cut.IsEmpty()) return;
    // The scale comes from the uncut rectangles, so cutting does not stretch the rest. With source
    // -1..3 on 0..8 the scale is 2, and the part left of the image moves the target's left edge to
    // 2.
    const float sx = dst.Width() / src.Width(), sy = dst.Height() / src.Height();
    const Rect target{dst.left + (cut.left - src.left) * sx, dst.top + (cut.top - src.top) * sy,
                      dst.right - (src.right - cut.right) * sx, dst.bottom - (src.bottom - cut.bottom) * sy};
    if (target.IsEmpty() || !Touches(Outset(state.matrix.MapRect(target), 1), state.clip)) return;
    // Strict limits sampling to the whole pixels the cut source touches: 0.5..2.5 allows 0..3.
    // Fast allows the entire image.
    const IRect area =
        constraint == SrcRectConstraint::Strict
            ? IRect{static_cast<int32_t>(std::floor(cut.left)), static_cast<int32_t>(std::floor(cut.top)),
                    static_cast<int32_t>(std::ceil(cut.right)), static_cast<int32_t>(std::ceil(cut.bottom))}
                  .Intersect(image.Bounds())
            : image.Bounds();
    if (area.IsEmpty()) return;
    Detail::DrawImage(TargetOf(surface, state.clip), state.matrix, image, cut, target, area, paint);
}

void Canvas::DrawImageNine(const Image& image, const IRect& center, const Rect& dst, const Paint& paint) {
    if (image.Width() == 0) return;
    const IRect bounds = image.Bounds();
    // The intersection equals the centre exactly when the centre lies inside the image.
    if (center.IsEmpty() || center.Intersect(bounds) != center) {
        DrawImageRect(image, Rect{0, 0, float(bounds.right), float(bounds.bottom)}, dst, paint);
        return;
    }
    if (!dst.IsFinite() || dst.IsEmpty()) return;
    // Source and destination edges along one axis: corners keep their size unless dst is too short for both.
    const auto edges = [](float start, float end, int32_t lead, int32_t trail, int32_t total) {
        const float fixedLead = float(lead), fixedTrail = float(total - trail);
        const float length = end - start;
        // For a 6-pixel image with centre 2..4, a length of 20 gives target edges 0, 2, 18, 20. A
        // length of 2 is too short for the 4 corner pixels, so they shrink by half and the edges
        // are 0, 1, 1, 2.
        const float shrink = fixedLead + fixedTrail > length ? length / (fixedLead + fixedTrail) : 1.0f;
        std::array<float, 4> source{0, float(lead), float(trail), float(total)};
        std::array<float, 4> target{start, start + fixedLead * shrink, end - fixedTrail * shrink, end};
        return std::pair{source, target};
    };
    const auto [sx, dx] = edges(dst.left, dst.right, center.left, center.right, bounds.right);
    const auto [sy, dy] = edges(dst.top, dst.bottom, center.top, center.bottom, bounds.bottom);
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 3; ++column) {
            const Rect src{sx[column], sy[row], sx[column + 1], sy[row + 1]};
            const Rect to{dx[column], dy[row], dx[column + 1], dy[row + 1]};
            // Skips parts without area, such as the middle of 0, 1, 1, 2. Strict keeps filtering
            // from pulling in colours of the neighbouring part.
            if (!src.IsEmpty() && !to.IsEmpty())
                DrawImageRect(image, src, to, paint, SrcRectConstraint::Strict);
        }
    }
}

void Canvas::DrawText(std::string_view utf8, float x, float y, const Paint& paint) {
    if (state.clip.IsEmpty() || utf8.empty() || !IsFinite(state.matrix) || !std::isfinite(x) ||
        !std::isfinite(y) || !HasValidGradient(paint)) {
        return;
    }
    if (!std::isfinite(paint.textSize) || paint.textSize <= 0) return;
    const Font font(paint.typeface ? paint.typeface : Typeface::MakeDefault(), paint.textSize);
    if (!font.IsUsable()) return;
    // The advance is subtracted in local units, before the matrix applies. With x 100 and an
    // advance of 30, the text starts at 85 when centred and at 70 when right-aligned.
    switch (paint.textAlign) {
        case TextAlign::Left:
            break;
        case TextAlign::Center:
            x -= font.Measure(utf8).advance / 2;
            break;
        case TextAlign::Right:
            x -= font.Measure(utf8).advance;
            break;
    }
    // Text has no bounds test here; the clip travels in the target.
    Detail::DrawGlyphs(TargetOf(surface, state.clip), state.matrix, font, utf8, x, y, paint);
}

}  // namespace Raster2D
