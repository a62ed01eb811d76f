#pragma once

// The axis a bar, slider or splitter lies along. Their constructors and "Orientation" properties carry it
// as a raw int32 (0 horizontal); ToOrientation reads such a number where it arrives.

#include <cstdint>

namespace UI {

enum class Orientation : int32_t { Horizontal = 0, Vertical = 1 };

/// 0 is horizontal; any other raw orientation is vertical.
[[nodiscard]] constexpr Orientation ToOrientation(int32_t orientation) noexcept {
    return orientation == 0 ? Orientation::Horizontal : Orientation::Vertical;
}

}  // namespace UI
