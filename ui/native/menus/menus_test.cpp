/*
 * Exercises the popup and menu bar model without a window. A scripted presenter is told beforehand
 * which item text to choose, or to dismiss, and Track then runs the whole path from numbering to
 * the item's signal. The menu bar test needs no choice: it sends command ids straight to
 * HandleCommand and watches the accelerator list that the bar hands to its sink. Handlers append
 * to a list of names, so a test sees both which signals fired and in what order.
 */
#include <gtest/gtest.h>

#include "ui/native/menus/popup_menu.h"
#include "ui/native/menus/scripted_menu_presenter.h"

namespace UI::Native {
namespace {

TEST(MenuItemText, ShortcutSuffixes) {
    struct Case { const char* name; int32_t modifiers, key; const char* expected; };
    // Only upper-case letters, digits and the comma print as themselves. The code of 's' is 115,
    // outside those ranges just like 112, so both end in '?'. Keys 46 and 8 are answered before
    // the modifiers are looked at.
    const Case cases[] = {
        {"ctrl and shift", kMenuCtrl | kMenuShift, 'S', "Save\tCtrl+Shift+S"},
        {"no modifiers", 0, '7', "Save\t7"},
        {"comma", kMenuCtrl, ',', "Save\tCtrl+,"},
        {"delete ignores modifiers", kMenuCtrl | kMenuShift, 46, "Save\tDel"},
        {"backspace ignores modifiers", kMenuCtrl, 8, "Save\tBackspace"},
        {"lower case has no character", kMenuShift, 's', "Save\tShift+?"},
        {"function key has no character", 0, 112, "Save\t?"},
        {"no key, no suffix", kMenuCtrl, 0, "Save"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuItemText("Save", c.modifiers, c.key, nullptr).Utf8(), c.expected);
    }
    // Only "Ctrl" goes through the translator; "Shift+" is appended as it is, which is why the
    // expected text mixes the two.
    const MenuTranslator german = [](const String&, const String& text) { return text == "Ctrl" ? String("Strg") : text; };
    EXPECT_EQ(MenuItemText("Save", kMenuCtrl | kMenuShift, 'S', &german).Utf8(), "Save\tStrg+Shift+S");
}

PresentedPopupMenu::ItemOptions Key(int32_t modifiers, int32_t key) {
    PresentedPopupMenu::ItemOptions o;
    o.modifiers = modifiers;
    o.shortcutKey = key;
    return o;
}
PresentedPopupMenu::ItemOptions Sub(std::shared_ptr<PresentedPopupMenu> submenu) {
    PresentedPopupMenu::ItemOptions o;
    o.submenu = std::move(submenu);
    return o;
}
PresentedPopupMenu::ItemOptions Disabled() {
    PresentedPopupMenu::ItemOptions o;
    o.enabled = false;
    return o;
}

// The presenter is declared before the menu because the menu is built with its address and keeps
// the bare pointer.
struct MenuFixture {
    ScriptedMenuPresenter presenter;
    std::shared_ptr<PresentedPopupMenu> menu = std::make_shared<PresentedPopupMenu>(&presenter);
    std::vector<std::string> fired;
    std::shared_ptr<Signal<>> Add(std::shared_ptr<PresentedPopupMenu> into, const char* text, PresentedPopupMenu::ItemOptions options = PresentedPopupMenu::ItemOptions()) {
        auto signal = into->AppendItem(text, options);
        // The handler holds the bare text pointer and this fixture's address, so pass string
        // literals and do not copy or move the fixture once items are added.
        signal->Connect(*into, [this, text] { fired.push_back(text); });
        return signal;
    }
};

TEST(PresentedPopupMenu, TrackAnswersTheDepthFirstIndexAndFiresOnlyTheChosenItem) {
    // The index is the command id minus 1. Sub itself takes id 4, so C is 5 and D is 6, and
    // choosing D answers 5. X comes last with id 8, which leaves the other numbers alone.
    struct Case { const char* name; std::optional<const char*> choose; std::optional<int32_t> index; std::vector<std::string> fired; };
    // [A, separator, B, Sub > [C, D], E]: ids 1..7 depth first, separators counted.
    const Case cases[] = {
        {"item after a separator", "B", 2, {"B"}},
        {"first item", "A", 0, {"A"}},
        {"submenu item", "D", 5, {"D"}},
        {"item after a submenu", "E", 6, {"E"}},
        {"dismissed", std::nullopt, std::nullopt, {}},
        {"disabled item", "X", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFixture f;
        auto sub = std::make_shared<PresentedPopupMenu>(&f.presenter);
        f.Add(f.menu, "A");
        f.menu->AppendSeparator();
        f.Add(f.menu, "B");
        f.Add(sub, "C");
        f.Add(sub, "D");
        f.Add(f.menu, "Sub", Sub(sub));
        f.Add(f.menu, "E");
        f.Add(f.menu, "X", Disabled());
        // The answer has to be scripted before Track, which asks the presenter for it during the
        // call.
        if (c.choose) f.presenter.Choose(*c.choose); else f.presenter.Dismiss();
        EXPECT_EQ(f.menu->Track(nullptr, {40, 50}), c.index);
        EXPECT_EQ(f.fired, c.fired);
        EXPECT_EQ(sub->GetParentPopup(), f.menu.get());
    }
}

TEST(PresentedPopupMenu, ItemEditsReachTheShownTextAndIndicesPastTheEndDoNothing) {
    MenuFixture f;
    f.Add(f.menu, "Copy", Key(kMenuCtrl, 'C'));
    f.Add(f.menu, "Paste");
    // The flags and the value are only stored with the item; the text alone shows up in
    // DisplayText.
    f.menu->SetItemShortcutText(1, {1, 2, 3, 4}, 7, "Ctrl+V");
    // This replaces the whole stored text, including the "\tCtrl+C" suffix built when the item was
    // added, so "Copy all" is expected without a shortcut.
    f.menu->SetItemText(0, "Copy all");
    f.menu->SetItemEnabled(5, false);
    f.menu->SetItemChecked(9, true);
    f.menu->SetItemShortcutText(9, {}, 0, "x");
    f.presenter.Dismiss();
    EXPECT_FALSE(f.menu->Track(nullptr, {}));
    ASSERT_EQ(f.presenter.shown.size(), 1u);
    EXPECT_EQ(f.presenter.shown[0].texts, (std::vector<String>{"Copy all", "Paste\tCtrl+V"}));
    f.menu->ClearItemShortcutText(1);
    EXPECT_EQ(f.menu->GetItems()[1].DisplayText(), "Paste");
    EXPECT_EQ(f.menu->GetItems().size(), 2u);
}

TEST(PresentedPopupMenu, AHandlerThatClearsTheMenuDuringTheChoiceIsSafe) {
    MenuFixture f;
    auto signal = f.menu->AppendItem("Reset");
    // Clear destroys the item whose signal is being emitted. Track holds its own reference to the
    // signal and computes its answer from the chosen id, so the result is still 0.
    signal->Connect(*f.menu, [&] { f.menu->Clear(); });
    f.presenter.Choose("Reset");
    EXPECT_EQ(f.menu->Track(nullptr, {}), 0);
    EXPECT_TRUE(f.menu->GetItems().empty());
}

TEST(PresentedMenu, CommandsFirstThenPopupItemsAndAcceleratorsNumberedAcrossShownPopups) {
    ScriptedMenuPresenter presenter;
    std::vector<MenuAccelerator> accelerators;
    PresentedMenu bar([&](const std::vector<MenuAccelerator>& list) { accelerators = list; });
    auto file = std::make_shared<PresentedPopupMenu>(&presenter);
    auto hidden = std::make_shared<PresentedPopupMenu>(&presenter);
    auto edit = std::make_shared<PresentedPopupMenu>(&presenter);
    std::vector<std::string> fired;
    // The popups join the bar while empty. Each later append rebuilds the bar, so the accelerator
    // list is current without a call to Rebuild.
    bar.AddSubMenu("File", file, true);
    bar.AddSubMenu("Hidden", hidden, false);
    bar.AddSubMenu("Edit", edit, true);
    file->AppendItem("Open", Key(kMenuCtrl, 'O'))->Connect(*file, [&] { fired.push_back("Open"); });
    file->AppendSeparator();
    hidden->AppendItem("Ghost", Key(0, 'G'));
    edit->AppendItem("Undo", Key(kMenuCtrl | kMenuShift, 'Z'))->Connect(*edit, [&] { fired.push_back("Undo"); });
    // Open 1, separator 2, Undo 3; the hidden popup keeps its own numbers out of the bar's.
    EXPECT_EQ(accelerators, (std::vector<MenuAccelerator>{{true, false, 'O', 1}, {true, true, 'Z', 3}}));
    EXPECT_TRUE(bar.HandleCommand(3));
    EXPECT_FALSE(bar.HandleCommand(2));  // the separator's id names nothing
    auto command = std::make_shared<Signal<>>();
    command->Connect(*file, [&] { fired.push_back("command"); });
    // Id 1 also belongs to Open. The entry in commands wins, so "Open" never appears in the fired
    // list.
    bar.commands[1] = command;
    EXPECT_TRUE(bar.HandleCommand(1));
    EXPECT_EQ(fired, (std::vector<std::string>{"Undo", "command"}));
    // The index counts hidden popups too: File is 0, Hidden 1 and Edit 2.
    EXPECT_EQ(bar.GetSubMenu(2), edit);
    EXPECT_EQ(bar.GetSubMenu(3), nullptr);
    // Emptying File renumbers the bar, and Undo moves from id 3 to id 1.
    file->Clear();
    EXPECT_EQ(accelerators, (std::vector<MenuAccelerator>{{true, true, 'Z', 1}}));
}

}  // namespace
}  // namespace UI::Native
