/*
 * Turns a selection into a line of text or combo items, maps a picked item back to windows, and
 * computes the row columns. SelectionItems and EditedWindows share one numbering, item 0 for the
 * whole selection and item k for selection[k - 1], so they must change together. No state is kept
 * between calls.
 */
#include "design/property_editor/editor_selection.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ui/core/window/design_interface.h"

namespace UI::EditorSelection {
namespace {

// Chaining calls through start takes the maximum over several lists; an empty list leaves start as
// it is.
[[nodiscard]] int32_t Widest(int32_t start, std::span<const int32_t> widths) {
    for (const int32_t width : widths)
        start = std::max(start, width + 5);
    return start;
}

}  // namespace

String ClassName(std::type_index type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? String(demangled.get()) : String(type.name());
}

String SelectionText(std::span<Tamsel::DesignInterface* const> selection) {
    if (selection.empty()) return "No windows selected";
    if (selection.size() > 1 || selection.front() == nullptr) return String("");
    const Tamsel::DesignInterface& object = *selection.front();
    return object.GetName() + "  (Type: " + ClassName(object.GetTypeInfo()) + ")";
}

std::vector<String> SelectionItems(std::span<Tamsel::DesignInterface* const> selection) {
    std::vector<String> items;
    if (selection.size() < 2) return items;
    // A null object still gets an empty entry below, which keeps later items aligned with their
    // selection index.
    items.push_back(String("All selected windows (") + String::FromInt(int32_t(selection.size())) + ")");
    for (const Tamsel::DesignInterface* object : selection)
        items.push_back(object != nullptr ? object->GetName() : String(""));
    return items;
}

std::vector<Tamsel::DesignInterface*> EditedWindows(std::span<Tamsel::DesignInterface* const> selection,
                                                    std::optional<uint32_t> pickedItem) {
    // Handles the empty selection too, so front() below always has an element.
    if (selection.size() < 2) return {selection.begin(), selection.end()};
    if (pickedItem == 0u) return {selection.begin(), selection.end()};
    // Item 0 has returned already, so the unsigned subtraction cannot wrap. With three windows,
    // item 3 gives selection[2] and item 4 falls through to the first.
    if (pickedItem && *pickedItem <= selection.size()) return {selection[*pickedItem - 1]};
    return {selection.front()};
}

RowColumns PlaceRows(const RowMeasures& measures, int32_t scrollViewWidth, bool hasToolColumn,
                     int32_t clearWidth, int32_t keyPathWidth, int32_t valueReporterWidth) {
    RowColumns c;
    c.labelWidth = Widest(kMinColumn, measures.labelTexts);
    c.valueWidth = Widest(Widest(kMinColumn, measures.serializedTexts), measures.serializedCombos);
    c.variableWidth = Widest(kMinColumn, measures.variableCombos);
    c.toolWidth = hasToolColumn ? 20 : 4;
    // Applied after the minimum, so the cap wins: a view of 200 with label 105 and tool 20 leaves
    // 75.
    c.valueWidth = std::min(c.valueWidth, scrollViewWidth - c.labelWidth - c.toolWidth);

    const int32_t l = c.labelWidth, v = c.valueWidth, r = c.variableWidth;
    c.valueX = l - 1;
    c.clearX = l + v - 2;
    c.variableX = l + v + clearWidth - 1;
    c.toolX = l + v + clearWidth + r + 5;
    c.valueReporterX = c.toolX + keyPathWidth + 5;
    c.liveX = c.valueReporterX + valueReporterWidth;
    // The whole row scrolls into view, the live column included: content of only the label and value
    // columns would leave the rest cut off in a narrow window.
    c.liveWidth = c.valueWidth;
    c.contentWidth = c.liveX + c.liveWidth;
    return c;
}

}  // namespace UI::EditorSelection
