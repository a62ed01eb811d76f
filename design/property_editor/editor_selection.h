#pragma once

// The property editor's selection line and row placement, apart from its widgets: the text or combo items
// that name the selection, which windows an edit applies to, and the column arithmetic of the rows.
// UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <typeindex>
#include <vector>

#include "vnbase/util/string.h"

namespace Tamsel {
class DesignInterface;
}

namespace UI::EditorSelection {

/// The class name as the run-time type information spells it, demangled; the raw name when that fails.
[[nodiscard]] String ClassName(std::type_index type);

/// "No windows selected", or for one object "NAME  (Type: CLASS)" ("NAME  (Type: )" when the class has no
/// name). Several objects show the combo box instead: empty.
[[nodiscard]] String SelectionText(std::span<Tamsel::DesignInterface* const> selection);

/// "All selected windows (N)", then each name in selection order; empty for fewer than two.
[[nodiscard]] std::vector<String> SelectionItems(std::span<Tamsel::DesignInterface* const> selection);

/// The windows rows show and edits reach: one selected, that one; several, all for item 0 or the k-th for
/// item k, the first when the combo box has no valid selection.
[[nodiscard]] std::vector<Tamsel::DesignInterface*> EditedWindows(
    std::span<Tamsel::DesignInterface* const> selection, std::optional<uint32_t> pickedItem);

/// Widths measured over the shown rows, in pixels.
struct RowMeasures {
    std::vector<int32_t> labelTexts;        ///< text width of each row label
    std::vector<int32_t> serializedTexts;   ///< text width of each serialized edit's text
    std::vector<int32_t> serializedCombos;  ///< preferred width of each serialized combo box with items
    std::vector<int32_t> variableCombos;    ///< preferred width of each variable combo box with items
};

/// The x positions of one row's widgets in the scroll content, and the column widths.
struct RowColumns {
    int32_t labelWidth = 0, valueWidth = 0, variableWidth = 0, toolWidth = 0, contentWidth = 0;
    int32_t valueX = 0, clearX = 0, variableX = 0, toolX = 0, valueReporterX = 0, liveX = 0;
    /// The live column is as wide as the serialized one: the same values, read live.
    int32_t liveWidth = 0;
};

inline constexpr int32_t kRowPitch = 19;
inline constexpr int32_t kMinColumn = 50;

/// Columns at least 50 wide and 5 wider than their widest text; the value column no wider than the scroll
/// view leaves; a tool column of 20 when some row shows a tool, else 4.
[[nodiscard]] RowColumns PlaceRows(const RowMeasures& measures, int32_t scrollViewWidth, bool hasToolColumn,
                                   int32_t clearWidth, int32_t keyPathWidth, int32_t valueReporterWidth);

}  // namespace UI::EditorSelection
