#pragma once

// Context menus and the menu bar, as a model of items behind a presenter: the back end's PopupMenu and Menu
// of the window core's door. A popup is a list of items (text with its shortcut suffix, check mark, enabled
// state, shortcut key, submenu), each with a signal that fires when the item is chosen. Showing it is the presenter's job: the headless one is scripted by tests,
// the X11 one draws an override-redirect window. Track numbers the items depth first from 1, so the index it
// answers counts separators and the items of earlier submenus. UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/geometry/geometry.h"
#include "ui/core/native/menu.h"
#include "ui/core/native/platform_support.h"
#include "vnbase/util/signal.h"
#include "vnbase/util/string.h"

namespace UI::Native {

class PresentedMenu;
class PresentedPopupMenu;

inline constexpr int32_t kMenuCtrl = 0x08;
inline constexpr int32_t kMenuShift = 0x10;

/// Translates a fixed text (the "Ctrl" of shortcut suffixes); the context is empty.
using MenuTranslator = std::function<String(const String& context, const String& text)>;

/// One accelerator of a menu bar: Ctrl and Shift flags, the key, the command it sends.
struct MenuAccelerator {
    bool ctrl = false, shift = false;
    uint16_t key = 0, command = 0;
    bool operator==(const MenuAccelerator&) const = default;
};

/// Shows a popup menu and waits for the choice. The answer is the chosen item's command id, or nothing when
/// the menu was dismissed. The presenter reads the items (texts, enabled flags, check marks, submenus) as the
/// popup holds them when it is called.
class MenuPresenter {
public:
    virtual ~MenuPresenter() = default;
    [[nodiscard]] virtual std::optional<int32_t> Track(const PresentedPopupMenu& menu, NativeWindow owner,
                                                      const Point& screenPoint) = 0;
};

class PresentedPopupMenu : public PopupMenu, public Trackable {
public:
    struct Item {
        bool separator = false;
        int32_t commandId = 0;
        String text;  ///< with the "\t" shortcut suffix InsertItem built
        std::shared_ptr<Signal<>> activated;
        int32_t modifiers = 0;  ///< kMenuCtrl, kMenuShift
        int32_t shortcutKey = 0;
        std::shared_ptr<PresentedPopupMenu> submenu;
        bool enabled = true;
        bool checked = false;
        std::pair<int32_t, int32_t> tag{0, 0};
        std::array<uint8_t, 4> shortcutFlags{};
        uint16_t shortcutValue = 0;
        bool hasShortcutText = false;
        String shortcutText;

        /// What a presenter shows: the text, then a tab and the shortcut text when one is set.
        [[nodiscard]] String DisplayText() const;
    };

    struct ItemOptions {
        bool checked = false;
        bool enabled = true;
        int32_t modifiers = 0;
        int32_t shortcutKey = 0;
        std::shared_ptr<PresentedPopupMenu> submenu;
        std::pair<int32_t, int32_t> tag{0, 0};
        std::optional<int32_t> commandId;
        const MenuTranslator* translator = nullptr;
    };

    explicit PresentedPopupMenu(MenuPresenter* presenter) : presenter(presenter) {}
    ~PresentedPopupMenu() override = default;
    PresentedPopupMenu(const PresentedPopupMenu&) = delete;
    PresentedPopupMenu& operator=(const PresentedPopupMenu&) = delete;

    // Indices are positions in the item list; an index out of range does nothing.
    void SetItemText(size_t index, const String& text);
    void SetItemEnabled(size_t index, bool enabled);
    void SetItemChecked(size_t index, bool checked);
    void SetItemShortcutText(size_t index, std::array<uint8_t, 4> flags, uint16_t value, const String& text);
    void ClearItemShortcutText(size_t index);
    /// Removes every item, then lets a parent menu bar rebuild.
    void Clear();

    /// Shows the menu at a screen point. The chosen item's signal fires and its index (as numbered from 1,
    /// minus 1) is answered; a dismissed menu answers nothing and fires nothing.
    std::optional<int32_t> Track(NativeWindow owner, const Point& screenPoint);
    /// Numbers items from `runningId` depth first; separators consume an id. Items with a shortcut key add
    /// an accelerator.
    void AssignCommandIds(int32_t& runningId, std::vector<MenuAccelerator>& accelerators);
    /// Appends an item; answers its activation signal (null for a separator).
    std::shared_ptr<Signal<>> InsertItem(bool separator, const String& text, bool checked, int32_t modifiers,
                                         int32_t shortcutKey, std::shared_ptr<PresentedPopupMenu> submenu,
                                         std::pair<int32_t, int32_t> tag, std::optional<int32_t> commandId,
                                         const MenuTranslator* translator);
    std::shared_ptr<Signal<>> AppendItem(const String& text, const ItemOptions& options);
    std::shared_ptr<Signal<>> AppendItem(const String& text);
    void AppendSeparator() { InsertItem(true, {}, false, 0, 0, nullptr, {0, 0}, std::nullopt, nullptr); }

    /// The item with that command id, searched depth first through submenus; separators never match.
    [[nodiscard]] const Item* FindByCommand(int32_t commandId) const;
    [[nodiscard]] const std::vector<Item>& GetItems() const noexcept { return items; }
    [[nodiscard]] bool IsShownInMenuBar() const noexcept { return shownInMenuBar; }
    [[nodiscard]] PresentedPopupMenu* GetParentPopup() const noexcept { return parentPopup; }

private:
    friend class PresentedMenu;
    void RebuildParentBar();

    MenuPresenter* presenter;
    std::vector<Item> items;
    bool shownInMenuBar = true;
    PresentedMenu* parentBar = nullptr;
    PresentedPopupMenu* parentPopup = nullptr;
};

/// The text InsertItem gives an item with a shortcut key: the text, then "\tDel" (key 46), "\tBackspace"
/// (key 8), or "\t", the modifiers and the key's character ('?' for keys that have none).
[[nodiscard]] String MenuItemText(const String& text, int32_t modifiers, int32_t shortcutKey,
                                  const MenuTranslator* translator);

/// A menu bar: popups, and commands that HandleCommand looks up before them.
class PresentedMenu : public Menu {
public:
    /// `acceleratorSink` receives the bar's accelerator list whenever it is rebuilt (empty: none).
    explicit PresentedMenu(std::function<void(const std::vector<MenuAccelerator>&)> acceleratorSink = {})
        : acceleratorSink(std::move(acceleratorSink)) {}
    PresentedMenu(const PresentedMenu&) = delete;
    PresentedMenu& operator=(const PresentedMenu&) = delete;
    ~PresentedMenu() override;

    void AddSubMenu(const String& title, std::shared_ptr<PresentedPopupMenu> popup, bool showInBar);
    /// Fires the signal of the command, or of the first item with that id in the popups; false when none has it.
    bool HandleCommand(int32_t commandId);
    [[nodiscard]] std::shared_ptr<PresentedPopupMenu> GetSubMenu(size_t index) const;
    /// Numbers the shown popups' items from 1 with one running id and hands over their accelerators.
    void Rebuild();

    std::map<int32_t, std::shared_ptr<Signal<>>> commands;
    [[nodiscard]] const std::vector<String>& GetTitles() const noexcept { return titles; }

private:
    std::vector<std::shared_ptr<PresentedPopupMenu>> popups;
    std::vector<String> titles;
    std::function<void(const std::vector<MenuAccelerator>&)> acceleratorSink;
};

}  // namespace UI::Native
