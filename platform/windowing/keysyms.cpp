#include "platform/windowing/keysyms.h"

#include <algorithm>
#include <array>

namespace Windowing {

namespace {

struct KeysymRow {
    uint32_t keysym;
    uint8_t code;
    bool extended;
};

// Sorted by keysym for the binary search. Keysym numbers are the X protocol's (keysymdef.h); the codes
// are the Win32 virtual keys a keyboard of the same layout reports.
// clang-format off: one row per keysym
constexpr auto kRows = std::to_array<KeysymRow>({
    {0x0027, 0xDE, false},  // apostrophe
    {0x002C, 0xBC, false},  // comma
    {0x002D, 0xBD, false},  // minus
    {0x002E, 0xBE, false},  // period
    {0x002F, 0xBF, false},  // slash
    {0x003B, 0xBA, false},  // semicolon
    {0x003D, 0xBB, false},  // equal
    {0x005B, 0xDB, false},  // bracketleft
    {0x005C, 0xDC, false},  // backslash
    {0x005D, 0xDD, false},  // bracketright
    {0x0060, 0xC0, false},  // grave
    {0xFE03, 0x12, true},   // ISO_Level3_Shift (AltGr) reads as the right Alt
    {0xFE20, 0x09, false},  // ISO_Left_Tab (Shift+Tab)
    {0xFF08, 0x08, false},  // BackSpace
    {0xFF09, 0x09, false},  // Tab
    {0xFF0D, 0x0D, false},  // Return
    {0xFF13, 0x13, false},  // Pause
    {0xFF14, 0x91, false},  // Scroll_Lock
    {0xFF1B, 0x1B, false},  // Escape
    {0xFF50, 0x24, true},   // Home
    {0xFF51, 0x25, true},   // Left
    {0xFF52, 0x26, true},   // Up
    {0xFF53, 0x27, true},   // Right
    {0xFF54, 0x28, true},   // Down
    {0xFF55, 0x21, true},   // Prior
    {0xFF56, 0x22, true},   // Next
    {0xFF57, 0x23, true},   // End
    {0xFF61, 0x2C, true},   // Print
    {0xFF63, 0x2D, true},   // Insert
    {0xFF67, 0x5D, true},   // Menu
    {0xFF7F, 0x90, true},   // Num_Lock
    {0xFF8D, 0x0D, true},   // KP_Enter: Enter on the extended block
    {0xFF95, 0x24, false},  // KP_Home .. KP_Delete: the keypad with Num Lock off
    {0xFF96, 0x25, false}, {0xFF97, 0x26, false}, {0xFF98, 0x27, false},
    {0xFF99, 0x28, false}, {0xFF9A, 0x21, false}, {0xFF9B, 0x22, false},
    {0xFF9C, 0x23, false}, {0xFF9D, 0x0C, false},                         // KP_Begin: VK_CLEAR
    {0xFF9E, 0x2D, false}, {0xFF9F, 0x2E, false}, {0xFFAA, 0x6A, false},  // KP_Multiply
    {0xFFAB, 0x6B, false},                                                // KP_Add
    {0xFFAC, 0x6C, false},                                                // KP_Separator
    {0xFFAD, 0x6D, false},                                                // KP_Subtract
    {0xFFAE, 0x6E, false},                                                // KP_Decimal
    {0xFFAF, 0x6F, true},                                                 // KP_Divide
    {0xFFE1, 0x10, false},                                                // Shift_L
    {0xFFE2, 0x10, false},                                                // Shift_R
    {0xFFE3, 0x11, false},                                                // Control_L
    {0xFFE4, 0x11, true},                                                 // Control_R
    {0xFFE5, 0x14, false},                                                // Caps_Lock
    {0xFFE9, 0x12, false},                                                // Alt_L
    {0xFFEA, 0x12, true},                                                 // Alt_R
    {0xFFEB, 0x5B, true},                                                 // Super_L
    {0xFFEC, 0x5C, true},                                                 // Super_R
    {0xFFFF, 0x2E, true},                                                 // Delete
});
// clang-format on

static_assert(std::ranges::is_sorted(kRows, {}, &KeysymRow::keysym));

}  // namespace

VirtualKey VirtualKeyFromKeysym(uint32_t keysym) noexcept {
    if (keysym == 0x20) return {0x20, false};
    if (keysym >= '0' && keysym <= '9') return {keysym, false};
    if (keysym >= 'A' && keysym <= 'Z') return {keysym, false};
    if (keysym >= 'a' && keysym <= 'z') return {keysym - 0x20, false};
    if (keysym >= 0xFFB0 && keysym <= 0xFFB9) return {0x60 + (keysym - 0xFFB0), false};  // KP_0 .. KP_9
    if (keysym >= 0xFFBE && keysym <= 0xFFD5) return {0x70 + (keysym - 0xFFBE), false};  // F1 .. F24
    const auto* row = std::ranges::lower_bound(kRows, keysym, {}, &KeysymRow::keysym);
    if (row == kRows.end() || row->keysym != keysym) return {};
    return {row->code, row->extended};
}

}  // namespace Windowing
