#pragma once

// Real single-precision FFTs of power-of-two sizes N = 2^order, in the packed layout every spectrum of the
// system uses: N + 2 floats holding bins 0 … N/2 as (re, im) pairs, the imaginary parts of bins 0 and N/2
// exactly 0. The forward transform does not scale; the inverse divides by N, so forward then inverse
// returns the input.
//
// Set-up follows three steps, all off the audio path: QueryRealFftSizes gives the byte sizes of the setup
// buffer, of a temporary buffer for initialisation and of the work buffer; InitRealFft plans the transform
// into the setup buffer (FFTW planning, serialised process-wide, since FFTW's planner is not thread-safe);
// ReleaseRealFft undoes it before the setup buffer is freed. The transforms themselves allocate, lock and
// plan nothing and may run on any thread, several at once as long as each has its own work buffer.
// The planner lock only covers this kit: code that plans with FFTW directly must not run beside it.

#include <cstdint>
#include <optional>

namespace SigKit {

/// Largest order the kit plans: the work buffer of 2^27 points already takes a gigabyte.
inline constexpr std::uint32_t kMaxFftOrder = 27;

struct RealFftSizes {
    std::uint32_t setupBytes = 0;
    std::uint32_t initBytes = 0;
    std::uint32_t workBytes = 0;
};

/// Opaque; lives inside the caller's setup buffer.
struct RealFftSetup;

enum class FftStatus {
    kOk,
    kNullArgument,  // no setup, source, destination or work buffer
    kNoPlan,        // an inverse transform on a setup planned for the forward direction only
};

/// Which transforms a setup plans: most users only ever go forward, and planning costs start-up time.
enum class FftDirections { kBoth, kForwardOnly };

/// The three buffer sizes for an order, or nothing above kMaxFftOrder.
[[nodiscard]] std::optional<RealFftSizes> QueryRealFftSizes(std::uint32_t order) noexcept;

/// Plans the transforms of `order` into `setupBuffer` (setupBytes, any alignment, zero-filled by convention)
/// with `initBuffer` (initBytes, any alignment) as scratch. Returns the setup inside the buffer, or nullptr
/// when the order is too large, a buffer is missing, or FFTW cannot plan. Not for the audio path.
/// With kForwardOnly no inverse is planned, and InverseRealFromPacked answers kNoPlan.
[[nodiscard]] RealFftSetup* InitRealFft(std::uint32_t order, void* setupBuffer, void* initBuffer,
                                        FftDirections directions = FftDirections::kBoth) noexcept;

/// Destroys the plans of a setup from InitRealFft; nullptr is ignored. Not for the audio path.
void ReleaseRealFft(RealFftSetup* setup) noexcept;

/// Frees FFTW's planner and its accumulated plans' tables when no setup holds a plan; true when it did.
/// For the module's unload: FFTW keeps its planner in statics that are lost, not freed, when the library is
/// unloaded with the module. The next InitRealFft plans afresh.
bool ReleasePlannerWhenIdle() noexcept;

/// Order of a setup.
[[nodiscard]] std::uint32_t RealFftOrder(const RealFftSetup& setup) noexcept;

/// Forward transform: N real samples to the packed N + 2 floats. `source` and `destination` may be the
/// same buffer (of N + 2 floats) and need no particular alignment; `work` holds workBytes bytes. Given
/// non-null arguments it always succeeds; callers may ignore the status.
FftStatus ForwardRealToPacked(const float* source, float* destination, const RealFftSetup* setup,
                              void* work) noexcept;

/// Inverse transform: packed N + 2 floats to N real samples, divided by N. `source` is left unchanged
/// unless it is also the destination; otherwise as ForwardRealToPacked.
FftStatus InverseRealFromPacked(const float* source, float* destination, const RealFftSetup* setup,
                                void* work) noexcept;

}  // namespace SigKit
