/*
 * Carries the selection's geometry to a panel's four text fields and back. DescribeSelection
 * condenses the selected windows, or the selected guides when no window is selected, into names,
 * field texts and enabled flags. On the way back, ParseGeometryFields turns the texts into
 * optional numbers and ApplyGeometryEdits applies those present. Both directions take the top-left
 * corner of the whole selection as its position, so entering the displayed X or Y again moves
 * nothing.
 */
#include "design/aid/selection_panel.h"

#include <algorithm>
#include <cstdint>

#include "design/live/live_design.h"
#include "ui/core/window/design_interface.h"

namespace UI {

// Pads to 16 hex digits, so 0x1A2B appears as 0x0000000000001A2B.
String FormatAddress(const void* address) {
    return String::Format("0x{:016X}", reinterpret_cast<std::uintptr_t>(address));
}

namespace {

// Expects at least one guide. kind carries its own trailing space, so a mixed selection leaves no
// gap: 2 and 0 give "2 vertical guides selected", 1 and 2 give "3 guides selected".
String GuideSummary(std::size_t vertical, std::size_t horizontal) {
    const std::size_t n = vertical + horizontal;
    const char* kind = horizontal == 0 ? "vertical " : vertical == 0 ? "horizontal " : "";
    return n == 1 ? String::Format("One {}guide selected", kind)
                  : String::Format("{} {}guides selected", n, kind);
}

}  // namespace

SelectionPanelState DescribeSelection(bool live, const std::vector<Tamsel::DesignInterface*>& selection,
                                      const std::vector<int32_t>& verticalGuides,
                                      const std::vector<int32_t>& horizontalGuides) {
    SelectionPanelState state;
    if (selection.empty()) {
        state.name = String(live ? "No selection" : "No live design frame is active");
        if (!live || verticalGuides.size() + horizontalGuides.size() == 0) return state;
        state.name = GuideSummary(verticalGuides.size(), horizontalGuides.size());
        // With several guides on an axis, the field shows the first one's position.
        if (!verticalGuides.empty()) {
            state.fieldEnabled[kFieldX] = true;
            state.fields[kFieldX] = String::FromInt(verticalGuides.front());
        }
        if (!horizontalGuides.empty()) {
            state.fieldEnabled[kFieldY] = true;
            state.fields[kFieldY] = String::FromInt(horizontalGuides.front());
        }
        return state;
    }

    const Tamsel::DesignInterface& first = *selection.front();
    const Rect r0 = first.GetRect();
    int32_t left = r0.left, top = r0.top;
    const int32_t width = r0.right - r0.left + 1, height = r0.bottom - r0.top + 1;
    // The flags that start true survive only if every window agrees; the lock flags start false
    // and a single window sets them.
    bool commonWidth = true, commonHeight = true, positionLocked = false, widthLocked = false,
         heightLocked = false, allHidden = true;
    for (const Tamsel::DesignInterface* object : selection) {
        const Rect r = object->GetRect();
        left = std::min(left, r.left);
        top = std::min(top, r.top);
        commonWidth = commonWidth && r.right - r.left + 1 == width;
        commonHeight = commonHeight && r.bottom - r.top + 1 == height;
        // An edit goes to the whole selection, so one window with a fixed position disables X and
        // Y for all of them.
        positionLocked = positionLocked || object->HasFixedPosition();
        widthLocked = widthLocked || object->HasFixedWidth();
        heightLocked = heightLocked || object->HasFixedHeight();
        allHidden = allHidden && !object->IsVisible();
    }
    if (selection.size() == 1) {
        state.name = first.GetName();
        state.pointer = FormatAddress(first.GetObject());
        state.propertyPointer = FormatAddress(first.GetPropertyHolder());
    } else {
        state.name = String::Format("{} windows selected", selection.size());
    }
    // Same order as the kField indices: X, Y, width, height. Widths of 100, 100 and 80 show
    // kMixedValue, while X and Y show the smallest left and top.
    state.fields = {String::FromInt(left), String::FromInt(top),
                    commonWidth ? String::FromInt(width) : String(kMixedValue),
                    commonHeight ? String::FromInt(height) : String(kMixedValue)};
    state.fieldEnabled = {!positionLocked, !positionLocked, !widthLocked, !heightLocked};
    state.hideEnabled = true;
    state.hideChecked = allHidden;
    return state;
}

std::array<std::optional<int32_t>, 4> ParseGeometryFields(const std::array<String, 4>& texts) {
    std::array<std::optional<int32_t>, 4> values;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // ToInt reads a blank text as 0; an empty field means "leave it".
        const std::string& utf8 = texts[i].Utf8();
        if (utf8.find_first_not_of(" \t") == std::string::npos) continue;
        values[i] = texts[i].ToInt();
    }
    return values;
}

void ApplyGeometryEdits(LiveDesign& design, const std::array<std::optional<int32_t>, 4>& values) {
    // Held as a local vector, so the loops below run over a fixed list while the design is being
    // changed.
    const std::vector<Tamsel::DesignInterface*> selection = design.GetSelection();
    if (selection.empty()) {
        // Without windows, the width and height values are ignored.
        if (values[kFieldX]) design.MoveSelectedGuides(*values[kFieldX], 0);
        if (values[kFieldY]) design.MoveSelectedGuides(*values[kFieldY], 1);
        return;
    }
    int32_t left = selection.front()->GetRect().left, top = selection.front()->GetRect().top;
    for (const Tamsel::DesignInterface* object : selection) {
        left = std::min(left, object->GetRect().left);
        top = std::min(top, object->GetRect().top);
    }
    // One shift for the whole selection keeps the windows' spacing: with lefts of 50 and 120,
    // entering 70 gives dx = 20 and moves them to 70 and 140. It is worked out before the first
    // SetRect, which would change the corner.
    const int32_t dx = values[kFieldX] ? *values[kFieldX] - left : 0;
    const int32_t dy = values[kFieldY] ? *values[kFieldY] - top : 0;
    // Taken before the first rectangle changes, so the snapshot holds the old geometry.
    design.PushGeometrySnapshot();
    for (Tamsel::DesignInterface* object : selection) {
        const Rect r = object->GetRect();
        // Sizes are set outright, not shifted: an entered width goes to each window, and an absent
        // one leaves each its own.
        const int32_t width = values[kFieldW].value_or(r.right - r.left + 1);
        const int32_t height = values[kFieldH].value_or(r.bottom - r.top + 1);
        const int32_t newLeft = r.left + dx, newTop = r.top + dy;
        object->SetRect(Rect::FromXYWH(newLeft, newTop, width, height));
    }
    // Called once, after the last window has its new rectangle.
    design.AfterGeometryChange(false);
}

}  // namespace UI
