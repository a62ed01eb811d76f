// The design aid's "More options..." menu: live design's single-key commands as a list, each with its key in
// its text, so a designer who does not know the keys can still reach every command.

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "design/aid/design_aid.h"
#include "design/live/live_design.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/menus/popup_menu.h"

namespace UI {

namespace {

// One row of the menu. The text is a pointer to a string literal and is never freed; a separator
// has neither text nor action, though its `enabled` stays true.
struct OptionsItem {
    const char* text = nullptr;  // null: a separator
    bool enabled = true;
    bool checked = false;
    std::function<void()> action;
};

/// The items in the menu's order, their states read now from the controller and the design aid.
std::vector<OptionsItem> OptionsItems(DesignAid& aid, LiveDesign& design) {
    using Object = Tamsel::DesignInterface;
    const std::vector<Object*>& selected = design.GetSelection();
    // Commands that need one object judge by the first selected one. With nothing selected both
    // `first` and `parent` are null, which greys out the rows that depend on them.
    Object* first = selected.empty() ? nullptr : selected.front();
    Object* parent = first != nullptr ? first->GetParent() : nullptr;
    // The guides are held in two lists, and a selected guide in either one is enough.
    const bool guideSelected = !design.selectedGuides[0].empty() || !design.selectedGuides[1].empty();
    const bool anything = first != nullptr || guideSelected;
    // The parent's children include the selected object itself, so two are needed before there is
    // a sibling to go to.
    const bool siblings = parent != nullptr && parent->GetChildren().size() >= 2;
    const bool several = selected.size() >= 2;
    // This is the design aid's own selection, not live design's above; only the reparent row uses
    // it. The empty test is needed because all_of answers true for an empty list.
    const std::vector<Object*>& own = aid.GetSelection();
    const bool allDynamic =
        !own.empty() && std::all_of(own.begin(), own.end(), [](Object* o) { return o->IsCreatedDynamically(); });
    // The actions capture these pointers by value, because locals captured by reference would
    // dangle once the list is returned. Both objects must still be alive when an action runs.
    LiveDesign* d = &design;
    DesignAid* a = &aid;
    const OptionsItem separator{};
    // A row's place in this list is also its menu index, separators included: the twelve rows from
    // "Deselect" to "Delete" are 0 to 11, the separator is 12 and "Make new window" is 13. A row
    // can be added or moved freely as long as each one makes exactly one menu entry.
    return {
        {"Deselect (ctrl+D)", anything, false, [d] { d->Deselect(); }},
        {"Select parent (P)", parent != nullptr, false, [d] { d->SelectParent(); }},
        {"Select next sibling (N, tab)", siblings, false, [d] { d->SelectSibling(true); }},
        {"Select previous sibling (shift+N, shift+tab)", siblings, false, [d] { d->SelectSibling(false); }},
        {"Select child (C)", first != nullptr && !first->GetChildren().empty(), false,
         [d] { d->SelectFirstChild(); }},
        {"Show selection frames (\\)", true, design.showSelectionFrames, [d] { d->ToggleSelectionFrames(); }},
        {"Show guides at the centers of selected windows ([)", true, design.showCentreLines,
         [d] { d->ToggleCentreLines(); }},
        {"Show guides at the edges of selected windows (])", true, design.showEdgeLines,
         [d] { d->ToggleEdgeLines(); }},
        {"Show guides projecting from cursor (I)", true, design.showCursorLines, [d] { d->ToggleCursorLines(); }},
        {"Mark selected windows as no-select (1)", first != nullptr, false, [d] { d->ToggleNoSelect(); }},
        {"Clear no-select state for all windows. Allows all windows to be selected (2)", !design.noSelect.empty(),
         false, [d] { d->ClearNoSelect(); }},
        {"Delete selected windows and guides (delete)", anything, false,
         [d] {
             // Both deletions run, which matches the row's enabled state: it is on when only a
             // guide is selected, and also when only a window is.
             d->DeleteSelectedWindows();
             d->DeleteSelectedGuides();
         }},
        separator,
        {"Make new window (M)", true, false, [a] { a->ShowWindowMaker(); }},
        separator,
        // A copy: the prompt outlives the design aid's list, which the next selection replaces.
        {"Reparent selected windows (R)", allDynamic, false, [d, own] { d->BeginReparentPrompt(own); }},
        separator,
        {"Find window by name (F)", true, false, [d] { d->FindWindowByName(); }},
        {"Dump window tree to debug console (J)", true, false, [d] { d->DumpWindowTree(); }},
        {"Show window tree tool (T)", true, false, [a] { a->ShowWindowTree(); }},
        separator,
        {"Align objects to min X or Y (A)", several, false, [d] { d->BeginAlignPrompt(false); }},
        {"Align objects to max X or Y (shift+A)", several, false, [d] { d->BeginAlignPrompt(true); }},
        {"Space objects evenly (S)", several, false, [d] { d->BeginSpacePrompt(); }},
        separator,
        {"Undo most recent geometry change (ctrl+Z)", design.UndoDepth() > 0, false, [d] { d->Undo(); }},
        {"Redo most recent geometry change (shift+ctrl+Z)", design.RedoDepth() > 0, false, [d] { d->Redo(); }},
        {"A/B selected windows between original and current geometries (B)", true, false,
         [d] { d->ToggleOriginalGeometry(false); }},
        {"A/B all windows between original and current geometries (ctrl+B)", true, false,
         [d] { d->ToggleOriginalGeometry(true); }},
        {"Reload layout from layout file (ctrl+L)", true, false, [d] { d->ReloadLayout(); }},
        separator,
        {"Show children of selected windows in Window Tree (+)", true, false,
         [a] { a->ShowChildrenInWindowTree(true); }},
        {"Hide children of selected windows in Window Tree (-)", true, false,
         [a] { a->ShowChildrenInWindowTree(false); }},
        {"Select previous window in Window Tree (9)", true, false, [a] { a->SelectInWindowTree(false); }},
        {"Select next window in Window Tree (0)", true, false, [a] { a->SelectInWindowTree(true); }},
        separator,
        {"Show palette editor (console: 'editpalette')", true, false,
         [a] {
             if (Canvas* canvas = a->GetCanvas()) canvas->ShowPaletteEditor();
         }},
    };
}

}  // namespace

// Builds the list, shows it as a popup menu and runs the chosen row's action. If the designed
// frame, its live design, the platform or a menu of the needed type is missing, it returns without
// showing anything.
void DesignAid::ShowOptionsMenu() {
    if (designFrame == nullptr) return;
    // The frame hands out its design through a more general type; a design that is not a
    // LiveDesign has none of the commands listed here.
    auto* design = dynamic_cast<LiveDesign*>(&designFrame->GetDesign());
    auto* platform = Native::PlatformSupportFactoryImpl::Instance();
    if (design == nullptr || platform == nullptr) return;
    std::unique_ptr<Native::PopupMenu> menu = platform->CreatePopupMenu();
    // `menu` keeps ownership and `presented` is only a second view of the same object, needed for
    // item options and Track.
    auto* presented = dynamic_cast<Native::PresentedPopupMenu*>(menu.get());
    if (presented == nullptr) return;
    // The list is built once and kept until the action has run. Building it again after Track
    // could give different states from those the user saw.
    std::vector<OptionsItem> items = OptionsItems(*this, *design);
    // Each pass appends exactly one entry, which keeps menu places and list places equal.
    for (const OptionsItem& item : items) {
        if (item.text == nullptr) {
            presented->AppendSeparator();
            continue;
        }
        Native::PresentedPopupMenu::ItemOptions options;
        options.checked = item.checked;
        options.enabled = item.enabled;
        (void)presented->AppendItem(String(item.text), options);
    }
    // Without a cursor position the menu opens at the screen origin.
    const Point at = platform->GetCursorScreenPos().value_or(Point{0, 0});
    // The menu belongs to the window that holds the design aid, not to the frame being designed;
    // without a frame the owner is null.
    const std::optional<int32_t> chosen =
        presented->Track(GetFrame() != nullptr ? GetFrame()->GetNativeWindow() : nullptr, at);
    // The menu is gone before the action runs, so a command that opens a prompt or another window
    // does not do so under a live menu. `presented` dangles from here on.
    menu.reset();
    // Track answers the item's place in the list, separators counted.
    if (!chosen || *chosen < 0 || *chosen >= static_cast<int32_t>(items.size())) return;
    const OptionsItem& picked = items[static_cast<std::size_t>(*chosen)];
    // A separator would pass the enabled test, so the empty action is what stops it.
    if (picked.enabled && picked.action) picked.action();
}

// Replaces the whole set of commands at once. A callback may be left empty, because both callers
// below test it before the call.
void DesignAid::SetWindowTreeCommands(WindowTreeCommands commands) {
    windowTreeCommands = std::move(commands);
}

void DesignAid::ShowChildrenInWindowTree(bool show) {
    // Nothing until the tree was opened once, as with live design's + and - keys.
    if (windowTree.window != nullptr && windowTreeCommands.showChildrenOfSelected)
        windowTreeCommands.showChildrenOfSelected(show);
}

// Follows the same rule as ShowChildrenInWindowTree: without an opened tree, or without a
// callback, the call does nothing.
void DesignAid::SelectInWindowTree(bool next) {
    if (windowTree.window != nullptr && windowTreeCommands.select) windowTreeCommands.select(next);
}

}  // namespace UI
