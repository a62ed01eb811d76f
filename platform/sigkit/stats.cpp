#include "platform/sigkit/stats.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include <immintrin.h>  // SSE2, part of every x86-64; AVX2 only in MaxIndexAvx2

namespace SigKit {
namespace {

double SumOf(const float* values, std::size_t count) noexcept {
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

template <class Better>
std::optional<Extremum> Search(const float* values, std::size_t count, Better better) noexcept {
    if (count == 0) return std::nullopt;
    Extremum best{values[0], 0};
    for (std::size_t i = 1; i < count; ++i) {
        if (better(values[i], best.value)) best = {values[i], static_cast<std::uint32_t>(i)};
    }
    return best;
}

}  // namespace

std::optional<float> Sum(const float* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    return static_cast<float>(SumOf(values, count));
}

std::optional<double> Sum(const double* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

std::optional<float> Mean(const float* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    return static_cast<float>(SumOf(values, count) / static_cast<double>(count));
}

std::optional<float> StdDev(const float* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    if (count == 1) return 0.0f;
    // Two passes: the mean first, then the squared deviations, which keeps a large offset from cancelling
    // the spread away.
    const double mean = SumOf(values, count) / static_cast<double>(count);
    double squares = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double deviation = values[i] - mean;
        squares += deviation * deviation;
    }
    return static_cast<float>(std::sqrt(squares / static_cast<double>(count - 1)));
}

std::optional<float> Dot(const float* a, const float* b, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(a[i]) * b[i];
    return static_cast<float>(sum);
}

std::optional<float> NormL2(const float* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(values[i]) * values[i];
    return static_cast<float>(std::sqrt(sum));
}

std::optional<Extremum> MaxIndex(const float* values, std::size_t count) noexcept {
    const auto greater = [](float candidate, float best) { return candidate > best; };
    // A NaN first is kept by the scan (nothing compares above it); short inputs gain nothing from lanes.
    if (count < 8 || std::isnan(values[0])) return Search(values, count, greater);
    // Eight lanes in two chains of four, each lane the scan over every eighth value from values[0] (a last
    // group of four goes to the first chain); of their winners the largest, the lower index on a tie (−0 and
    // +0 tie as they do in the scan), is the first largest value. Two chains keep two compare-and-select
    // steps in flight where one chain waits on its own result.
    const auto step = [](__m128 v, __m128i at, __m128& best, __m128i& bestIndex) {
        const __m128 above = _mm_cmpgt_ps(v, best);
        const __m128i aboveBits = _mm_castps_si128(above);
        best = _mm_or_ps(_mm_and_ps(above, v), _mm_andnot_ps(above, best));
        bestIndex = _mm_or_si128(_mm_and_si128(aboveBits, at), _mm_andnot_si128(aboveBits, bestIndex));
    };
    __m128 best[2] = {_mm_set1_ps(values[0]), _mm_set1_ps(values[0])};
    __m128i bestIndex[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
    __m128i index = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4), eight = _mm_set1_epi32(8);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        step(_mm_loadu_ps(values + i), index, best[0], bestIndex[0]);
        step(_mm_loadu_ps(values + i + 4), _mm_add_epi32(index, four), best[1], bestIndex[1]);
        index = _mm_add_epi32(index, eight);
    }
    if (i + 4 <= count) {
        step(_mm_loadu_ps(values + i), index, best[0], bestIndex[0]);
        i += 4;
    }
    alignas(16) float laneValues[8];
    alignas(16) std::int32_t laneIndices[8];
    for (int chain = 0; chain < 2; ++chain) {
        _mm_store_ps(laneValues + 4 * chain, best[chain]);
        _mm_store_si128(reinterpret_cast<__m128i*>(laneIndices + 4 * chain), bestIndex[chain]);
    }
    Extremum result{laneValues[0], static_cast<std::uint32_t>(laneIndices[0])};
    for (int lane = 1; lane < 8; ++lane) {
        const auto at = static_cast<std::uint32_t>(laneIndices[lane]);
        if (laneValues[lane] > result.value || (laneValues[lane] == result.value && at < result.index))
            result = {laneValues[lane], at};
    }
    for (; i < count; ++i) {
        if (greater(values[i], result.value)) result = {values[i], static_cast<std::uint32_t>(i)};
    }
    return result;
}

std::optional<Extremum> MaxIndexAvx2(const float* values, std::size_t count) noexcept {
    if (count < 16 || std::isnan(values[0])) return MaxIndex(values, count);
    // The largest value in two chains of eight lanes (a last group of eight goes to the first chain), which
    // a NaN never becomes: _mm256_max_ps(v, best) keeps best where v is NaN, and values[0] is none. Then the
    // first value equal to it (−0 and +0 alike, as in the scan) is the first largest. Short rows gain from
    // this over tracking indices in the lanes: the search stops at the peak, and no indices are reduced.
    __m256 best[2] = {_mm256_set1_ps(values[0]), _mm256_set1_ps(values[0])};
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        best[0] = _mm256_max_ps(_mm256_loadu_ps(values + i), best[0]);
        best[1] = _mm256_max_ps(_mm256_loadu_ps(values + i + 8), best[1]);
    }
    if (i + 8 <= count) {
        best[0] = _mm256_max_ps(_mm256_loadu_ps(values + i), best[0]);
        i += 8;
    }
    __m256 top = _mm256_max_ps(best[0], best[1]);
    top = _mm256_max_ps(top, _mm256_permute2f128_ps(top, top, 1));
    top = _mm256_max_ps(top, _mm256_shuffle_ps(top, top, _MM_SHUFFLE(1, 0, 3, 2)));
    top = _mm256_max_ps(top, _mm256_shuffle_ps(top, top, _MM_SHUFFLE(2, 3, 0, 1)));
    float largest = _mm256_cvtss_f32(top);
    for (; i < count; ++i) {
        if (values[i] > largest) largest = values[i];
    }
    const __m256 target = _mm256_set1_ps(largest);
    std::size_t at = 0;
    for (; at + 8 <= count; at += 8) {
        const int equal = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(values + at), target, _CMP_EQ_OQ));
        if (equal != 0) {
            at += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(equal)));
            return Extremum{values[at], static_cast<std::uint32_t>(at)};
        }
    }
    while (values[at] != largest)
        ++at;
    return Extremum{values[at], static_cast<std::uint32_t>(at)};
}

std::optional<Extremum> MinIndex(const float* values, std::size_t count) noexcept {
    return Search(values, count, [](float candidate, float best) { return candidate < best; });
}

std::optional<float> Max(const float* values, std::size_t count) noexcept {
    const auto found = MaxIndex(values, count);
    if (!found) return std::nullopt;
    return found->value;
}

std::optional<float> Min(const float* values, std::size_t count) noexcept {
    const auto found = MinIndex(values, count);
    if (!found) return std::nullopt;
    return found->value;
}

std::optional<double> Min(const double* values, std::size_t count) noexcept {
    if (count == 0) return std::nullopt;
    double smallest = values[0];
    for (std::size_t i = 1; i < count; ++i) {
        if (values[i] < smallest) smallest = values[i];
    }
    return smallest;
}

}  // namespace SigKit
