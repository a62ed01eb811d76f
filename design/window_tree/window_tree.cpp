/*
 * Shows the design frame's windows as a filterable tree and keeps its selection in step with the
 * design's. RebuildTree() fills the tree list and the rows table together, so a row id can be
 * turned into a design object and back. The design's selection travels through
 * ShowDesignSelection() to the tree, and a pick in the tree travels through SelectInDesign() to
 * live design. Other handlers change the tree list's filters, and signals from the design aid
 * trigger rebuilds, row removal or redraws. The table and the tree list must change together, or
 * ids would point at the wrong objects.
 */
#include "design/window_tree/window_tree.h"

#include <algorithm>

#include "controller/config_file_params.h"
#include "design/aid/design_aid.h"
#include "design/live/live_design.h"
#include "design/window_tree/tool_host.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/scroll/scroll_view.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/lists/legend.h"
#include "ui/widgets/lists/tree_list.h"
#include "ui/widgets/lists/tree_list_item.h"

namespace UI {

WindowTree::WindowTree(Frame* frame, DesignAid& designAid)
    : Window(frame, nullptr, String("WindowTree")), aid(designAid) {
    treeList = new TreeList(frame, this, String("TreeList"));
    treeList->SelectionChanged.Connect(*this, [this](const std::vector<unsigned>& ids) { SelectInDesign(ids); });

    legend = new Legend(frame, this, String("Legend"));
    for (const WindowTreeRows::LegendItem& item : WindowTreeRows::kLegend)
        legend->AddItem(item.color, String(item.label), Colour(0xFF000000u));

    searchLabel = new Text(frame, this, String("Search Label"), String("Show items containing:"),
                           checked_value<uint32_t>::Invalid(0), std::nullopt, checked_value<uint32_t>(0xFF000000u));
    searchEdit = new SimpleEdit(frame, this, String("Search Edit"), String());
    searchEdit->textEditedSignal.Connect(*this, [this] { treeList->SetFilterText(searchEdit->GetText()); });

    Canvas* canvas = GetCanvas();
    selectionOnly = std::make_unique<Controller::BoolParamConfigFile>(
        false, canvas != nullptr ? &canvas->GetSettings() : nullptr, String(kShowSelectionOnly));
    selectionOnlyBox = new CheckBox(frame, this, String("Show Selection Only CheckBox"),
                                    String("Show lineage of selected windows only"), selectionOnly.get());
    selectionOnly->GetChangedSignal().Connect(*this, [this](const bool& on) { SelectionOnlySwitched(on); });
    // The signal reports changes, so the start value is applied by hand: the tree's flag, a
    // rebuild, and the search edit, which is off while the flag is on.
    treeList->selectedOnly = selectionOnly->GetValue();
    treeList->Rebuild();
    searchEdit->SetEnabled(!treeList->selectedOnly);

    propertyLabel = new Text(frame, this, String("Property Label"), String("Show Only With Property Named:"),
                             checked_value<uint32_t>::Invalid(0), std::nullopt,
                             checked_value<uint32_t>(0xFF000000u));
    propertyEdit = new SimpleEdit(frame, this, String("Property Edit"), String());
    propertyEdit->textEditedSignal.Connect(*this, [this] { PropertyNameCommitted(); });

    valueBox = new CheckBox(frame, this, String("Filter Property Value CheckBox"),
                            String("Filter on this property value:"));
    valueBox->userToggledSignal.Connect(*this, [this] { ValueFilterChanged(); });
    valueEdit = new SimpleEdit(frame, this, String("Property Value Filter Edit"), String());
    for (CheckBox* box : {selectionOnlyBox, valueBox}) {
        box->SetGeometry(0, 0, 14, 14);
        box->FitToLabel();
    }
    valueEdit->textEditedSignal.Connect(*this, [this] { ValueFilterChanged(); });

    // Wide enough for both filter rows in full.
    OpenToolHost(*frame, String("Window Tree"), {720, 400}, {320, 200});
    frame->paintEnabled = true;
    frame->backgroundColor = 0xFFFFFEFFu;
    frame->SetRootWindow(this);

    aid.SelectionChanged.Connect(*this, [this] { ShowDesignSelection(); });
    aid.PlacementEnded.Connect(*this, [this] { RebuildTree(); });
    aid.HierarchyChanged.Connect(*this, [this] { RebuildTree(); });
    aid.WindowRemoved.Connect(*this, [this](Window* window) { RemoveWindowRow(window); });
    aid.FrameChanged.Connect(*this, [this] { RebuildTree(); });
    aid.LayoutChanged.Connect(*this, [this] { RebuildTree(); });
    // Rows read the filtered property's value as they draw, so only the selected ones can have changed.
    aid.PropertiesChanged.Connect(*this, [this] {
        for (const auto& node : treeList->CollectAllNodes()) {
            if (!node->selected) continue;
            if (auto it = treeList->GetItems().find(node->id); it != treeList->GetItems().end())
                it->second->Invalidate();
        }
    });

    RebuildTree();
    ShowDesignSelection();
}

WindowTree::~WindowTree() = default;

void WindowTree::Resized() {
    const int32_t w = Width();
    const int32_t h = Height();
    // The controls below hang from the bottom edge: at a height of 400 the tree ends at 329, the
    // legend starts at 336, the edits at 356 and the check boxes at 376.
    treeList->SetGeometry(10, 10, w - 20, h - 80);
    searchLabel->SetPosition(10, h - 42);
    // 144, or right of the label where it measures wider.
    searchEdit->SetGeometry(std::max(144, searchLabel->GetRect().right + 6), h - 44, 166, 18);
    // Each control in this row is placed from the one before it, so the order matters. A search
    // edit at 144 ends at 144 + 165 = 309, and this label then starts at 349.
    propertyLabel->SetPosition(searchEdit->GetRect().right + 40, h - 42);
    propertyEdit->SetGeometry(propertyLabel->GetRect().right + 5, h - 44, 166, 18);
    legend->SetGeometry(10, h - 64, w - 20, 14);
    // The boxes are 14 square; their labels run to the right on one line (fitted at construction), so the
    // value edit is placed from the square, not from the label's end.
    constexpr int32_t kBox = 14;
    selectionOnlyBox->SetPosition(10, h - 24);
    valueBox->SetPosition(propertyLabel->GetRect().left, selectionOnlyBox->GetRect().top);
    // From a box at 349 this gives 349 + 13 + 160 = 522, or 6 past the label's end where that lies
    // further right.
    valueEdit->SetGeometry(std::max(valueBox->GetRect().left + kBox - 1 + 160, valueBox->GetLabel().GetRect().right + 6),
                           valueBox->GetRect().top, 166, 18);
}

void WindowTree::RebuildTree() {
    // Both are emptied together, because the new rows get their ids from AddItem() and old entries
    // would no longer match.
    treeList->Clear();
    rows.Clear();
    Frame* designFrame = aid.GetDesignFrame();
    if (designFrame == nullptr) {
        treeList->Rebuild();
        return;
    }
    std::vector<Tamsel::DesignInterface*> top;
    for (Window* window : designFrame->GetTopLevelWindows())
        if (window != nullptr) top.push_back(window->GetDesignInterface());
    // A parent has to come before its children, because rows.RowOf(parent) can find just the rows
    // added so far.
    for (Tamsel::DesignInterface* object : WindowTreeRows::PreOrder(top)) {
        Tamsel::DesignInterface* parent = object->GetParent();
        const checked_value<unsigned> row = treeList->AddItem(object->GetName(), parent, object);
        if (!row.IsValid()) continue;
        if (const std::optional<uint32_t> colour = WindowTreeRows::RowColor(*object)) {
            if (auto it = treeList->GetItems().find(row.Value()); it != treeList->GetItems().end())
                it->second->SetColor(*colour);
        }
        (void)rows.Add(row.Value(), object, rows.RowOf(parent));
    }
    treeList->Rebuild();
    ShowDesignSelection();
}

void WindowTree::ShowDesignSelection() {
    const std::vector<Tamsel::DesignInterface*> selection = aid.GetSelection();
    const std::vector<uint32_t> ids = rows.RowsOf(selection);
    treeList->SetSelection(std::vector<unsigned>(ids.begin(), ids.end()));
    treeList->RevealMarkedNode();
}

void WindowTree::SelectInDesign(const std::vector<unsigned>& ids) {
    Frame* designFrame = aid.GetDesignFrame();
    if (designFrame == nullptr) return;
    auto* design = dynamic_cast<LiveDesign*>(&designFrame->GetDesign());
    if (design == nullptr) return;
    const std::vector<uint32_t> rowIds(ids.begin(), ids.end());
    // The order counts: the old selection is invalidated while it still exists, then cleared.
    // SelectionChanged() runs once, after the last object is added, so three picked rows make one
    // call.
    design->InvalidateSelection();
    design->ClearSelection();
    for (Tamsel::DesignInterface* object : rows.ObjectsOf(rowIds))
        design->AddToSelection(object, true);
    design->SelectionChanged();
}

void WindowTree::RemoveWindowRow(Window* window) {
    if (window == nullptr) return;
    // Read before the table entry goes. A row of 0 means none, as for a window that was not
    // listed.
    const uint32_t row = rows.RowOf(window->GetDesignInterface());
    if (row == 0) return;
    treeList->RemoveItem(row);
    (void)rows.RemoveSubtree(window->GetDesignInterface());
}

void WindowTree::ShowChildrenOfSelected(bool show) {
    // The flags are set on the nodes first and one Rebuild() after the loop applies them, however
    // many rows are selected.
    for (const auto& node : treeList->CollectAllNodes())
        if (node->selected) node->collapsed = !show;
    treeList->Rebuild();
}

void WindowTree::SelectNext() {
    treeList->StepSelection(true);
    treeList->RevealMarkedNode();
}

void WindowTree::SelectPrevious() {
    treeList->StepSelection(false);
    treeList->RevealMarkedNode();
}

void WindowTree::SelectionOnlySwitched(bool on) {
    const WindowTreeRows::Filters::LineageChange change = WindowTreeRows::Filters::LineageSwitched(on);
    searchEdit->SetEnabled(change.searchEnabled);
    // The tree list holds its own filter text, set through SetFilterText(), so the edit and the
    // filter are emptied separately.
    if (change.clearSearch) {
        searchEdit->SetText(String());
        treeList->SetFilterText(String());
    }
    treeList->selectedOnly = on;
    treeList->Rebuild();
    treeList->RevealMarkedNode();
}

void WindowTree::PropertyNameCommitted() {
    // The tree's current property name goes in with the typed one; no result means there is
    // nothing to change, and the rebuild is skipped.
    const auto filter = filters.PropertyNameCommitted(propertyEdit->GetText(), treeList->GetPropertyName());
    if (!filter) return;
    treeList->propertyName = filter->name;
    treeList->propertyFilter = filter->on;
    treeList->Rebuild();
    // The rebuild may have moved the selected rows, so they are scrolled to. With several
    // selected, the last one visited is scrolled to last.
    for (const auto& node : treeList->CollectAllNodes()) {
        if (!node->selected) continue;
        if (auto it = treeList->GetItems().find(node->id); it != treeList->GetItems().end())
            treeList->GetScrollView()->ScrollToWindow(it->second);
    }
}

void WindowTree::ValueFilterChanged() {
    // Serves both the check box and the edit, and reads both each time, so it does not matter
    // which of the two changed.
    treeList->SetValueFilter(valueBox->IsChecked(), valueEdit->GetText());
}

void InstallWindowTree() {
    SetWindowTreeFactory([](Frame& frame, DesignAid& aid) -> Window* {
        // Looked up at each call: the commands may outlive the tree they were set for.
        auto tree = [&aid] { return dynamic_cast<WindowTree*>(aid.GetWindowTree()); };
        // The commands copy the tree lambda, which is gone when the factory returns, and through
        // it hold a reference to aid. When GetWindowTree() yields no WindowTree the cast gives
        // null and a command does nothing.
        aid.SetWindowTreeCommands({[tree](bool show) {
                                       if (WindowTree* t = tree()) t->ShowChildrenOfSelected(show);
                                   },
                                   [tree](bool next) {
                                       if (WindowTree* t = tree()) next ? t->SelectNext() : t->SelectPrevious();
                                   }});
        return new WindowTree(&frame, aid);
    });
}

}  // namespace UI
