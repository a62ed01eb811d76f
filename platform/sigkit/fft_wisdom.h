#pragma once

// FFTW wisdom recorded when the kit was built: the heuristic plans of its common orders, so that a process
// takes its plans from them instead of running the planner's search again, which is most of the time
// creating an instance takes. FFTW's heuristic picks among the codelets that the processor's instruction
// sets allow, so the wisdom is only used where those sets are the recording machine's: there it holds the
// very plans the search would make, and elsewhere the kit searches as before.

#include <cstdint>

namespace SigKit::Detail {

/// The orders the built-in wisdom covers, in both directions (every order an instance plans at rates up to
/// 192 kHz lies between them).
inline constexpr std::uint32_t kFirstWisdomOrder = 1;
inline constexpr std::uint32_t kLastWisdomOrder = 16;

/// The instruction sets FFTW chooses its x86 codelets by (SSE2, AVX, FMA, AVX2, AVX-512F, FMA4), as far as
/// both the processor and the operating system support them, one bit each.
[[nodiscard]] std::uint32_t FftInstructionSets() noexcept;

struct FftWisdom {
    const char* text = "";              // FFTW's wisdom text, NUL-terminated; empty for none
    std::uint32_t instructionSets = 0;  // FftInstructionSets() of the machine that recorded it
};

/// The wisdom built into the kit (made by fft_wisdom_maker when the kit is built).
[[nodiscard]] FftWisdom BuiltInFftWisdom() noexcept;

}  // namespace SigKit::Detail
