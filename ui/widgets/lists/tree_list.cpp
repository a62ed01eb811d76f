/*
 * Keeps a tree of nodes behind a hidden root and shows the part that passes the filters as rows in
 * a scroll view, with an overlay drawing the connecting lines. Adding an item creates a node and a
 * hidden row; Rebuild then flattens the tree, parents before children, and places one row per
 * listed node. Filter changes and expander clicks go through Rebuild, while selection changes do
 * so only in selected-only mode, where marks decide the listing. The id map leads to the rows, the
 * key map holds bare node pointers, and a node lives on while its parent or another shared pointer
 * holds it.
 */
#include "ui/widgets/lists/tree_list.h"

#include <algorithm>
#include <utility>

#include "properties/property_holder.h"
#include "properties/property_serializer.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/design_interface.h"
#include "ui/widgets/basic/text_template.h"
#include "ui/widgets/lists/tree_list_item.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace UI {

namespace {

bool Contains(const String& haystack, const String& needle) { return haystack.Find(needle).has_value(); }

// Compares by address and gives nothing when the node is not in the list, for example because a
// filter or a collapsed ancestor leaves it out.
std::optional<std::size_t> IndexOf(const std::vector<std::shared_ptr<TreeNode>>& nodes, const TreeNode* node) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].get() == node) return i;
    return std::nullopt;
}

}  // namespace

// ---- nodes ------------------------------------------------------------------------------------------------

TreeNode::TreeNode(String text, int32_t depth, unsigned id, TreeList* owner, TreeNode* parent,
                   Tamsel::DesignInterface* key)
    : text(std::move(text)), key(key), depth(depth), id(id), owner(owner), parent(parent) {
    // Taken while the key object exists, so that KeyAlive can later ask the tracker without
    // touching the key itself.
    if (key != nullptr) keyTracker = key->GetTracker();
}

// A null key also counts as not alive, so code that must tell a dead key from a missing one tests
// for null first, as DropDeadNodes does.
bool TreeNode::KeyAlive() const { return key != nullptr && !keyTracker.expired(); }

String TreeNode::GetLayoutKeyText() const {
    if (!KeyAlive()) return String();
    const std::optional<String> layoutKey = key->GetLayoutKey();
    return layoutKey ? *layoutKey : String();
}

// A property that has a value but cannot be written as text still comes back as found, with "--"
// as its text. A filter on the property's presence therefore keeps such a node.
TreeNode::PropertyText TreeNode::GetPropertyText() const {
    if (owner == nullptr || owner->GetPropertyName().IsEmpty() || !KeyAlive()) return {};
    const Util::PropertyHolder* holder = key->GetPropertyHolder();
    if (holder == nullptr) return {};
    const auto* found = holder->FindProperty(owner->GetPropertyName());
    if (found == nullptr || !found->second.value.has_value()) return {};
    Canvas* canvas = owner->GetCanvas();
    if (canvas != nullptr)
        if (const auto written = canvas->GetSerializer().SerializeProperty(found->first, found->second))
            return {written->property.valueText, true};
    return {String("--"), true};
}

// Conditions combine with "and", except that selected-only mode looks at the mark alone. The
// filter text must arrive in lower case, because only the node's text is lowered here. The value
// is compared only when the property filter is on.
bool TreeNode::Matches(const TreeFilter& filter) const {
    if (filter.selectedOnly) return selected;
    if (!filter.text.IsEmpty() && !Contains(text.ToLower(), filter.text)) return false;
    if (filter.property) {
        const PropertyText property = GetPropertyText();
        if (!property.found) return false;
        if (filter.value && property.text.Utf8() != filter.valueText.Utf8()) return false;
    }
    return true;
}

bool TreeNode::MatchesOrHasMatchingDescendant(const TreeFilter& filter) const {
    if (Matches(filter)) return true;
    return std::any_of(children.begin(), children.end(),
                       [&](const auto& child) { return child->MatchesOrHasMatchingDescendant(filter); });
}

// Appends descendants in depth-first order and never the node itself, which is why the root gets
// no row. A collapsed node ends the walk unless all nodes are wanted or a property filter is on.
void TreeNode::CollectNodes(std::vector<std::shared_ptr<TreeNode>>& result, bool all, const TreeFilter& filter) {
    if (!all && collapsed && !filter.property) return;
    for (const auto& child : children) {
        if (!child->MatchesOrHasMatchingDescendant(filter)) continue;
        result.push_back(child);
        // This changes the node for good: branches opened by a property filter stay open after the
        // filter is switched off.
        if (filter.property) child->collapsed = false;
        // Below a selected node, or a node whose text matches, the whole (expanded) subtree is listed.
        TreeFilter below = filter;
        // Only the mark and text conditions are relaxed further down; the property and value
        // conditions still apply to each descendant. With the text "ab", a node "Cab" passes an
        // empty text on to its children, while "X", listed just for a descendant, passes "ab" on.
        below.selectedOnly = filter.selectedOnly && !child->selected;
        const bool keepText = !filter.selectedOnly && !filter.text.IsEmpty() && !Contains(child->text.ToLower(), filter.text);
        below.text = keepText ? filter.text : String();
        child->CollectNodes(result, all, below);
    }
}

// ---- the list ---------------------------------------------------------------------------------------------

TreeList::TreeList(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)),
      root(std::make_shared<TreeNode>(String("----TreeList Root Node----"), 0, 0u, this, nullptr, nullptr)) {
    // A collapsed root would stop CollectNodes at its first test and leave the list empty unless a
    // property filter is on.
    root->collapsed = false;
    scrollView = new ScrollView(frame, this, "Scroll View", ScrollView::Layout::Free, ScrollView::Policy::WhenNeeded);
    scrollView->SetBorderColor(0xFF000000u);
    // Created before any row, so the rows draw over the lines.
    overlay = new TreeListLineOverlay(frame, scrollView, "Line Overlay");
}

TreeList::~TreeList() {
    // Rows go before the nodes they show; nodes the owner still holds keep no pointer to them.
    scrollView->ClearItems();
    for (const auto& node : CollectAllNodes()) node->item = nullptr;
    DeleteRows();
}

void TreeList::DeleteRows() {
    // Newest first: each row is then the last of its parent's children, which takes it out without moving
    // the rest (oldest first moved all later rows up, for each row).
    for (auto it = items.rbegin(); it != items.rend(); ++it) delete it->second;
    items.clear();
}

void TreeList::Resized() {
    if (scrollView != nullptr) scrollView->SetGeometry(0, 0, Width(), Height());
}

// Dropping a dead entry only affects the lookup. The node and its row stay in the tree until
// DropDeadNodes removes them.
TreeNode* TreeList::FindByKey(const Tamsel::DesignInterface* key) {
    const auto found = keys.find(key);
    if (found == keys.end()) return nullptr;
    // A destroyed object's address may come back for a new one: a dead entry names nothing.
    if (key != nullptr && !found->second->KeyAlive()) {
        keys.erase(found);
        return nullptr;
    }
    return found->second;
}

// A null parent key means the top level. An unknown or dead parent yields an empty result, before
// an id is used up or a row created.
checked_value<unsigned> TreeList::AddItem(const String& text, const Tamsel::DesignInterface* parentKey,
                                          Tamsel::DesignInterface* key) {
    TreeNode* parent = parentKey == nullptr ? root.get() : FindByKey(parentKey);
    if (parent == nullptr) return checked_value<unsigned>();
    const unsigned id = ++idCounter;
    auto node = std::make_shared<TreeNode>(text, parent->depth + 1, id, this, parent, key);
    // A repeated key, null included, now leads to the newest node. The older one keeps its place
    // in the tree but can no longer be found by key.
    keys[key] = node.get();
    parent->children.push_back(node);
    auto* row = new TreeListItem(GetFrame(), scrollView,
                                 SubstituteArgs("Tree List Item '%1' (ID %2)", {text, String::FromInt(int32_t(id))}), node);
    row->SetFixedSize(kRowWidth, kRowHeight);
    row->Hide();  // listed at the next Rebuild
    items[id] = row;
    node->item = row;
    // The handlers hold the node weakly, so a connection does not keep it alive. The locked
    // pointer then keeps it valid for the whole call, even if a rebuild takes it out of the tree.
    const std::weak_ptr<TreeNode> weak = node;
    row->Clicked.Connect(*this, [this, weak] {
        if (auto n = weak.lock()) OnItemClicked(n);
    });
    row->ExpanderClicked.Connect(*this, [this, weak] {
        if (auto n = weak.lock()) OnExpanderClicked(n);
    });
    return id;
}

void TreeList::RemoveItem(unsigned id) {
    const auto found = items.find(id);
    if (found == items.end()) return;
    // This local pointer keeps the node alive while RemoveNode erases it from its parent's
    // children.
    const auto node = found->second->GetNode();
    if (!node) return;
    // One layout for the whole subtree rather than one per removed row.
    scrollView->SetLayoutSuspended(true);
    RemoveNode(node);
    scrollView->SetLayoutSuspended(false);
    scrollView->UpdateLayout();
}

void TreeList::RemoveNode(const std::shared_ptr<TreeNode>& node) {
    // The node's own children, not whatever the keys map holds for their keys: keys may be null or repeated.
    for (auto it = node->children.rbegin(); it != node->children.rend();) {
        // The copy outlives the erase from the children list that happens inside the call. That
        // erase also invalidates the iterator, so the loop starts again from the new last child
        // and ends when none are left.
        const auto child = *it;
        RemoveNode(child);
        it = node->children.rbegin();
    }
    // Deselect finds the node by walking the tree, so it has to run before the node leaves its
    // parent.
    Deselect({node->id});
    items.erase(node->id);
    if (TreeNode* parent = node->parent) std::erase(parent->children, node);
    TreeListItem* row = node->item;
    node->item = nullptr;
    // With repeated keys the entry may belong to another node, which must stay reachable.
    if (const auto key = keys.find(node->key); key != keys.end() && key->second == node.get()) keys.erase(key);
    if (anchor == node) anchor.reset();
    if (current == node) current.reset();
    if (row == nullptr) return;

    const auto& shown = scrollView->GetItems();
    const auto at = std::find_if(shown.begin(), shown.end(), [&](const auto& i) { return i.window == row; });
    if (at != shown.end()) {
        // Close the gap: each following row takes the place of the one before it.
        std::vector<std::pair<Window*, Point>> moves;
        // Old positions are all read before any is changed. With rows A, B, C and D at 0, h, 2h
        // and 3h, removing B sends C to h and D to 2h; moving them one by one could let D read C's
        // new place.
        for (auto it = at + 1; it != shown.end(); ++it) moves.push_back({it->window, (it - 1)->position});
        for (const auto& [window, position] : moves) scrollView->SetItemPosition(window, position);
    }
    delete row;  // its record leaves the scroll view
    RefreshLines();
}

void TreeList::Clear() {
    // The records go first, so destroying each row does not lay the view out again.
    scrollView->SetLayoutSuspended(true);
    scrollView->ClearItems();
    DeleteRows();
    keys.clear();
    // The overlay shares ownership of the nodes it draws, so its list must be emptied for them to
    // be freed.
    overlay->lines.clear();
    overlay->Invalidate();
    scrollView->SetLayoutSuspended(false);
    scrollView->UpdateLayout();
    // An explicit stack takes the children out before their parent is released, so freeing a deep
    // tree does not recurse. Nodes still held elsewhere are left without a row or children.
    std::vector<std::shared_ptr<TreeNode>> pending{root};
    while (!pending.empty()) {
        const auto node = std::move(pending.back());
        pending.pop_back();
        node->item = nullptr;
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
    anchor.reset();
    current.reset();
}

// ---- listing ----------------------------------------------------------------------------------------------

TreeFilter TreeList::CurrentFilter() const { return {selectedOnly, filterText, propertyFilter, valueFilter, valueText}; }

std::vector<std::shared_ptr<TreeNode>> TreeList::CollectAllNodes() const {
    std::vector<std::shared_ptr<TreeNode>> result;
    root->CollectNodes(result, true, TreeFilter{});
    return result;
}

std::vector<std::shared_ptr<TreeNode>> TreeList::CollectVisibleNodes() const {
    std::vector<std::shared_ptr<TreeNode>> result;
    const TreeFilter filter = CurrentFilter();
    if (root->MatchesOrHasMatchingDescendant(filter)) root->CollectNodes(result, false, filter);
    return result;
}

void TreeList::SetFilterText(const String& text) {
    // Lowered here because Matches lowers only the node's side: "  Foo " becomes "foo". Blank
    // input turns the text condition off.
    filterText = text.ToLower().Trim();
    Rebuild();
}

void TreeList::SetValueFilter(bool on, const String& value) {
    if (on == valueFilter && value.Utf8() == valueText.Utf8()) return;
    valueFilter = on;
    valueText = value;
    Rebuild();
}

void TreeList::DropDeadNodes() {
    // Gathered first because removal changes the tree being walked. The pointers held here also
    // keep removed nodes valid for the row test below. Nodes without a key are never treated as
    // dead.
    std::vector<std::shared_ptr<TreeNode>> dead;
    for (const auto& node : CollectAllNodes())
        if (node->key != nullptr && !node->KeyAlive()) dead.push_back(node);
    if (dead.empty()) return;
    scrollView->SetLayoutSuspended(true);
    // A dead node inside a dead subtree has already gone with it.
    for (const auto& node : dead)
        if (node->item != nullptr) RemoveNode(node);
    scrollView->SetLayoutSuspended(false);
    scrollView->UpdateLayout();
}

void TreeList::RefreshLines() {
    overlay->lines = CollectVisibleNodes();
    overlay->Invalidate();
}

// Rows outlive their listing: each one is hidden first, and only the listed ones are shown and
// placed again. Row i sits at i times the row height, so five listed rows fill a content height of
// five.
void TreeList::Rebuild() {
    DropDeadNodes();
    scrollView->SetLayoutSuspended(true);
    const Point offset = scrollView->GetScrollPosition();
    scrollView->ClearItems();
    for (const auto& [id, row] : items) row->Hide();
    const auto listed = CollectVisibleNodes();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        TreeListItem* row = listed[i]->item;
        row->Show();
        scrollView->AddWindow(row, {0, kRowHeight * int32_t(i)}, true);
    }
    const Size content{scrollView->Width(), kRowHeight * int32_t(listed.size())};
    if (content != scrollView->GetContentSize()) scrollView->SetContentSize(content.width, content.height);
    overlay->lines = listed;
    overlay->Invalidate();
    overlay->SetGeometry(0, 0, content.width, content.height);
    // Clearing the items took the overlay's record out too, so it is put back, ahead of the rows.
    scrollView->InsertWindow(0, overlay);
    scrollView->SetScrollPosition(offset.x, offset.y);
    scrollView->SetLayoutSuspended(false);
    scrollView->UpdateLayout();
}

// ---- selection --------------------------------------------------------------------------------------------

namespace {

void Mark(TreeNode& node, bool selected) {
    node.selected = selected;
    if (node.item != nullptr) node.item->Invalidate();
}

}  // namespace

// The result tells whether the node was marked, which the range loops in OnItemClicked use to stop
// at the first unmarked row.
bool TreeList::DeselectNode(TreeNode& node) {
    if (!node.selected) return false;
    Mark(node, false);
    return true;
}

// Ids come in tree order and include marked nodes that are collapsed away or filtered out.
std::vector<unsigned> TreeList::MarkedIds() const {
    std::vector<unsigned> ids;
    for (const auto& node : CollectAllNodes())
        if (node->selected) ids.push_back(node->id);
    return ids;
}

// A plain click leaves only this node marked, Ctrl toggles it, and Shift marks the listed rows
// between the anchor and the click. Shift takes precedence when both keys are down.
void TreeList::OnItemClicked(const std::shared_ptr<TreeNode>& node) {
    auto& platform = Native::Platform();
    const bool ctrl = platform.IsControlKeyDown(), shift = platform.IsShiftKeyDown();
    if (!ctrl && !shift)
        for (const auto& other : CollectAllNodes())
            if (other != node) DeselectNode(*other);
    if (shift) {
        const auto listed = CollectVisibleNodes();
        const auto clicked = IndexOf(listed, node.get());
        if (!clicked) return;
        const std::size_t k = *clicked;
        // Without a marked anchor in the listing, the range starts at the top row.
        std::size_t d = 0;
        if (anchor && anchor->selected)
            if (const auto at = IndexOf(listed, anchor.get())) d = *at;
        if (d <= k)
            for (std::size_t i = d; i <= k; ++i) Mark(*listed[i], true);
        else
            for (std::size_t i = k; i < d; ++i) Mark(*listed[i], true);
        // Shrinking a range drops the marks left over on the anchor's far side.
        if (d != 0 && d != listed.size() - 1) {
            // With the anchor at 5 and rows 2 to 5 marked, a Shift click on 7 marks 5 to 7, then
            // clears 4, 3 and 2 and stops at the unmarked row 1.
            if (d > k)
                for (std::size_t i = d + 1; i < listed.size() && DeselectNode(*listed[i]);) ++i;
            else
                for (std::size_t i = d; i-- > 0 && DeselectNode(*listed[i]);) {}
        }
    } else {
        Mark(*node, ctrl ? !node->selected : true);
        // Shift clicks leave the anchor alone, so several in a row all measure from the same row.
        if (node->selected) anchor = node;
    }
    current = node;
    SelectionChanged.Emit(MarkedIds());
}

void TreeList::OnExpanderClicked(const std::shared_ptr<TreeNode>& node) {
    node->collapsed = !node->collapsed;
    Rebuild();
}

// Replaces the whole selection without emitting SelectionChanged; ids that match no node are
// ignored.
void TreeList::SetSelection(const std::vector<unsigned>& ids) {
    for (const auto& node : CollectAllNodes())
        Mark(*node, std::find(ids.begin(), ids.end(), node->id) != ids.end());
    if (selectedOnly) Rebuild();
}

void TreeList::Deselect(const std::vector<unsigned>& ids) {
    bool any = false;
    for (const auto& node : CollectAllNodes())
        if (std::find(ids.begin(), ids.end(), node->id) != ids.end()) {
            Mark(*node, false);
            any = true;
        }
    if (selectedOnly && any) Rebuild();
}

// Walks against the direction of travel, so the candidate is the last unmarked row met before the
// first marked one. Stepping down through A, B, C, D with B marked visits D, then C, and moves the
// mark from B to C. If B and C are marked, both move to D, leaving one mark. A marked row at the
// end has no candidate and stays marked.
void TreeList::StepSelection(bool down) {
    const auto listed = CollectVisibleNodes();
    TreeNode* candidate = nullptr;
    bool metMarked = false;
    const auto visit = [&](TreeNode& node) {
        if (!node.selected) {
            if (!metMarked) candidate = &node;
            return;
        }
        metMarked = true;
        Mark(node, false);
        Mark(candidate != nullptr ? *candidate : node, true);
    };
    if (down) std::for_each(listed.rbegin(), listed.rend(), [&](const auto& n) { visit(*n); });
    else std::for_each(listed.begin(), listed.end(), [&](const auto& n) { visit(*n); });
    // With no listed row marked, stepping down starts at the top and stepping up at the bottom.
    if (!metMarked && !listed.empty()) Mark(down ? *listed.front() : *listed.back(), true);
    if (selectedOnly) Rebuild();
    // Reports at most one id, the topmost marked row of the listing taken before the step, unlike
    // a click, which reports them all.
    std::vector<unsigned> first;
    for (const auto& node : listed)
        if (node->selected) {
            first.push_back(node->id);
            break;
        }
    SelectionChanged.Emit(first);
}

void TreeList::RevealMarkedNode() {
    for (const auto& node : CollectAllNodes()) {
        if (!node->selected) continue;
        // Each marked node has its ancestors opened, but the node itself keeps its collapsed
        // state.
        for (TreeNode* up = node->parent; up != nullptr; up = up->parent) up->collapsed = false;
        if (!current) current = node;
    }
    if (!current) return;
    Rebuild();
    // Rebuild may have removed the current node along with a dead key, so it is checked again.
    if (!current || current->item == nullptr) return;
    const auto listed = CollectVisibleNodes();
    // An active filter can still leave the node out, and then there is no placed row to scroll to.
    if (IndexOf(listed, current.get())) scrollView->ScrollToWindow(current->item);
}

}  // namespace UI
