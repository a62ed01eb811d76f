/*
 * Draws a rectangle of 32-bit pixels into one of another size, averaging a box of source pixels
 * for each destination pixel (filter 0) or mixing four neighbours (filter 1). Equal sizes go to
 * the plain blit. Otherwise the source is cut to its buffer, the two ratios are computed, and the
 * destination is walked in column strips, with results passing through one store step that copies
 * or blends. DIBits::ScaledCopyTo clamps its rectangles and then takes the box filter without
 * blending. Right and bottom edges are inclusive, so a width is right - left + 1.
 */
#include "ui/native/draw/resample.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/pixel_blend.h"
#include "ui/native/draw/pixel_blit.h"

namespace UI {

namespace {

// If hi is below lo the result is lo, so callers pass an extent of at least 1.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) noexcept {
    return std::max(lo, std::min(v, hi));
}

// Converting an out-of-range float to an integer is undefined, so the ends are handled first. The
// negated comparison also sends NaN to INT32_MIN. The limit, 2147483520, is the largest float
// below 2^31.
int32_t TruncToInt(float v) noexcept {
    if (!(v > -2147483520.0f)) return INT32_MIN;
    if (v > 2147483520.0f) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// The box of source rows (or columns) for destination row j: [s0, s0 + a) with s0 = (j - 0.5) a, cut to whole
// pixels and trimmed to the end nearer its pixel edge when it spans two or more.
struct Span {
    // Both ends are inclusive, so first == last means one pixel.
    int32_t first, last;
};

// With a = 2 and j = 1 the box runs from 1 to 3: lo is 1, hi is 3, and since the box covers
// nothing of pixel 3, hi drops to 2. With a = 1.2 it runs from 0.6 to 1.8, which reaches further
// into pixel 1 than it starts before it, so lo moves up to 1.
Span BoxSpan(int64_t j, float a, int32_t extent) noexcept {
    const float s0 = (static_cast<float>(j) - 0.5f) * a;
    const float s1 = s0 + a;
    int32_t lo = Clamp(TruncToInt(s0), 0, extent - 1);
    int32_t hi = Clamp(TruncToInt(s1), 0, extent - 1);
    // Trimming only a span of two or more pixels leaves at least one to average.
    if (lo != hi) {
        if (s1 - static_cast<float>(hi) < static_cast<float>(hi) - s0) {
            --hi;
        } else {
            ++lo;
        }
    }
    return {lo, hi};
}

// Two neighbouring pixels, the sampling position x, and w, the share of p1.
struct Tap {
    int32_t p0, p1;
    float x, w;
};

// Maps pixel centres onto each other. Enlarging twofold (v = 0.5), i = 3 gives x = 1.25: pixels 1
// and 2 with w = 0.25. At the start x is held at 0, and at the end p1 falls back to p0, so the
// edge pixel is repeated.
Tap BilinearTap(int64_t i, float v, int32_t extent) noexcept {
    const float x = std::max(0.0f, (static_cast<float>(i) + 0.5f - 0.5f / v) * v);
    const int32_t p0 = Clamp(TruncToInt(x), 0, extent - 1);
    return {p0, std::min(p0 + 1, extent - 1), x, x - static_cast<float>(p0)};
}

// Averages a box of source pixels: each channel, alpha included, round(sum x (1 / count)) with ties to even.
class BoxAverager {
public:
    uint32_t operator()(const ResampleSide& s, Span rows, Span cols) noexcept {
        const uint32_t* base = s.pixels + static_cast<std::ptrdiff_t>(s.rect.top) * s.stride + s.rect.left;
        // A box of one pixel is returned unchanged, without any rounding.
        if (rows.first == rows.last && cols.first == cols.last) {
            return base[static_cast<std::ptrdiff_t>(rows.first) * s.stride + cols.first];
        }
        const int64_t count = int64_t{rows.last - rows.first + 1} * (cols.last - cols.first + 1);
        // The channel sums in four 32-bit lanes; boxes whose sums could pass 2^31 take the 64-bit path.
        if (count > INT32_MAX / 255) return LargeBox(base, s.stride, rows, cols, count);
        const __m128i zero = _mm_setzero_si128();
        __m128i sums = zero;
        for (int32_t r = rows.first; r <= rows.last; ++r) {
            const uint32_t* row = base + static_cast<std::ptrdiff_t>(r) * s.stride;
            for (int32_t c = cols.first; c <= cols.last; ++c) {
                const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(row[c]));
                // Widens the four bytes to 32-bit lanes in two steps, which keeps each channel in
                // its own lane.
                sums = _mm_add_epi32(sums, _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
            }
        }
        // The count changes only at the edges of the boxes' pattern: divide once per change.
        if (count != lastCount) lastCount = count, reciprocal = _mm_set1_ps(1.0f / static_cast<float>(count));
        // Scaled and rounded to nearest even in one go, then back to bytes.
        const __m128i levels = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(sums), reciprocal));
        // The two packing steps bring the lanes back to bytes in the same channel order,
        // saturating at 0 and 255.
        const __m128i words = _mm_packs_epi32(levels, levels);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    }

private:
    // Takes boxes of more than 8421504 pixels, where 255 times the count no longer fits a signed
    // 32-bit lane.
    static uint32_t LargeBox(const uint32_t* base, int32_t stride, Span rows, Span cols,
                             int64_t count) noexcept {
        uint64_t sums[4] = {};
        for (int32_t r = rows.first; r <= rows.last; ++r) {
            const uint32_t* row = base + static_cast<std::ptrdiff_t>(r) * stride;
            for (int32_t c = cols.first; c <= cols.last; ++c) {
                for (int k = 0; k < 4; ++k)
                    sums[k] += (row[c] >> (8 * k)) & 0xFFu;
            }
        }
        const float reciprocal = 1.0f / static_cast<float>(count);
        uint32_t q = 0;
        for (int k = 0; k < 4; ++k)
            q |= Detail::RoundToEven(static_cast<float>(sums[k]) * reciprocal) << (8 * k);
        return q;
    }

    // No box has a count of 0, so the first averaged box always sets the reciprocal.
    int64_t lastCount = 0;
    __m128 reciprocal = _mm_setzero_ps();
};

// The weights are products of the distances in each direction and add up to 1. With w = 0.25 both
// ways they are 0.5625, 0.1875, 0.1875 and 0.0625.
uint32_t BilinearValue(const ResampleSide& s, const Tap& ty, const Tap& tx) noexcept {
    const uint32_t* base = s.pixels + static_cast<std::ptrdiff_t>(s.rect.top) * s.stride + s.rect.left;
    const auto at = [&](int32_t r, int32_t c) { return base[static_cast<std::ptrdiff_t>(r) * s.stride + c]; };
    const uint32_t p00 = at(ty.p0, tx.p0), p01 = at(ty.p0, tx.p1), p10 = at(ty.p1, tx.p0),
                   p11 = at(ty.p1, tx.p1);
    const float w00 = (static_cast<float>(tx.p0) + 1.0f - tx.x) * (static_cast<float>(ty.p0) + 1.0f - ty.x);
    const float w01 = tx.w * (static_cast<float>(ty.p0) + 1.0f - ty.x);
    const float w10 = (static_cast<float>(tx.p0) + 1.0f - tx.x) * ty.w;
    const float w11 = tx.w * ty.w;
    uint32_t q = 0;
    for (int k = 0; k < 4; ++k) {
        const auto c = [k](uint32_t p) { return static_cast<float>((p >> (8 * k)) & 0xFFu); };
        const float value = c(p00) * w00 + c(p01) * w01 + c(p10) * w10 + c(p11) * w11;
        // The cap keeps a value rounded past 255 from carrying into the next channel.
        q |= std::min(Detail::RoundToEven(value), 255u) << (8 * k);
    }
    return q;
}

}  // namespace

// A filter other than 0 or 1 draws nothing. Without a clip, only the destination's own bounds
// limit the drawing.
void ResampleBlit(const ResampleSide& source, uint32_t* destination, int32_t destinationStride,
                  const Size& destinationSize, const Rect& d, const std::optional<Rect>& clip, bool blend,
                  uint8_t alpha, int filter) noexcept {
    if (filter != 0 && filter != 1) return;
    if (!source.pixels || !destination || IsEmpty(d)) return;
    const bool clipValid = clip.has_value();
    // 64-bit, because the width of a rectangle with extreme edges can overflow 32 bits.
    const int64_t dw = int64_t{d.right} - d.left + 1, dh = int64_t{d.bottom} - d.top + 1;
    const int64_t sw0 = int64_t{source.rect.right} - source.rect.left + 1;
    const int64_t sh0 = int64_t{source.rect.bottom} - source.rect.top + 1;

    // Compared before the source is cut, so a rectangle reaching outside its buffer is still
    // copied one to one when the sizes match.
    if (sw0 == dw && sh0 == dh) {
        const BlitRects r = AlignBlitRects(source.rect, d, source.size, destinationSize, clip);
        if (IsEmpty(r.destination)) return;
        return BlitPixels(blend,
                          {source.pixels,
                           source.stride,
                           r.source,
                           destination,
                           destinationStride,
                           {r.destination.left, r.destination.top}},
                          alpha);
    }

    // The source within its buffer (columns also within the stride).
    ResampleSide s = source;
    s.rect.left = std::max(s.rect.left, 0);
    s.rect.top = std::max(s.rect.top, 0);
    s.rect.right = std::min({s.rect.right, s.stride - 1, s.size.width - 1});
    s.rect.bottom = std::min(s.rect.bottom, s.size.height - 1);
    if (IsEmpty(s.rect)) return;
    const int32_t sw = s.rect.right - s.rect.left + 1, sh = s.rect.bottom - s.rect.top + 1;
    // Uses the cut source against the full destination: a source 10 wide with 2 columns outside
    // its buffer, drawn 20 wide, gives 8 / 20 = 0.4.
    const float v = static_cast<float>(sw) / static_cast<float>(dw);
    const float a = static_cast<float>(sh) / static_cast<float>(dh);

    // Clipping narrows only the range that is visited. Spans are still counted from d.left and
    // d.top, so a clipped drawing shows the same pixels as a full one.
    int64_t x0 = std::max<int64_t>(d.left, 0),
            x1 = std::min<int64_t>({d.right, destinationStride - 1, destinationSize.width - 1});
    int64_t y0 = std::max<int64_t>(d.top, 0), y1 = std::min<int64_t>(d.bottom, destinationSize.height - 1);
    if (clipValid) {
        x0 = std::max<int64_t>(x0, clip->left), x1 = std::min<int64_t>(x1, clip->right);
        y0 = std::max<int64_t>(y0, clip->top), y1 = std::min<int64_t>(y1, clip->bottom);
    }
    // Without blending, alpha is ignored and the pixel is replaced, its alpha byte included.
    const auto store = [blend, alpha](uint32_t& p, uint32_t q) {
        if (!blend) {
            p = q;
        } else if (alpha == 255) {
            p = BlendOver(p, q);
        } else {
            p = BlendOpaque(p, q, ScaleAlpha(q >> 24, alpha));
        }
    };
    // Columns in strips whose spans are worked out once for every row; the strip lives on the stack.
    constexpr int64_t kStrip = 256;
    BoxAverager box;
    for (int64_t xs = x0; xs <= x1; xs += kStrip) {
        // Columns 0 to 599 give strips 0-255, 256-511 and 512-599, so the arrays below never hold
        // more than 256 entries.
        const int64_t xe = std::min(x1, xs + kStrip - 1);
        Span spans[kStrip];
        Tap taps[kStrip];
        for (int64_t x = xs; x <= xe; ++x) {
            if (filter == 0) {
                spans[x - xs] = BoxSpan(x - d.left, v, sw);
            } else {
                taps[x - xs] = BilinearTap(x - d.left, v, sw);
            }
        }
        for (int64_t y = y0; y <= y1; ++y) {
            const int64_t j = y - d.top;
            uint32_t* row = destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
            if (filter == 0) {
                const Span rows = BoxSpan(j, a, sh);
                for (int64_t x = xs; x <= xe; ++x)
                    store(row[x], box(s, rows, spans[x - xs]));
            } else {
                const Tap ty = BilinearTap(j, a, sh);
                for (int64_t x = xs; x <= xe; ++x)
                    store(row[x], BilinearValue(s, ty, taps[x - xs]));
            }
        }
    }
}

void DIBits::ScaledCopyTo(const Rect& sourceRect, DIBits& target, const Rect& targetRect) const noexcept {
    const DIBits& source = *this;
    if (source.PixelCount() == 0 || target.PixelCount() == 0) return;
    const auto clampTo = [](Rect r, const Size& size) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        // For a rectangle outside the bitmap, right becomes left - 1, a width of zero: left 10 in
        // a width of 4 gives right 9.
        r.right = std::max(std::min(r.right, size.width - 1), r.left - 1);
        r.bottom = std::max(std::min(r.bottom, size.height - 1), r.top - 1);
        return r;
    };
    const Rect s = clampTo(sourceRect, source.size), d = clampTo(targetRect, target.size);
    if (IsEmpty(s) || IsEmpty(d)) return;
    // Reached only when there is something to draw, so an empty copy leaves the target's flag as
    // it was.
    target.transparent = source.transparent;
    ResampleBlit({source.pixels.get(), source.stride, source.size, s}, target.pixels.get(), target.stride,
                 target.size, d, std::nullopt, false, 255, 0);
}

}  // namespace UI
