/*
 * Flattens the live-design hierarchy into rows, picks each row's colour from its object's state,
 * and pairs row ids with objects. RowMap::Add takes a row only once its parent's row is recorded,
 * and PreOrder's order provides for that. RowMap holds the pairing in two maps that Add,
 * RemoveSubtree and Clear change together, so a lookup needs to read just one of them.
 */
#include "design/window_tree/window_tree_rows.h"

#include <algorithm>

#include "ui/core/window/design_interface.h"

namespace UI::WindowTreeRows {

std::vector<Tamsel::DesignInterface*> PreOrder(std::span<Tamsel::DesignInterface* const> topLevel) {
    // An explicit stack instead of inserting children into the list after their parent: the same order,
    // without moving the tail of a long list for every object.
    std::vector<Tamsel::DesignInterface*> order;
    // Reversed because objects are taken from the back: for A (A1, A2) and B the stack is B A,
    // then B A2 A1, which gives A A1 A2 B.
    std::vector<Tamsel::DesignInterface*> pending(topLevel.rbegin(), topLevel.rend());
    while (!pending.empty()) {
        Tamsel::DesignInterface* object = pending.back();
        pending.pop_back();
        if (object == nullptr) continue;
        order.push_back(object);
        const std::vector<Tamsel::DesignInterface*> children = object->GetChildren();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return order;
}

std::optional<uint32_t> RowColor(const Tamsel::DesignInterface& object) {
    if (object.GetLayoutKey()) return kLayoutColor;
    if (!object.IsVisible()) return kHiddenColor;
    if (!object.IsEnabled()) return kDisabledColor;
    if (object.IsCreatedDynamically()) return kDynamicColor;
    return std::nullopt;
}

bool RowMap::Add(uint32_t row, Tamsel::DesignInterface* object, uint32_t parentRow) {
    // Every refusal, here and for an unknown parent below, comes before the first change, so a
    // refused row leaves both maps as they were.
    if (row == 0 || object == nullptr || rows.contains(row) || objects.contains(object)) return false;
    Node* parent = nullptr;
    if (parentRow != 0) {
        const auto found = rows.find(parentRow);
        if (found == rows.end()) return false;
        parent = &found->second;
    }
    if (parent != nullptr) parent->children.push_back(row);
    rows.emplace(row, Node{object, parentRow, {}});
    objects.emplace(object, row);
    return true;
}

std::vector<uint32_t> RowMap::RemoveSubtree(const Tamsel::DesignInterface* object) {
    const auto top = objects.find(object);
    if (top == objects.end()) return {};
    const uint32_t topRow = top->second;
    const uint32_t parentRow = rows.at(topRow).parent;
    // A top-level row has parent 0, an id Add never records, so the lookup finds nothing and no
    // child list needs mending.
    if (const auto parent = rows.find(parentRow); parent != rows.end())
        std::erase(parent->second.children, topRow);

    std::vector<uint32_t> dropped{topRow};
    // The list grows while it is walked, hence the index: an insert may invalidate iterators. With
    // rows 2 and 4 under 1, and 3 under 2, dropping 1 gives 1, 2, 4, 3.
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        const auto found = rows.find(dropped[i]);
        dropped.insert(dropped.end(), found->second.children.begin(), found->second.children.end());
        // The pointer is used only as a key and never followed. The node is erased last because
        // its children and object are read from it first.
        objects.erase(found->second.object);
        rows.erase(found);
    }
    return dropped;
}

void RowMap::Clear() {
    rows.clear();
    objects.clear();
}

uint32_t RowMap::RowOf(const Tamsel::DesignInterface* object) const {
    const auto found = objects.find(object);
    return found != objects.end() ? found->second : 0;
}

Tamsel::DesignInterface* RowMap::ObjectOf(uint32_t row) const {
    const auto found = rows.find(row);
    return found != rows.end() ? found->second.object : nullptr;
}

std::vector<uint32_t> RowMap::RowsOf(std::span<Tamsel::DesignInterface* const> list) const {
    std::vector<uint32_t> ids;
    ids.reserve(list.size());
    for (const Tamsel::DesignInterface* object : list)
        ids.push_back(RowOf(object));
    return ids;
}

std::vector<Tamsel::DesignInterface*> RowMap::ObjectsOf(std::span<const uint32_t> ids) const {
    std::vector<Tamsel::DesignInterface*> list;
    for (const uint32_t row : ids)
        if (Tamsel::DesignInterface* object = ObjectOf(row)) list.push_back(object);
    return list;
}

std::optional<Filters::PropertyFilter> Filters::PropertyNameCommitted(const String& text,
                                                                      const String& treeListName) {
    // Before the first commit the optional is empty and equals no text, not even an empty one.
    if (lastPropertyName == text) return std::nullopt;
    lastPropertyName = text;
    if (text == treeListName) return std::nullopt;
    return PropertyFilter{text, !text.IsEmpty()};
}

}  // namespace UI::WindowTreeRows
