#include "platform/raster2d/rasterizer.h"

#include <algorithm>
#include <cmath>

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include "platform/raster2d/sampling.h"

namespace Raster2D::Detail {
namespace {

using PixelFormat = agg::pixfmt_bgra32_pre;
using RendererBase = agg::renderer_base<PixelFormat>;
// Clipping in double precision before the conversion to AGG's fixed point: coordinates far outside the
// surface neither overflow nor make cells.
using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

// Curves are flattened for device pixels with this much headroom: AGG's default leaves chords up to 1/8
// pixel inside an arc, which darkens a whole curved edge by several levels; 32× leaves 1/256 pixel, the
// rasterizer's own resolution, for about twice the vertices (steps grow with the root of the precision).
constexpr double kFlatteningPrecision = 32;
// Giant shapes get coarser steps so that their arcs stay a few thousand vertices (a radius of 1e30 would
// otherwise ask for ~1e15).
constexpr double kMaxFlattenedRadius = 1e6;

agg::trans_affine ToAgg(const Matrix& m) {
    return {m.scaleX, m.skewY, m.skewX, m.scaleY, m.transX, m.transY};
}

// Device pixels per local unit along the matrix's longer axis.
double ScaleOf(const Matrix& m) {
    return std::max(std::hypot(m.scaleX, m.skewY), std::hypot(m.skewX, m.scaleY));
}

double FlatteningScale(const Matrix& m) {
    return kFlatteningPrecision * ScaleOf(m);
}

agg::rgba8 ToAggPremultiplied(PMColor c) {
    return agg::rgba8((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
}

struct Pipeline {
    agg::rendering_buffer buffer;
    PixelFormat pixels;
    RendererBase renderer;
    Rasterizer rasterizer;
    agg::scanline_u8 scanline;

    Pipeline(const Target& t, bool antiAlias)
        : buffer(t.pixels, static_cast<unsigned>(t.width), static_cast<unsigned>(t.height),
                 static_cast<int>(t.rowBytes)),
          pixels(buffer),
          renderer(pixels),
          antiAliased(antiAlias) {
        renderer.clip_box(t.clip.left, t.clip.top, t.clip.right - 1, t.clip.bottom - 1);
        rasterizer.clip_box(t.clip.left, t.clip.top, t.clip.right, t.clip.bottom);
        // Without anti-aliasing a pixel is in when at least half of it is covered.
        if (!antiAlias) rasterizer.gamma(agg::gamma_threshold(0.5));
    }

    // Local units to AGG's device coordinates. Without anti-aliasing the shape moves up and left by one
    // subpixel (1/256), so that a pixel whose centre lies on an edge is in for a left or top edge and out
    // for a right or bottom one, as pixel-centre sampling does: a one-pixel line on a whole pixel covers
    // one row, not two half-covered ones, and whole-pixel edges stay exact.
    [[nodiscard]] agg::trans_affine Transform(const Matrix& m) const {
        agg::trans_affine t = ToAgg(m);
        if (!antiAliased) t *= agg::trans_affine_translation(-1.0 / 256, -1.0 / 256);
        return t;
    }

    bool antiAliased;
};

// A linear gradient evaluated per device pixel centre through the inverse matrix; colours interpolated
// unpremultiplied, then the paint's alpha applied and premultiplied.
class GradientSpans {
public:
    GradientSpans(const Matrix& inverse, const LinearGradient& gradient, unsigned alpha)
        : inverse(inverse), gradient(gradient), alpha(alpha) {
        dx = gradient.end.x - gradient.start.x;
        dy = gradient.end.y - gradient.start.y;
        const double length2 = dx * dx + dy * dy;
        inverseLength2 = length2 > 0 ? 1 / length2 : 0;
    }
    void prepare() {}
    void generate(agg::rgba8* span, int x, int y, unsigned length) {
        for (unsigned i = 0; i < length; ++i) {
            const Point p = inverse.Map(x + i + 0.5, y + 0.5);
            // A gradient without length shows its last colour.
            const double t =
                inverseLength2 == 0
                    ? 1.0
                    : std::clamp(
                          ((p.x - gradient.start.x) * dx + (p.y - gradient.start.y) * dy) * inverseLength2,
                          0.0, 1.0);
            span[i] = ToAggPremultiplied(Premultiply(ColorAt(t)));
        }
    }

private:
    Color ColorAt(double t) const {
        const auto& colors = gradient.colors;
        const double position = t * static_cast<double>(colors.size() - 1);
        const auto index = std::min(static_cast<size_t>(position), colors.size() - 1);
        const Color a = colors[index];
        const Color b = colors[std::min(index + 1, colors.size() - 1)];
        const double f = position - static_cast<double>(index);
        const auto mix = [f](unsigned p, unsigned q) {
            return static_cast<unsigned>(std::lround(p + (double(q) - p) * f));
        };
        return ColorSetARGB(MulDiv255(mix(ColorGetA(a), ColorGetA(b)), alpha),
                            mix(ColorGetR(a), ColorGetR(b)), mix(ColorGetG(a), ColorGetG(b)),
                            mix(ColorGetB(a), ColorGetB(b)));
    }

    Matrix inverse;
    const LinearGradient& gradient;
    unsigned alpha;
    double dx = 0, dy = 0, inverseLength2 = 0;
};

// The paint's colour matrix and alpha applied to a premultiplied image pixel.
class ImagePixelFilter {
public:
    explicit ImagePixelFilter(const Paint& paint) : alpha(ColorGetA(paint.color)) {
        if (paint.tint) {
            const auto weight = [](float f) {
                return static_cast<unsigned>(std::lround(std::clamp(f, 0.0f, 1.0f) * 256));
            };
            tint = {weight(paint.tint->red), weight(paint.tint->green), weight(paint.tint->blue)};
            tinted = true;
        }
    }
    [[nodiscard]] bool IsIdentity() const { return !tinted && alpha == 255; }
    [[nodiscard]] PMColor operator()(PMColor c) const {
        unsigned a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // Scaling premultiplied colour scales the unpremultiplied colour by the same factor.
        if (tinted) {
            r = (r * tint[0] + 128) >> 8;
            g = (g * tint[1] + 128) >> 8;
            b = (b * tint[2] + 128) >> 8;
        }
        if (alpha != 255) {
            a = MulDiv255(a, alpha), r = MulDiv255(r, alpha), g = MulDiv255(g, alpha),
            b = MulDiv255(b, alpha);
        }
        return a << 24 | r << 16 | g << 8 | b;
    }

private:
    unsigned alpha;
    bool tinted = false;
    std::array<unsigned, 3> tint{256, 256, 256};
};

// Image pixels per device pixel centre, read only inside `area`, tinted and faded.
class ImageSpans {
public:
    ImageSpans(const Image& image, const Matrix& inverse, const IRect& area, const Paint& paint)
        : image(image),
          inverse(inverse),
          area(area),
          bilinear(paint.sampling == Sampling::Medium),
          filter(paint) {}
    void prepare() {}
    void generate(agg::rgba8* span, int x, int y, unsigned length) {
        for (unsigned i = 0; i < length; ++i) {
            const Point p = inverse.Map(x + i + 0.5, y + 0.5);
            const PMColor c = filter(bilinear ? SampleBilinear(image, p.x, p.y, area)
                                              : SampleNearest(image, p.x, p.y, area));
            span[i] = ToAggPremultiplied(c);
        }
    }

private:
    const Image& image;
    Matrix inverse;
    IRect area;
    bool bilinear;
    ImagePixelFilter filter;
};

bool IsWhole(double v) {
    return std::abs(v - std::round(v)) < 1e-9;
}

// An image drawn 1:1 at a whole-pixel offset (a bitmap at the display's own density): every device pixel
// is one image pixel, whatever the sampling, and is blended straight into the target.
bool TryDrawUnscaled(const Target& target, const Matrix& imageToDevice, const Image& image, const Rect& src,
                     const Paint& paint) {
    const Matrix& m = imageToDevice;
    if (!m.IsScaleTranslate() || m.scaleX != 1 || m.scaleY != 1 || !IsWhole(m.transX) || !IsWhole(m.transY) ||
        !IsWhole(src.left) || !IsWhole(src.top) || !IsWhole(src.right) || !IsWhole(src.bottom)) {
        return false;
    }
    const auto dx = static_cast<int32_t>(std::lround(m.transX)),
               dy = static_cast<int32_t>(std::lround(m.transY));
    const IRect device = IRect{static_cast<int32_t>(src.left) + dx, static_cast<int32_t>(src.top) + dy,
                               static_cast<int32_t>(src.right) + dx, static_cast<int32_t>(src.bottom) + dy}
                             .Intersect(target.clip);
    const ImagePixelFilter filter(paint);
    for (int32_t y = device.top; y < device.bottom; ++y) {
        const PMColor* from = image.Row(y - dy) + (device.left - dx);
        auto* to = reinterpret_cast<PMColor*>(target.pixels + static_cast<size_t>(y) * target.rowBytes) +
                   device.left;
        for (int32_t n = device.Width(); n > 0; --n, ++from, ++to) {
            const PMColor c = filter.IsIdentity() ? *from : filter(*from);
            const unsigned a = c >> 24;
            if (a == 255) {
                *to = c;
            } else if (a != 0) {
                *to = SourceOver(c, *to);
            }
        }
    }
    return true;
}

// Fills what the rasterizer holds with the paint's colour or gradient.
void Fill(Pipeline& p, const Matrix& matrix, const Paint& paint) {
    if (paint.gradient && !paint.gradient->colors.empty()) {
        const auto inverse = matrix.Inverse();
        if (!inverse) return;
        GradientSpans spans(*inverse, *paint.gradient, ColorGetA(paint.color));
        agg::span_allocator<agg::rgba8> allocator;
        agg::render_scanlines_aa(p.rasterizer, p.scanline, p.renderer, allocator, spans);
        return;
    }
    agg::render_scanlines_aa_solid(p.rasterizer, p.scanline, p.renderer,
                                   ToAggPremultiplied(Premultiply(paint.color)));
}

// Adds a local path filled or stroked; a stroke of width 0 is one device pixel wide.
template <class Path>
void AddPath(Pipeline& p, Path& path, const Matrix& matrix, const Paint& paint) {
    agg::trans_affine transform = p.Transform(matrix);
    if (paint.style == Paint::Style::Fill) {
        agg::conv_transform<Path> device(path, transform);
        p.rasterizer.add_path(device);
    } else if (paint.strokeWidth == 0) {
        agg::conv_transform<Path> device(path, transform);
        agg::conv_stroke<agg::conv_transform<Path>> stroke(device);
        stroke.width(1.0);
        p.rasterizer.add_path(stroke);
    } else {
        agg::conv_stroke<Path> stroke(path);
        stroke.width(paint.strokeWidth);
        stroke.approximation_scale(FlatteningScale(matrix));
        agg::conv_transform<agg::conv_stroke<Path>> device(stroke, transform);
        p.rasterizer.add_path(device);
    }
}

void AddRectPath(agg::path_storage& path, const Rect& r) {
    path.move_to(r.left, r.top);
    path.line_to(r.right, r.top);
    path.line_to(r.right, r.bottom);
    path.line_to(r.left, r.bottom);
    path.close_polygon();
}

}  // namespace

void DrawShape(const Target& target, const Matrix& matrix, const Shape& shape, const Paint& paint) {
    Pipeline p(target, paint.antiAlias);
    const Rect& r = shape.rrect.rect;
    const double scale = FlatteningScale(matrix);
    switch (shape.kind) {
        case ShapeKind::Rect: {
            agg::path_storage path;
            AddRectPath(path, r);
            AddPath(p, path, matrix, paint);
            break;
        }
        case ShapeKind::RRect: {
            const auto& k = shape.rrect.radii;
            agg::rounded_rect path(r.left, r.top, r.right, r.bottom, 0);
            path.radius(k[0].x, k[0].y, k[1].x, k[1].y, k[2].x, k[2].y, k[3].x, k[3].y);
            const double largest = std::max({r.Width(), r.Height(), 1.0f});
            path.approximation_scale(std::min(scale, kMaxFlattenedRadius / largest));
            AddPath(p, path, matrix, paint);
            break;
        }
        case ShapeKind::Oval: {
            const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
            agg::ellipse path(r.left + rx, r.top + ry, rx, ry);
            path.approximation_scale(std::min(scale, kMaxFlattenedRadius / std::max({rx, ry, 1.0})));
            AddPath(p, path, matrix, paint);
            break;
        }
    }
    Fill(p, matrix, paint);
}

void DrawSegment(const Target& target, const Matrix& matrix, Point from, Point to, const Paint& paint) {
    Pipeline p(target, paint.antiAlias);
    agg::path_storage path;
    path.move_to(from.x, from.y);
    path.line_to(to.x, to.y);
    Paint stroke = paint;
    stroke.style = Paint::Style::Stroke;
    AddPath(p, path, matrix, stroke);
    Fill(p, matrix, stroke);
}

void DrawImage(const Target& target, const Matrix& matrix, const Image& image, const Rect& src,
               const Rect& dst, const IRect& area, const Paint& paint) {
    // Image pixels to device: src onto dst, then the canvas matrix.
    const double sx = dst.Width() / static_cast<double>(src.Width());
    const double sy = dst.Height() / static_cast<double>(src.Height());
    const Matrix imageToDevice =
        matrix.Times(Matrix{sx, 0, dst.left - src.left * sx, 0, sy, dst.top - src.top * sy});
    if (TryDrawUnscaled(target, imageToDevice, image, src, paint)) return;
    const auto inverse = imageToDevice.Inverse();
    if (!inverse) return;
    Pipeline p(target, paint.antiAlias);
    agg::path_storage path;
    AddRectPath(path, dst);
    agg::trans_affine transform = p.Transform(matrix);
    agg::conv_transform<agg::path_storage> device(path, transform);
    p.rasterizer.add_path(device);
    ImageSpans spans(image, *inverse, area, paint);
    agg::span_allocator<agg::rgba8> allocator;
    agg::render_scanlines_aa(p.rasterizer, p.scanline, p.renderer, allocator, spans);
}

void DrawGlyphs(const Target& target, const Matrix& matrix, const Font& font, std::string_view utf8, float x,
                float y, const Paint& paint) {
    Pipeline p(target, paint.antiAlias);
    const double fontScale = font.Scale();
    agg::path_storage path;
    font.ForEachGlyph(utf8, [&](const GlyphOutline& glyph, float pen) {
        const auto map = [&](const Point& q) {
            return std::pair{x + pen + q.x * fontScale, y + q.y * fontScale};
        };
        size_t k = 0;
        for (const GlyphOutline::Verb verb : glyph.verbs) {
            switch (verb) {
                case GlyphOutline::Verb::Move: {
                    const auto [px, py] = map(glyph.points[k++]);
                    path.move_to(px, py);
                    break;
                }
                case GlyphOutline::Verb::Line: {
                    const auto [px, py] = map(glyph.points[k++]);
                    path.line_to(px, py);
                    break;
                }
                case GlyphOutline::Verb::Quad: {
                    const auto [cx, cy] = map(glyph.points[k]);
                    const auto [px, py] = map(glyph.points[k + 1]);
                    k += 2;
                    path.curve3(cx, cy, px, py);
                    break;
                }
                case GlyphOutline::Verb::Cubic: {
                    const auto [c1x, c1y] = map(glyph.points[k]);
                    const auto [c2x, c2y] = map(glyph.points[k + 1]);
                    const auto [px, py] = map(glyph.points[k + 2]);
                    k += 3;
                    path.curve4(c1x, c1y, c2x, c2y, px, py);
                    break;
                }
                case GlyphOutline::Verb::Close:
                    path.close_polygon();
                    break;
            }
        }
    });
    agg::conv_curve<agg::path_storage> curves(path);
    curves.approximation_scale(FlatteningScale(matrix));
    agg::trans_affine transform = p.Transform(matrix);
    agg::conv_transform<agg::conv_curve<agg::path_storage>> device(curves, transform);
    p.rasterizer.add_path(device);
    Paint fill = paint;
    fill.style = Paint::Style::Fill;
    Fill(p, matrix, fill);
}

}  // namespace Raster2D::Detail
