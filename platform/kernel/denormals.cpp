/*
 * Switches denormal handling through the calling thread's MXCSR register, which the guard saves on
 * construction.
 */
#include "platform/kernel/denormals.h"

#include <xmmintrin.h>

namespace Kernel {

namespace {

constexpr uint32_t kFlushToZero = 1u << 15;
constexpr uint32_t kDenormalsAreZero = 1u << 6;
constexpr uint32_t kBoth = kFlushToZero | kDenormalsAreZero;

}  // namespace

ScopedDenormalsOff::ScopedDenormalsOff() noexcept : previous(_mm_getcsr()) {
    // OR keeps the other MXCSR fields, such as the rounding mode, as they were.
    _mm_setcsr(previous | kBoth);
}

ScopedDenormalsOff::~ScopedDenormalsOff() {
    _mm_setcsr(previous);
}

bool AreDenormalsOff() noexcept {
    return (_mm_getcsr() & kBoth) == kBoth;
}

}  // namespace Kernel
