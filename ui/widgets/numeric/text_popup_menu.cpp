/*
 * Holds a popup list of items and tells the caller which one was pressed. Callers clear the menu,
 * add items, connect to the signal each addition returns, then show the menu; additions are
 * refused from then until a pick or a clear. Each addition recomputes the size and the row
 * rectangles that a mouse press is later tested against. A press on a row hides the menu first and
 * emits the row's signal last. A static map from frame to menu lets callers find the menu; it does
 * not own the menus it points to.
 */
#include "ui/widgets/numeric/text_popup_menu.h"

#include <algorithm>
#include <map>
#include <utility>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/frame.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/basic/text_template.h"

namespace UI {

namespace {
std::map<const Frame*, TextPopupMenu*>& Menus() {
    static std::map<const Frame*, TextPopupMenu*> menus;
    return menus;
}
}  // namespace

TextPopupMenu::TextPopupMenu(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
    Window::Hide();
    UpdateSize();
}

// Searches by menu and not by frame, so a menu that another has replaced leaves the newer entry
// alone, and no entry is left pointing at a destroyed menu.
TextPopupMenu::~TextPopupMenu() {
    for (auto it = Menus().begin(); it != Menus().end();) it = it->second == this ? Menus().erase(it) : std::next(it);
    items.clear();
}

TextPopupMenu* TextPopupMenu::ForFrame(const Frame* frame) {
    const auto found = Menus().find(frame);
    return found != Menus().end() ? found->second : nullptr;
}

void TextPopupMenu::InstallInFrame() {
    if (GetFrame() != nullptr) Menus()[GetFrame()] = this;
}

// Must precede a new fill: it lifts the block on adding and makes the next Show check the frame's
// bottom edge again. It does not hide the window.
void TextPopupMenu::Clear() {
    shown = false;
    placedSinceClear = false;
    highlightedIndex = highlightedState = 0;
    items.clear();
    UpdateSize();
}

Signal<>& TextPopupMenu::AddTextItem(const String& text) {
    if (shown) return spare;
    const String name = SubstituteArgs(String("Text Item %1"), {String::FromUInt(static_cast<uint32_t>(items.size()))});
    return AddItem(std::make_shared<Text>(GetFrame(), this, name, text));
}

// The signal lives on the heap behind a shared pointer, so the returned reference stays valid when
// later additions make the vector move its items.
Signal<>& TextPopupMenu::AddItem(std::shared_ptr<Window> window) {
    if (shown) return spare;
    if (window) window->ownedByParent = false;  // the shared pointer owns it
    items.push_back(Item{std::move(window), {0, -1, 0, -1}, false, std::make_shared<Signal<>>(), false});
    UpdateSize();
    return *items.back().picked;
}

// With the default 14-pixel rows and 1-pixel margins each row takes 16, so three items give a
// height of 1 + 48 = 49. An item without a window still takes a row but adds no width.
void TextPopupMenu::UpdateSize() {
    int32_t width = 0;
    for (const Item& item : items)
        if (item.window) width = std::max(width, item.window->Width() + 2 * horizontalMargin);
    if (!items.empty() && minimumWidth) width = std::max(width, *minimumWidth);
    const int32_t height = 1 + (rowHeight + 2 * verticalMargin) * static_cast<int32_t>(items.size());
    SetFixedSize(width, height);  // releases both locks for a change and sets them again
    // Has to follow SetFixedSize, since the row rectangles span the menu's current width.
    LayoutItems();
}

void TextPopupMenu::LayoutItems() {
    const int32_t pitch = rowHeight + 2 * verticalMargin;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int32_t top = 1 + pitch * static_cast<int32_t>(i);
        items[i].rect = Rect::FromXYWH(0, top, Width(), pitch);
        if (items[i].window) items[i].window->SetPosition(horizontalMargin, top + verticalMargin);
    }
}

void TextPopupMenu::Show() {
    if (items.empty()) return;
    Window::Show();
    BringToFront();
    // Only the first Show after a Clear moves the menu up; a bottom edge 11 pixels below the
    // frame's raises it by 11, though not above 0.
    if (!placedSinceClear && GetFrame() != nullptr) {
        const int32_t overflow = GetFrameRect().bottom - GetFrame()->GetFrameRect().bottom;
        if (overflow > 0) SetPosition(GetRect().left, std::max(0, GetRect().top - overflow));
        placedSinceClear = true;
    }
    if (captureOnShow && GetFrame() != nullptr) GetFrame()->CaptureMouse(this);
    shown = true;
}

void TextPopupMenu::ShowAt(const Point& framePoint) {
    // Without a frame the empty rectangle leaves no room to place in, so the menu goes to 0, 0.
    const Rect frameRect = GetFrame() != nullptr ? GetFrame()->GetFrameRect() : Rect{0, -1, 0, -1};
    const Point placed = PlaceMenuInFrame(framePoint, {Width(), Height()}, frameRect);
    SetPosition(placed.x, placed.y);
    displacement = framePoint - placed;
    Show();
}

void TextPopupMenu::PickItem(std::size_t index) {
    if (index >= items.size()) return;
    const std::shared_ptr<Signal<>> picked = items[index].picked;  // the handler may clear the menu
    shown = false;
    Window::Hide();
    picked->Emit();
}

// A press that hits no row, such as one on the single pixel above the first, is still consumed and
// leaves the menu open.
bool TextPopupMenu::MouseDown(const Point& p, unsigned) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (Contains(items[i].rect, p)) {
            PickItem(i);
            return true;
        }
    return true;
}

// In a frame 200 wide, a menu 40 wide pressed at x = 190 goes to 160. The outer max keeps the
// upper limit at 0 or more for a menu larger than the frame, as std::clamp requires ordered
// limits.
Point PlaceMenuInFrame(const Point& point, Size menuSize, const Rect& frameRect) {
    const int32_t maxX = std::max(0, UI::Width(frameRect) - menuSize.width);
    const int32_t maxY = std::max(0, UI::Height(frameRect) - menuSize.height);
    return {std::clamp(point.x, 0, maxX), std::clamp(point.y, 0, maxY)};
}

}  // namespace UI
