#pragma once

// Double-precision IIR filters of the kit: a direct form of order n, or a cascade of n second-order
// sections. The state lives in a caller-owned buffer whose size IirBufferSize gives: set-up runs on the
// message thread, filtering and delay-line changes on the audio thread (they never allocate).
//
// Taps are normalised by a0 at set-up:
//   direct form, order n:  2n + 2 taps b0 … bn, a0 … an;
//   biquad cascade of n:   6n taps, per section b0, b1, b2, a0, a1, a2.
// Both run as transposed direct form II; the delay line holds n values (direct form) or 2 per section.
// IirSection and IirSectionPair run a state's sections, with the same operations, in a loop of the
// caller's own beside other work.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace SigKit {

enum class IirKind : std::int32_t {
    kDirectForm = 0,
    kBiquadCascade = 1,
};

/// Opaque; lives inside the caller's buffer.
struct IirState;

/// Bytes of buffer that IirInit needs for this kind and order (sections); 0 for an order of 0 or one
/// whose buffer would not fit in memory (2^20 is the largest accepted).
[[nodiscard]] std::size_t IirBufferSize(IirKind kind, std::uint32_t order) noexcept;

/// Sets up a filter in `buffer` (at least IirBufferSize bytes, any alignment) from `taps`, with the delay
/// line from `delayLine` or zero when it is null. Returns the state inside the buffer, or nullptr when an
/// argument is null, the order is 0 or too large, or an a0 is 0 (such a filter has no output).
[[nodiscard]] IirState* IirInit(IirKind kind, std::uint32_t order, const double* taps,
                                const double* delayLine, void* buffer) noexcept;
/// As above, from single-precision taps (widened exactly).
[[nodiscard]] IirState* IirInit(IirKind kind, std::uint32_t order, const float* taps, const double* delayLine,
                                void* buffer) noexcept;

/// Number of delay-line values of the state: n for a direct form, 2n for a cascade.
[[nodiscard]] std::uint32_t IirDelayLineLength(const IirState& state) noexcept;

/// Loads the delay line from `values` (IirDelayLineLength of them), or zeroes it when `values` is null.
void IirSetDelayLine(IirState& state, const double* values) noexcept;

/// Filters `count` samples in place, carrying the delay line over from the previous call.
void IirFilterInPlace(double* samples, std::size_t count, IirState& state) noexcept;

/// One second-order section (taps divided by a0) with its two delays: the operations IirFilterInPlace
/// performs per sample and section, for a loop of the caller's own that runs several filters side by side
/// with their delays in registers. None of them may be fused into a multiply-add.
struct IirSection {
    double b0, b1, b2, a1, a2;
    double z0, z1;

    [[gnu::always_inline]] double Step(double x) noexcept {
        const double y = b0 * x + z0;
        z0 = b1 * x - a1 * y + z1;
        z1 = b2 * x - a2 * y;
        return y;
    }
};

/// Two sections in cascade in one register pair, the second a sample behind the first: per section and
/// sample the operations of IirSection, in half the instructions, for a loop limited by how many it can
/// issue rather than by the sections' own chains. Prime takes the first sample, Step each further one,
/// Drain finishes the last.
class IirSectionPair {
public:
    IirSectionPair(const IirSection& first, const IirSection& second) noexcept
        : b0(_mm_set_pd(second.b0, first.b0)),
          b1(_mm_set_pd(second.b1, first.b1)),
          b2(_mm_set_pd(second.b2, first.b2)),
          a1(_mm_set_pd(second.a1, first.a1)),
          a2(_mm_set_pd(second.a2, first.a2)),
          z0(_mm_set_pd(second.z0, first.z0)),
          z1(_mm_set_pd(second.z1, first.z1)) {}

    /// The first section alone on the first sample x.
    [[gnu::always_inline]] void Prime(double x) noexcept {
        IirSection section = First();
        waiting = section.Step(x);
        z0 = _mm_move_sd(z0, _mm_set_sd(section.z0));
        z1 = _mm_move_sd(z1, _mm_set_sd(section.z1));
    }
    /// The first section on x beside the second on the sample before: the cascade's output for that one.
    [[gnu::always_inline]] double Step(double x) noexcept {
        const __m128d in = _mm_set_pd(waiting, x);
        const __m128d y = _mm_add_pd(_mm_mul_pd(b0, in), z0);
        z0 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(b1, in), _mm_mul_pd(a1, y)), z1);
        z1 = _mm_sub_pd(_mm_mul_pd(b2, in), _mm_mul_pd(a2, y));
        waiting = _mm_cvtsd_f64(y);
        return _mm_cvtsd_f64(_mm_unpackhi_pd(y, y));
    }
    /// The second section alone: the cascade's output for the last sample; both sections are then level.
    [[gnu::always_inline]] double Drain() noexcept {
        IirSection section = Second();
        const double y = section.Step(waiting);
        z0 = _mm_unpacklo_pd(z0, _mm_set_sd(section.z0));
        z1 = _mm_unpacklo_pd(z1, _mm_set_sd(section.z1));
        return y;
    }

    /// The sections with their delays (while level, as a cascade of the two would have left them).
    [[nodiscard]] IirSection First() const noexcept {
        return {Low(b0), Low(b1), Low(b2), Low(a1), Low(a2), Low(z0), Low(z1)};
    }
    [[nodiscard]] IirSection Second() const noexcept {
        return {High(b0), High(b1), High(b2), High(a1), High(a2), High(z0), High(z1)};
    }

private:
    static double Low(__m128d v) noexcept { return _mm_cvtsd_f64(v); }
    static double High(__m128d v) noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

    __m128d b0, b1, b2, a1, a2;
    __m128d z0, z1;
    double waiting = 0.0;  // the first section's output for the second to take next
};

/// The second-order sections the state runs: its order for a cascade, 1 for a direct form of order 2 (the
/// same taps and delays in the same places), 0 for any other direct form.
[[nodiscard]] std::uint32_t IirSectionCount(const IirState& state) noexcept;
/// Section `index` (below IirSectionCount) with its delays.
[[nodiscard]] IirSection IirGetSection(const IirState& state, std::uint32_t index) noexcept;
/// Stores the delays of `section` as those of section `index`, as filtering through it would have left them.
void IirSetSectionDelays(IirState& state, std::uint32_t index, const IirSection& section) noexcept;

}  // namespace SigKit
