#pragma once

// Flush-to-zero and denormals-are-zero for the audio path. Denormal floats in decaying filters and reverb
// tails cost up to a hundred times a normal operation on x86; with both MXCSR bits set they become zero.
// The setting belongs to the calling thread only.

#include <cstdint>

namespace Kernel {

/// Sets FTZ and DAZ for the lifetime of the guard and restores the previous MXCSR on destruction. Put one at
/// the top of each audio callback: the host's thread may have any setting. Audio thread; no system call.
class ScopedDenormalsOff {
public:
    ScopedDenormalsOff() noexcept;
    ~ScopedDenormalsOff();
    // Restoring twice, or on another thread, would leave a foreign MXCSR behind.
    ScopedDenormalsOff(const ScopedDenormalsOff&) = delete;
    ScopedDenormalsOff& operator=(const ScopedDenormalsOff&) = delete;

private:
    uint32_t previous;
};

/// True when both FTZ and DAZ are set on the calling thread.
[[nodiscard]] bool AreDenormalsOff() noexcept;

}  // namespace Kernel
