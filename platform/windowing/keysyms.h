#pragma once

// X keysyms to the virtual-key codes the host boundary carries. Pure table lookup: both back ends and the
// tests use it, and it needs no X connection.

#include <cstdint>

namespace Windowing {

struct VirtualKey {
    uint32_t code = 0;      // 0: the keysym has no virtual key
    bool extended = false;  // on the extended block (keypad Enter, the navigation block, right modifiers)
    friend bool operator==(const VirtualKey&, const VirtualKey&) = default;
};

/// The virtual key of an unshifted keysym (level 0 of the key's first group). Upper- and lower-case
/// letters give the same code.
[[nodiscard]] VirtualKey VirtualKeyFromKeysym(uint32_t keysym) noexcept;

}  // namespace Windowing
