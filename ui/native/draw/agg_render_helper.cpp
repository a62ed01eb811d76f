// The only file that includes AGG's templates, so their instantiation cost is paid once.
#include "ui/native/draw/agg_render_helper.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <numbers>

#include <agg_arc.h>
#include <agg_basics.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/memory_draw_context.h"

namespace UI {

namespace {

using PixelFormat =
    agg::pixfmt_alpha_blend_rgba<agg::blender_rgba<agg::rgba8, agg::order_bgra>, agg::rendering_buffer>;

agg::rgba8 ToAgg(AggColour c) {
    return agg::rgba8(c.r, c.g, c.b, c.a);
}

constexpr double kPi = std::numbers::pi;

// Appends an arc around (cx, cy) from a1 to a2 (counter-clockwise in AGG's sense) joined to the path.
void AddArc(agg::path_storage& path, double cx, double cy, double radius, double a1, double a2,
            double approximationScale) {
    // The arc is flattened in logical units, before the transform enlarges it; a higher
    // approximation scale gives more and shorter segments.
    agg::arc arc(cx, cy, radius, radius, a1, a2, true);
    arc.approximation_scale(approximationScale);
    // join_path draws on from the current point instead of starting a new figure, so sides and
    // corners form one outline.
    path.join_path(arc);
}

// The closed rounded rectangle between the edges (pixel edges or centres, as the caller decides).
void RoundedRectPath(agg::path_storage& path, double left, double top, double right, double bottom, double a,
                     double b, double approximationScale) {
    // `a` rounds the two left corners and `b` the two right ones. The outline runs from the left
    // edge over the top, right and bottom back to the left, each arc starting where the side
    // before it ends. Radii are used as given, so limiting them is up to the caller.
    path.move_to(left, top + a);
    AddArc(path, left + a, top + a, a, -kPi, -kPi / 2, approximationScale);
    path.line_to(right - b, top);
    AddArc(path, right - b, top + b, b, -kPi / 2, 0, approximationScale);
    path.line_to(right, bottom - b);
    AddArc(path, right - b, bottom - b, b, 0, kPi / 2, approximationScale);
    path.line_to(left + a, bottom);
    AddArc(path, left + a, bottom - a, a, kPi / 2, kPi, approximationScale);
    path.close_polygon();
}

}  // namespace

// AGG's working state, kept behind a pointer so that the header needs no AGG types. The rasterizer
// is reused by all draws of a helper, so its gamma carries over from one to the next.
struct AGGRenderHelperRGBA::Agg {
    agg::rendering_buffer buffer;
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;

    // Device = logical x scale + device origin.
    agg::trans_affine Transform(float scale, const Point& origin) const {
        // Scaling comes first, so the origin must already be in device pixels. At scale 1.5 with
        // an origin of 4, the logical 10 lands on 10 x 1.5 + 4 = 19.
        agg::trans_affine m = agg::trans_affine_scaling(scale);
        m *= agg::trans_affine_translation(origin.x, origin.y);
        return m;
    }
};

AGGRenderHelperRGBA::AGGRenderHelperRGBA(uint32_t* pixels, const Size& size, int32_t stride, float scale)
    : size(size), scale(scale), agg(std::make_unique<Agg>()) {
    // `stride` counts pixels while AGG wants bytes: a row of 100 pixels is 400 bytes. Negative
    // sizes become 0 so they cannot turn into huge unsigned ones.
    agg->buffer.attach(reinterpret_cast<agg::int8u*>(pixels), unsigned(std::max(size.width, 0)),
                       unsigned(std::max(size.height, 0)), stride * 4);
    // Defaults for a helper on bare pixels: the bitmap's full size as clip and no offset.
    // ForDrawContext replaces both.
    clipSource = [size] { return Rect::FromXYWH(0, 0, size.width, size.height); };
    originSource = [] { return Point{}; };
}

AGGRenderHelperRGBA::~AGGRenderHelperRGBA() = default;

void AGGRenderHelperRGBA::ForDrawContext(AGGRenderScope& scope, BaseMemoryDrawContext& context) {
    std::any& cache = context.RenderHelperCache();
    if (!scope.privateHelper) {
        // The pointer form of any_cast gives null for an empty cache or another type instead of
        // throwing.
        if (auto* cached = std::any_cast<std::shared_ptr<AGGRenderHelperRGBA>>(&cache)) {
            scope.helper = *cached;
            return;
        }
    }
    const auto bitmap = context.GetBitmap();
    if (!bitmap || !bitmap->Bits()) {
        // Without pixels the scope ends up with a null helper, so callers must test it before
        // drawing.
        scope.helper.reset();
        return;
    }
    auto helper = std::make_shared<AGGRenderHelperRGBA>(bitmap->Bits(), bitmap->GetSize(), bitmap->Stride(),
                                                        bitmap->GetScale());
    // Read at every draw, so later changes of clip and origin apply without a new helper.
    helper->clipSource = [&context] { return context.GetClipRect().Scale(context.GetScale()); };
    // Both sources hold the context by reference, so the helper may draw only while the context
    // lives. Clip and origin are scaled because the clip box and the translation work in device
    // pixels.
    helper->originSource = [&context] { return context.GetOrigin().Scale(context.GetScale()); };
    // The rendering buffer has only a raw pointer; this share keeps the bitmap's pixels alive as
    // long as the helper.
    helper->pixelOwner = bitmap;
    cache = helper;
    scope.helper = std::move(helper);
}

float AGGRenderHelperRGBA::StrokeOffset(float scale, float width) noexcept {
    // Shifts a stroke's centre line, in logical units, according to whether its device width is
    // odd. At scale 1, width 1 gives (1 + 0) x 0.5 = 0.5, the middle of a pixel, and width 2 gives
    // 0, a pixel edge. At scale 2, width 1 is 2 device pixels wide and gives (0 + 1) x 0.5 = 0.5,
    // one whole device pixel.
    const float parity = static_cast<float>(RoundHalfAway(scale * width) % 2);
    return (parity / scale + std::min(scale - 1.0f, 1.0f)) * 0.5f;
}

void AGGRenderHelperRGBA::SetGamma(float value) {
    // Setting a gamma makes AGG recompute its coverage table, so an unchanged value is skipped.
    // The value stays in force for later draws, including those that take no gamma argument.
    if (value == gamma) return;
    agg->rasterizer.gamma(agg::gamma_power(value));
    gamma = value;
}

// Paints whatever shape the rasterizer holds. The Add methods only load a shape, so this call has
// to follow them before another draw replaces it.
void AGGRenderHelperRGBA::Render(AggColour colour) {
    PixelFormat format(agg->buffer);
    // The base renderer cuts every span to the buffer, so a clip box reaching past the bitmap
    // writes nothing outside it.
    agg::renderer_base<PixelFormat> base(format);
    agg::renderer_scanline_aa_solid<agg::renderer_base<PixelFormat>> solid(base);
    solid.color(ToAgg(colour));
    agg::render_scanlines(agg->rasterizer, agg->scanline, solid);
}

namespace {

// Clip box from the clip source, then the path (or its conversion) through the transform into the rasterizer.
template <class Source>
void AddTransformed(agg::rasterizer_scanline_aa<>& rasterizer, Source& source, agg::trans_affine m,
                    const Rect& clip) {
    // The added 1 takes in the last column and row whole: a right edge of 99 puts the limit at x =
    // 100. Setting the box also clears the rasterizer, so it must come before add_path.
    rasterizer.clip_box(clip.left, clip.top, double(clip.right) + 1, double(clip.bottom) + 1);
    // The transform runs last, after any dashing and stroking, so widths and dash lengths are
    // logical and grow with the scale: width 1 at scale 2 covers 2 device pixels.
    agg::conv_transform<Source> transformed(source, m);
    rasterizer.add_path(transformed);
}

}  // namespace

void AGGRenderHelperRGBA::FillRoundedRect(const Rect& r, float a, float b, AggColour colour) {
    agg::path_storage path;
    // `right` and `bottom` name the last pixels inside, hence the added 1: at scale 1, a rectangle
    // from 0 to 9 fills 10 columns.
    RoundedRectPath(path, r.left, r.top, double(r.right) + 1, double(r.bottom) + 1, a, b, 1.0);
    AddTransformed(agg->rasterizer, path, agg->Transform(scale, originSource()), clipSource());
    Render(colour);
}

void AGGRenderHelperRGBA::StrokeRoundedRect(const Rect& r, float a, float b, float width, AggColour colour,
                                            float gammaValue) {
    // The outline runs through pixel centres, so no 1 is added here. At scale 1 and width 1, a
    // rectangle from 0 to 9 has its line at 0.5 and 9.5 and paints columns 0 and 9.
    const double o = StrokeOffset(scale, width);
    // Radii are held to half the shorter side, as larger arcs would overlap. With sides of 20 and
    // 10, a radius of 8 becomes 5.
    const double half = std::min(double(r.right) - r.left, double(r.bottom) - r.top) / 2;
    agg::path_storage path;
    RoundedRectPath(path, r.left + o, r.top + o, r.right + o, r.bottom + o, std::min<double>(a, half),
                    std::min<double>(b, half), 32.0);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    SetGamma(gammaValue);
    AddTransformed(agg->rasterizer, stroke, agg->Transform(scale, originSource()), clipSource());
    Render(colour);
}

void AGGRenderHelperRGBA::FillCircle(float cx, float cy, float radius, AggColour colour) {
    // The number of segments grows slowly with the radius: 16 gives 4 + 32 = 36. A negative radius
    // counts as 0 here, since its square root would not be a number.
    agg::ellipse ellipse(cx, cy, radius, radius,
                         unsigned(std::max(RoundHalfAway(std::sqrt(std::max(radius, 0.0f))), 0) + 32));
    AddTransformed(agg->rasterizer, ellipse, agg->Transform(scale, originSource()), clipSource());
    Render(colour);
}

void AGGRenderHelperRGBA::StrokeLine(float x1, float y1, float x2, float y2, float width, AggColour colour) {
    agg::path_storage path;
    path.move_to(x1, y1);
    path.line_to(x2, y2);
    // No pixel offset is applied, unlike in StrokeRoundedRect; the line is centred exactly on the
    // given points.
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    AddTransformed(agg->rasterizer, stroke, agg->Transform(scale, originSource()), clipSource());
    Render(colour);
}

void AGGRenderHelperRGBA::StrokeDashedLine(const float xs[2], const float ys[2], float width, float dash,
                                           float gap, float start, float gammaValue, AggColour colour) {
    agg->rasterizer.reset();
    agg::path_storage path;
    path.move_to(xs[0], ys[0]);
    path.line_to(xs[1], ys[1]);
    agg::conv_dash<agg::path_storage> dashed(path);
    dashed.add_dash(dash, gap);
    // Says how far into the pattern the line begins, with the sign dropped. For dash 4, gap 2 and
    // start 3, the first dash is 1 long, then the gap follows.
    dashed.dash_start(std::fabs(start));
    agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dashed);
    stroke.width(width);
    stroke.line_join(agg::miter_join_round);
    // Butt caps end each dash at its exact length; other caps would reach into the gaps.
    stroke.line_cap(agg::butt_cap);
    SetGamma(gammaValue);
    AddTransformed(agg->rasterizer, stroke, agg->Transform(scale, originSource()), clipSource());
    Render(colour);
}

void AGGRenderHelperRGBA::AddTriangle(const float xs[3], const float ys[3]) {
    agg->rasterizer.reset();
    agg::path_storage path;
    path.move_to(xs[0], ys[0]);
    path.line_to(xs[1], ys[1]);
    path.line_to(xs[2], ys[2]);
    // The rasterizer closes the polygon by itself, so the third side needs no line_to.
    AddTransformed(agg->rasterizer, path, agg->Transform(scale, originSource()), clipSource());
}

void AGGRenderHelperRGBA::AddStrokedPolyline(const float xs[3], const float ys[3], float width,
                                             float gammaValue) {
    agg->rasterizer.reset();
    agg::path_storage path;
    path.move_to(xs[0], ys[0]);
    path.line_to(xs[1], ys[1]);
    path.line_to(xs[2], ys[2]);
    // The path stays open, so only the two segments between the three points are stroked.
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    // A corner too sharp for the miter limit is rounded instead of growing a long spike.
    stroke.line_join(agg::miter_join_round);
    stroke.line_cap(agg::butt_cap);
    // Coverage goes through the gamma when the scanlines are swept, so this value must still be
    // set when Render is called.
    SetGamma(gammaValue);
    AddTransformed(agg->rasterizer, stroke, agg->Transform(scale, originSource()), clipSource());
}

}  // namespace UI
