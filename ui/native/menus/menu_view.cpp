/*
 * Turns a popup menu's items into row rectangles and then into pixels. LayOutMenu measures the
 * texts and stacks one row per item, and DrawMenu paints from that layout. RowAt maps a point back
 * to a row index, which is the form DrawMenu takes its hover in. Rows and items are paired by
 * index alone, so a layout is only good for the items and texts it was made from.
 */
#include "ui/native/menus/menu_view.h"

#include <algorithm>

#include "ui/native/text/font.h"

namespace UI::Native {
namespace {

// All four edges are inclusive: {x, x, y, y} paints one pixel. The height follows from the
// buffer's size, and the loops clip to the buffer, so a rectangle may reach past it.
void Fill(std::vector<uint32_t>& pixels, int32_t width, const Rect& r, uint32_t colour) {
    const int32_t height = static_cast<int32_t>(pixels.size()) / std::max(width, 1);
    for (int32_t y = std::max(r.top, 0); y <= std::min(r.bottom, height - 1); ++y)
        for (int32_t x = std::max(r.left, 0); x <= std::min(r.right, width - 1); ++x)
            pixels[static_cast<size_t>(y) * width + x] = colour;
}

std::pair<String, String> Split(const String& display) {
    const auto tab = display.FindChar('\t');
    if (!tab) return {display, String("")};
    return {display.Left(*tab), display.Mid(*tab + 1)};
}

}  // namespace

// Separators and disabled items are found like any other row; the caller has to check what the
// index stands for.
std::optional<size_t> MenuLayout::RowAt(const Point& p) const {
    for (size_t i = 0; i < rows.size(); ++i)
        if (p.x >= rows[i].left && p.x <= rows[i].right && p.y >= rows[i].top && p.y <= rows[i].bottom) return i;
    return std::nullopt;
}

MenuLayout LayOutMenu(const PresentedPopupMenu& menu, Font& font) {
    MenuLayout layout;
    int32_t labelWidth = 0, shortcutWidth = 0;
    for (const auto& item : menu.GetItems()) {
        if (item.separator) continue;
        const auto [label, shortcut] = Split(item.DisplayText());
        labelWidth = std::max(labelWidth, font.MeasureText(label, 1.0f));
        if (!shortcut.IsEmpty()) shortcutWidth = std::max(shortcutWidth, font.MeasureText(shortcut, 1.0f));
    }
    // The gap is only paid for when some item has a shortcut. With a label of 50 and a shortcut of
    // 40 this is 20 + 50 + 24 + 40 + 20 = 154, and the width 156; without shortcuts it is 90, and
    // the width 92.
    const int32_t inner = MenuLayout::kCheckColumn + labelWidth + (shortcutWidth > 0 ? MenuLayout::kShortcutGap + shortcutWidth : 0) +
                          MenuLayout::kArrowColumn;
    layout.width = std::max(inner, 60) + 2 * MenuLayout::kBorder;
    // One pixel of background separates the rows from the border at top and bottom: a single item
    // starts at y 2, ends the loop at y 22 and gives a height of 24.
    int32_t y = MenuLayout::kBorder + 1;
    for (const auto& item : menu.GetItems()) {
        const int32_t h = item.separator ? MenuLayout::kSeparatorHeight : MenuLayout::kItemHeight;
        layout.rows.push_back(
            Rect::FromEdges(MenuLayout::kBorder, layout.width - MenuLayout::kBorder, y, y + h));
        y += h;
    }
    layout.height = y + 1 + MenuLayout::kBorder;
    layout.shortcutRight = layout.width - MenuLayout::kBorder - MenuLayout::kArrowColumn;
    return layout;
}

void DrawMenu(const PresentedPopupMenu& menu, const MenuLayout& layout, std::optional<size_t> hover, Font& font,
              std::vector<uint32_t>& pixels) {
    const int32_t w = layout.width, h = layout.height;
    pixels.assign(static_cast<size_t>(w) * h, kMenuBackground);
    Fill(pixels, w, Rect::FromXYWH(0, 0, w, 1), kMenuBorder);
    Fill(pixels, w, Rect::FromXYWH(0, h - 1, w, 1), kMenuBorder);
    Fill(pixels, w, Rect::FromXYWH(0, 0, 1, h), kMenuBorder);
    Fill(pixels, w, Rect::FromXYWH(w - 1, 0, 1, h), kMenuBorder);
    const TextTarget target{pixels.data(), {w, h}, w, 1.0f};
    const auto& items = menu.GetItems();
    // Bounded by both lists, so a menu that grew or shrank since the layout does not index past
    // either.
    for (size_t i = 0; i < items.size() && i < layout.rows.size(); ++i) {
        const auto& item = items[i];
        const Rect& row = layout.rows[i];
        if (item.separator) {
            const int32_t mid = (row.top + row.bottom) / 2;
            Fill(pixels, w, {row.left + 4, row.right - 4, mid, mid}, kMenuSeparator);
            continue;
        }
        // An empty hover equals no index, and a disabled row under the pointer keeps its plain
        // background.
        const bool hot = hover == i && item.enabled;
        if (hot) Fill(pixels, w, row, kMenuHover);
        const uint32_t ink = !item.enabled ? kMenuDisabledText : hot ? kMenuHoverText : kMenuText;
        const auto [label, shortcut] = Split(item.DisplayText());
        const int32_t top = row.top + (MenuLayout::kItemHeight - font.GetLineHeight()) / 2;
        const Rect clip = row;
        font.DrawText({row.left + MenuLayout::kCheckColumn, top}, label, ink, 255, clip, target, 0, 0, Rect{});
        if (!shortcut.IsEmpty()) {
            const int32_t sw = font.MeasureText(shortcut, 1.0f);
            font.DrawText({layout.shortcutRight - sw, top}, shortcut, ink, 255, clip, target, 0, 0, Rect{});
        }
        if (item.checked) {
            // A tick: a short stroke down to the right, then a long one up.
            const int32_t cx = row.left + 6, cy = row.top + 10;
            // Each step paints a column two pixels high. The first stroke goes down to cy + 2, the
            // second starts at cy + 1 and climbs to cy - 4.
            for (int32_t k = 0; k < 3; ++k) Fill(pixels, w, {cx + k, cx + k, cy + k, cy + k + 1}, ink);
            for (int32_t k = 0; k < 6; ++k) Fill(pixels, w, {cx + 3 + k, cx + 3 + k, cy + 1 - k, cy + 2 - k}, ink);
        }
        if (item.submenu) {
            const int32_t ax = row.right - 12, ay = (row.top + row.bottom) / 2;
            // Four columns of 7, 5, 3 and 1 pixels form a triangle pointing right.
            for (int32_t k = 0; k < 4; ++k) Fill(pixels, w, {ax + k, ax + k, ay - 3 + k, ay + 3 - k}, ink);
        }
    }
}

}  // namespace UI::Native
