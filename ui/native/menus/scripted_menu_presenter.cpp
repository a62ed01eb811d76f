/*
 * Answers menus without opening a window: each Track notes the top-level texts and the position,
 * then turns the next queued answer into a command id by searching the menu tree.
 */
#include "ui/native/menus/scripted_menu_presenter.h"

namespace UI::Native {
namespace {

// An item is compared before its submenu is searched, so among duplicate labels the first in menu
// order wins.
const PresentedPopupMenu::Item* FindByLabel(const PresentedPopupMenu& menu, const String& label) {
    for (const auto& item : menu.GetItems()) {
        if (!item.separator) {
            const auto tab = item.text.FindChar('\t');
            if ((tab ? item.text.Left(*tab) : item.text) == label) return &item;
        }
        if (item.submenu)
            if (const auto* found = FindByLabel(*item.submenu, label)) return found;
    }
    return nullptr;
}

}  // namespace

std::optional<int32_t> ScriptedMenuPresenter::Track(const PresentedPopupMenu& menu, NativeWindow, const Point& screenPoint) {
    Shown record{{}, screenPoint};
    for (const auto& item : menu.GetItems()) record.texts.push_back(item.separator ? String("") : item.DisplayText());
    shown.push_back(std::move(record));
    if (script.empty()) return std::nullopt;
    const std::optional<String> next = script.front();
    // The answer is used up even when its label then finds nothing or a disabled item.
    script.pop_front();
    if (!next) return std::nullopt;
    const PresentedPopupMenu::Item* item = FindByLabel(menu, *next);
    if (item == nullptr || !item->enabled) return std::nullopt;
    return item->commandId;
}

}  // namespace UI::Native
