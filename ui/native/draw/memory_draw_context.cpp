/*
 * Draws shapes, text and images into a bitmap held in memory and copies finished areas to a
 * window. Callers work in logical units: most methods add the origin, multiply by the bitmap's
 * scale and clip to both the clip rectangle and the buffer before touching pixels. Simple shapes
 * at scale 1 are written pixel by pixel, and many others go through a vector helper that is tied
 * to the current bitmap. Images are blitted when their scale matches the context's and resampled
 * when it does not. SetSize has to provide a bitmap first, as the drawing methods do nothing
 * without pixels.
 */
#include "ui/native/draw/memory_draw_context.h"

#include <algorithm>
#include <cmath>

#include "ui/native/draw/agg_render_helper.h"
#include "ui/native/draw/hot_draw.h"
#include "ui/native/draw/image.h"
#include "ui/native/draw/pixel_blend.h"
#include "ui/native/draw/pixel_blit.h"
#include "ui/native/draw/resample.h"
#include "ui/native/draw/text_drawer.h"

namespace UI {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Edges are inclusive, so an empty result has right = left - 1. For 0..9 and 20..29 the left is 20
// and the right is max(9, 19) = 19, a width of 0 and never a larger negative one.
Rect Intersect(const Rect& a, const Rect& b) noexcept {
    const int32_t left = std::max(a.left, b.left), top = std::max(a.top, b.top);
    return {left, std::max(std::min(a.right, b.right), left - 1), top,
            std::max(std::min(a.bottom, b.bottom), top - 1)};
}

// Adds in 64 bits and clamps, so a rectangle reaching to the limits of int32_t stays there instead
// of wrapping round to the other side.
Rect Offset(const Rect& r, const Point& p) noexcept {
    const auto add = [](int32_t v, int32_t d) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
    };
    return {add(r.left, p.x), add(r.right, p.x), add(r.top, p.y), add(r.bottom, p.y)};
}

Rect Narrow(int64_t left, int64_t right, int64_t top, int64_t bottom) noexcept {
    const auto n = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {n(left), n(right), n(top), n(bottom)};
}

// r shrunk by d on every side, saturating.
Rect Inset(const Rect& r, int64_t d) noexcept {
    return Narrow(int64_t{r.left} + d, int64_t{r.right} - d, int64_t{r.top} + d, int64_t{r.bottom} - d);
}

// Unlike the rectangle overload this does not clamp. The 64-bit sum only keeps the addition itself
// from overflowing.
Point Offset(const Point& a, const Point& b) noexcept {
    return {static_cast<int32_t>(int64_t{a.x} + b.x), static_cast<int32_t>(int64_t{a.y} + b.y)};
}

// A logical 100 x 50 at scale 1.5 becomes 150 x 75 pixels. ResizeBuffer and Reallocate must both
// use this rounding, or the size check would never match and the buffer would be rebuilt on each
// call.
Size PixelSize(const Size& logical, float scale) noexcept {
    return {RoundHalfAway(static_cast<float>(logical.width) * scale),
            RoundHalfAway(static_cast<float>(logical.height) * scale)};
}

// Null for a context that keeps no memory bitmap; the methods that copy from another context then
// draw nothing.
const BaseMemoryDrawContext* AsMemory(const DrawContext& context) noexcept {
    return dynamic_cast<const BaseMemoryDrawContext*>(&context);
}

// The vector path's helper for a context, or null without pixels.
std::shared_ptr<AGGRenderHelperRGBA> VectorHelper(BaseMemoryDrawContext& context) {
    AGGRenderScope scope;
    AGGRenderHelperRGBA::ForDrawContext(scope, context);
    return scope.helper;
}

}  // namespace

BaseMemoryDrawContext::~BaseMemoryDrawContext() {
    // The helper refers to the bitmap's pixels: release it first.
    renderHelperCache.reset();
    bitmap.reset();
}

// ---- size

void BaseMemoryDrawContext::SetSize(const Size& size, float scale) {
    // A bad scale leaves buffer, logical size and clip as they were. Without this check the clip
    // below would change even though ResizeBuffer had refused.
    if (!std::isfinite(scale) || scale <= 0.0f) return;
    ResizeBuffer(size, scale);
    // The clip opens to the whole new area. ResizeBuffer alone leaves the clip as it was, so a
    // caller growing the buffer that way keeps the old limits.
    clipRect = Rect::FromXYWH(0, 0, size.width, size.height);
}

void BaseMemoryDrawContext::ResizeBuffer(const Size& size, float scale) {
    if (!std::isfinite(scale) || scale <= 0.0f) return;
    // With the same pixel size and scale the bitmap is kept, along with what is drawn on it.
    if (!bitmap || bitmap->GetSize() != PixelSize(size, scale) || GetScale() != scale)
        Reallocate(size, scale);
    // Set even when the bitmap is kept, because different logical sizes can round to the same
    // pixels: at scale 0.4, widths 10 and 11 both give 4.
    logicalSize = size;
}

void BaseMemoryDrawContext::Reallocate(const Size& size, float scale) {
    const Size pixels = PixelSize(size, scale);
    // A negative size is raised to 0 here, while logicalSize keeps the value the caller gave.
    bitmap = std::make_shared<Native::DIBSection>(Size{std::max(pixels.width, 0), std::max(pixels.height, 0)},
                                                  scale);
    // The cached helper still refers to the old bitmap's pixels, so it must not survive the
    // replacement.
    renderHelperCache.reset();
    // A new buffer starts as opaque black, whereas Clear passes colour 0. Both use the buffer's
    // own rectangle as the clip, so clipRect does not limit them.
    FillRectPixels(Target(BufferRect()), BufferRect(), kOpaque, 255);
}

void BaseMemoryDrawContext::Clear() {
    if (!HasPixels()) return;
    FillRectPixels(Target(BufferRect()), BufferRect(), 0x00000000u, 255);
}

// ---- state

void BaseMemoryDrawContext::SetClipRect(const Rect& r) {
    // The clip is relative to the buffer, not to the origin, and is kept in logical units. On an
    // area 100 wide, a request for 120..150 gives left 120 and right 99, which is then raised to
    // 119.
    Rect c{std::max(r.left, 0), std::min<int32_t>(r.right, logicalSize.width - 1), std::max(r.top, 0),
           std::min<int32_t>(r.bottom, logicalSize.height - 1)};
    // Outside the area the clip becomes empty just left of (or above) its start.
    c.right = std::max(c.right, c.left - 1);
    c.bottom = std::max(c.bottom, c.top - 1);
    clipRect = c;
}

// Without a bitmap the scale reads as 1, so coordinate conversions still work before SetSize.
float BaseMemoryDrawContext::GetScale() const {
    return bitmap ? bitmap->GetScale() : 1.0f;
}

Rect BaseMemoryDrawContext::BufferRect() const noexcept {
    if (!bitmap) return {};
    return Rect::FromXYWH(0, 0, bitmap->GetSize().width, bitmap->GetSize().height);
}

// The origin is in logical units, so it is added before scaling: x = 10 with an origin of 5 at
// scale 2 lands on (10 + 5) * 2 = 30.
Rect BaseMemoryDrawContext::DeviceRect(const Rect& r) const noexcept {
    return Offset(r, origin).Scale(GetScale());
}

Point BaseMemoryDrawContext::DevicePoint(const Point& p) const noexcept {
    return Offset(p, origin).Scale(GetScale());
}

// Intersecting with the buffer after scaling matters because rounding may push a scaled edge past
// the last pixel. DrawPixel indexes the bitmap directly and relies on this limit.
Rect BaseMemoryDrawContext::DeviceClip() const noexcept {
    return Intersect(clipRect.Scale(GetScale()), BufferRect());
}

// Cuts the clip to the buffer for its callers. Some pass clipRect unscaled, which is valid only
// because they do so at scale 1, where logical and device pixels are the same.
PixelTarget BaseMemoryDrawContext::Target(const Rect& clip) const noexcept {
    if (!HasPixels()) return {nullptr, 0, {}};
    return {bitmap->Bits(), bitmap->Stride(), Intersect(clip, BufferRect())};
}

// ---- shapes

void BaseMemoryDrawContext::FillRect(const Rect& rect, int mode, uint32_t colour, uint8_t alpha) {
    if (!HasPixels()) return;
    // The colour's own top byte is overridden, so translucency comes from the alpha argument
    // alone.
    const uint32_t c = colour | kOpaque;
    const PixelTarget target = Target(DeviceClip());
    const Rect d = DeviceRect(rect);
    if (mode == 1) return FillRectPixels(target, d, c, alpha);
    if (mode != 0) return;
    // round(s) device pixels thick: one logical pixel.
    const int32_t thickness = RoundHalfAway(GetScale());
    // The first ring is drawn whatever the thickness, so a scale that rounds to 0 still gives a
    // frame. At scale 2 one more ring follows, one pixel further in.
    FrameRectPixels(target, d, c, alpha);
    for (int32_t i = 1; i < thickness; ++i) {
        FrameRectPixels(target, Inset(d, i), c, alpha);
    }
}

void BaseMemoryDrawContext::DrawRect(const Rect& r, unsigned width, int mode, uint32_t colour,
                                     uint8_t alpha) {
    if (!HasPixels() || (mode != 0 && mode != 1)) return;
    // Inclusive edges make 0..9 ten wide. Computed in 64 bits so that extreme edges cannot
    // overflow, and checked before the division below, which needs a short side above 0.
    const int64_t w = int64_t{r.right} - r.left + 1, h = int64_t{r.bottom} - r.top + 1;
    if (w <= 0 || h <= 0) return;
    const float s = GetScale();
    // Bands that are thick for the rectangle go to the vector path even at scale 1: width 2 on a
    // short side of 4 gives 0.5 and is vector, on a short side of 10 it gives 0.2 and stays with
    // pixels.
    const bool vector = s != 1.0f || static_cast<float>(width) / static_cast<float>(std::min(w, h)) >= 0.4f;
    if (!vector) {
        const PixelTarget target = Target(clipRect);
        const Rect d = Offset(r, origin);
        const uint32_t c = colour | kOpaque;
        const int k = static_cast<int>(width);
        FillRoundedBandPixels(target, d, k, c, alpha);
        // The interior starts where the band ends: for edges 0..19 and width 3 it is 3..16.
        // Starting further out would blend a translucent colour twice.
        if (mode == 1) FillRectPixels(target, Inset(d, k), c, alpha);
        return;
    }
    // The helper receives the rectangle as the caller gave it, without the origin or scale that
    // the pixel path applies itself.
    const auto helper = VectorHelper(*this);
    if (!helper) return;
    const auto radius = static_cast<float>(width);
    if (mode == 0) {
        helper->StrokeRoundedRect(r, radius, radius, 1.0f, AggColour::From(colour, alpha), 1.0f);
    } else {
        helper->FillRoundedRect(r, radius, radius, AggColour::From(colour, alpha));
    }
}

void BaseMemoryDrawContext::DrawRoundedFrame(const Rect& rect, int radius, int thickness, uint32_t colour,
                                             uint8_t alpha) {
    if (!HasPixels()) return;
    FrameRoundedRectPixels(Target(DeviceClip()), DeviceRect(rect), radius, thickness, colour | kOpaque,
                           alpha);
}

void BaseMemoryDrawContext::DrawLine(const Point& from, const Point& to, uint32_t colour, bool antialias,
                                     uint8_t alpha, float width) {
    if (!HasPixels() || !std::isfinite(width)) return;
    // All three conditions are needed for the pixel path. A line without antialiasing still goes
    // to the vector helper when the scale or the width is not 1.
    if (!antialias && GetScale() == 1.0f && width == 1.0f) {
        return DrawLinePixels(Target(clipRect), Offset(from, origin), Offset(to, origin), colour | kOpaque,
                              alpha);
    }
    const auto helper = VectorHelper(*this);
    if (!helper) return;
    // Pixel centres: a one-pixel line covers whole pixels.
    helper->StrokeLine(static_cast<float>(from.x) + 0.5f, static_cast<float>(from.y) + 0.5f,
                       static_cast<float>(to.x) + 0.5f, static_cast<float>(to.y) + 0.5f, width,
                       AggColour::From(colour, alpha));
}

void BaseMemoryDrawContext::DrawDottedLine(bool vertical, int position, int from, int to, uint32_t colour,
                                           uint8_t alpha) {
    if (!HasPixels()) return;
    if (GetScale() != 1.0f) {
        const auto helper = VectorHelper(*this);
        if (!helper) return;
        const float p = static_cast<float>(position), a = static_cast<float>(from),
                    b = static_cast<float>(to);
        // A vertical line at position 7 from 2 to 10 becomes the points (7, 2) and (7, 10); a
        // horizontal one swaps the two roles.
        const float xs[2] = {vertical ? p : a, vertical ? p : b};
        const float ys[2] = {vertical ? a : p, vertical ? b : p};
        helper->StrokeDashedLine(xs, ys, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, AggColour::From(colour, alpha));
        return;
    }
    // The loop below writes to the bitmap without further checks, so the clip has to be cut to the
    // buffer here.
    const Rect clip = Intersect(clipRect, BufferRect());
    // Along = the line's direction; across = the row (or column) it lies on.
    const int64_t across = int64_t{position} + (vertical ? origin.x : origin.y);
    const int64_t acrossLo = vertical ? clip.left : clip.top, acrossHi = vertical ? clip.right : clip.bottom;
    if (across < acrossLo || across > acrossHi) return;
    const int64_t alongLo = vertical ? clip.top : clip.left, alongHi = vertical ? clip.bottom : clip.right;
    const int64_t start = int64_t{from} + (vertical ? origin.y : origin.x);
    // If the line starts at 3 and the clip at 6, a0 is 6, three past the start, and is moved to 7.
    // The dots then fall on 7, 9, 11, in step with the hidden ones at 3 and 5.
    int64_t a0 = std::max(start, alongLo);
    const int64_t a1 = std::min(int64_t{to} + (vertical ? origin.y : origin.x), alongHi);
    // Dots keep their phase when the start is clipped.
    if ((a0 - start) % 2 != 0) ++a0;
    if (a0 > a1) return;
    const uint32_t c = colour | kOpaque;
    for (int64_t a = a0; a <= a1; a += 2) {
        const int64_t x = vertical ? across : a, y = vertical ? a : across;
        uint32_t& d = bitmap->Bits()[y * bitmap->Stride() + x];
        d = BlendOpaque(d, c, alpha);
    }
}

void BaseMemoryDrawContext::DrawPixel(const Point& p, uint32_t colour, uint8_t alpha) {
    if (!HasPixels()) return;
    // One logical pixel becomes a block of n x n device pixels: (3, 4) at scale 2 with no origin
    // covers x 6..7 and y 8..9.
    const Point corner = DevicePoint(p);
    const int32_t n = RoundHalfAway(GetScale());
    // A scale that rounds to 0 leaves no block to draw.
    if (n <= 0) return;
    const Rect block = Intersect(
        Narrow(corner.x, int64_t{corner.x} + n - 1, corner.y, int64_t{corner.y} + n - 1), DeviceClip());
    const uint32_t c = colour | kOpaque;
    for (int32_t y = block.top; y <= block.bottom; ++y) {
        for (int32_t x = block.left; x <= block.right; ++x) {
            // The row is widened before the multiplication, so the offset is not limited to 32
            // bits.
            uint32_t& d = bitmap->Bits()[static_cast<std::ptrdiff_t>(y) * bitmap->Stride() + x];
            d = BlendOpaque(d, c, alpha);
        }
    }
}

// ---- text

void BaseMemoryDrawContext::DrawTextInRect(TextDrawer& font, const Rect& box, const Point& position,
                                           const String& text, uint32_t colour, uint8_t alpha, int hAlign,
                                           int vAlign) {
    if (!HasPixels()) return;
    // A centred text takes its position as an offset within the box, which already carries the origin.
    const Point anchor{hAlign == 1 ? position.x : position.x + origin.x,
                       vAlign == 1 ? position.y : position.y + origin.y};
    const Rect drawn = font.DrawTextThroughHandle(anchor, text, colour | kOpaque, alpha, clipRect, bitmap,
                                                  hAlign, vAlign, Offset(box, origin));
    // The drawn area comes back in logical units and is scaled for the hook, which takes device
    // pixels. An empty area means no notification.
    if (!IsEmpty(drawn)) OnTextDrawn(text, drawn.Scale(GetScale()));
}

void BaseMemoryDrawContext::DrawText(TextDrawer& font, const Point& position, const String& text,
                                     uint32_t colour, uint8_t alpha) {
    // With both alignments 0 the anchor is simply the position plus the origin.
    DrawTextInRect(font, Rect{}, position, text, colour, alpha, 0, 0);
}

// Does nothing by default; MemoryDrawContext overrides it to notify the observer and mark text.
void BaseMemoryDrawContext::OnTextDrawn(const String&, const Rect&) {}

// ---- images and blits

namespace {

// Falls back to the scale-1 variant, which DrawBitmap then resamples because its scale differs
// from the context's. A variant without pixels counts as missing, but only a null one triggers the
// fallback.
std::shared_ptr<DIBits> VariantFor(const Image& image, float scale) {
    auto variant = image.GetForScale(scale);
    if (!variant && scale != 1.0f) variant = image.GetForScale(1.0f);
    return variant && variant->PixelCount() > 0 ? variant : nullptr;
}

}  // namespace

void BaseMemoryDrawContext::DrawImageInRect(const Image& image, const Rect& source, const Point& destination,
                                            uint8_t alpha) {
    if (const auto variant = VariantFor(image, GetScale())) DrawBitmap(*variant, source, destination, alpha);
}

void BaseMemoryDrawContext::DrawImage(const Image& image, const Point& destination, uint8_t alpha) {
    const auto variant = VariantFor(image, GetScale());
    if (!variant || !std::isfinite(variant->scale) || variant->scale <= 0.0f) return;
    const float k = variant->scale;
    // DrawBitmap wants the source in logical units, so the pixel size is divided by the variant's
    // scale: 48 pixels at scale 2 are 24 units.
    const Rect whole = Rect::FromXYWH(0, 0, RoundHalfAway(static_cast<float>(variant->size.width) / k),
                                      RoundHalfAway(static_cast<float>(variant->size.height) / k));
    DrawBitmap(*variant, whole, destination, alpha);
}

void BaseMemoryDrawContext::ResampleInto(const uint32_t* pixels, int32_t stride, const Size& size,
                                         const Rect& sourcePixels, const Rect& logicalDestination,
                                         uint8_t alpha, int filter) {
    // The source rectangle must already be in source pixels, while the destination is converted
    // here. The bitmap is used unchecked, so callers test HasPixels first.
    ResampleBlit({pixels, stride, size, sourcePixels}, bitmap->Bits(), bitmap->Stride(), bitmap->GetSize(),
                 DeviceRect(logicalDestination), DeviceClip(), true, alpha, filter);
}

void BaseMemoryDrawContext::DrawBitmap(const DIBits& b, const Rect& src, const Point& dst, uint8_t alpha) {
    if (!HasPixels() || b.PixelCount() == 0) return;
    const float s = GetScale();
    // Scales are compared exactly; any difference means resampling.
    if (b.scale != s) {
        if (!std::isfinite(b.scale) || b.scale <= 0.0f) return;
        // The destination takes the source's logical extent: 10..19 drawn at x = 100 covers
        // 100..109, both ends included.
        const Rect logical{dst.x, static_cast<int32_t>(int64_t{dst.x} + src.right - src.left), dst.y,
                           static_cast<int32_t>(int64_t{dst.y} + src.bottom - src.top)};
        return ResampleInto(b.pixels.get(), b.stride, b.size, src.Scale(b.scale), logical, alpha, 0);
    }
    b.BlitTo(src.Scale(s), *bitmap, DevicePoint(dst), alpha, DeviceClip());
}

void BaseMemoryDrawContext::DrawDrawContext(const DrawContext& source, const Rect& src, const Point& dst,
                                            bool blend, uint8_t alpha) {
    const BaseMemoryDrawContext* memory = AsMemory(source);
    if (!HasPixels() || !memory || !memory->HasPixels()) return;
    const Native::DIBSection& section = *memory->bitmap;
    const float sourceScale = memory->GetScale();
    // The source is scaled by its own context's scale and the destination by this one's, so the
    // picture keeps its logical size across the two.
    if (sourceScale != GetScale()) {
        const Rect logical{dst.x, static_cast<int32_t>(int64_t{dst.x} + src.right - src.left), dst.y,
                           static_cast<int32_t>(int64_t{dst.y} + src.bottom - src.top)};
        return ResampleInto(section.Bits(), section.Stride(), section.GetSize(), src.Scale(sourceScale),
                            logical, alpha, 0);
    }
    const Rect pixels = src.Scale(GetScale());
    section.BlitTo({pixels.left, pixels.top},
                   {pixels.right - pixels.left + 1, pixels.bottom - pixels.top + 1}, bitmap, DevicePoint(dst),
                   blend, alpha, DeviceClip());
}

void BaseMemoryDrawContext::DrawDIBSection(const std::shared_ptr<Native::DIBSection>& source, const Rect& src,
                                           const Point& dst, bool blend, uint8_t alpha) {
    if (!HasPixels() || !source) return;
    // The source rectangle is scaled by this context's scale and the section's own is not
    // consulted, so nothing is resampled here. The extent is scaled as a whole: 0..9 at 1.5 gives
    // 10 * 1.5 = 15 pixels.
    const float s = GetScale();
    const auto scaled = [s](int64_t v) { return RoundHalfAway(static_cast<float>(v) * s); };
    source->BlitTo({scaled(src.left), scaled(src.top)},
                   {scaled(int64_t{src.right} - src.left + 1), scaled(int64_t{src.bottom} - src.top + 1)},
                   bitmap, DevicePoint(dst), blend, alpha, DeviceClip());
}

namespace {

// A device-pixel composite: source and destination rectangles clipped together against both buffers and
// the (unscaled) clip.
template <class Composite>
void CompositeAt(const uint32_t* pixels, int32_t stride, const Size& size, const Rect& src, const Point& dst,
                 Native::DIBSection& target, const Rect& clip, Composite composite) {
    // Clipping one rectangle has to shift the other by the same amount, so both are worked out
    // together. Only the destination's corner is passed on, as the source rectangle carries the
    // extent.
    const BlitRects r = AlignBlitAt(src, dst, size, target.GetSize(), clip);
    if (IsEmpty(r.destination)) return;
    composite(BlitArgs{
        pixels, stride, r.source, target.Bits(), target.Stride(), {r.destination.left, r.destination.top}});
}

}  // namespace

void BaseMemoryDrawContext::CompositeDrawContext(const DrawContext& source, const Rect& src, const Point& dst,
                                                 bool ownAlpha, uint8_t alpha) {
    const BaseMemoryDrawContext* memory = AsMemory(source);
    if (!HasPixels() || !memory || !memory->HasPixels()) return;
    const Native::DIBSection& section = *memory->bitmap;
    // Source, destination, origin and clip are all used as device pixels here, with no scale
    // applied, unlike in DrawDrawContext.
    CompositeAt(section.Bits(), section.Stride(), section.GetSize(), src, Offset(dst, origin), *bitmap,
                clipRect, [&](const BlitArgs& args) { CompositeLayerPixels(ownAlpha, args, alpha); });
}

void BaseMemoryDrawContext::CompositeBitmap(const DIBits& b, const Rect& src, const Point& dst,
                                            uint8_t alpha) {
    if (!HasPixels() || b.PixelCount() == 0) return;
    // The bitmap's transparent flag selects the composite, where CompositeDrawContext lets its
    // caller choose with ownAlpha.
    CompositeAt(b.pixels.get(), b.stride, b.size, src, Offset(dst, origin), *bitmap, clipRect,
                [&](const BlitArgs& args) { CompositeBitmapPixels(b.transparent, args, alpha); });
}

void BaseMemoryDrawContext::DrawBitmapScaled(const DIBits& b, const Rect& src, const Rect& dst, uint8_t alpha,
                                             int filter) {
    if (!HasPixels() || b.PixelCount() == 0) return;
    // The source rectangle is taken in the bitmap's own pixels, not scaled by b.scale as in
    // DrawBitmap; the destination is logical and may have any size.
    ResampleInto(b.pixels.get(), b.stride, b.size, src, dst, alpha, filter);
}

// ---- the buffer

std::shared_ptr<DIBits> BaseMemoryDrawContext::Snapshot() const {
    if (!HasPixels()) return nullptr;
    const Size size = bitmap->GetSize();
    auto copy = DIBits::Create(size);
    // Carrying the scale along lets DrawBitmap put the copy back on a context of the same scale
    // without resampling. The copy covers the whole buffer, whatever the clip and origin.
    copy->scale = GetScale();
    BlitPixels(false,
               {bitmap->Bits(),
                bitmap->Stride(),
                Rect::FromXYWH(0, 0, size.width, size.height),
                copy->pixels.get(),
                copy->stride,
                {0, 0}},
               255);
    return copy;
}

// ---- presenting

void MemoryDrawContext::Present(const std::vector<Rect>& rects, Native::WindowHandle window,
                                Native::DeviceContextHandle) {
    // The device context passed in is not used: one is obtained from the presenter, shared by all
    // rectangles and released after the last. Without a presenter nothing is copied, yet the
    // logical size is still invalidated.
    if (Native::BitmapPresenter* presenter = Native::GetBitmapPresenter()) {
        Native::DeviceContextHandle dc = presenter->GetDeviceContext(window);
        for (const Rect& rect : rects)
            PresentRect(rect, window, dc);
        presenter->ReleaseDeviceContext(window, dc);
    }
    InvalidateLogicalSize();
}

void MemoryDrawContext::PresentRect(const Rect& rect, Native::WindowHandle window,
                                    Native::DeviceContextHandle dc) {
    const auto bitmap = GetBitmap();
    Native::BitmapPresenter* presenter = Native::GetBitmapPresenter();
    if (!bitmap || !bitmap->Bits() || !presenter) return;
    const Rect pixels = rect.Scale(GetScale());
    // The source corner equals the rectangle's own corner, so buffer and window positions match
    // apart from the present offset.
    presenter->BlitBitmap(*bitmap, window, dc, GetPresentOffset(), pixels, {pixels.left, pixels.top},
                          GetPresentBounds());
}

void MemoryDrawContext::OnTextDrawn(const String& text, const Rect& deviceRect) {
    // The observer is told whether or not hot draw is on. The colour generator advances here only
    // when a mark is really drawn, and FillRect does not call this hook again.
    NotifyTextDrawn(static_cast<int>(text.Length()));
    if (!HotDrawActive() || !HotdrawTextOnly.load(std::memory_order_relaxed)) return;
    SetClipRect(deviceRect);
    SetOrigin({0, 0});
    FillRect(deviceRect, 1, NextHotDrawColour(), 255);
}

}  // namespace UI
