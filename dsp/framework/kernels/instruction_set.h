#pragma once

// The vector instruction sets a dispatched kernel chooses between on x86-64: SSE2, which every such
// processor has, and AVX2 where the processor and the operating system support it. A kernel's paths do the
// same operations per lane (and no fused multiply-add), so each gives the bits of the other. Any thread.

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

/// The widest supported set, asked of the processor once.
[[nodiscard]] inline InstructionSet FastestInstructionSet() noexcept {
    static const InstructionSet fastest =
        IsSupported(InstructionSet::kAvx2) ? InstructionSet::kAvx2 : InstructionSet::kSse2;
    return fastest;
}

}  // namespace DSP
