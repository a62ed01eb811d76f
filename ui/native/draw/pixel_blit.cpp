#include "ui/native/draw/pixel_blit.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "ui/native/draw/pixel_blend.h"

namespace UI {

namespace {

// The rows and columns a blit may touch: the aligned rectangle, cut to both strides and to non-negative
// starts, so a caller's slip cannot write outside a row.
struct BlitSpan {
    int32_t width = 0;
    int32_t height = 0;
};

BlitSpan SpanOf(const BlitArgs& a) noexcept {
    const Rect& s = a.sourceRect;
    if (!a.source || !a.destination || IsEmpty(s) || s.left < 0 || s.top < 0 || a.destinationPoint.x < 0 ||
        a.destinationPoint.y < 0) {
        return {};
    }
    int64_t width = int64_t{s.right} - s.left + 1;
    width = std::min<int64_t>(width, int64_t{a.sourceStride} - s.left);
    width = std::min<int64_t>(width, int64_t{a.destinationStride} - a.destinationPoint.x);
    if (width <= 0) return {};
    return {static_cast<int32_t>(width), static_cast<int32_t>(int64_t{s.bottom} - s.top + 1)};
}

const uint32_t* SourceRow(const BlitArgs& a, int32_t y) noexcept {
    return a.source + static_cast<std::ptrdiff_t>(a.sourceRect.top + y) * a.sourceStride + a.sourceRect.left;
}

uint32_t* DestinationRow(const BlitArgs& a, int32_t y) noexcept {
    return a.destination + static_cast<std::ptrdiff_t>(a.destinationPoint.y + y) * a.destinationStride +
           a.destinationPoint.x;
}

template <class PixelOp>
void ForEachPixel(const BlitArgs& args, PixelOp op) noexcept {
    const BlitSpan span = SpanOf(args);
    for (int32_t y = 0; y < span.height; ++y) {
        const uint32_t* s = SourceRow(args, y);
        uint32_t* d = DestinationRow(args, y);
        for (int32_t x = 0; x < span.width; ++x)
            d[x] = op(d[x], s[x]);
    }
}

void CopyRows(const BlitArgs& args) noexcept {
    const BlitSpan span = SpanOf(args);
    for (int32_t y = 0; y < span.height; ++y) {
        std::memmove(DestinationRow(args, y), SourceRow(args, y), static_cast<std::size_t>(span.width) * 4);
    }
}

// ---- four pixels at a time

// Per-pixel alphas scaled by the blit's alpha exactly as ScaleAlpha does: the integer product is exact in
// single precision, and the conversion rounds to nearest even under the default MXCSR.
__m128i ScaleAlpha4(__m128i alpha32, float alpha) noexcept {
    const __m128 product = _mm_mul_ps(_mm_cvtepi32_ps(alpha32), _mm_set1_ps(alpha));
    return _mm_cvtps_epi32(_mm_mul_ps(product, _mm_set1_ps(Detail::kAlphaScale)));
}

// Spreads four 32-bit weights to the 16-bit channel lanes of two pixels each.
void SpreadWeights(__m128i w32, __m128i& low, __m128i& high) noexcept {
    const __m128i w16 = _mm_packs_epi32(w32, w32);
    const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    low = _mm_unpacklo_epi32(pairs, pairs);
    high = _mm_unpackhi_epi32(pairs, pairs);
}

// (Cs x ws + Cd x wd + 128) >> 8 per channel of four pixels in 16-bit lanes (the alpha byte is not
// meaningful).
__m128i Weighted4(__m128i d, __m128i s, __m128i ws, __m128i wd) noexcept {
    const __m128i zero = _mm_setzero_si128();
    __m128i wsLow, wsHigh, wdLow, wdHigh;
    SpreadWeights(ws, wsLow, wsHigh);
    SpreadWeights(wd, wdLow, wdHigh);
    const __m128i round = _mm_set1_epi16(128);
    const auto half = [&](__m128i sHalf, __m128i dHalf, __m128i wsHalf, __m128i wdHalf) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sHalf, wsHalf), _mm_mullo_epi16(dHalf, wdHalf)),
                          round),
            8);
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), wsLow, wdLow),
                            half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), wsHigh, wdHigh));
}

// s where a = 255, d where a = 0, blended elsewhere.
__m128i SelectByAlpha(__m128i d, __m128i s, __m128i a, __m128i blended) noexcept {
    const __m128i isFull = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
    const __m128i isZero = _mm_cmpeq_epi32(a, _mm_setzero_si128());
    const __m128i keep = _mm_andnot_si128(_mm_or_si128(isFull, isZero), blended);
    return _mm_or_si128(keep, _mm_or_si128(_mm_and_si128(isFull, s), _mm_and_si128(isZero, d)));
}

// WeightedOpaque of four pixels with alpha 255, then the special alphas, as the per-pixel blends do.
__m128i Blend4(__m128i d, __m128i s, __m128i a, __m128i ws) noexcept {
    const __m128i blended = _mm_or_si128(Weighted4(d, s, ws, _mm_sub_epi32(_mm_set1_epi32(255), a)),
                                         _mm_set1_epi32(int(0xFF000000u)));
    return SelectByAlpha(d, s, a, blended);
}

// BlendOver of four pixels: the same single-precision steps in four lanes (the division is exact IEEE in
// both).
__m128i Over4(__m128i d, __m128i s) noexcept {
    const __m128 k = _mm_set1_ps(Detail::kOverScale), full = _mm_set1_ps(255.0f);
    const __m128i as = _mm_srli_epi32(s, 24), ad = _mm_srli_epi32(d, 24);
    const __m128 asF = _mm_cvtepi32_ps(as), adF = _mm_cvtepi32_ps(ad);
    const __m128 restS = _mm_sub_ps(full, asF);
    const __m128i e2 = _mm_cvtps_epi32(_mm_mul_ps(_mm_mul_ps(restS, adF), k));
    const __m128 e2F = _mm_cvtepi32_ps(e2);
    // Lanes with As = 0 may divide by zero here; SelectByAlpha drops them.
    const __m128 x = _mm_div_ps(full, _mm_add_ps(asF, e2F));
    const __m128i ws = _mm_cvtps_epi32(_mm_mul_ps(asF, x));
    const __m128i wd = _mm_cvtps_epi32(_mm_mul_ps(e2F, x));
    const __m128i alpha =
        _mm_cvtps_epi32(_mm_sub_ps(full, _mm_mul_ps(_mm_mul_ps(restS, _mm_sub_ps(full, adF)), k)));
    const __m128i colour = _mm_and_si128(Weighted4(d, s, ws, wd), _mm_set1_epi32(0x00FFFFFF));
    return SelectByAlpha(d, s, as, _mm_or_si128(colour, _mm_slli_epi32(alpha, 24)));
}

// Runs the per-pixel op until the destination is 16-byte aligned and after the last group of four, and the
// four-pixel op in between.
template <class PixelOp, class GroupOp>
void ForEachAligned(const BlitArgs& args, PixelOp pixel, GroupOp group) noexcept {
    const BlitSpan span = SpanOf(args);
    for (int32_t y = 0; y < span.height; ++y) {
        const uint32_t* s = SourceRow(args, y);
        uint32_t* d = DestinationRow(args, y);
        int32_t x = 0;
        for (; x < span.width && (reinterpret_cast<uintptr_t>(d + x) & 15u) != 0; ++x)
            d[x] = pixel(d[x], s[x]);
        for (; x + 4 <= span.width; x += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            auto* dp = reinterpret_cast<__m128i*>(d + x);
            _mm_store_si128(dp, group(_mm_load_si128(dp), sv));
        }
        for (; x < span.width; ++x)
            d[x] = pixel(d[x], s[x]);
    }
}

__m128i AlphaOf(__m128i s) noexcept {
    return _mm_srli_epi32(s, 24);
}

}  // namespace

BlitRects AlignBlitRects(const Rect& source, const Rect& destination, const Size& sourceSize,
                         const Size& destinationSize, const std::optional<Rect>& clip) noexcept {
    const int64_t dx = int64_t{source.left} - destination.left;
    const int64_t dy = int64_t{source.top} - destination.top;
    int64_t sl = source.left, sr = source.right, st = source.top, sb = source.bottom;
    int64_t dl = destination.left, dr = destination.right, dt = destination.top, db = destination.bottom;
    // 1. The source within its buffer; the destination's edges follow.
    if (sl < 0) dl -= sl, sl = 0;
    if (st < 0) dt -= st, st = 0;
    if (sr > sourceSize.width - 1) dr -= sr - (sourceSize.width - 1), sr = sourceSize.width - 1;
    if (sb > sourceSize.height - 1) db -= sb - (sourceSize.height - 1), sb = sourceSize.height - 1;
    // 2. The destination within its buffer and the clip.
    dl = std::max<int64_t>(dl, 0);
    dt = std::max<int64_t>(dt, 0);
    dr = std::min<int64_t>(dr, destinationSize.width - 1);
    db = std::min<int64_t>(db, destinationSize.height - 1);
    if (clip) {
        dl = std::max<int64_t>(dl, clip->left);
        dt = std::max<int64_t>(dt, clip->top);
        dr = std::min<int64_t>(dr, clip->right);
        db = std::min<int64_t>(db, clip->bottom);
    }
    dr = std::max(dr, dl - 1);
    db = std::max(db, dt - 1);
    // 3. The source is the destination moved back by the offset the two had.
    const auto narrow = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const Rect d{narrow(dl), narrow(dr), narrow(dt), narrow(db)};
    return {{narrow(dl + dx), narrow(dr + dx), narrow(dt + dy), narrow(db + dy)}, d};
}

BlitRects AlignBlitAt(const Rect& source, const Point& destination, const Size& sourceSize,
                      const Size& destinationSize, const std::optional<Rect>& clip) noexcept {
    const Rect d{destination.x,
                 static_cast<int32_t>(std::clamp<int64_t>(int64_t{destination.x} + source.right - source.left,
                                                          INT32_MIN, INT32_MAX)),
                 destination.y,
                 static_cast<int32_t>(std::clamp<int64_t>(int64_t{destination.y} + source.bottom - source.top,
                                                          INT32_MIN, INT32_MAX))};
    return AlignBlitRects(source, d, sourceSize, destinationSize, clip);
}

namespace Detail {

void BlitPixelsScalar(bool blend, const BlitArgs& args, uint8_t alpha) noexcept {
    if (alpha == 255) {
        if (!blend) return CopyRows(args);
        return ForEachPixel(args, [](uint32_t d, uint32_t s) { return BlendOpaque(d, s, s >> 24); });
    }
    ForEachPixel(args,
                 [alpha](uint32_t d, uint32_t s) { return BlendOpaque(d, s, ScaleAlpha(s >> 24, alpha)); });
}

void BlitOverScalar(const BlitArgs& args) noexcept {
    ForEachPixel(args, [](uint32_t d, uint32_t s) { return BlendOver(d, s); });
}

void BlitPremultipliedScalar(const BlitArgs& args) noexcept {
    ForEachPixel(args, [](uint32_t d, uint32_t s) { return BlendPremultiplied(d, s, s >> 24); });
}

}  // namespace Detail

void BlitPixels(bool blend, const BlitArgs& args, uint8_t alpha) noexcept {
    if (alpha == 255) {
        if (!blend) return CopyRows(args);
        return ForEachAligned(
            args, [](uint32_t d, uint32_t s) { return BlendOpaque(d, s, s >> 24); },
            [](__m128i d, __m128i s) { return Blend4(d, s, AlphaOf(s), AlphaOf(s)); });
    }
    const float a = alpha;
    ForEachAligned(
        args, [alpha](uint32_t d, uint32_t s) { return BlendOpaque(d, s, ScaleAlpha(s >> 24, alpha)); },
        [a](__m128i d, __m128i s) {
            const __m128i scaled = ScaleAlpha4(AlphaOf(s), a);
            return Blend4(d, s, scaled, scaled);
        });
}

void BlitPremultiplied(const BlitArgs& args) noexcept {
    ForEachAligned(
        args, [](uint32_t d, uint32_t s) { return BlendPremultiplied(d, s, s >> 24); },
        [](__m128i d, __m128i s) { return Blend4(d, s, AlphaOf(s), _mm_set1_epi32(255)); });
}

void CompositeLayerPixels(bool ownAlpha, const BlitArgs& args, uint8_t alpha) noexcept {
    if (alpha != 255) return BlitPixels(true, args, alpha);
    if (!ownAlpha) return CopyRows(args);
    ForEachPixel(args, [](uint32_t d, uint32_t s) { return BlendDoubled(d, s, s >> 24); });
}

void CompositeBitmapPixels(bool transparent, const BlitArgs& args, uint8_t alpha) noexcept {
    if (alpha != 0) return BlitPixels(true, args, alpha);
    if (!transparent) return CopyRows(args);
    // About 1/32767 in single precision: scales the difference of two 15-bit draws to triangular noise.
    const float k2 = 0.000030518509f;
    uint32_t state = 1;
    ForEachPixel(args, [&state, k2](uint32_t d, uint32_t s) {
        const uint32_t as = s >> 24;
        if (as == 255) return s;
        if (as == 0) return d;
        const uint32_t x1 = state * 214013u + 2531011u;
        const uint32_t x2 = x1 * 214013u + 2531011u;
        state = x2;
        const int r1 = static_cast<int>((x1 >> 16) & 0x7FFFu);
        const int r2 = static_cast<int>((x2 >> 16) & 0x7FFFu);
        const float scaled = static_cast<float>(r1 - r2) * 128.0f * k2;
        // Taken as a signed byte: 128 becomes -128.
        const int n = static_cast<int8_t>(static_cast<uint8_t>(static_cast<int>(std::nearbyint(scaled))));
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int sum =
                static_cast<int>(Detail::Channel(s, shift) * as + Detail::Channel(d, shift) * (255u - as)) +
                128 + n;
            result |= (static_cast<uint32_t>(sum >> 8) & 0xFFu) << shift;
        }
        return result;
    });
}

void BlitOver(const BlitArgs& args) noexcept {
    ForEachAligned(
        args, [](uint32_t d, uint32_t s) { return BlendOver(d, s); }, Over4);
}

}  // namespace UI
