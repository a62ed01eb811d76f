#include "platform/raster2d/rasterizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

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

#include "platform/raster2d/glyph_coverage.h"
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

using Cells = agg::rasterizer_cells_aa<agg::cell_aa>;
using Clipper = agg::rasterizer_sl_clip_dbl;

// A glyph's outline with its pen origin at (originX, y), in local units.
void AddGlyphOutline(agg::path_storage& path, const GlyphOutline& glyph, float originX, float y,
                     double fontScale) {
    const auto map = [&](const Point& q) { return std::pair{originX + q.x * fontScale, y + q.y * fontScale}; };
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
}

// The whole run as one path: for paints the per-glyph coverage does not serve.
void DrawGlyphRun(const Target& target, const Matrix& matrix, const Font& font, std::string_view utf8, float x,
                  float y, const Paint& paint) {
    Pipeline p(target, paint.antiAlias);
    const double fontScale = font.Scale();
    agg::path_storage path;
    font.ForEachGlyph(utf8, [&](const GlyphOutline& glyph, float pen) {
        AddGlyphOutline(path, glyph, x + pen, y, fontScale);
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

// A path's segments into cells through the clipper, as rasterizer_scanline_aa::add_path gives them with its
// automatic closing: each polygon is closed back to its start.
template <class VertexSource>
void AddToCells(VertexSource& source, Clipper& clipper, Cells& cells) {
    double x = 0, y = 0, startX = 0, startY = 0;
    bool open = false;
    const auto close = [&] {
        if (open) clipper.line_to(cells, startX, startY);
        open = false;
    };
    source.rewind(0);
    for (unsigned command; !agg::is_stop(command = source.vertex(&x, &y));) {
        if (agg::is_move_to(command)) {
            close();
            clipper.move_to(startX = x, startY = y);
        } else if (agg::is_vertex(command)) {
            clipper.line_to(cells, x, y);
            open = true;
        } else if (agg::is_close(command)) {
            close();
        }
    }
    close();
}

// Each pixel's sum of cells, as rasterizer_scanline_aa::sweep_scanline forms it before the fill rule: the
// running cover of the row shifted to area units, less the pixel's own area. Sums of separate paths add up
// to the sums of their union in one rasterizer, since every cell is one segment's share.
void SumCells(Cells& cells, GlyphCoverage& out) {
    cells.sort_cells();
    out.sums.clear();
    if (cells.total_cells() == 0) {
        out.box = {};
        return;
    }
    out.box = {cells.min_x(), cells.min_y(), cells.max_x() + 1, cells.max_y() + 1};
    const auto width = static_cast<size_t>(out.box.Width());
    out.sums.assign(width * static_cast<size_t>(out.box.Height()), 0);
    constexpr int kAreaShift = agg::poly_subpixel_shift + 1;
    for (int row = cells.min_y(); row <= cells.max_y(); ++row) {
        int32_t* sums = out.sums.data() + static_cast<size_t>(row - out.box.top) * width;
        const int left = out.box.left;
        unsigned count = cells.scanline_num_cells(static_cast<unsigned>(row));
        const agg::cell_aa* const* cell = cells.scanline_cells(static_cast<unsigned>(row));
        int cover = 0;
        while (count != 0) {
            const agg::cell_aa* current = *cell;
            const int at = current->x;
            int area = current->area;
            cover += current->cover;
            while (--count != 0) {
                current = *++cell;
                if (current->x != at) break;
                area += current->area;
                cover += current->cover;
            }
            sums[at - left] = (cover << kAreaShift) - area;
            if (count != 0) {
                for (int between = at + 1; between < current->x; ++between)
                    sums[between - left] = cover << kAreaShift;
            }
        }
    }
}

// Per-glyph coverage kept across draws and the scratch of one draw; used under Mutex().
class GlyphDrawing {
public:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static GlyphDrawing& Shared() {
        static GlyphDrawing drawing;
        return drawing;
    }

    // Collects the glyphs whose pixels can reach into the clip; false when their box is too large to
    // accumulate here.
    bool Prepare(const IRect& clip, const Matrix& matrix, const Font& font, std::string_view utf8, float x,
                 float y) {
        const double fontScale = font.Scale();
        glyphs.clear();
        bool any = false;
        IRect box;
        font.ForEachGlyph(utf8, [&](const GlyphOutline& glyph, float pen) {
            if (glyph.verbs.empty()) return;
            const float originX = x + pen;
            const Reach reach = ReachOf(glyph, originX, y, fontScale, matrix);
            // Wholly outside the clip, a glyph adds nothing inside it: the clipper drops what lies above or
            // below and folds what lies beside onto the clip's edge, where the cover of closed contours
            // sums to zero.
            if (reach.right < clip.left || reach.left > clip.right || reach.bottom < clip.top ||
                reach.top > clip.bottom) {
                return;
            }
            const bool inside = reach.left >= clip.left && reach.right <= clip.right && reach.top >= clip.top &&
                                reach.bottom <= clip.bottom;
            // Cells lie in the pixels the vertices fall in.
            const IRect shown =
                IRect{static_cast<int32_t>(std::floor(std::max<double>(reach.left, clip.left))),
                      static_cast<int32_t>(std::floor(std::max<double>(reach.top, clip.top))),
                      static_cast<int32_t>(std::floor(std::min<double>(reach.right, clip.right))) + 1,
                      static_cast<int32_t>(std::floor(std::min<double>(reach.bottom, clip.bottom))) + 1};
            const bool cached =
                inside && static_cast<int64_t>(shown.Width()) * shown.Height() <= kMaxCachedGlyphPixels;
            glyphs.push_back({&glyph, originX, cached});
            box = any ? IRect{std::min(box.left, shown.left), std::min(box.top, shown.top),
                              std::max(box.right, shown.right), std::max(box.bottom, shown.bottom)}
                      : shown;
            any = true;
        });
        run = any ? box.Intersect(clip) : IRect{};
        return static_cast<int64_t>(run.Width()) * run.Height() <= kMaxRunPixels;
    }

    // Adds each collected glyph's sums into the run's box, from the cache where the glyph lies inside the
    // clip (its cells do not depend on the clip there).
    void Accumulate(const Pipeline& p, const IRect& clip, const Matrix& matrix, const Font& font, float y,
                    bool antiAlias) {
        if (run.IsEmpty()) return;
        sums.assign(static_cast<size_t>(run.Width()) * static_cast<size_t>(run.Height()), 0);
        rowFirst.assign(static_cast<size_t>(run.Height()), run.right);
        rowLast.assign(static_cast<size_t>(run.Height()), run.left);
        GlyphCoverageKey key;
        key.typeface = font.GetTypeface()->UniqueId();
        key.originY = std::bit_cast<uint32_t>(y);
        key.fontScale = std::bit_cast<uint32_t>(font.Scale());
        key.matrix = {std::bit_cast<uint64_t>(matrix.scaleX), std::bit_cast<uint64_t>(matrix.skewX),
                      std::bit_cast<uint64_t>(matrix.transX), std::bit_cast<uint64_t>(matrix.skewY),
                      std::bit_cast<uint64_t>(matrix.scaleY), std::bit_cast<uint64_t>(matrix.transY)};
        key.antiAlias = antiAlias;
        const agg::trans_affine transform = p.Transform(matrix);
        for (const Placed& glyph : glyphs) {
            if (!glyph.cached) {
                Scan(*glyph.outline, glyph.originX, y, font.Scale(), matrix, transform, clip, scratch);
                Add(scratch);
                continue;
            }
            key.outline = reinterpret_cast<uintptr_t>(glyph.outline);
            key.originX = std::bit_cast<uint32_t>(glyph.originX);
            const GlyphCoverage* coverage = cache.Find(key);
            if (coverage == nullptr) {
                GlyphCoverage made;
                Scan(*glyph.outline, glyph.originX, y, font.Scale(), matrix, transform, clip, made);
                coverage = &cache.Insert(key, std::move(made));
            }
            Add(*coverage);
        }
    }

    // The accumulated sums through the rasterizer's fill rule and gamma, blended as its scanlines are.
    void Blend(Pipeline& p, const agg::rgba8& color) {
        std::array<uint8_t, Rasterizer::aa_scale> alphaOf{};
        for (unsigned c = 0; c < alphaOf.size(); ++c) alphaOf[c] = static_cast<uint8_t>(p.rasterizer.apply_gamma(c));
        covers.resize(static_cast<size_t>(run.Width()));
        constexpr int kAlphaShift = agg::poly_subpixel_shift * 2 + 1 - Rasterizer::aa_shift;
        const auto width = static_cast<size_t>(run.Width());
        for (int32_t row = 0; row < run.Height(); ++row) {
            const auto first = static_cast<size_t>(rowFirst[static_cast<size_t>(row)] - run.left);
            const auto last = static_cast<size_t>(std::max(rowLast[static_cast<size_t>(row)] - run.left, 0));
            const int32_t* rowSums = sums.data() + static_cast<size_t>(row) * width;
            for (size_t i = first; i < last; ++i) {
                const int cover = std::abs(rowSums[i] >> kAlphaShift);
                covers[i] = alphaOf[static_cast<size_t>(std::min(cover, static_cast<int>(Rasterizer::aa_mask)))];
            }
            for (size_t i = first; i < last;) {
                if (covers[i] == 0) {
                    ++i;
                    continue;
                }
                size_t end = i + 1;
                while (end < last && covers[end] != 0) ++end;
                p.renderer.blend_solid_hspan(run.left + static_cast<int>(i), run.top + row,
                                             static_cast<unsigned>(end - i), color, covers.data() + i);
                i = end;
            }
        }
    }

private:
    // Glyphs larger than this many device pixels are scan-converted at every draw rather than kept.
    static constexpr int64_t kMaxCachedGlyphPixels = 256 * 256;
    // Runs whose box in the clip is larger go through the whole-run path, so that the sums kept for the
    // next draw stay at 2 MB (a line of text across a 4K display at scale 2 is about 3840 × 60).
    static constexpr int64_t kMaxRunPixels = 512 * 1024;
    // About a thousand glyphs of a 14-unit text at scale 2.
    static constexpr size_t kCacheBytes = 4u << 20;

    struct Placed {
        const GlyphOutline* outline;
        float originX;
        bool cached;
    };

    struct Reach {
        double left, top, right, bottom;
    };

    // Where the glyph's vertices can lie in device pixels: its ink bounds (flattened curves keep to their
    // ink) through the matrix, with 1/16 pixel to spare for rounding and the aliased path's 1/256 shift.
    static Reach ReachOf(const GlyphOutline& glyph, float originX, float y, double fontScale, const Matrix& m) {
        const Rect& b = glyph.bounds;
        const double xs[2] = {originX + b.left * fontScale, originX + b.right * fontScale};
        const double ys[2] = {y + b.top * fontScale, y + b.bottom * fontScale};
        Reach r{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (const double px : xs) {
            for (const double py : ys) {
                const double dx = m.scaleX * px + m.skewX * py + m.transX;
                const double dy = m.skewY * px + m.scaleY * py + m.transY;
                r = {std::min(r.left, dx), std::min(r.top, dy), std::max(r.right, dx), std::max(r.bottom, dy)};
            }
        }
        constexpr double kSpare = 1.0 / 16;
        return {r.left - kSpare, r.top - kSpare, r.right + kSpare, r.bottom + kSpare};
    }

    // One glyph alone through the same flattening, transform and clipper as the whole-run path.
    void Scan(const GlyphOutline& glyph, float originX, float y, double fontScale, const Matrix& matrix,
              agg::trans_affine transform, const IRect& clip, GlyphCoverage& out) {
        agg::path_storage path;
        AddGlyphOutline(path, glyph, originX, y, fontScale);
        agg::conv_curve<agg::path_storage> curves(path);
        curves.approximation_scale(FlatteningScale(matrix));
        agg::conv_transform<agg::conv_curve<agg::path_storage>> device(curves, transform);
        Clipper clipper;
        clipper.clip_box(clip.left, clip.top, clip.right, clip.bottom);
        cells.reset();
        AddToCells(device, clipper, cells);
        SumCells(cells, out);
    }

    // Adds the part of coverage inside the run's box.
    void Add(const GlyphCoverage& coverage) {
        const IRect part = coverage.box.Intersect(run);
        if (part.IsEmpty()) return;
        const auto width = static_cast<size_t>(run.Width());
        const auto from = static_cast<size_t>(coverage.box.Width());
        for (int32_t row = part.top; row < part.bottom; ++row) {
            const int32_t* source = coverage.sums.data() + static_cast<size_t>(row - coverage.box.top) * from +
                                    (part.left - coverage.box.left);
            int32_t* to = sums.data() + static_cast<size_t>(row - run.top) * width + (part.left - run.left);
            for (int32_t n = part.Width(); n > 0; --n) *to++ += *source++;
            const auto r = static_cast<size_t>(row - run.top);
            rowFirst[r] = std::min(rowFirst[r], part.left);
            rowLast[r] = std::max(rowLast[r], part.right);
        }
    }

    GlyphCoverageCache cache{kCacheBytes};
    Cells cells;
    GlyphCoverage scratch;
    std::vector<Placed> glyphs;
    IRect run;
    std::vector<int32_t> sums;  // the run's box, row by row
    std::vector<int32_t> rowFirst, rowLast;  // per row of the run, the columns any glyph added to
    std::vector<uint8_t> covers;
};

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
    // A gradient is evaluated per pixel of the whole run; coverage kept per glyph serves solid colours.
    if (paint.gradient && !paint.gradient->colors.empty()) {
        DrawGlyphRun(target, matrix, font, utf8, x, y, paint);
        return;
    }
    const std::lock_guard lock(GlyphDrawing::Mutex());
    GlyphDrawing& drawing = GlyphDrawing::Shared();
    Pipeline p(target, paint.antiAlias);
    if (!drawing.Prepare(target.clip, matrix, font, utf8, x, y)) {
        DrawGlyphRun(target, matrix, font, utf8, x, y, paint);
        return;
    }
    drawing.Accumulate(p, target.clip, matrix, font, y, paint.antiAlias);
    drawing.Blend(p, ToAggPremultiplied(Premultiply(paint.color)));
}

}  // namespace Raster2D::Detail
