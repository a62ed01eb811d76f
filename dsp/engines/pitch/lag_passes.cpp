#include "dsp/engines/pitch/lag_passes.h"

#include <immintrin.h>  // SSE2 in both forms, AVX2 only in the AVX2 helpers

#include <algorithm>
#include <cmath>

namespace DSP::Orvane {
namespace {

constexpr float kPiF = 3.1415927f;
constexpr float kFlush = 1e-30f;

float Shape(float offset, std::uint32_t width) {
    return 0.5f * std::cos(offset * kPiF / static_cast<float>(width)) + 0.5f;
}

// Lags k, k − 1, … eight at a time while the lowest of the eight is at least `lowest` (≥ 9, so that the lags
// read lie below the eight); returns the next lag. From m = low / 2, lags low … low + 7 read
// (r[k/2], r[(k+1)/2]) at offsets (0, 0)(0, 1)(1, 1)(1, 2)(2, 2)(2, 3)(3, 3)(3, 4) when low is even, and
// (0, 1)(1, 1)(1, 2)(2, 2)(2, 3)(3, 3)(3, 4)(4, 4) when it is odd.
[[gnu::target("avx2")]] std::uint32_t SuppressSubharmonicsAvx2(float* r, std::uint32_t k,
                                                               std::uint32_t lowest) {
    const __m256 eighth = _mm256_set1_ps(0.125f), half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps();
    const __m256i evenA = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i evenB = _mm256_setr_epi32(0, 1, 1, 2, 2, 3, 3, 4);  // also the odd case's a
    const __m256i oddB = _mm256_setr_epi32(1, 1, 2, 2, 3, 3, 4, 4);
    for (; k >= lowest + 7; k -= 8) {
        const std::uint32_t low = k - 7;
        const __m256 halves = _mm256_loadu_ps(r + low / 2);
        const bool even = (low & 1) == 0;
        const __m256 a = _mm256_permutevar8x32_ps(halves, even ? evenA : evenB);
        const __m256 b = _mm256_permutevar8x32_ps(halves, even ? evenB : oddB);
        const __m256 value = _mm256_loadu_ps(r + low);
        const __m256 q =
            _mm256_min_ps(_mm256_mul_ps(half, value), _mm256_mul_ps(eighth, _mm256_add_ps(a, b)));
        const __m256 cut = _mm256_cmp_ps(q, zero, _CMP_GT_OQ);
        _mm256_storeu_ps(r + low, _mm256_blendv_ps(value, _mm256_sub_ps(value, q), cut));
    }
    return k;
}

// Lags k … k + 7 stepped from their levels and prior, in the SSE2 form's operations.
[[gnu::target("avx2"), gnu::always_inline]] inline void SmoothEight(const float* r, std::uint32_t k,
                                                                    const LagSmoothers& lags, __m256 level,
                                                                    __m256 p) {
    const __m256 x = _mm256_max_ps(_mm256_setzero_ps(), _mm256_loadu_ps(r + k));
    const __m256 c = _mm256_blendv_ps(_mm256_set1_ps(lags.fall), _mm256_set1_ps(lags.rise),
                                      _mm256_cmp_ps(x, level, _CMP_GT_OQ));
    level = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(x, level), c), level);
    level = _mm256_andnot_ps(_mm256_cmp_ps(level, _mm256_set1_ps(kFlush), _CMP_LT_OQ), level);
    _mm256_storeu_ps(lags.levels + k, level);
    _mm256_storeu_ps(lags.smoothed + k, _mm256_mul_ps(level, p));
    const __m256 relaxed = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), p), _mm256_set1_ps(lags.relax));
    _mm256_storeu_ps(lags.prior + k, _mm256_add_ps(relaxed, p));
}

// Every lag of a row of at least eight, eight at a time. The last group ends at `count`, overlapping the one
// before it, and starts from the values before any group was stored: each lag's result depends only on its
// own values, so the lags both hold get the same result twice.
[[gnu::target("avx2")]] void SmoothLagsAvx2(const float* r, std::uint32_t count, const LagSmoothers& lags) {
    const std::uint32_t last = count - 8;
    const __m256 lastLevels = _mm256_loadu_ps(lags.levels + last);
    const __m256 lastPrior = _mm256_loadu_ps(lags.prior + last);
    for (std::uint32_t k = 0; k < last; k += 8)
        SmoothEight(r, k, lags, _mm256_loadu_ps(lags.levels + k), _mm256_loadu_ps(lags.prior + k));
    SmoothEight(r, last, lags, lastLevels, lastPrior);
}

// A lag's prior p bent by a bump of the given shape: raised to at least 1 + amount × shape, or lowered to at
// most 1 − amount × shape.
template <bool kRaise>
float Bent(float p, float shape, float amount) {
    return kRaise ? std::max(p, shape * amount + 1.0f) : std::min(p, 1.0f - shape * amount);
}

std::int32_t WholeOffset(std::int64_t lag, float at) {
    return static_cast<std::int32_t>(static_cast<float>(lag) - at);
}

// Eight lags from lag q bent from their values p. Their offsets from `at` lie within ±(kSpan + 8), where
// each is the one before plus 1 to far below a unit, so their whole offsets span at most 8: the shapes are
// among the 16 table entries from the first lag's. std::max(p, x) is _mm256_max_ps(x, p) and std::min(p, x)
// is _mm256_min_ps(x, p), NaN and signed zeros included.
template <bool kRaise>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 BentEight(__m256 p, std::int64_t q, float at,
                                                                    float amount, const float* shapes) {
    const __m256i lag = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(q)),
                                         _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i whole = _mm256_cvttps_epi32(_mm256_sub_ps(_mm256_cvtepi32_ps(lag), _mm256_set1_ps(at)));
    const std::int32_t from = _mm256_cvtsi256_si32(whole);
    const __m256i index = _mm256_sub_epi32(whole, _mm256_set1_epi32(from));
    const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(shapes + from), index);
    const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(shapes + from + 8), index);
    const __m256 shape =
        _mm256_blendv_ps(low, high, _mm256_castsi256_ps(_mm256_cmpgt_epi32(index, _mm256_set1_epi32(7))));
    const __m256 scaled = _mm256_mul_ps(shape, _mm256_set1_ps(amount));
    const __m256 one = _mm256_set1_ps(1.0f);
    return kRaise ? _mm256_max_ps(_mm256_add_ps(scaled, one), p)
                  : _mm256_min_ps(_mm256_sub_ps(one, scaled), p);
}

// Lags begin … end − 1 eight at a time where the caller has checked that the table covers every lag's whole
// offset. The last group ends at `end`, overlapping the one before it, and starts from the values before any
// group was stored: the lags both hold get the same value twice. Fewer than eight lags go masked.
template <bool kRaise>
[[gnu::target("avx2")]] void BendAvx2(float* prior, std::int64_t begin, std::int64_t end, float at,
                                      float amount, const float* shapes) {
    if (end - begin < 8) {
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(end - begin)),
                                                  _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256 p = _mm256_maskload_ps(prior + begin, inside);
        _mm256_maskstore_ps(prior + begin, inside, BentEight<kRaise>(p, begin, at, amount, shapes));
        return;
    }
    const std::int64_t last = end - 8;
    const __m256 lastValues = _mm256_loadu_ps(prior + last);
    for (std::int64_t q = begin; q < last; q += 8)
        _mm256_storeu_ps(prior + q, BentEight<kRaise>(_mm256_loadu_ps(prior + q), q, at, amount, shapes));
    _mm256_storeu_ps(prior + last, BentEight<kRaise>(lastValues, last, at, amount, shapes));
}

}  // namespace

void SuppressSubharmonics(float* r, std::uint32_t first, std::uint32_t maxLag, InstructionSet set) noexcept {
    // Lag k reads lags k/2 and (k+1)/2, below it, which the descending loop has not changed yet: every lag's
    // new value comes from the old values. Eight lags at a time (AVX2) while the lags read lie below the
    // eight, then four while they lie below the four (from lag 5 on); std::min(a, b) is _mm_min_ps(b, a),
    // NaN and signed zeros included.
    std::uint32_t k = maxLag;
    if (set == InstructionSet::kAvx2) k = SuppressSubharmonicsAvx2(r, k, std::max(first, 9u));
    const std::uint32_t lowest = std::max(first, 5u);
    const __m128 eighth = _mm_set1_ps(0.125f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    for (; k >= lowest + 3; k -= 4) {
        const std::uint32_t low = k - 3;
        const __m128 halves = _mm_loadu_ps(r + low / 2);  // r[m] … r[m + 3], m = low / 2
        // Lags low … low + 3 read (r[k/2], r[(k+1)/2]): from m (m, m)(m, m+1)(m+1, m+1)(m+1, m+2) when low
        // is even, (m, m+1)(m+1, m+1)(m+1, m+2)(m+2, m+2) when it is odd.
        const bool even = (low & 1) == 0;
        const __m128 a = even ? _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(1, 1, 0, 0))
                              : _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(2, 1, 1, 0));
        const __m128 b = even ? _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(2, 1, 1, 0))
                              : _mm_shuffle_ps(halves, halves, _MM_SHUFFLE(2, 2, 1, 1));
        const __m128 value = _mm_loadu_ps(r + low);
        const __m128 q = _mm_min_ps(_mm_mul_ps(half, value), _mm_mul_ps(eighth, _mm_add_ps(a, b)));
        const __m128 cut = _mm_cmpgt_ps(q, zero);
        _mm_storeu_ps(r + low, _mm_or_ps(_mm_and_ps(cut, _mm_sub_ps(value, q)), _mm_andnot_ps(cut, value)));
    }
    for (; k >= first && k > 0; --k) {
        const float q = std::min(0.125f * (r[k / 2] + r[(k + 1) / 2]), 0.5f * r[k]);
        if (q > 0.0f) r[k] -= q;
    }
}

void SmoothLags(const float* r, std::uint32_t count, const LagSmoothers& lags, InstructionSet set) noexcept {
    if (set == InstructionSet::kAvx2 && count >= 8) {
        SmoothLagsAvx2(r, count, lags);
        return;
    }
    std::uint32_t k = 0;
    // Max with 0 keeps a NaN or −0 input as std::max does, and the flush leaves NaN alone.
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 rise = _mm_set1_ps(lags.rise);
    const __m128 fall = _mm_set1_ps(lags.fall);
    const __m128 flush = _mm_set1_ps(kFlush);
    const __m128 relax = _mm_set1_ps(lags.relax);
    for (; k + 4 <= count; k += 4) {
        const __m128 x = _mm_max_ps(zero, _mm_loadu_ps(r + k));
        __m128 level = _mm_loadu_ps(lags.levels + k);
        const __m128 up = _mm_cmpgt_ps(x, level);
        const __m128 c = _mm_or_ps(_mm_and_ps(up, rise), _mm_andnot_ps(up, fall));
        level = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, level), c), level);
        level = _mm_andnot_ps(_mm_cmplt_ps(level, flush), level);
        _mm_storeu_ps(lags.levels + k, level);
        const __m128 p = _mm_loadu_ps(lags.prior + k);
        _mm_storeu_ps(lags.smoothed + k, _mm_mul_ps(level, p));
        _mm_storeu_ps(lags.prior + k, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, p), relax), p));
    }
    for (; k < count; ++k) {
        const float x = std::max(r[k], 0.0f);
        float level = lags.levels[k];
        level = (x - level) * (x > level ? lags.rise : lags.fall) + level;
        if (level < kFlush) level = 0.0f;
        lags.levels[k] = level;
        const float p = lags.prior[k];
        lags.smoothed[k] = level * p;
        lags.prior[k] = (1.0f - p) * lags.relax + p;
    }
}

void ClearPeak(float* v, std::uint32_t peak, std::uint32_t end) noexcept {
    // Each scan compares only lags that neither zeroes, so both ends are found first and the lags between
    // them zeroed after.
    const auto p = static_cast<std::int64_t>(peak);
    const auto e = static_cast<std::int64_t>(end);
    // Downwards lags p … p − 4 (from 1 on), then on while each lies above the one below it.
    std::int64_t low = p - 5;
    while (low >= 1 && v[low] > v[low - 1])
        --low;
    low = std::max<std::int64_t>(low + 1, 1);
    std::int64_t high = p;
    if (p + 1 < e) {
        // Upwards lags p … p + 4 (below end − 1), then on while each lies above the one after it.
        std::int64_t k = std::min(p + 6, e);
        while (k < e && v[k - 1] > v[k])
            ++k;
        high = k - 2;
        low = std::min(low, p);  // lag 0 too, which only this pass reaches
    }
    std::fill(v + low, v + std::max(low, high + 1), 0.0f);
}

PriorBump::PriorBump(std::uint32_t w) noexcept : width(w) {
    for (std::int32_t o = -kSpan; o <= kSpan; ++o)
        shapes[static_cast<std::size_t>(o + kSpan)] = Shape(static_cast<float>(o), width);
}

void PriorBump::BendAround(float* prior, std::uint32_t count, std::uint32_t peak, float t, float raise,
                           float cut, InstructionSet set) const noexcept {
    if (set == InstructionSet::kAvx2) {
        BendAroundAvx2(prior, count, peak, t, raise, cut);
    } else {
        BendAroundBody<false>(prior, count, peak, t, raise, cut);
    }
}

void PriorBump::BendAroundAvx2(float* prior, std::uint32_t count, std::uint32_t peak, float t, float raise,
                               float cut) const noexcept {
    BendAroundBody<true>(prior, count, peak, t, raise, cut);
}

template <bool kWide>
inline void PriorBump::BendAroundBody(float* prior, std::uint32_t count, std::uint32_t peak, float t,
                                      float raise, float cut) const noexcept {
    const auto i = static_cast<std::int64_t>(peak);
    Bend<kWide, true>(prior, count, i, t, raise);
    Bend<kWide, false>(prior, count, i / 2, 0.5f * t, cut);
    Bend<kWide, false>(prior, count, 2 * i, 2.0f * t, cut);
}

template <bool kWide, bool kRaise>
inline void PriorBump::Bend(float* prior, std::uint32_t count, std::int64_t centre, float at,
                            float amount) const noexcept {
    const auto d = static_cast<std::int64_t>(width);
    const std::int64_t begin = std::max<std::int64_t>(0, centre - d + 1);
    const std::int64_t end = std::min<std::int64_t>(centre + d, count);
    if (begin >= end) return;
    const float* table = shapes.data() + kSpan;
    // The whole offset never falls as the lag rises, so its ends say whether the table covers every lag.
    if (WholeOffset(begin, at) < -kSpan || WholeOffset(end - 1, at) > kSpan) {
        for (std::int64_t q = begin; q < end; ++q) {
            const std::int32_t whole = WholeOffset(q, at);
            const float shape =
                whole >= -kSpan && whole <= kSpan ? table[whole] : Shape(static_cast<float>(whole), width);
            prior[q] = Bent<kRaise>(prior[q], shape, amount);
        }
        return;
    }
    if constexpr (kWide) {
        BendAvx2<kRaise>(prior, begin, end, at, amount, table);
    } else {
        for (std::int64_t q = begin; q < end; ++q)
            prior[q] = Bent<kRaise>(prior[q], table[WholeOffset(q, at)], amount);
    }
}

}  // namespace DSP::Orvane
