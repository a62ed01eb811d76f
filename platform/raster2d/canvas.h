#pragma once

// Draws into a surface through a matrix (local units to device pixels) and a clip rectangle of whole device
// pixels. Save and Restore keep both on a stack. Shapes, images and text with a coordinate, a size or a width
// that is not finite draw nothing; no pixel outside the clip ever changes. UI thread.

#include <array>
#include <string_view>
#include <vector>

#include "platform/raster2d/geometry.h"
#include "platform/raster2d/image.h"
#include "platform/raster2d/paint.h"

namespace Raster2D {

class Surface;

/// A rectangle with an elliptic radius (x, y) per corner: upper-left, upper-right, lower-right, lower-left.
/// Negative radii count as 0; radii that exceed a side are scaled down together until they fit.
struct RRect {
    Rect rect;
    std::array<Point, 4> radii{};

    [[nodiscard]] static RRect FromRectXY(const Rect& r, float rx, float ry) noexcept {
        return {r, {Point{rx, ry}, Point{rx, ry}, Point{rx, ry}, Point{rx, ry}}};
    }
};

/// Whether image sampling may read pixels outside the source rectangle (Fast) or never does (Strict).
enum class SrcRectConstraint { Strict, Fast };

class Canvas {
public:
    explicit Canvas(Surface& surface);

    // Matrix and clip.
    void SetMatrix(const Matrix& matrix) noexcept { state.matrix = matrix; }
    /// Each of these applies before the current matrix (to local coordinates).
    void Translate(float dx, float dy) noexcept { Concat(Matrix::Translate(dx, dy)); }
    void Scale(float sx, float sy) noexcept { Concat(Matrix::Scale(sx, sy)); }
    void Concat(const Matrix& matrix) noexcept { state.matrix = state.matrix.Times(matrix); }
    [[nodiscard]] const Matrix& GetTotalMatrix() const noexcept { return state.matrix; }
    /// Intersects the clip with the rectangle mapped to device pixels, its edges rounded to the nearest
    /// pixel (no anti-aliasing); a rotated rectangle clips to its bounds. A non-finite one empties the clip.
    void ClipRect(const Rect& rect);
    [[nodiscard]] const IRect& GetDeviceClipBounds() const noexcept { return state.clip; }
    /// Pushes the matrix and clip; returns the depth before the push.
    int Save();
    /// Pops the last Save; without one, does nothing.
    void Restore();
    [[nodiscard]] int GetSaveCount() const noexcept { return static_cast<int>(stack.size()) + 1; }

    // Drawing, source over.
    /// Every pixel of the clip becomes the colour (not blended).
    void Clear(Color color);
    void DrawRect(const Rect& rect, const Paint& paint);
    void DrawRRect(const RRect& rrect, const Paint& paint);
    void DrawOval(const Rect& bounds, const Paint& paint);
    /// A square of the stroke width (one device pixel for width 0) centred on the point.
    void DrawPoint(Point point, const Paint& paint);
    /// A segment stroked with the paint's width and butt ends, whatever the paint's style.
    void DrawLine(Point from, Point to, const Paint& paint);
    /// The source part of the image (in image pixels; cut to the image) mapped onto dst, sampled as the
    /// paint says, tinted and faded by the paint's alpha; the paint's colour is not used.
    void DrawImageRect(const Image& image, const Rect& src, const Rect& dst, const Paint& paint,
                       SrcRectConstraint constraint = SrcRectConstraint::Strict);
    /// The image cut into nine parts by `center`: corners at their own size (shrunk together when dst is
    /// too small for them), edges stretched along their length, the centre both ways. An empty centre or one
    /// not inside the image draws the whole image into dst.
    void DrawImageNine(const Image& image, const IRect& center, const Rect& dst, const Paint& paint);
    /// UTF-8 text in the paint's typeface and size, its baseline at y, anchored at x by the paint's alignment
    /// (left edge, centre or right edge of its advance); filled with the paint's colour.
    void DrawText(std::string_view utf8, float x, float y, const Paint& paint);

private:
    struct State {
        Matrix matrix;
        IRect clip;
    };

    Surface& surface;
    State state;
    std::vector<State> stack;
};

}  // namespace Raster2D
