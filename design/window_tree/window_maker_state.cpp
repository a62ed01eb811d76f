/*
 * Decides what the window maker may do from plain data: a type list, a current type, a parent, a
 * name and an optional pending placement. The placement doubles as the placing flag, so setting it
 * locks the controls and resetting it unlocks them. The row geometry functions work on inclusive
 * rectangles, hence the 1 added or taken in their sums.
 */
#include "design/window_tree/window_maker_state.h"

#include <algorithm>

#include "ui/core/window/design_interface.h"
#include "ui/core/window/window_factory.h"

namespace UI {

WindowMakerState::WindowMakerState(const WindowFactory& factory) {
    const auto [begin, end] = factory.GetTypes();
    for (auto type = begin; type != end; ++type)
        types.push_back(type->first);
    // Returning early keeps the no-types text, which SelectionChanged({}) would replace.
    if (types.empty()) {
        parentText = kNoTypesText;
        return;
    }
    currentType = types.front();
    SelectionChanged({});
}

void WindowMakerState::SelectionChanged(std::span<Tamsel::DesignInterface* const> selection) {
    parent = nullptr;
    if (selection.empty()) {
        parentText = "No parent (select a window to use it as a parent)";
    } else if (selection.size() == 1 && selection.front() != nullptr) {
        parent = selection.front();
        parentText = String("Parent: ") + parent->GetName();
    } else {
        parentText = "No parent (select one window to use it as a parent)";
    }
}

// The parent and the placement's parent are tested separately, because the selection may have
// changed since Create() and the two may differ.
bool WindowMakerState::WindowRemoved(const Tamsel::DesignInterface* object) {
    if (object == nullptr) return false;
    if (parent == object) {
        parent = nullptr;
        parentText = "No parent (select a window to use it as a parent)";
    }
    // The pending placement would create the window under a parent that is gone.
    if (placement && placement->parent == object) {
        placement.reset();
        return true;
    }
    return false;
}

void WindowMakerState::NameCommitted(const String& text) {
    // A commit during a placement is dropped, so the name stays the one handed out.
    if (!IsPlacing()) name = text;
}

bool WindowMakerState::SelectType(const String& typeName) {
    if (std::ranges::find(types, typeName) == types.end()) return false;
    currentType = typeName;
    return true;
}

std::optional<WindowMakerState::Placement> WindowMakerState::Create(bool haveFrame) {
    if (!CreateEnabled() || currentType.IsEmpty()) return std::nullopt;
    if (parent == nullptr && !haveFrame) return std::nullopt;
    placement = Placement{currentType, name, parent};
    parentText = String("Click to place the new ") + currentType + " '" + name + "'";
    return placement;
}

void WindowMakerState::PlacementEnded() {
    placement.reset();
    name = String("");
}

std::optional<Rect> ExampleRowGeometry::LimitExample(std::optional<Rect> example) {
    if (!example) return std::nullopt;
    // An example from 0 to 299 ends at 99, which is 100 pixels inclusive.
    example->right = std::min(example->right, example->left + kMaxWidth - 1);
    example->bottom = std::min(example->bottom, example->top + kMaxHeight - 1);
    return example;
}

int32_t ExampleRowGeometry::RowHeight(std::optional<Rect> limitedExample) {
    if (!limitedExample) return kMinRowHeight;
    // 25 high gives 25 + 10 = 35; 8 high gives 18 and is raised to 20.
    return std::max(kMinRowHeight, limitedExample->bottom - limitedExample->top + 1 + 2 * kMargin);
}

int32_t ExampleRowGeometry::LabelTop(int32_t rowHeight, int32_t labelHeight) {
    return (rowHeight - labelHeight) / 2;  // toward zero, also for a label taller than the row
}

Rect ExampleRowGeometry::PlaceExample(const Rect& limitedExample, int32_t rowWidth) {
    const int32_t width = limitedExample.right - limitedExample.left + 1;
    const int32_t height = limitedExample.bottom - limitedExample.top + 1;
    // A 40 wide example in a row of 200 starts at 155 and ends at 194.
    const int32_t left = rowWidth - width - kMargin;
    return Rect::FromXYWH(left, kMargin, width, height);
}

}  // namespace UI
