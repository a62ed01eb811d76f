#pragma once

// The base library's high-resolution clock. Any thread.

namespace Util {

/// Seconds since an arbitrary origin, from the monotonic clock, for measuring intervals; never decreases
/// between two calls on one thread. 0.0 when the clock cannot be read.
[[nodiscard]] double GetTimeSeconds() noexcept;

}  // namespace Util
