/*
 * Checks, without any widgets, how property rows are collected, described and written back, and
 * then the helpers behind the row tools. The fixtures TwoWindows and RowViews each lay two holders
 * over one stylesheet; their helpers collect afresh on every call, because a summary is a snapshot
 * and would not show a later write. KeyTree nests key-value maps to feed the key path menus. The
 * plain tests build their own holders, file paths or colour session and share nothing with the
 * fixtures.
 */
#include "design/property_editor/property_rows.h"

#include <any>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "controller/key_value_coding.h"
#include "design/property_editor/row_tools.h"
#include "properties/classic_value_types.h"
#include "properties/property_holder.h"
#include "properties/property_serializer.h"
#include "properties/property_test_support.h"
#include "properties/style_sheet.h"

namespace {

using UI::PropertyRows::Column;
using Util::PropertyHolder;

// Two windows' holders over one stylesheet: "Width" (Number) and "Title" (Word) on both, "Only" on the
// second alone, and "Mixed" a Number on the first but a Word on the second.
class TwoWindows : public ::testing::Test {
protected:
    // The test types are registered first because the stylesheet is read with this serializer. The
    // variables cover three cases: "wide" reads as a Number, "name" resolves to a word that a
    // Number cannot read, and "gone" refers to a variable that is not defined.
    TwoWindows() {
        Util::Testing::RegisterTestTypes(serializer);
        (void)sheet->AddPropertiesFromJSONString(R"json({
            "Variables": {"wide": "40", "name": "sheet", "gone": "var(nowhere)"},
            "Classes": [
                {"ClassName": "x", "Properties": [
                    {"PropertyName": "Width", "PropertyType": "Number", "Value": "10"}]}
            ]})json",
                                                 &serializer);
        // Neither holder has class "x" yet, so Width starts at its own 5 and not at the
        // stylesheet's 10. A later 10 therefore proves that the class was applied.
        for (PropertyHolder* holder : holders) {
            holder->SetStyleSheet(sheet);
            (void)holder->AddProperty<int>("Width", "Number", 5);
            (void)holder->AddProperty<String>("Title", "Word", String("same"));
        }
        (void)first.AddProperty<int>("Mixed", "Number", 1);
        (void)second.AddProperty<String>("Mixed", "Word", String("w"));
        (void)second.AddProperty<int>("Only", "Number", 3);
    }

    [[nodiscard]] UI::PropertyRows::SummaryMap Collect(Column column) {
        return UI::PropertyRows::CollectProperties(holders, column, serializer, sheet.get());
    }
    // The count 2 matches the two holders; a property found on one of them, or under two types, is
    // left out.
    [[nodiscard]] std::vector<UI::PropertyRows::Row> Rows(Column column) {
        return UI::PropertyRows::SharedRows(Collect(column), 2);
    }
    // A name without a record makes at() throw, which fails the test instead of comparing against
    // an empty text.
    [[nodiscard]] String Serialized(const char* name) {
        return Collect(Column::Serialized).at(name).valueText;
    }

    Util::PropertySerializer serializer;
    std::shared_ptr<Util::StyleSheet> sheet = std::make_shared<Util::StyleSheet>();
    PropertyHolder first;
    PropertyHolder second;
    // Declared after first and second, since it stores their addresses. The order also fixes which
    // window seeds the records and which one has the last word on the overridden flag.
    std::vector<PropertyHolder*> holders{&first, &second};
};

// "Class" is expected although the fixture never adds it, because a holder brings that property
// along itself.
TEST_F(TwoWindows, RowsAreTheCommonPropertiesOfOneTypeInByteOrder) {
    std::vector<String> names;
    for (const auto& row : Rows(Column::Serialized))
        names.push_back(row.name);
    // "Only" is on the second window alone, "Mixed" differs in type.
    EXPECT_EQ(names, (std::vector<String>{"Class", "Title", "Width"}));
    const auto rows = Rows(Column::Serialized);
    EXPECT_EQ(UI::PropertyRows::RowLabel(rows[2]), "Width (Number)");
    EXPECT_EQ(rows[0].summary.typeName, "Class");
}

// Covers both directions of the marker: collecting gives it for values 5 and 7, and applying it
// writes to neither window.
TEST_F(TwoWindows, DifferingValuesShowTheMixedMarkerAndApplyNothing) {
    ASSERT_TRUE(second.SetProperty<int>("Width", 7));
    // Set on the first window only, so a summary that kept the first flag, or combined the two,
    // would fail the check below.
    ASSERT_TRUE(first.SetPropertyOverridden("Width", true));
    EXPECT_EQ(Collect(Column::Live).at("Width").valueText, UI::PropertyRows::kMixedText);
    EXPECT_EQ(Collect(Column::Live).at("Title").valueText, "same");
    EXPECT_EQ(Collect(Column::Live).at("Title").windowCount, 2u);
    // The flag is the last window's.
    EXPECT_FALSE(Collect(Column::Serialized).at("Width").overridden);

    EXPECT_EQ(UI::PropertyRows::ApplyValue(holders, "Width", "Number", UI::PropertyRows::kMixedText,
                                           Column::Live, serializer),
              0u);
    EXPECT_EQ(first.GetProperty<int>("Width"), 5);
    EXPECT_EQ(second.GetProperty<int>("Width"), 7);
    // The header spells the character as the bytes E2 80 A6, which is U+2026 in UTF-8; this ties
    // the two spellings together.
    EXPECT_EQ(std::string(UI::PropertyRows::kMixedText), "[\u2026]");
}

TEST_F(TwoWindows, SerializedAndLiveEditsReachEveryWindow) {
    struct Case {
        const char* name;
        Column column;
        const char* text;
        uint32_t written;
        int value;           // both windows' current value afterwards
        bool overridden;     // the serialized flag afterwards
        const char* stored;  // the serialized column's text afterwards
    };
    // Each case starts from 5 in both columns. Writing "12" serialized changes the current and the
    // stored value and sets the flag, while "13" live leaves 5 stored. Unreadable text changes
    // nothing in either column and counts no holder.
    const Case cases[] = {
        {"serialized", Column::Serialized, "12", 2, 12, true, "12"},
        {"live leaves the stored value", Column::Live, "13", 2, 13, false, "5"},
        {"text the type cannot read", Column::Serialized, "twelve", 0, 5, false, "5"},
        {"live unreadable", Column::Live, "thirteen", 0, 5, false, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh holders for each case, so that a flag or value left by one case cannot carry over
        // into the next.
        PropertyHolder a;
        PropertyHolder b;
        std::vector<PropertyHolder*> pair{&a, &b};
        for (PropertyHolder* holder : pair)
            (void)holder->AddProperty<int>("Width", "Number", 5);
        // Listens to the first holder alone, so a write that reaches two holders is still expected
        // to count as one change. It is attached after AddProperty so that only the edit is
        // counted.
        Util::Testing::EmitCounter changes(a.FindProperty("Width")->second.changedSignal);
        EXPECT_EQ(UI::PropertyRows::ApplyValue(pair, "Width", "Number", c.text, c.column, serializer),
                  c.written);
        EXPECT_EQ(changes.count, c.written > 0 ? 1 : 0);
        for (PropertyHolder* holder : pair)
            EXPECT_EQ(holder->GetProperty<int>("Width"), c.value);
        // No stylesheet is needed, as none of the stored texts is a variable reference.
        const auto summary =
            UI::PropertyRows::CollectProperties(pair, Column::Serialized, serializer, nullptr).at("Width");
        EXPECT_EQ(summary.overridden, c.overridden);
        EXPECT_EQ(summary.valueText, c.stored);
    }
}

// The only text written is the class name. Width turns from 5 to 10 because ApplyValue has each
// holder read the stylesheet again after a class edit.
TEST_F(TwoWindows, ClassEditReappliesTheStyleSheet) {
    EXPECT_EQ(UI::PropertyRows::ApplyValue(holders, "Class", "Class", "x", Column::Serialized, serializer),
              2u);
    for (PropertyHolder* holder : holders)
        EXPECT_EQ(holder->GetProperty<int>("Width"), 10);
    EXPECT_EQ(Serialized("Class"), "x");
    EXPECT_TRUE(Collect(Column::Serialized).at("Class").overridden);
}

// Walks Width through bind, refused name and failed rebind, then Title through a half-removed
// binding and an unbind. The steps build on each other, so their order matters.
TEST_F(TwoWindows, VariablesBindUnbindAndRefuseUnknownNames) {
    // "gone" is offered although what it refers to does not exist: the list holds the defined
    // names and does not try to resolve them.
    EXPECT_EQ(UI::PropertyRows::VariableChoices(sheet.get()),
              (std::vector<String>{"[NONE]", "gone", "name", "wide"}));

    EXPECT_EQ(UI::PropertyRows::SetVariable(holders, "Width", "Number", "wide", serializer, sheet.get()), 2u);
    auto width = Collect(Column::Serialized).at("Width");
    EXPECT_EQ(width.variableReference, "var(wide)");
    EXPECT_EQ(width.valueText, "40");
    EXPECT_EQ(first.GetProperty<int>("Width"), 40);

    // Unknown to the stylesheet, or resolving to a text the type cannot read: the binding stays as it was
    // or goes, never points nowhere.
    EXPECT_EQ(UI::PropertyRows::SetVariable(holders, "Width", "Number", "missing", serializer, sheet.get()),
              0u);
    EXPECT_EQ(Collect(Column::Serialized).at("Width").variableReference, "var(wide)");
    // "name" is a known variable but resolves to "sheet", which a Number cannot read. That refusal
    // comes after the lookup, so it also removes the binding to "wide".
    EXPECT_EQ(UI::PropertyRows::SetVariable(holders, "Width", "Number", "name", serializer, sheet.get()), 0u);
    EXPECT_EQ(Collect(Column::Serialized).at("Width").variableReference, "");

    ASSERT_EQ(UI::PropertyRows::SetVariable(holders, "Title", "Word", "name", serializer, sheet.get()), 2u);
    // Only the second window loses its binding, so the references are "var(name)" and empty, and
    // the merged reference becomes the marker.
    ASSERT_TRUE(second.ClearPropertyStyleSheetVariable("Title"));
    EXPECT_EQ(Collect(Column::Serialized).at("Title").variableReference, UI::PropertyRows::kMixedText);
    // Gives 2 although the second window was unbound already: the count is of holders now in the
    // chosen state, not of holders changed.
    EXPECT_EQ(UI::PropertyRows::SetVariable(holders, "Title", "Word", UI::PropertyRows::kNoVariableText,
                                            serializer, sheet.get()),
              2u);
    EXPECT_EQ(Collect(Column::Serialized).at("Title").variableReference, "");
    EXPECT_EQ(Serialized("Title"), "sheet");  // the value the binding last wrote stays
}

TEST_F(TwoWindows, ClearingTakesTheStyleSheetValueOrStaysOverridden) {
    // With class "x" on both windows the stylesheet has a value for Width but none for Title,
    // which gives the two outcomes tested below.
    for (PropertyHolder* holder : holders)
        holder->AddClass("x");
    ASSERT_EQ(UI::PropertyRows::ApplyValue(holders, "Width", "Number", "12", Column::Serialized, serializer),
              2u);
    ASSERT_EQ(UI::PropertyRows::ApplyValue(holders, "Title", "Word", "mine", Column::Serialized, serializer),
              2u);

    // The flag goes and Width returns from the user's 12 to the stylesheet's 10 on both windows,
    // hence 2.
    EXPECT_EQ(UI::PropertyRows::ClearOverride(holders, "Width"), 2u);
    EXPECT_EQ(first.GetProperty<int>("Width"), 10);
    EXPECT_FALSE(Collect(Column::Serialized).at("Width").overridden);

    // The stylesheet does not define "Title": it keeps the user's value and stays saved.
    EXPECT_EQ(UI::PropertyRows::ClearOverride(holders, "Title"), 0u);
    EXPECT_TRUE(Collect(Column::Serialized).at("Title").overridden);
    EXPECT_EQ(Serialized("Title"), "mine");
}

// Rows of each kind of tool, on two windows that agree except where a case says otherwise.
class RowViews : public ::testing::Test {
protected:
    // Sets up one property for each kind of row: a colour, an enumeration and an image. Fill's
    // 0xFF112233 is written as "112233", without its top byte.
    RowViews() {
        Util::Testing::RegisterTestTypes(serializer);
        (void)serializer.RegisterType<uint32_t>(
            "Color", [](const uint32_t& c) { return UI::ColorToString(c, false); }, &UI::ColorFromString);
        // Stores the enumeration as an int that is the index of its name: "Off" is 0, "On" 1 and
        // "Auto" 2. The names given to the design aid must keep the order used by both conversions
        // below.
        Util::PropertySerializer::AdvancedTypeRegistrationInfo mode;
        mode.SetDesignAidEnumInfo({"Off", "On", "Auto"})
            .SetSerializer([](const std::any& v, const std::any&) -> std::optional<std::string> {
                const int* held = std::any_cast<int>(&v);
                if (held == nullptr) return std::nullopt;
                // Indexes the array without a range check, so a Mode value in these tests must be
                // 0, 1 or 2.
                return std::array{"Off", "On", "Auto"}[*held];
            })
            .SetDeserializer([](const std::string& t,
                                const std::any&) -> std::optional<Util::PropertyDeserializationResult> {
                // Comparing the std::string with the array's char pointer compares characters, not
                // addresses. "Auto" matches at i = 2, and a text that matches none falls through
                // to nullopt, which a writer treats as a refusal.
                for (int i = 0; i < 3; ++i)
                    if (t == std::array{"Off", "On", "Auto"}[i])
                        return Util::PropertyDeserializationResult{{}, std::any(i)};
                return std::nullopt;
            });
        // EXPECT and not ASSERT, because the fatal GoogleTest macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(serializer.InsertType("Mode", mode));
        (void)sheet->AddPropertiesFromJSONString(R"json({"Variables": {"ink": "102030"}, "Classes": []})json",
                                                 &serializer);
        for (PropertyHolder* holder : holders) {
            holder->SetStyleSheet(sheet);
            (void)holder->AddProperty<uint32_t>("Fill", "Color", 0xFF112233u);
            (void)holder->AddProperty<int>("Mode", "Mode", 1);
            (void)holder->AddProperty<String>("Icon", "Image", String("a.png"));
        }
        (void)serializer.RegisterType<String>(
            "Image", [](const String& v) { return v; },
            [](const String& t) { return checked_value<String>(t); });
    }

    // Runs the whole path from holders to view on every call, so a view shows the writes made just
    // before it. A name without a shared row records a failure and gives a default view, so the
    // test goes on and reports its own checks too.
    [[nodiscard]] UI::PropertyRows::RowView View(const char* name, Column column = Column::Serialized) {
        for (const auto& row : UI::PropertyRows::SharedRows(
                 UI::PropertyRows::CollectProperties(holders, column, serializer, sheet.get()), 2))
            if (row.name == name)
                return UI::PropertyRows::DescribeRow(row, column, serializer,
                                                     UI::PropertyRows::VariableChoices(sheet.get()));
        ADD_FAILURE() << "no row " << name;
        return {};
    }

    Util::PropertySerializer serializer;
    std::shared_ptr<Util::StyleSheet> sheet = std::make_shared<Util::StyleSheet>();
    PropertyHolder first;
    PropertyHolder second;
    std::vector<PropertyHolder*> holders{&first, &second};
};

// The stored 1 is written as "On", which is item 1 of the list. Once the second window's current
// value is 2, the live texts "On" and "Auto" differ, so no item is selected and the marker takes
// the place of the selection.
TEST_F(RowViews, EnumerationsShowTheirNamesInAComboBox) {
    auto mode = View("Mode");
    EXPECT_TRUE(mode.useComboBox);
    EXPECT_EQ(mode.comboItems, (std::vector<String>{"Off", "On", "Auto"}));
    EXPECT_EQ(mode.comboSelection, 1u);
    EXPECT_EQ(mode.label, "Mode (Mode)");

    ASSERT_TRUE(second.SetProperty<int>("Mode", 2));
    mode = View("Mode", Column::Live);
    EXPECT_FALSE(mode.comboSelection);
    EXPECT_EQ(mode.comboPlaceholder, UI::PropertyRows::kMixedText);
}

TEST_F(RowViews, ColourRowsShowTheirSwatchUntilBound) {
    auto fill = View("Fill");
    EXPECT_FALSE(fill.useComboBox);
    EXPECT_EQ(fill.editText, "112233");
    EXPECT_EQ(fill.swatchColour, 0xFF112233u);
    EXPECT_TRUE(fill.showSwatch && fill.needsToolColumn && fill.showValueReporter);
    EXPECT_FALSE(fill.showKeyPath || fill.showBrowse || fill.showClear || fill.bound);
    EXPECT_EQ(fill.variableSelection, 0u);  // "[NONE]"

    // Differing colours: the mixed text is no colour, so the swatch keeps what it showed.
    ASSERT_TRUE(second.SetProperty<uint32_t>("Fill", 0xFF000000u));
    // The subspan leaves out the first window, so only the second is written and counted. The
    // serialized texts are then "112233" and "000000", which merge into the marker.
    ASSERT_EQ(UI::PropertyRows::ApplyValue(std::span(holders).subspan(1), "Fill", "Color", "000000",
                                           Column::Serialized, serializer),
              1u);
    fill = View("Fill");
    EXPECT_EQ(fill.editText, UI::PropertyRows::kMixedText);
    EXPECT_FALSE(fill.swatchColour);
    EXPECT_TRUE(fill.showClear);  // the last window read is overridden

    // Resolving "ink" gives "102030" on both windows, so the text agrees again. The choices are
    // "[NONE]" and "ink", hence selection 1.
    ASSERT_EQ(UI::PropertyRows::SetVariable(holders, "Fill", "Color", "ink", serializer, sheet.get()), 2u);
    fill = View("Fill");
    EXPECT_TRUE(fill.bound);
    EXPECT_EQ(fill.editText, "102030");
    EXPECT_EQ(fill.variableSelection, 1u);
    // All the tools go at once, because a bound row takes its value from the variable alone.
    EXPECT_FALSE(fill.showSwatch || fill.showValueReporter || fill.showKeyPath || fill.showBrowse);
}

TEST_F(RowViews, ImageAndKeyPathRowsGetTheirButtons) {
    const auto icon = View("Icon");
    EXPECT_TRUE(icon.showBrowse && icon.needsToolColumn);
    EXPECT_FALSE(icon.showKeyPath || icon.showSwatch);
    // A row that is neither a colour, a key path nor an image takes no room for tools.
    EXPECT_FALSE(View("Mode").needsToolColumn);
}

TEST(PropertyRows, SharedRowsStopAtTheRowLimit) {
    Util::PropertySerializer serializer;
    Util::Testing::RegisterTestTypes(serializer);
    PropertyHolder holder;
    PropertyHolder noneShared;
    // Counting from 1000 keeps every name at four digits, so byte order equals number order. With
    // "Class" there are 121 shared rows for a limit of 96: "Class" and then P1000 to P1094, which
    // are 95 names.
    for (int i = 0; i < 120; ++i)
        (void)holder.AddProperty<int>(String("P") + String::FromInt(1000 + i), "Number", i);
    std::vector<PropertyHolder*> one{&holder, nullptr};  // a window without a holder is skipped
    const auto rows = UI::PropertyRows::SharedRows(
        UI::PropertyRows::CollectProperties(one, Column::Live, serializer, nullptr), 1);
    ASSERT_EQ(rows.size(), UI::PropertyRows::kMaxRows);
    EXPECT_EQ(rows.front().name, "Class");
    EXPECT_EQ(rows.back().name, "P1094");

    // The second holder has none of the P names, so their count stays at 1 and SharedRows drops
    // them before the limit matters.
    std::vector<PropertyHolder*> pair{&holder, &noneShared};
    EXPECT_EQ(UI::PropertyRows::SharedRows(
                  UI::PropertyRows::CollectProperties(pair, Column::Live, serializer, nullptr), 2)
                  .size(),
              1u);  // only "Class"
}

// ---- row tools ------------------------------------------------------------------------------------------

using Controller::KeyValueCoding;
using Controller::KeyValueCodingMap;
using namespace UI::RowTools;

// root { a: 1, deep { mid { leaf: 2, word: "w" } }, empty { x: "no" }, z: 3 }
class KeyTree : public ::testing::Test {
protected:
    // The maps hold bare pointers to sibling members and own nothing. Each is cast to
    // KeyValueCoding* first, since an any remembers the exact type it was given. "z" goes in
    // before "a" so that the menu's order cannot come from the order of insertion.
    KeyTree() {
        mid["leaf"] = std::any(2);
        mid["word"] = std::any(String("w"));
        deep["mid"] = std::any(static_cast<KeyValueCoding*>(&mid));
        empty["x"] = std::any(String("no"));
        root["z"] = std::any(3);
        root["a"] = std::any(1);
        root["deep"] = std::any(static_cast<KeyValueCoding*>(&deep));
        root["empty"] = std::any(static_cast<KeyValueCoding*>(&empty));
    }
    // Compares the exact type held, so a nested map or a String is not accepted as a target
    // itself.
    static bool IsInt(const std::any& value) { return value.type() == typeid(int); }

    KeyValueCodingMap root, deep, mid, empty;
};

// Of the seven entries below the root that are not maps or are filtered out, only "a", "z" and
// "deep.mid.leaf" hold ints; "word" and "x" must leave no trace.
TEST_F(KeyTree, MenuOffersAcceptedPathsAndDropsEmptySubmenus) {
    const auto menu = BuildKeyPathMenu(&root, "", &IsInt, [](const String& p) { return p; });
    ASSERT_EQ(menu.size(), 3u);  // "empty" holds nothing the filter accepts
    EXPECT_EQ(menu[0].title, "a");
    EXPECT_EQ(menu[1].title, "deep");
    EXPECT_EQ(menu[1].text, "deep");  // a submenu applies its own path when chosen
    ASSERT_EQ(menu[1].submenu.size(), 1u);
    ASSERT_EQ(menu[1].submenu[0].submenu.size(), 1u);
    EXPECT_EQ(menu[1].submenu[0].submenu[0].text, "deep.mid.leaf");
    EXPECT_EQ(menu[2].title, "z");

    // The last argument turns a path into the text to apply, so the same tree gives plain paths
    // above and "$react(...)" texts here.
    const auto reactive = BuildKeyPathMenu(&root, "", &IsInt, &ReactText);
    EXPECT_EQ(reactive[1].submenu[0].submenu[0].text, "$react(deep.mid.leaf)");

    KeyValueCodingMap none;
    // An empty tree and a null root both give an empty menu, so a caller needs no check of its
    // own.
    EXPECT_TRUE(BuildKeyPathMenu(&none, "", &IsInt, &ReactText).empty());
    EXPECT_TRUE(BuildKeyPathMenu(nullptr, "", &IsInt, &ReactText).empty());
}

// The root contains itself, so following it has no natural end; only the depth limit stops the
// menu from growing.
TEST_F(KeyTree, ATreeHoldingItselfGivesAFiniteMenu) {
    root["self"] = std::any(static_cast<KeyValueCoding*>(&root));
    const auto menu = BuildKeyPathMenu(&root, "", &IsInt, [](const String& p) { return p; });
    // Returns a pointer into the vector it was given, which stays good because the menu outlives
    // the loop and is not changed.
    const auto self = [](const std::vector<MenuEntry>& entries) -> const MenuEntry* {
        for (const MenuEntry& entry : entries)
            if (entry.title == "self") return &entry;
        return nullptr;
    };
    int depth = 0;
    // Goes down one "self" submenu per step and counts them. Expecting exactly kMaxMenuDepth
    // catches both a limit that cuts too early and one that lets a further level through.
    for (const MenuEntry* level = self(menu); level != nullptr; level = self(level->submenu))
        ++depth;
    EXPECT_EQ(depth, kMaxMenuDepth);
}

TEST(RowTools, KeyPathTargetsFollowThePropertysOwnTest) {
    Util::PropertySerializer serializer;
    Util::Testing::RegisterTestTypes(serializer);
    Util::PropertyHolder holder;
    auto path = holder.AddProperty("Path", "KeyPath", std::any(String("")), std::any());
    // The filter sits on this one property's entry, so "Unfiltered" has the same type name but no
    // test, and is refused even for an int.
    path.entry->valueFilter = [](const std::any& v) { return v.type() == typeid(int); };
    (void)holder.AddProperty("Unfiltered", "KeyPath", std::any(String("")), std::any());
    (void)holder.AddProperty<int>("Width", "Number", 1);

    EXPECT_TRUE(AcceptsKeyPathValue(&holder, "Path", serializer, std::any(4)));
    EXPECT_FALSE(AcceptsKeyPathValue(&holder, "Path", serializer, std::any(String("x"))));
    EXPECT_FALSE(AcceptsKeyPathValue(&holder, "Unfiltered", serializer, std::any(4)));
    EXPECT_FALSE(AcceptsKeyPathValue(&holder, "Width", serializer, std::any(4)));  // no key-path predicate
    EXPECT_FALSE(AcceptsKeyPathValue(&holder, "Missing", serializer, std::any(4)));
    EXPECT_FALSE(AcceptsKeyPathValue(nullptr, "Path", serializer, std::any(4)));

    Util::Testing::TestReporter<int> reporter(1);
    // Cast to the base pointer before it goes into the any, as reading it back needs exactly the
    // type that was stored.
    const std::any source(static_cast<Controller::KVCObject*>(&reporter));
    Util::PropertyHolder other;
    const Util::PropertyHolder* both[] = {&holder, &holder};
    // The second holder has no Width, and one such window is enough to refuse the binding for the
    // whole selection.
    const Util::PropertyHolder* mixed[] = {&holder, &other};
    EXPECT_TRUE(CanBindValueReporter(both, "Width", serializer, source));
    EXPECT_FALSE(CanBindValueReporter(mixed, "Width", serializer, source));
    // With no holders there is nothing to refuse, so the answer is true; a caller that needs a
    // selection must test for one itself.
    EXPECT_TRUE(CanBindValueReporter({}, "Width", serializer, source));
}

TEST(RowTools, ChosenFilesBecomeResourcePaths) {
    struct Case {
        const char* name;
        const char* chosen;
        const char* root;
        const char* media;
        const char* path;
        bool below;
    };
    // Letter case is ignored when the folder is matched: "/O/RES/" fits the root "/o/res/" and
    // leaves "img/knob.png". Without a match the path stays absolute, or, with a media folder
    // given, keeps what follows that folder. Only a match with the root sets below.
    const Case cases[] = {
        {"below the folder", "/o/res/img/knob.png", "/o/res/", "", "img/knob.png", true},
        {"folder in another case", "/O/RES/img/knob.png", "/o/res/", "", "img/knob.png", true},
        {"no folder: absolute", "/o/res/img/knob.png", "", "", "/o/res/img/knob.png", false},
        {"outside the folder", "/tmp/knob.png", "/o/res/", "", "/tmp/knob.png", false},
        {"past the media folder", "/x/Media/knob.png", "", "media", "knob.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResourcePath got = RelativeToOverride(c.chosen, c.root, c.media);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.belowRoot, c.below);
    }
}

TEST(ColorPickSession, WritesOnlyToTheRowItWasOpenedOn) {
    // The top byte is alpha. At FF it is left out, and otherwise it follows the six colour digits
    // after a dot, so 0x80 adds ".80".
    EXPECT_EQ(ColorText(0xFF12AB34), "12AB34");
    EXPECT_EQ(ColorText(0x8012AB34), "12AB34.80");

    ColorPickSession session;
    const std::vector<String> names{"Border", "Fill"};
    const std::vector<String> types{"Color", "Color"};
    // A session that was not opened has no target, even though the lists hold a matching row.
    EXPECT_FALSE(session.Target(names, types));
    session.Open(1, "Fill", "Color", 0xFF000000);
    EXPECT_EQ(session.Target(names, types), 1u);
    EXPECT_EQ(session.ColourBefore(), 0xFF000000u);

    struct Case {
        const char* name;
        std::vector<String> rowNames, rowTypes;
    };
    // Row, name and type must all still fit. In the last case "Fill" is still there, but at index
    // 0 and not at the 1 it was opened on, and the session does not go looking for it.
    const Case moved[] = {
        {"other property in the row", {"Border", "Glow"}, {"Color", "Color"}},
        {"same name, other type", {"Border", "Fill"}, {"Color", "Word"}},
        {"fewer rows", {"Fill"}, {"Color"}},
    };
    for (const Case& c : moved) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(session.Target(c.rowNames, c.rowTypes));
    }
    session.End();
    // The same lists gave row 1 while the session was open, so the refusal here comes from End
    // alone.
    EXPECT_FALSE(session.Target(names, types));
}

}  // namespace
