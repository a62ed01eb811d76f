/*
 * Pins the definition texts, numeric values, names and storage sizes of the view enumerations.
 * Describe reads each smart enum into a plain record, and one table sets those records beside
 * literal expectations, so a single loop checks types that have nothing else in common. Separate
 * tests cover lookup from value to name and from name to value, and the size checks run at compile
 * time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "views/button_enums.h"
#include "views/flex_enums.h"
#include "views/view_enums.h"

namespace {

using ::testing::ElementsAre;

// What an enumeration reports about itself, free of its type. The definition is only a view, so
// the text behind it must outlive the record; values and names are copies.
struct Declaration {
    std::string_view definition;
    std::vector<int64_t> values;
    std::vector<std::string> names;
};

// Values are widened to int64_t so that enumerations stored in 1, 4 or 8 bytes fit the same
// record.
template <class E>
Declaration Describe() {
    return {E::DefinitionText(), {E::Values().begin(), E::Values().end()}, E::Names()};
}

// One table row: the reported declaration next to the literals it must equal. The name serves only
// to identify the row in a failure message.
struct DeclarationCase {
    const char* name;
    Declaration actual;
    std::string_view definition;
    std::vector<int64_t> values;
};

// The definition texts are what stylesheets, layout files and saved states spell; the values are the
// layout engine's constants or the positions.
TEST(ViewEnumerations, KeepTheirDefinitionTextsAndValues) {
    // Values are listed in declaration order, not sorted. FlexEdge therefore starts 1, 2, 3, 0:
    // Top is declared first with the engine's 1, and Left comes fourth with 0.
    const DeclarationCase cases[] = {
        {"FlexEdge",
         Describe<Plexa::FlexEdge>(),
         "Top = YGEdgeTop,Right = YGEdgeRight,Bottom = YGEdgeBottom,Left = YGEdgeLeft,Start = YGEdgeStart,"
         "End = YGEdgeEnd,Vertical = YGEdgeVertical,Horizontal = YGEdgeHorizontal,All = YGEdgeAll,",
         {1, 2, 3, 0, 4, 5, 7, 6, 8}},
        {"FlexDirection",
         Describe<Plexa::FlexDirection>(),
         "Column = YGFlexDirectionColumn,ColumnReverse = YGFlexDirectionColumnReverse,Row = "
         "YGFlexDirectionRow,"
         "RowReverse = YGFlexDirectionRowReverse,",
         {0, 1, 2, 3}},
        {"JustifyContent",
         Describe<Plexa::JustifyContent>(),
         "FlexStart = YGJustifyFlexStart,Center = YGJustifyCenter,FlexEnd = YGJustifyFlexEnd,"
         "SpaceBetween = YGJustifySpaceBetween,SpaceAround = YGJustifySpaceAround,"
         "SpaceEvenly = YGJustifySpaceEvenly,",
         {1, 2, 3, 4, 5, 6}},  // the engine's 0 is Auto
        {"FlexWrap",
         Describe<Plexa::FlexWrap>(),
         "Nowrap = YGWrapNoWrap,Wrap = YGWrapWrap,WrapReverse = YGWrapWrapReverse,",
         {0, 1, 2}},
        {"FlexAlignment",
         Describe<Plexa::FlexAlignment>(),
         "Auto = YGAlignAuto,FlexStart = YGAlignFlexStart,Center = YGAlignCenter,FlexEnd = YGAlignFlexEnd,"
         "Stretch = YGAlignStretch,Baseline = YGAlignBaseline,SpaceBetween = YGAlignSpaceBetween,"
         "SpaceAround = YGAlignSpaceAround,",
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"FlexPosition",
         Describe<Plexa::FlexPosition>(),
         "Relative = YGPositionTypeRelative,Absolute = YGPositionTypeAbsolute,",
         {1, 2}},  // the engine's 0 is Static
        {"Overflow",
         Describe<Plexa::Overflow>(),
         "Visible = YGOverflowVisible,Hidden = YGOverflowHidden,Scroll = YGOverflowScroll,",
         {0, 1, 2}},
        {"TextTruncationMode",
         Describe<Plexa::TextTruncationMode>(),
         "EllipsizeBeginning,EllipsizeCenter,EllipsizeEnd,",
         {0, 1, 2}},
        {"ButtonTextPosition",
         Describe<Plexa::Primitive::ButtonTextPosition>(),
         "Left,Right,Top,Bottom,",
         {0, 1, 2, 3}},
        {"ButtonInteractionTime", Describe<Plexa::ButtonInteractionTime>(), "MouseDown,MouseUp,", {0, 1}},
        {"ModifierKey",
         Describe<Plexa::ModifierKey>(),
         "CAPS_LOCK,COMMAND,CONTROL,FUNCTION,OPTION,SHIFT,",
         {0, 1, 2, 3, 4, 5}},
        {"Axis", Describe<Plexa::Axis>(), "vertical,horizontal,", {0, 1}},
    };
    for (const auto& c : cases) {
        // All rows share the two checks below, so without the trace a failure would not say which
        // enumeration it belongs to.
        SCOPED_TRACE(c.name);
        // Compares the whole text, including the comma after the last entry and the spacing around
        // each equals sign. Being an EXPECT, a mismatch still lets the values and the remaining
        // rows be checked.
        EXPECT_EQ(c.actual.definition, c.definition);
        EXPECT_EQ(c.actual.values, c.values);
    }
}

TEST(ViewEnumerations, NamesFollowDeclarationOrder) {
    EXPECT_THAT(Plexa::FlexAlignment::Names(),
                ElementsAre("Auto", "FlexStart", "Center", "FlexEnd", "Stretch", "Baseline", "SpaceBetween",
                            "SpaceAround"));
    // Value and position coincide in this enumeration, so 2 is also the third name. The edges
    // below tell the two apart.
    EXPECT_STREQ(Plexa::FlexAlignment::NameOf(2), "Center");
    // Edge values are visited in declaration order, which is not the order of the engine's values.
    EXPECT_THAT(Plexa::FlexEdge::Names(), ElementsAre("Top", "Right", "Bottom", "Left", "Start", "End",
                                                      "Vertical", "Horizontal", "All"));
    // NameOf takes a value, not a position: 0 finds Left, the fourth name, whereas position 0
    // would be Top.
    EXPECT_STREQ(Plexa::FlexEdge::NameOf(0), "Left");
    EXPECT_STREQ(Plexa::FlexEdge::NameOf(1), "Top");
    // The answer is the declared spelling, "Nowrap", not that of the engine's constant.
    EXPECT_STREQ(Plexa::FlexWrap::NameOf(YGWrapNoWrap), "Nowrap");
}

TEST(ViewEnumerations, ReadNamesOfTheirOwnType) {
    // Lower-case "center" finds Center, so the lookup does not depend on letter case; "NoWrap" for
    // Nowrap below shows the same.
    EXPECT_EQ(Plexa::JustifyContent::FromName("center"), Plexa::JustifyContent::Center);
    EXPECT_EQ(Plexa::JustifyContent::Center, 2);
    EXPECT_EQ(Plexa::FlexAlignment::FromName("Center"), Plexa::FlexAlignment::Center);
    // Both Centers are 2 by different routes: JustifyContent counts from 1 and has it second,
    // FlexAlignment counts from 0 and has it third.
    EXPECT_EQ(Plexa::FlexAlignment::Center, 2);
    EXPECT_EQ(Plexa::FlexWrap::FromName("NoWrap"), Plexa::FlexWrap::Nowrap);
}

// Properties store these values at these widths.
static_assert(sizeof(Plexa::ButtonInteractionTime) == 8);
// The three widths differ, 8, 1 and 4 bytes, so no common size can be assumed; changing an
// underlying type stops the build here.
static_assert(sizeof(Plexa::Primitive::ButtonTextPosition) == 1);
static_assert(sizeof(Plexa::FlexDirection) == 4);

}  // namespace
