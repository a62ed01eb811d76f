/*
 * Draws rectangles, borders, rounded shapes and lines by writing straight into the caller's 32-bit
 * buffer described by PixelTarget. FillRectPixels does the bulk of the work: it clips, then sets
 * or blends whole rows, and the rounded shapes and the horizontal and vertical lines are built
 * from calls to it. Curved edges go pixel by pixel through CoverPixel, while borders and slanted
 * lines blend their own pixels. Clipping comes before every write, because PixelAt checks nothing.
 * Rounded shapes and slanted lines compute in 64 bits and narrow a coordinate only after a clamp
 * or the clip test.
 */
#include "ui/native/draw/pixel_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <emmintrin.h>

#include "ui/native/draw/pixel_blend.h"

namespace UI {

namespace {

// The corner loops run about one step per pixel of radius: a radius from bad input must not stall the UI
// thread. No display needs corners wider than this.
constexpr int kMaxRadius = 1 << 15;

Rect ClipTo(const Rect& r, const Rect& c) noexcept {
    const int32_t left = std::max(r.left, c.left);
    const int32_t top = std::max(r.top, c.top);
    return {left, std::max(std::min(r.right, c.right), left - 1), top,
            std::max(std::min(r.bottom, c.bottom), top - 1)};
}

// Takes 64-bit coordinates so that a point beyond the int32 range is rejected here, before the
// caller narrows it.
bool Inside(const Rect& c, int64_t x, int64_t y) noexcept {
    return c.left <= x && x <= c.right && c.top <= y && y <= c.bottom;
}

// y is widened before the multiplication, since a row offset can outgrow 32 bits. The point must
// already be inside the clip.
uint32_t& PixelAt(const PixelTarget& t, int32_t x, int32_t y) noexcept {
    return t.pixels[static_cast<std::ptrdiff_t>(y) * t.stride + x];
}

// Adding 128 rounds to nearest: 255 x 192 = 48960 gives 191. With m = 256 the value comes back
// unchanged.
uint32_t ScaledChannel(uint32_t value, uint32_t m) noexcept {
    return (value * m + 128u) >> 8;
}

uint32_t SaturatedAdd(uint32_t a, uint32_t b) noexcept {
    return std::min(a + b, 255u);
}

// The coverage blend of the anti-aliased corners, inside the clip only.
void CoverPixel(const PixelTarget& t, int64_t x, int64_t y, uint32_t colour, uint8_t alpha,
                float coverage) noexcept {
    if (!Inside(t.clip, x, y)) return;
    uint32_t& d = PixelAt(t, static_cast<int32_t>(x), static_cast<int32_t>(y));
    // The colour's own top byte is replaced by alpha, which the blend then scales by the coverage.
    d = BlendColorOver(d, (colour & 0x00FFFFFFu) | (uint32_t{alpha} << 24), coverage);
}

// Pins coordinates outside int32 to the nearest limit; a plain cast could wrap them to the other
// side of the picture.
Rect MakeRect(int64_t left, int64_t right, int64_t top, int64_t bottom) noexcept {
    const auto n = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {n(left), n(right), n(top), n(bottom)};
}

}  // namespace

namespace {

// The four straight edges between corners of radius k, each w pixels deep.
void FillStraightEdges(const PixelTarget& t, const Rect& r, int64_t k, int64_t w, uint32_t colour,
                       uint8_t alpha) noexcept {
    // The side strips take the rows between the corners and the top and bottom strips the columns
    // between them, so neighbouring strips share no pixel while w is at most k. With w = 0 each
    // strip ends one before it starts and fills nothing.
    const int64_t l = r.left, rt = r.right, tp = r.top, b = r.bottom;
    FillRectPixels(t, MakeRect(l, l + w - 1, tp + k, b - k), colour, alpha);
    FillRectPixels(t, MakeRect(rt - w + 1, rt, tp + k, b - k), colour, alpha);
    FillRectPixels(t, MakeRect(l + k, rt - k, tp, tp + w - 1), colour, alpha);
    FillRectPixels(t, MakeRect(l + k, rt - k, b - w + 1, b), colour, alpha);
}

}  // namespace

void FillRectPixels(const PixelTarget& t, const Rect& rect, uint32_t colour, uint8_t alpha) noexcept {
    if (!t.pixels) return;
    const Rect r = ClipTo(rect, t.clip);
    if (r.right < r.left || r.bottom < r.top) return;
    if (alpha == 255) {
        for (int32_t y = r.top; y <= r.bottom; ++y)
            std::fill(&PixelAt(t, r.left, y), &PixelAt(t, r.right, y) + 1, colour);
        return;
    }
    // Alpha 0 is not a no-op: with m = 255 channels above 128 lose one level, so 255 becomes 254.
    const uint32_t m = alpha == 0 ? 255u : 256u - alpha;
    // The addend is the same for every pixel, so it is packed once: white at alpha 64 gives
    // 0x40404040.
    uint32_t add = uint32_t{alpha} << 24;
    for (int shift = 0; shift < 24; shift += 8)
        add |= (Detail::Channel(colour, shift) * alpha / 255u) << shift;
    const auto blend = [m, add](uint32_t d) {
        uint32_t result = SaturatedAdd(Detail::Channel(d, 24), Detail::Channel(add, 24)) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            result |= SaturatedAdd(ScaledChannel(Detail::Channel(d, shift), m), Detail::Channel(add, shift))
                      << shift;
        }
        return result;
    };
    // Four pixels at a time: the alpha lane is multiplied by 256, which (x 256 + 128) >> 8 gives back
    // unchanged.
    const __m128i scale = _mm_set_epi16(256, short(m), short(m), short(m), 256, short(m), short(m), short(m));
    const __m128i addend = _mm_set1_epi32(int(add));
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
    // The largest lane is 255 x 256 + 128 = 65408, which still fits 16 unsigned bits. The shift
    // must be the logical one, because such a lane has its top bit set.
    const auto scaled = [&](__m128i half) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(half, scale), round), 8);
    };
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        uint32_t* row = &PixelAt(t, r.left, y);
        const int32_t width = r.right - r.left + 1;
        int32_t x = 0;
        for (; x + 4 <= width; x += 4) {
            auto* p = reinterpret_cast<__m128i*>(row + x);
            const __m128i d = _mm_loadu_si128(p);
            const __m128i packed =
                _mm_packus_epi16(scaled(_mm_unpacklo_epi8(d, zero)), scaled(_mm_unpackhi_epi8(d, zero)));
            // The unsigned saturating add does for sixteen bytes what SaturatedAdd does for one
            // channel, so both loops give the same pixels.
            _mm_storeu_si128(p, _mm_adds_epu8(packed, addend));
        }
        for (; x < width; ++x)
            row[x] = blend(row[x]);
    }
}

void FrameRectPixels(const PixelTarget& t, const Rect& rect, uint32_t colour, uint8_t alpha) noexcept {
    if (!t.pixels) return;
    const Rect& c = t.clip;
    const Rect r = ClipTo(rect, c);
    if (r.right < r.left || r.bottom < r.top) return;
    const auto put = [&](int32_t x, int32_t y) {
        uint32_t& d = PixelAt(t, x, y);
        d = alpha == 255 ? colour : BlendOpaqueWeighted(d, colour, alpha, 256u - alpha);
    };
    // The test uses the unclipped rectangle: an edge cut off by the clip must not reappear along
    // the clip's border.
    const bool top = rect.top >= c.top, bottom = rect.bottom <= c.bottom;
    if (top)
        for (int32_t x = r.left; x <= r.right; ++x)
            put(x, r.top);
    // A rectangle one row high has a single edge row, which must not be blended a second time; the
    // right column below has the same guard for one-column rectangles.
    if (bottom && !(top && r.bottom == r.top))
        for (int32_t x = r.left; x <= r.right; ++x)
            put(x, r.bottom);
    // The columns leave out the rows of drawn top and bottom edges, so corners are blended once.
    const int32_t y0 = top ? r.top + 1 : r.top;
    const int32_t y1 = bottom ? r.bottom - 1 : r.bottom;
    if (rect.left >= c.left)
        for (int32_t y = y0; y <= y1; ++y)
            put(r.left, y);
    if (rect.right <= c.right && !(rect.left >= c.left && r.right == r.left)) {
        for (int32_t y = y0; y <= y1; ++y)
            put(r.right, y);
    }
}

void FillRoundedBandPixels(const PixelTarget& t, const Rect& r, int k, uint32_t colour,
                           uint8_t alpha) noexcept {
    if (!t.pixels || k <= 0) return;
    k = std::min(k, kMaxRadius);
    FillStraightEdges(t, r, k, k, colour, alpha);
    const int64_t l = r.left, rt = r.right, tp = r.top, b = r.bottom;

    // Each corner: the pixel nearest the disc's centre and the outward directions.
    struct Corner {
        int64_t x, y;
        int sx, sy;
    };
    const Corner corners[] = {{l + k - 1, tp + k - 1, -1, -1},
                              {rt - k + 1, tp + k - 1, +1, -1},
                              {l + k - 1, b - k + 1, -1, +1},
                              {rt - k + 1, b - k + 1, +1, +1}};
    // R must be at least k / sqrt(2), about 0.707k, so that no part of the disc lies both R rows
    // and R columns out. Rows below R and columns from R on then cover it all without sharing a
    // pixel. Radius 8 gives R = 6.
    const int R = static_cast<int>(std::ceil(0.75f * static_cast<float>(k)));
    const float kf = static_cast<float>(k);
    for (int i = 0; i < R; ++i) {
        const float centre = static_cast<float>(i) + 0.5f;
        // Half the chord at the middle of row i. As R is at most k, centre stays below k and the
        // root is real. For radius 8, row 0 gives 7.98: seven full pixels and one at coverage
        // 0.98.
        const float e = std::sqrt(kf * kf - centre * centre);
        const int n = static_cast<int>(std::floor(e));
        const float coverage = e - static_cast<float>(n);
        for (const Corner& c : corners) {
            // Row i out from the horizontal centre line: n pixels filled, the next one partly covered.
            const int64_t y = c.y + c.sy * i;
            if (n > 0) {
                // Corners with sx = -1 run leftwards, so the ends are put in order before the
                // fill.
                const int64_t x0 = c.x, x1 = c.x + c.sx * (n - 1);
                FillRectPixels(t, MakeRect(std::min(x0, x1), std::max(x0, x1), y, y), colour, alpha);
            }
            CoverPixel(t, c.x + c.sx * n, y, colour, alpha, coverage);
            // Column i, beyond R rows out: the part of the disc the rows leave.
            if (n >= R) {
                const int64_t x = c.x + c.sx * i;
                if (n > R) {
                    const int64_t y0 = c.y + c.sy * R, y1 = c.y + c.sy * (n - 1);
                    FillRectPixels(t, MakeRect(x, x, std::min(y0, y1), std::max(y0, y1)), colour, alpha);
                }
                CoverPixel(t, x, c.y + c.sy * n, colour, alpha, coverage);
            }
        }
    }
}

void FrameRoundedRectPixels(const PixelTarget& t, const Rect& r, int k, int w, uint32_t colour,
                            uint8_t alpha) noexcept {
    if (!t.pixels || k <= 0) return;
    k = std::min(k, kMaxRadius);
    FillStraightEdges(t, r, k, w, colour, alpha);
    const int64_t l = r.left, rt = r.right, tp = r.top, b = r.bottom;

    struct Centre {
        int64_t x, y;
        int sx, sy;
    };
    // Centres are pixels exactly k in from the edges, so offset k lands on the edge itself.
    const Centre centres[] = {
        {rt - k, tp + k, +1, -1}, {rt - k, b - k, +1, +1}, {l + k, tp + k, -1, -1}, {l + k, b - k, -1, +1}};
    const auto plot = [&](int64_t a, int64_t bOffset, float coverage) {
        for (const Centre& c : centres)
            CoverPixel(t, c.x + c.sx * a, c.y + c.sy * bOffset, colour, alpha, coverage);
    };
    // Wu's circle: walk y outward while the arc is steeper than 45 degrees, mirror for the other half.
    const float kf = static_cast<float>(k);
    int64_t x = k;
    int previous = 0;
    for (int64_t y = 0;; ++y) {
        const float yf = static_cast<float>(y);
        const float e = std::sqrt(kf * kf - yf * yf);
        // Level is the share, in 255ths, that goes to the inner of two neighbouring pixels. Radius
        // 3 at y = 1 has e = 2.83, so level 44: column 3 gets 211 / 255 and column 2 gets 44 /
        // 255.
        const int level = static_cast<int>(std::floor((std::ceil(e) - e) * 255.0f + 0.5f));
        // Level rises while the arc stays within one column and falls when ceil(e) drops, which is
        // the moment to step x inwards.
        if (level < previous) --x;
        if (level < 255) {
            const float outer = static_cast<float>(255 - level) / 255.0f;
            plot(x, y, outer);
            plot(y, x, outer);
        }
        if (level >= 1) {
            const float inner = static_cast<float>(level) / 255.0f;
            plot(x - 1, y, inner);
            plot(y, x - 1, inner);
        }
        previous = level;
        if (y + 1 >= x) break;
    }
}

void DrawLinePixels(const PixelTarget& t, const Point& from, const Point& to, uint32_t colour,
                    uint8_t alpha) noexcept {
    if (!t.pixels) return;
    if (from.y == to.y) {
        return FillRectPixels(t, {std::min(from.x, to.x), std::max(from.x, to.x), from.y, from.y}, colour,
                              alpha);
    }
    if (from.x == to.x) {
        return FillRectPixels(t, {from.x, from.x, std::min(from.y, to.y), std::max(from.y, to.y)}, colour,
                              alpha);
    }
    // Differences are taken in 64 bits, as two int32 coordinates can lie further apart than int32
    // holds. Both are nonzero here, so n is at least 1.
    const int64_t adx = std::llabs(int64_t{to.x} - from.x), ady = std::llabs(int64_t{to.y} - from.y);
    const int64_t n = std::max(adx, ady);
    const int sx = to.x > from.x ? 1 : -1, sy = to.y > from.y ? 1 : -1;
    // Starting both errors at half of n centres the steps of the shorter axis. From (0, 0) to (4,
    // 2) the points are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
    int64_t ex = n / 2, ey = n / 2;
    int64_t x = from.x, y = from.y;
    for (int64_t i = 0; i <= n; ++i) {
        // Points outside the clip are skipped but still stepped over, so clipping never shifts the
        // visible ones.
        if (Inside(t.clip, x, y)) {
            uint32_t& d = PixelAt(t, static_cast<int32_t>(x), static_cast<int32_t>(y));
            d = BlendOpaque(d, colour, alpha);
        }
        ey += ady;
        ex += adx;
        if (ey >= n) y += sy, ey -= n;
        if (ex >= n) x += sx, ex -= n;
    }
}

}  // namespace UI
