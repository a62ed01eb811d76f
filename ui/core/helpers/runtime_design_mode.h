#pragma once

// The process-wide runtime-design mode that the plug-in instance's global query sets (a host may send it
// from any thread): 0 never, 1 while Caps Lock is on, 2 while the pointer is in the screen's top-left corner.
// UI::Design::IsRuntimeDesignActive answers by it; live design's own on and off rule does not read it.

#include <cstdint>

namespace UI {

inline constexpr uint32_t kRuntimeDesignNever = 0, kRuntimeDesignCapsLock = 1, kRuntimeDesignScreenCorner = 2;
/// The corner is this many pixels square.
inline constexpr int32_t kRuntimeDesignCornerSize = 8;

/// Any thread. Values other than 0 to 2 are kept and read as never.
void SetRuntimeDesignMode(uint32_t mode) noexcept;
[[nodiscard]] uint32_t GetRuntimeDesignMode() noexcept;

}  // namespace UI
