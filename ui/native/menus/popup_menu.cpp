/*
 * Holds menu items, numbers them and turns a chosen number back into a signal. For a context menu,
 * Track numbers the popup, asks the presenter and emits the signal of the item whose id comes
 * back. For a bar, adding a popup, or appending to or clearing one already in it, renumbers the
 * shown popups and hands their accelerators to the sink; HandleCommand later resolves an id. Ids
 * are positions in a depth-first walk, so they hold only until the next numbering.
 */
#include "ui/native/menus/popup_menu.h"

namespace UI::Native {

String MenuItemText(const String& text, int32_t modifiers, int32_t shortcutKey, const MenuTranslator* translator) {
    if (shortcutKey == 0) return text;
    // 46 is both '.' and the delete key; the menu means the key.
    if (shortcutKey == 46) return text + "\tDel";
    if (shortcutKey == 8) return text + "\tBackspace";
    const bool printable = (shortcutKey >= 'A' && shortcutKey <= 'Z') || (shortcutKey >= '0' && shortcutKey <= '9') ||
                           shortcutKey == ',';
    String out = text + "\t";
    // A null pointer and an empty function both fall back to plain "Ctrl+"; calling an empty
    // std::function would throw.
    if ((modifiers & kMenuCtrl) != 0) out += translator != nullptr && *translator ? (*translator)("", "Ctrl") + "+" : String("Ctrl+");
    if ((modifiers & kMenuShift) != 0) out += "Shift+";
    out += printable ? static_cast<char>(shortcutKey) : '?';
    return out;
}

String PresentedPopupMenu::Item::DisplayText() const {
    // A shortcut text that is set but empty counts as none, so no tab is left at the end.
    if (hasShortcutText && !shortcutText.IsEmpty()) return text + "\t" + shortcutText;
    return text;
}

// Replaces the stored text with any suffix InsertItem built into it. The shortcut key stays, so
// the item keeps its accelerator.
void PresentedPopupMenu::SetItemText(size_t index, const String& text) {
    if (index < items.size()) items[index].text = text;
}

void PresentedPopupMenu::SetItemEnabled(size_t index, bool enabled) {
    if (index < items.size()) items[index].enabled = enabled;
}

void PresentedPopupMenu::SetItemChecked(size_t index, bool checked) {
    if (index < items.size()) items[index].checked = checked;
}

void PresentedPopupMenu::SetItemShortcutText(size_t index, std::array<uint8_t, 4> flags, uint16_t value, const String& text) {
    if (index >= items.size()) return;
    Item& item = items[index];
    item.shortcutFlags = flags;
    item.shortcutValue = value;
    item.hasShortcutText = true;
    item.shortcutText = text;
}

// Drops only what SetItemShortcutText set; a suffix that InsertItem built is part of the text and
// remains.
void PresentedPopupMenu::ClearItemShortcutText(size_t index) {
    if (index >= items.size()) return;
    Item& item = items[index];
    item.shortcutFlags = {};
    item.shortcutValue = 0;
    item.hasShortcutText = false;
    item.shortcutText = String();
}

void PresentedPopupMenu::Clear() {
    items.clear();
    RebuildParentBar();
}

void PresentedPopupMenu::RebuildParentBar() {
    if (parentBar != nullptr) parentBar->Rebuild();
}

std::shared_ptr<Signal<>> PresentedPopupMenu::InsertItem(bool separator, const String& text, bool checked, int32_t modifiers,
                                                int32_t shortcutKey, std::shared_ptr<PresentedPopupMenu> submenu,
                                                std::pair<int32_t, int32_t> tag, std::optional<int32_t> commandId,
                                                const MenuTranslator* translator) {
    Item item;
    item.activated = std::make_shared<Signal<>>();
    if (separator) {
        item.separator = true;
        items.push_back(std::move(item));
        RebuildParentBar();
        return nullptr;
    }
    item.text = MenuItemText(text, modifiers, shortcutKey, translator);
    // A given id counts from 0 and is stored from 1, so 4 becomes 5; without one the item's
    // position is used. Either is provisional, since AssignCommandIds overwrites it.
    item.commandId = commandId ? *commandId + 1 : static_cast<int32_t>(items.size()) + 1;
    item.modifiers = modifiers;
    item.shortcutKey = shortcutKey;
    item.checked = checked;
    item.tag = tag;
    // A plain back pointer that does not own: the last menu to take the submenu is the one it
    // names.
    if (submenu) submenu->parentPopup = this;
    item.submenu = std::move(submenu);
    items.push_back(std::move(item));
    RebuildParentBar();
    // Read back from the list, because the local item has been moved from.
    return items.back().activated;
}

std::shared_ptr<Signal<>> PresentedPopupMenu::AppendItem(const String& text, const ItemOptions& options) {
    auto signal = InsertItem(false, text, options.checked, options.modifiers, options.shortcutKey, options.submenu,
                             options.tag, options.commandId, options.translator);
    // InsertItem takes no enabled flag, so it is set afterwards. Numbering and accelerators do not
    // depend on it, so the bar needs no second rebuild.
    SetItemEnabled(items.size() - 1, options.enabled);
    return signal;
}

std::shared_ptr<Signal<>> PresentedPopupMenu::AppendItem(const String& text) { return AppendItem(text, ItemOptions{}); }

// An item takes its id before its submenu's items, and the shared counter carries on behind them.
// From 1, [A, separator, Sub > [C], E] gives A 1, Sub 3, C 4 and E 5, and leaves the counter at 6.
void PresentedPopupMenu::AssignCommandIds(int32_t& runningId, std::vector<MenuAccelerator>& accelerators) {
    for (Item& item : items) {
        if (item.separator) {
            ++runningId;
            continue;
        }
        item.commandId = runningId++;
        if (item.shortcutKey != 0)
            accelerators.push_back({(item.modifiers & kMenuCtrl) != 0, (item.modifiers & kMenuShift) != 0,
                                    static_cast<uint16_t>(item.shortcutKey), static_cast<uint16_t>(item.commandId)});
        if (item.submenu) item.submenu->AssignCommandIds(runningId, accelerators);
    }
}

const PresentedPopupMenu::Item* PresentedPopupMenu::FindByCommand(int32_t commandId) const {
    for (const Item& item : items) {
        if (!item.separator && item.commandId == commandId) return &item;
        if (item.submenu)
            if (const Item* found = item.submenu->FindByCommand(commandId)) return found;
    }
    return nullptr;
}

// Numbering comes first because the presenter answers with an id read from these items. The
// accelerators collected on the way are dropped, as only a bar has a sink for them. Enabled flags
// are not checked here, so a presenter must not answer with a disabled item.
std::optional<int32_t> PresentedPopupMenu::Track(NativeWindow owner, const Point& screenPoint) {
    int32_t runningId = 1;
    std::vector<MenuAccelerator> discarded;
    AssignCommandIds(runningId, discarded);
    if (presenter == nullptr) return std::nullopt;
    const std::optional<int32_t> chosen = presenter->Track(*this, owner, screenPoint);
    // Ids start at 1, so 0 can only mean that nothing was chosen.
    if (!chosen || *chosen == 0) return std::nullopt;
    const Item* item = FindByCommand(*chosen);
    if (item == nullptr) return std::nullopt;
    // The handler may clear or destroy the menu: keep the signal alive through the emission.
    const std::shared_ptr<Signal<>> signal = item->activated;
    if (signal) signal->Emit();
    // Computed from the id, since the item pointer may dangle once the handler has run.
    return *chosen - 1;
}

PresentedMenu::~PresentedMenu() {
    // Popups are shared and can outlive the bar. Without this, a later append or Clear would call
    // Rebuild on a destroyed bar.
    for (auto& popup : popups) popup->parentBar = nullptr;
}

void PresentedMenu::AddSubMenu(const String& title, std::shared_ptr<PresentedPopupMenu> popup, bool showInBar) {
    // A null popup is dropped before either list grows, which keeps titles and popups matched by
    // index.
    if (!popup) return;
    popup->shownInMenuBar = showInBar;
    popup->parentBar = this;
    popups.push_back(std::move(popup));
    titles.push_back(title);
    Rebuild();
}

bool PresentedMenu::HandleCommand(int32_t commandId) {
    if (const auto found = commands.find(commandId); found != commands.end()) {
        // An entry without a signal still counts as handled, and hides a popup item with the same
        // id.
        if (found->second) found->second->Emit();
        return true;
    }
    // Popups not shown in the bar are searched as well, although Rebuild does not number them.
    // When ids coincide, the popup added first wins.
    for (const auto& popup : popups)
        if (const PresentedPopupMenu::Item* item = popup->FindByCommand(commandId)) {
            // Copied for the same reason as in Track: the handler may remove the item.
            const std::shared_ptr<Signal<>> signal = item->activated;
            if (signal) signal->Emit();
            return true;
        }
    return false;
}

std::shared_ptr<PresentedPopupMenu> PresentedMenu::GetSubMenu(size_t index) const {
    return index < popups.size() ? popups[index] : nullptr;
}

void PresentedMenu::Rebuild() {
    // One counter runs through all shown popups: if File uses ids 1 and 2, Edit starts at 3.
    int32_t runningId = 1;
    std::vector<MenuAccelerator> accelerators;
    for (const auto& popup : popups)
        if (popup->shownInMenuBar) popup->AssignCommandIds(runningId, accelerators);
    // The sink gets the complete list each time, even when it is empty, and never just the
    // changes.
    if (acceleratorSink) acceleratorSink(accelerators);
}

}  // namespace UI::Native
