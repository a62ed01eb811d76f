#pragma once

// Registered message ids: one number per name, the same for every caller in this copy of the module and
// none shared with another copy loaded into the same process. Any thread.

#include <cstdint>
#include <string_view>

namespace Windowing {

inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;

/// The id of the name, given on first use in the range 0xC000–0xFFFF; 0 once the range is used up or for
/// an empty name.
[[nodiscard]] uint32_t RegisterMessage(std::string_view name);

}  // namespace Windowing
