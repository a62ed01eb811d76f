/*
 * Checks how a window selection turns into the editor's selection text, its combo box entries, the
 * edited windows and the places of the row columns. Small stub windows supply a name and a type,
 * so no frame or canvas is needed. The tests share no state: they build their own stubs on the
 * stack and pass them on as spans of pointers.
 */
#include "design/property_editor/editor_selection.h"

#include <optional>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/design_interface.h"

namespace EditorFixtures {
// Lives in a named namespace, so the expected selection text can spell the type out in full as
// EditorFixtures::Knob.
struct Knob {};
}  // namespace EditorFixtures

namespace {

using Tamsel::DesignInterface;
namespace Sel = UI::EditorSelection;

class Named final : public DesignInterface {
public:
    explicit Named(const char* name) : DesignInterface(nullptr), name(name) {}
    String GetName() const override { return name; }
    std::type_index GetTypeInfo() const override { return typeid(EditorFixtures::Knob); }
    String name;
};

TEST(EditorSelection, NamesTheSelection) {
    Named a("A"), b("B"), c("C");
    EXPECT_EQ(Sel::SelectionText({}), "No windows selected");
    DesignInterface* one[] = {&a};
    EXPECT_EQ(Sel::SelectionText(one), "A  (Type: EditorFixtures::Knob)");
    EXPECT_TRUE(Sel::SelectionItems(one).empty());

    DesignInterface* three[] = {&a, &b, &c};
    EXPECT_EQ(Sel::SelectionText(three), "");
    EXPECT_EQ(Sel::SelectionItems(three), (std::vector<String>{"All selected windows (3)", "A", "B", "C"}));
    EXPECT_EQ(Sel::ClassName(typeid(int)), "int");
}

TEST(EditorSelection, ComboPickDecidesTheEditedWindows) {
    Named a("A"), b("B"), c("C");
    DesignInterface* three[] = {&a, &b, &c};
    DesignInterface* one[] = {&b};
    struct Case {
        const char* name;
        std::span<DesignInterface* const> selection;
        std::optional<uint32_t> picked;
        std::vector<DesignInterface*> edited;
    };
    // Entry 0 of the combo box is the line for all windows, so pick n means window n - 1: pick 3
    // gives c. Pick 4 is past the three names and falls back to the first window.
    const Case cases[] = {
        {"none", {}, std::nullopt, {}},
        {"one ignores the combo box", one, 2u, {&b}},
        {"all", three, 0u, {&a, &b, &c}},
        {"the third name", three, 3u, {&c}},
        {"no valid pick", three, std::nullopt, {&a}},
        {"pick past the list", three, 4u, {&a}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Sel::EditedWindows(k.selection, k.picked), k.edited);
    }
}

TEST(EditorSelection, RowColumnsFollowTheWidestTextsWithinTheView) {
    Sel::RowMeasures m;
    m.labelTexts = {30, 70};
    m.serializedTexts = {20, 90};
    m.serializedCombos = {120};
    m.variableCombos = {40};
    // L = 75, V = 125, R = 50, H = 20, C = 15, ">" 16, "$" 16.
    const Sel::RowColumns wide = Sel::PlaceRows(m, 400, true, 15, 16, 16);
    EXPECT_EQ(wide.labelWidth, 75);
    EXPECT_EQ(wide.valueWidth, 125);
    EXPECT_EQ(wide.variableWidth, 50);
    EXPECT_EQ(wide.contentWidth, 20 + 75 + 125);
    // The places chain from left to right: 75 - 1 = 74, then 74 + 125 - 1 = 198, then 198 + 15 + 1
    // = 214.
    EXPECT_EQ(wide.valueX, 74);
    EXPECT_EQ(wide.clearX, 198);
    EXPECT_EQ(wide.variableX, 214);
    EXPECT_EQ(wide.toolX, 270);
    EXPECT_EQ(wide.valueReporterX, 291);
    EXPECT_EQ(wide.liveX, 307);

    // A narrow view limits the value column; no tools leave a 4-pixel column.
    const Sel::RowColumns narrow = Sel::PlaceRows(m, 150, false, 15, 16, 16);
    // 150 - 75 - 4 leaves 71 of the 125 wanted.
    EXPECT_EQ(narrow.valueWidth, 150 - 75 - 4);
    const Sel::RowColumns empty = Sel::PlaceRows({}, 400, false, 15, 16, 16);
    EXPECT_EQ(empty.labelWidth, 50);
    EXPECT_EQ(empty.valueWidth, 50);
}

}  // namespace
