#include "dsp/engines/pitch/resampler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include <immintrin.h>  // SSE2 on every x86-64; AVX2 only in the functions compiled for it

#include "dsp/engines/pitch/resampler_banks.h"
#include "dsp/framework/kernels/windows.h"

namespace DSP {
namespace {

constexpr double kPi = 3.141592653589793;
// The longest record a wrapped read gathers on the stack; our banks have at most 17 taps.
constexpr std::uint32_t kMaxGatheredTaps = 64;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Values 0 … n − 1 (n of 1 to 3) in the low lanes, +0 in the others.
inline __m128 LoadFirst(const float* p, std::uint32_t n) noexcept {
    const __m128 low =
        n == 1 ? _mm_load_ss(p) : _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    return n == 3 ? _mm_movelh_ps(low, _mm_load_ss(p + 2)) : low;
}

// Σ a[i] b[i] as DotProduct answers it, inlined into the reads.
[[gnu::always_inline]] inline float Dot(std::uint32_t count, const float* a, const float* b) noexcept {
    // Sixteen lanes in four vectors (0-3, 4-7, 8-11, 12-15), added in the order of a plain loop over
    // float lanes[16]: GCC gathers such a loop lane by lane.
    __m128 l0 = _mm_setzero_ps(), l1 = _mm_setzero_ps(), l2 = _mm_setzero_ps(), l3 = _mm_setzero_ps();
    std::uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        l0 = _mm_add_ps(l0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
        l1 = _mm_add_ps(l1, _mm_mul_ps(_mm_loadu_ps(a + i + 4), _mm_loadu_ps(b + i + 4)));
        l2 = _mm_add_ps(l2, _mm_mul_ps(_mm_loadu_ps(a + i + 8), _mm_loadu_ps(b + i + 8)));
        l3 = _mm_add_ps(l3, _mm_mul_ps(_mm_loadu_ps(a + i + 12), _mm_loadu_ps(b + i + 12)));
    }
    for (; i + 4 <= count; i += 4)
        l0 = _mm_add_ps(l0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    if (i < count) {
        // The last one to three products into lanes 0-2; the others add +0 × +0, which leaves a lane as
        // it is (a lane that starts at +0 never becomes -0). The loads read no further than the last value.
        l0 = _mm_add_ps(l0, _mm_mul_ps(LoadFirst(a + i, count - i), LoadFirst(b + i, count - i)));
    }
    const __m128 quads = _mm_add_ps(_mm_add_ps(l0, l1), _mm_add_ps(l2, l3));
    // (q0 + q1) + (q2 + q3)
    const __m128 pairs = _mm_add_ps(quads, _mm_shuffle_ps(quads, quads, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

using Float4 = float [[gnu::vector_size(16)]];
using Float8 = float [[gnu::vector_size(32)]];

// Dot(16, a, b) with lanes 0-7 and 8-15 in two eight-lane vectors: each lane's product added to +0 as there,
// the halves added as Dot adds its first and second, third and fourth vectors, then the same reduction.
// Eight-lane vectors only pay in code compiled for AVX2, which is where this is inlined.
[[gnu::always_inline]] inline float Dot16Wide(const float* a, const float* b) noexcept {
    Float8 a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof a0);
    std::memcpy(&a1, a + 8, sizeof a1);
    std::memcpy(&b0, b, sizeof b0);
    std::memcpy(&b1, b + 8, sizeof b1);
    const Float8 zero{};
    const Float8 low = zero + a0 * b0;
    const Float8 high = zero + a1 * b1;
    const Float4 first = __builtin_shufflevector(low, low, 0, 1, 2, 3);
    const Float4 second = __builtin_shufflevector(low, low, 4, 5, 6, 7);
    const Float4 third = __builtin_shufflevector(high, high, 0, 1, 2, 3);
    const Float4 fourth = __builtin_shufflevector(high, high, 4, 5, 6, 7);
    const __m128 quads = static_cast<__m128>((first + second) + (third + fourth));
    const __m128 pairs = _mm_add_ps(quads, _mm_shuffle_ps(quads, quads, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

// Dot with the tap counts of our banks (all but one phase of each has 6 or 16) as constants, so that its
// loops unroll away; the same operations in the same order.
template <bool kWide>
[[gnu::always_inline]] inline float DotOfBank(std::uint32_t count, const float* a, const float* b) noexcept {
    if constexpr (kWide) {
        if (count == 16) return Dot16Wide(a, b);
    }
    if (count == 16) return Dot(16, a, b);
    if (count == 6) return Dot(6, a, b);
    return Dot(count, a, b);
}

}  // namespace

namespace Detail {

std::span<const float> BuiltInBankTaps(const Resampler::DesignParameters& parameters) noexcept {
    if (!parameters.useLength) return {};
    for (const BuiltInResamplerBank& built : BuiltInResamplerBanks()) {
        // Bit for bit: a cut-off or window that differs in its last bit is another design.
        if (built.phases == parameters.phases && built.length == parameters.length &&
            std::bit_cast<std::uint32_t>(built.cutoff) == std::bit_cast<std::uint32_t>(parameters.cutoff) &&
            std::bit_cast<std::uint32_t>(built.beta) == std::bit_cast<std::uint32_t>(parameters.beta))
            return built.taps;
    }
    return {};
}

}  // namespace Detail

std::optional<Resampler::DesignParameters> Resampler::ParametersFor(std::int32_t phaseCount, float halfWidth,
                                                                    float outputRate, float inputRate) {
    if (!(halfWidth > 0.0f) || !(outputRate > 0.0f) || !(inputRate > 0.0f) || phaseCount <= 0)
        return std::nullopt;
    const float ratio = outputRate / inputRate;
    const float e = ratio >= 1.0f ? ratio : 1.0f;
    const float exact = static_cast<float>(phaseCount) * halfWidth * 2.0f * e;
    auto length = static_cast<std::uint32_t>(exact + 0.5f);
    if (length % 2 == 0) ++length;
    DesignParameters parameters;
    parameters.phases = static_cast<std::uint32_t>(phaseCount);
    parameters.length = length;
    parameters.useLength = true;
    parameters.cutoff = std::min(1.0f, 1.0f / e);
    parameters.beta = 12.0f;
    return parameters;
}

void Resampler::Design(float halfWidth, float outputRate, float inputRate) {
    const auto parameters = ParametersFor(phaseCount, halfWidth, outputRate, inputRate);
    if (!parameters) return;
    bank = DesignBank(*parameters);
    halfPhase = 0.5 / bank.phases;
    prototypeLength = parameters->length;
    LayRows();
}

void Resampler::LayRows() {
    rows = nullptr;
    rowStride = rowTaps = 0;
    if (bank.rowStride == 0) return;
    const Record& first = bank.records[1];
    rowTaps = static_cast<std::uint32_t>(first.coefficients.size());
    rowOffset = first.offset;
    rowStride = bank.rowStride;
    rows = bank.taps.data();
}

namespace {

// The prototype a design asks for: an odd length about its centre Z, of which the first half is kept.
struct PrototypeShape {
    std::uint32_t phases, length, centre;

    explicit PrototypeShape(const Resampler::DesignParameters& p)
        : phases(std::max(1u, p.phases)),
          length((p.useLength ? p.length : 16 * phases + 1) | 1u),  // an even length gets one more
          centre(length / 2) {}
    // Where value n of the whole prototype is kept in its first half.
    [[nodiscard]] std::size_t Kept(std::size_t n) const noexcept { return n <= centre ? n : length - 1 - n; }
};

}  // namespace

std::vector<float> Resampler::DesignPrototype(const DesignParameters& p) {
    const PrototypeShape shape(p);
    const auto [phases, length, centre] = shape;

    // sinc(x) with x = (n − Z)·d, the sines by the recurrence sin(x + d) = 2 cos d sin x − sin(x − d).
    // The prototype mirrors about Z bit for bit, so only its first half is kept.
    std::vector<float> h(centre + 1);
    const double d = kPi * p.cutoff / phases;
    const double twoCos = 2.0 * std::cos(d);
    const double x0 = -static_cast<double>(centre) * d;
    double previous = std::sin(x0 - 2.0 * d);
    double current = std::sin(x0 - d);
    for (std::uint32_t n = 0; n < centre; ++n) {
        const double next = twoCos * current - previous;
        previous = current;
        current = next;
        const double x = (static_cast<double>(n) - centre) * d;
        h[n] = static_cast<float>(current / x);
    }
    h[centre] = 1.0f;
    KaiserWindowSymmetric(h, length, p.beta, true);
    double sum = 0.0;
    for (std::size_t n = 0; n < length; ++n)
        sum += h[shape.Kept(n)];
    const auto scale = static_cast<float>(phases / sum);  // every phase then passes 0 Hz at unity
    for (float& v : h)
        v *= scale;
    return h;
}

Resampler::Bank Resampler::DesignBank(const DesignParameters& p) {
    // The shared banks' taps were made when the engine was built; any other bank is designed now.
    if (const std::span<const float> built = Detail::BuiltInBankTaps(p); !built.empty()) {
        Bank bank = LayOutBank(p, {}, built);
        if (!bank.taps.empty()) return bank;
    }
    return LayOutBank(p, DesignPrototype(p), {});
}

Resampler::Bank Resampler::LayOutBank(const DesignParameters& p, std::span<const float> firstHalf,
                                      std::span<const float> laidOut) {
    const PrototypeShape shape(p);
    const auto [phases, length, centre] = shape;
    const auto at = [&](std::size_t n) { return firstHalf[shape.Kept(n)]; };

    Bank bank;
    bank.phases = phases;
    bank.records.resize(phases + 1);
    // Phase k takes every phases-th value of the prototype from its first index r; all of them lie in one
    // block (one allocation instead of one per phase).
    const auto firstIndex = [&](std::uint32_t k) {
        // Floor division equals truncation for the designs we make (Z ≥ P); it keeps short designs,
        // whose Z − k goes negative, inside the prototype.
        const std::int64_t c = static_cast<std::int64_t>(centre) - k;
        const std::int64_t offset = FloorDiv(c, phases);
        return std::pair{offset, c - offset * phases};
    };
    const auto tapCount = [&](std::int64_t r) {
        return r < length ? static_cast<std::size_t>((length - r + phases - 1) / phases) : std::size_t{0};
    };
    // Phases 1 … P − 1 usually share one offset and tap count (0 and P, the centre's, have one tap more):
    // then phase k's taps start at k × rowStride, a cache line apart for 16 taps, and the centre's follow
    // the rows. Otherwise every record follows the one before.
    const std::int64_t innerOffset = firstIndex(1).first;
    const std::size_t innerTaps = tapCount(firstIndex(1).second);
    bool uniform = phases >= 2;
    for (std::uint32_t k = 2; k < phases && uniform; ++k) {
        const auto [offset, r] = firstIndex(k);
        uniform = offset == innerOffset && tapCount(r) == innerTaps;
    }
    bank.rowStride = uniform ? static_cast<std::uint32_t>((innerTaps + 7) / 8 * 8) : 0;
    const auto placeOf = [&](std::uint32_t k, std::size_t packed) {
        if (!uniform) return packed;
        const std::size_t rowsEnd = std::size_t{bank.rowStride} * phases;
        return k == 0        ? rowsEnd
               : k == phases ? rowsEnd + tapCount(firstIndex(0).second)
                             : k * std::size_t{bank.rowStride};
    };
    std::size_t total = 0;
    for (std::uint32_t k = 0; k <= phases; ++k)
        total = std::max(total, placeOf(k, total) + tapCount(firstIndex(k).second));
    if (laidOut.empty()) {
        if (firstHalf.size() != centre + 1) return Bank{};
        bank.designedTaps.assign(total, 0.0f);
        bank.taps = bank.designedTaps;
    } else {
        if (laidOut.size() != total) return Bank{};
        bank.taps = laidOut;
    }
    std::size_t packed = 0;
    for (std::uint32_t k = 0; k <= phases; ++k) {
        const auto [offset, r] = firstIndex(k);
        const std::size_t count = tapCount(r);
        const std::size_t place = placeOf(k, packed);
        if (laidOut.empty()) {
            float* const to = bank.designedTaps.data() + place;
            for (std::size_t i = 0; i < count; ++i)
                to[i] = at(static_cast<std::size_t>(r) + i * phases);
        }
        bank.records[k] = {static_cast<std::int32_t>(offset), bank.taps.subspan(place, count)};
        packed += count;
    }
    bank.leftExtent = static_cast<std::int32_t>(centre / phases);
    bank.rightExtent =
        static_cast<std::int32_t>((phases + length - (centre % phases) - 1) / phases) - bank.leftExtent + 1;
    return bank;
}

float Resampler::DotProduct(std::uint32_t count, const float* a, const float* b) noexcept {
    return Dot(count, a, b);
}

[[gnu::always_inline]] inline Resampler::Split Resampler::Locate(double position) const noexcept {
    const double u = position + halfPhase;
    const double integer = std::floor(u);
    auto phase = static_cast<std::uint32_t>((u - integer) * bank.phases);
    return {static_cast<std::int64_t>(integer), std::min(phase, bank.phases)};
}

float Resampler::DotProductWrapped(std::int64_t position, std::uint32_t phase, const float* ring,
                                   std::uint32_t ringLength) const noexcept {
    const Record& record = bank.records[phase];
    const auto taps = static_cast<std::uint32_t>(record.coefficients.size());
    std::int64_t start = position - record.offset;
    if (start >= 0 && start + taps <= ringLength) return Dot(taps, ring + start, record.coefficients.data());
    start %= static_cast<std::int64_t>(ringLength);
    if (start < 0) start += ringLength;
    // Gathered so that the sum runs in the same order as the direct one: both give the same value.
    float gathered[kMaxGatheredTaps];
    const std::uint32_t n = std::min(taps, kMaxGatheredTaps);
    auto index = static_cast<std::uint32_t>(start);
    for (std::uint32_t i = 0; i < n; ++i) {
        gathered[i] = ring[index];
        if (++index == ringLength) index = 0;
    }
    return Dot(n, gathered, record.coefficients.data());
}

float Resampler::ReadOne(double position, const float* ring, std::uint32_t ringLength) const noexcept {
    if (bank.records.empty() || ringLength == 0) return 0.0f;
    while (position + halfPhase < 0.0)
        position += ringLength;
    const Split s = Locate(position);
    return DotProductWrapped(s.integer, s.phase, ring, ringLength);
}

void Resampler::ReadRun(const float* const* input, std::uint32_t channels, std::uint32_t ringLength,
                        double start, float* const* output, std::uint32_t count, double speed,
                        std::uint64_t firstIndex) const noexcept {
    if (wide) {
        ReadRunAvx2(input, channels, ringLength, start, output, count, speed, firstIndex);
    } else {
        ReadRunBaseline(input, channels, ringLength, start, output, count, speed, firstIndex);
    }
}

void Resampler::ReadRunBaseline(const float* const* input, std::uint32_t channels, std::uint32_t ringLength,
                                double start, float* const* output, std::uint32_t count, double speed,
                                std::uint64_t firstIndex) const noexcept {
    if (count == 0 || bank.records.empty() || ringLength == 0) return;
    if (!RunInside(ringLength, start, count, speed, firstIndex)) {
        ReadWrapped(input, channels, ringLength, start, output, count, speed, firstIndex);
        return;
    }
    const auto first = static_cast<double>(firstIndex);
    for (std::uint32_t k = 0; k < count; ++k)
        ReadInside<false>(Locate(start + (first + k) * speed), input, channels, output, k);
}

namespace {

// Locate's operations for the eight outputs first + k … first + k + 7, each rounded as there, giving for
// each its first ring sample (`at`, which fits in 32 bits inside a ring of at most 2^31 samples) and its row
// (`row`, in floats from the first row); true when all read inner phases, the only ones with rows.
[[gnu::target("avx2"), gnu::always_inline]] inline bool LocateRows8(double k, double first, double start,
                                                                    double speed, double halfPhase,
                                                                    std::uint32_t phases, std::int32_t offset,
                                                                    std::uint32_t stride, std::int32_t* at,
                                                                    std::int32_t* row) noexcept {
    const __m256d count = _mm256_set1_pd(static_cast<double>(phases));
    __m128i integers[2], phaseOf[2];
    for (int half = 0; half < 2; ++half) {
        const __m256d offsets =
            half == 0 ? _mm256_setr_pd(0.0, 1.0, 2.0, 3.0) : _mm256_setr_pd(4.0, 5.0, 6.0, 7.0);
        const __m256d index = _mm256_add_pd(_mm256_set1_pd(first), _mm256_add_pd(_mm256_set1_pd(k), offsets));
        const __m256d position =
            _mm256_add_pd(_mm256_set1_pd(start), _mm256_mul_pd(index, _mm256_set1_pd(speed)));
        const __m256d u = _mm256_add_pd(position, _mm256_set1_pd(halfPhase));
        const __m256d integer = _mm256_round_pd(u, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        integers[half] = _mm256_cvttpd_epi32(integer);
        phaseOf[half] = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(u, integer), count));
    }
    const __m256i phase = _mm256_min_epu32(_mm256_set_m128i(phaseOf[1], phaseOf[0]),
                                           _mm256_set1_epi32(static_cast<std::int32_t>(phases)));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(at),
        _mm256_sub_epi32(_mm256_set_m128i(integers[1], integers[0]), _mm256_set1_epi32(offset)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(row),
                       _mm256_mullo_epi32(phase, _mm256_set1_epi32(static_cast<std::int32_t>(stride))));
    // Phases 1 … P − 1 are those below P − 1 once one less, in unsigned arithmetic.
    const __m256i below = _mm256_sub_epi32(phase, _mm256_set1_epi32(1));
    const __m256i last = _mm256_set1_epi32(static_cast<std::int32_t>(phases - 2));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_min_epu32(below, last), below)) == -1;
}

// Lanes 0 + 1 and 2 + 3 of each four, of x then of y, in each half: the last two sums of Dot's reduction,
// for two outputs' quads per half of each argument.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 SumPairs(__m256 x, __m256 y) noexcept {
    return _mm256_add_ps(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)),
                         _mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Dot16Wide for the eight outputs j whose ring samples start at ring[at[j]] and whose taps at rows[row[j]]:
// the same products and sums, each output's quads gathered into one half of a vector with another's (j and
// j + 4), then the pairs of four outputs at once.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 Dot16Times8(const float* ring, const float* rows,
                                                                      const std::int32_t* at,
                                                                      const std::int32_t* row) noexcept {
    const __m256 zero = _mm256_setzero_ps();
    __m256 quads[4];
    for (int j = 0; j < 4; ++j) {
        const float* a = ring + at[j];
        const float* b = ring + at[j + 4];
        const float* taps = rows + row[j];
        const float* otherTaps = rows + row[j + 4];
        const __m256 low = _mm256_add_ps(zero, _mm256_mul_ps(_mm256_loadu_ps(a), _mm256_loadu_ps(taps)));
        const __m256 high =
            _mm256_add_ps(zero, _mm256_mul_ps(_mm256_loadu_ps(a + 8), _mm256_loadu_ps(taps + 8)));
        const __m256 otherLow =
            _mm256_add_ps(zero, _mm256_mul_ps(_mm256_loadu_ps(b), _mm256_loadu_ps(otherTaps)));
        const __m256 otherHigh =
            _mm256_add_ps(zero, _mm256_mul_ps(_mm256_loadu_ps(b + 8), _mm256_loadu_ps(otherTaps + 8)));
        const __m256 first = _mm256_permute2f128_ps(low, otherLow, 0x20);
        const __m256 second = _mm256_permute2f128_ps(low, otherLow, 0x31);
        const __m256 third = _mm256_permute2f128_ps(high, otherHigh, 0x20);
        const __m256 fourth = _mm256_permute2f128_ps(high, otherHigh, 0x31);
        quads[j] = _mm256_add_ps(_mm256_add_ps(first, second), _mm256_add_ps(third, fourth));
    }
    return SumPairs(SumPairs(quads[0], quads[1]), SumPairs(quads[2], quads[3]));
}

}  // namespace

// The same source compiled for AVX2: the sixteen-tap dot products in two eight-lane vectors with Dot's sums
// in Dot's order, the floor in one rounding instruction, and without FMA in the target nothing fused.
// Inside the ring, outputs are located eight at a time, and reads of inner phases' sixteen-tap rows summed
// eight at a time.
void Resampler::ReadRunAvx2(const float* const* input, std::uint32_t channels, std::uint32_t ringLength,
                            double start, float* const* output, std::uint32_t count, double speed,
                            std::uint64_t firstIndex) const noexcept {
    if (count == 0 || bank.records.empty() || ringLength == 0) return;
    if (!RunInside(ringLength, start, count, speed, firstIndex)) {
        ReadWrapped(input, channels, ringLength, start, output, count, speed, firstIndex);
        _mm256_zeroupper();  // clean upper halves for the SSE code after: GCC adds this only from -O2 on
        return;
    }
    const auto first = static_cast<double>(firstIndex);
    std::uint32_t k = 0;
    // A rising run lies between its first and last positions, which RunInside has checked.
    if (rowStride != 0 && ringLength <= static_cast<std::uint32_t>(INT32_MAX) && speed >= 0.0) {
        // A chunk's places are located first and read back from memory for each channel: kept in registers
        // across the channels, they would be spilled.
        constexpr std::uint32_t kBatch = 8, kChunk = 64;
        alignas(32) std::int32_t at[kChunk];
        alignas(32) std::int32_t row[kChunk];
        bool inner[kChunk / kBatch];
        while (count - k >= kBatch) {
            const std::uint32_t n = std::min(kChunk, (count - k) / kBatch * kBatch);
            for (std::uint32_t b = 0; b < n; b += kBatch)
                inner[b / kBatch] = LocateRows8(k + b, first, start, speed, halfPhase, bank.phases, rowOffset,
                                                rowStride, at + b, row + b);
            for (std::uint32_t c = 0; c < channels; ++c) {
                for (std::uint32_t b = 0; b < n; b += kBatch) {
                    if (!inner[b / kBatch]) continue;
                    if (rowTaps == 16) {
                        _mm256_storeu_ps(output[c] + k + b, Dot16Times8(input[c], rows, at + b, row + b));
                    } else {
                        for (std::uint32_t j = b; j < b + kBatch; ++j)
                            output[c][k + j] = DotOfBank<true>(rowTaps, input[c] + at[j], rows + row[j]);
                    }
                }
            }
            for (std::uint32_t b = 0; b < n; b += kBatch) {
                if (inner[b / kBatch]) continue;
                for (std::uint32_t j = k + b; j < k + b + kBatch; ++j)
                    ReadInside<true>(Locate(start + (first + j) * speed), input, channels, output, j);
            }
            k += n;
        }
    }
    for (; k < count; ++k)
        ReadInside<true>(Locate(start + (first + k) * speed), input, channels, output, k);
    _mm256_zeroupper();  // clean upper halves for the SSE code after: GCC adds this only from -O2 on
}

bool Resampler::RunInside(std::uint32_t ringLength, double start, std::uint32_t count, double speed,
                          std::uint64_t firstIndex) const noexcept {
    const auto first = static_cast<double>(firstIndex);
    const double from = start + first * speed;
    const double end = start + (first + count) * speed;
    return static_cast<std::int64_t>(from) - bank.leftExtent > 0 &&
           static_cast<std::int64_t>(end) + bank.rightExtent + 1 < static_cast<std::int64_t>(ringLength);
}

template <bool kWide>
[[gnu::always_inline]] inline void Resampler::ReadInside(Split s, const float* const* input,
                                                         std::uint32_t channels, float* const* output,
                                                         std::uint32_t k) const noexcept {
    const float* taps = nullptr;
    std::uint32_t n = 0;
    std::int64_t at = 0;
    if (s.phase - 1 < bank.phases - 1 && rowStride != 0) {  // an inner phase: its row
        taps = rows + std::size_t{s.phase} * rowStride;
        n = rowTaps;
        at = s.integer - rowOffset;
    } else {
        const Record& record = bank.records[s.phase];
        taps = record.coefficients.data();
        n = static_cast<std::uint32_t>(record.coefficients.size());
        at = s.integer - record.offset;
    }
    for (std::uint32_t c = 0; c < channels; ++c) {
        output[c][k] = DotOfBank<kWide>(n, input[c] + at, taps);
    }
}

[[gnu::always_inline]] inline void Resampler::ReadWrapped(const float* const* input, std::uint32_t channels,
                                                          std::uint32_t ringLength, double start,
                                                          float* const* output, std::uint32_t count,
                                                          double speed,
                                                          std::uint64_t firstIndex) const noexcept {
    const auto first = static_cast<double>(firstIndex);
    const auto length = static_cast<double>(ringLength);
    for (std::uint32_t k = 0; k < count; ++k) {
        double position = start + (first + k) * speed;
        while (position >= length)
            position -= length;
        while (position + halfPhase < 0.0)
            position += length;
        const Split s = Locate(position);
        for (std::uint32_t c = 0; c < channels; ++c) {
            output[c][k] = DotProductWrapped(s.integer, s.phase, input[c], ringLength);
        }
    }
}

}  // namespace DSP
