#pragma once

// The one translation unit that instantiates Anti-Grain Geometry: scan conversion of shapes, strokes, image
// rectangles and glyph runs into a premultiplied BGRA target, cut to its clip. Inputs are checked by the
// canvas (finite values, non-empty clip).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/raster2d/canvas.h"
#include "platform/raster2d/font.h"
#include "platform/raster2d/geometry.h"
#include "platform/raster2d/image.h"
#include "platform/raster2d/paint.h"

namespace Raster2D::Detail {

struct Target {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t rowBytes = 0;
    IRect clip;  // inside the surface, not empty
};

enum class ShapeKind { Rect, RRect, Oval };

struct Shape {
    ShapeKind kind = ShapeKind::Rect;
    RRect rrect;  // sorted rectangle; radii for RRect only, not negative
};

/// Fills or strokes (by the paint's style) a rectangle, rounded rectangle or oval.
void DrawShape(const Target& target, const Matrix& matrix, const Shape& shape, const Paint& paint);
/// One segment with butt ends at the paint's stroke width (one device pixel for 0).
void DrawSegment(const Target& target, const Matrix& matrix, Point from, Point to, const Paint& paint);
/// src (inside the image, not empty) onto dst; `area`: the pixels sampling may read.
void DrawImage(const Target& target, const Matrix& matrix, const Image& image, const Rect& src,
               const Rect& dst, const IRect& area, const Paint& paint);
/// Glyph outlines, the pen starting at (x, y) on the baseline. A solid colour is drawn from coverage kept
/// per glyph between draws (any thread; draws are serialised), with the pixels of converting the run at once.
void DrawGlyphs(const Target& target, const Matrix& matrix, const Font& font, std::string_view utf8, float x,
                float y, const Paint& paint);

}  // namespace Raster2D::Detail
