#pragma once

// What the design aid shows of the live-design selection, and the geometry its fields write back: the name
// text (or a guide summary), the two address fields, x, y, w and h with their enabled states, and the hide
// check box. Computed from the selection and the selected guides so the window only copies it out. UI thread.

#include <array>
#include <optional>
#include <vector>

#include "vnbase/util/string.h"

namespace Tamsel {
class DesignInterface;
}

namespace UI {

class LiveDesign;

/// "0x" and 16 upper-case hexadecimal digits.
[[nodiscard]] String FormatAddress(const void* address);

/// Widths or heights that differ show this in their field (ASCII, not the property rows' ellipsis).
inline constexpr const char* kMixedValue = "[...]";

enum GeometryField : int { kFieldX = 0, kFieldY, kFieldW, kFieldH };

struct SelectionPanelState {
    String name;
    String pointer, propertyPointer;
    std::array<String, 4> fields;
    std::array<bool, 4> fieldEnabled{};
    bool hideEnabled = false, hideChecked = false;
};

/// `live`: the design aid has a frame whose live design is on. Guides count only with no object selected;
/// each list ascending.
[[nodiscard]] SelectionPanelState DescribeSelection(bool live,
                                                    const std::vector<Tamsel::DesignInterface*>& selection,
                                                    const std::vector<int32_t>& verticalGuides,
                                                    const std::vector<int32_t>& horizontalGuides);

/// The fields' values; text that is no integer ("[...]", empty, "12px") gives none.
[[nodiscard]] std::array<std::optional<int32_t>, 4> ParseGeometryFields(const std::array<String, 4>& texts);

/// x and y move the selection as a block (its smallest left and top land there), w and h size every object;
/// one undo step. With nothing selected, x and y move the selected guides.
void ApplyGeometryEdits(LiveDesign& design, const std::array<std::optional<int32_t>, 4>& values);

}  // namespace UI
