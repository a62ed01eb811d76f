#pragma once

// How a popup menu looks: rows of 20 pixels (separators 7) inside a one-pixel border, a check column on the
// left, shortcut texts right-aligned, a triangle for submenus, the hovered row in the selection colour and
// disabled rows greyed. Layout and drawing are pure, so the X11 presenter and tests share them.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/native/menus/popup_menu.h"

namespace UI {
class Font;
}

namespace UI::Native {

struct MenuLayout {
    static constexpr int32_t kItemHeight = 20, kSeparatorHeight = 7, kBorder = 1, kCheckColumn = 20,
                             kArrowColumn = 20, kShortcutGap = 24;
    int32_t width = 0, height = 0;
    std::vector<Rect> rows;  ///< one per item, in menu coordinates
    int32_t shortcutRight = 0;

    /// The row under a point, or nothing (border, outside).
    [[nodiscard]] std::optional<size_t> RowAt(const Point& p) const;
};

inline constexpr uint32_t kMenuBackground = 0xFFF2F2F2, kMenuBorder = 0xFF7A7A7A, kMenuText = 0xFF000000,
                          kMenuDisabledText = 0xFF9A9A9A, kMenuHover = 0xFF2F6FC4, kMenuHoverText = 0xFFFFFFFF,
                          kMenuSeparator = 0xFFC8C8C8;

[[nodiscard]] MenuLayout LayOutMenu(const PresentedPopupMenu& menu, Font& font);
/// Draws into width x height opaque ARGB pixels (row length = width).
void DrawMenu(const PresentedPopupMenu& menu, const MenuLayout& layout, std::optional<size_t> hover, Font& font,
              std::vector<uint32_t>& pixels);

}  // namespace UI::Native
