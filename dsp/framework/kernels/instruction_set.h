#pragma once

// The vector instruction sets a dispatched kernel chooses between on x86-64: SSE2, which every such
// processor has, and AVX2 where the processor and the operating system support it. A kernel's paths do the
// same operations per lane (and no fused multiply-add), so each gives the bits of the other. Objects choose
// their path when they are made. Any thread.

#include <atomic>

namespace DSP {

enum class InstructionSet { kSse2, kAvx2 };

[[nodiscard]] inline bool IsSupported(InstructionSet set) noexcept {
    switch (set) {
        case InstructionSet::kSse2:
            return true;
        case InstructionSet::kAvx2:
            __builtin_cpu_init();  // may run before the library's own initialisation has
            return __builtin_cpu_supports("avx2") != 0;
    }
    return false;
}

namespace Detail {
inline std::atomic<InstructionSet> instructionSetLimit{InstructionSet::kAvx2};
}  // namespace Detail

/// Caps what FastestInstructionSet answers from now on; objects made before keep their path. For a host
/// that wants the baseline path, and for tests that compare the paths.
inline void LimitInstructionSet(InstructionSet widest) noexcept {
    Detail::instructionSetLimit.store(widest, std::memory_order_relaxed);
}

/// The widest supported set within the limit; the processor is asked once.
[[nodiscard]] inline InstructionSet FastestInstructionSet() noexcept {
    static const bool avx2 = IsSupported(InstructionSet::kAvx2);
    return avx2 && Detail::instructionSetLimit.load(std::memory_order_relaxed) == InstructionSet::kAvx2
               ? InstructionSet::kAvx2
               : InstructionSet::kSse2;
}

}  // namespace DSP
