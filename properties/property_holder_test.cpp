/*
 * Checks the name hash and the property holder, first without a stylesheet and then with one. The
 * plain tests build a holder, write through one of its paths and compare the value, the style
 * value, the flags and the number of signals. The StyledHolder fixture loads a small sheet in
 * which classes x and y give "Width" as a Number and z gives it as a Word, so that rank and type
 * conflicts can be told apart by the number that results. The last tests cover a sheet that was
 * never loaded and a holder with none.
 */
#include "properties/property_holder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "properties/property_serializer.h"
#include "properties/property_test_support.h"
#include "properties/style_sheet.h"

namespace {

using Util::PropertyHolder;
using Util::ReplaceResult;
using Util::Testing::EmitCounter;

// An empty text never enters the hash loop, so the offset basis comes back unchanged. The last
// check guards the cast to unsigned char: where char is signed, 0xff would widen to a number with
// all 64 bits set and flip the whole hash instead of its low byte.
TEST(Fnv1a64, MatchesTheReferenceValues) {
    struct HashCase {
        const char* name;
        const char* text;
        uint64_t expected;
    };
    // Reference values of the 64-bit FNV-1a hash (Fowler, Noll, Vo test suite).
    constexpr HashCase kCases[] = {
        {"empty is the offset basis", "", 0xcbf29ce484222325ULL},
        {"one byte", "a", 0xaf63dc4c8601ec8cULL},
        {"word", "foobar", 0x85944171f73967e8ULL},
    };
    for (const auto& c : kCases) {
        // Names the row in a failure message, since all rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Util::Fnv1a64(c.text), c.expected);
    }
    // Bytes above 0x7F are taken unsigned.
    EXPECT_EQ(Util::Fnv1a64("\xff"), (Util::kFnv1aOffsetBasis ^ 0xffULL) * Util::kFnv1aPrime);
}

TEST(PropertyHolder, StartsWithTheClassPropertyOnly) {
    PropertyHolder holder;
    ASSERT_EQ(holder.GetProperties().size(), 1U);
    const auto* found = holder.FindProperty("Class");
    ASSERT_NE(found, nullptr);
    const PropertyHolder::PropertyEntry& entry = found->second;
    ASSERT_TRUE(entry.typeName.IsValid());
    EXPECT_EQ(entry.typeName.Value(), "Class");
    // The order is the table's size after the insertion, so the first property gets 1, not 0.
    EXPECT_EQ(entry.order, 1);
    EXPECT_TRUE(entry.followsStyleSheet);
    EXPECT_FALSE(entry.overridden);
    EXPECT_FALSE(entry.variableReference.IsValid());
    const auto list = holder.GetProperty<PropertyHolder::ClassList>("Class");
    ASSERT_TRUE(list.has_value());
    ASSERT_TRUE(std::holds_alternative<std::vector<String>>(*list));
    EXPECT_TRUE(std::get<std::vector<String>>(*list).empty());
    EXPECT_TRUE(holder.GetClassList().empty());
}

// The constructor's "Class" property has taken order 1, so the first property added here gets 2
// and the next 3.
TEST(PropertyHolder, NumbersPropertiesInOrderOfAdding) {
    PropertyHolder holder;
    const auto first = holder.AddProperty<int>("Width", "Number", 10);
    const auto second = holder.AddProperty<String>("Title", "Word", String("abc"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first.holder, &holder);
    EXPECT_EQ(first.entry->order, 2);
    EXPECT_EQ(second.entry->order, 3);
    EXPECT_EQ(std::any_cast<int>(first.entry->styleValue), 10);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 10);
}

TEST(PropertyHolder, AddingATakenNameChangesNothing) {
    PropertyHolder holder;
    (void)holder.AddProperty<int>("Width", "Number", 10);
    // The second call differs in type name, type and value, so any field taken over from it would
    // show in the checks below. The order must stay 2 as well.
    const auto again = holder.AddProperty<float>("Width", "Float", 2.5F);
    EXPECT_FALSE(again);
    EXPECT_EQ(again.holder, nullptr);
    const auto& entry = holder.FindProperty("Width")->second;
    EXPECT_EQ(std::any_cast<int>(entry.value), 10);
    EXPECT_EQ(std::any_cast<int>(entry.styleValue), 10);
    EXPECT_EQ(entry.typeName.Value(), "Number");
    EXPECT_EQ(entry.order, 2);
    EXPECT_EQ(holder.GetProperties().size(), 2U);
}

TEST(PropertyHolder, GetPropertyNeedsTheExactType) {
    PropertyHolder holder;
    (void)holder.AddProperty<uint32_t>("Colour", "UInt", 7U);
    (void)holder.AddProperty<int>("Width", "Number", 3);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 3);
    // The held type must match exactly: an int is not converted to long, even where both have the
    // same size.
    EXPECT_EQ(holder.GetProperty<long>("Width"), std::nullopt);
    EXPECT_EQ(holder.GetProperty<int>("Missing"), std::nullopt);
    // The unsigned form reports absence as an invalid 0.
    EXPECT_EQ(holder.GetProperty<uint32_t>("Colour"), checked_value<uint32_t>(7U));
    // "Width" exists but holds an int. The result is the same invalid 0 that a missing name gives,
    // so a caller cannot tell the two cases apart.
    const auto absent = holder.GetProperty<uint32_t>("Width");
    EXPECT_FALSE(absent.IsValid());
    EXPECT_EQ(absent.Value(), 0U);
}

TEST(PropertyHolder, SetPropertyEmitsOnEveryStoreAndStopsFollowing) {
    PropertyHolder holder;
    const auto handle = holder.AddProperty<int>("Width", "Number", 3);
    // Connected after the property was added, so the counter sees only the writes below.
    EmitCounter changes(handle.entry->changedSignal);

    EXPECT_TRUE(holder.SetProperty<int>("Width", 3));  // equal value still emits
    EXPECT_EQ(changes.count, 1);
    EXPECT_FALSE(handle.entry->followsStyleSheet);
    EXPECT_TRUE(holder.SetProperty<int>("Width", 4));
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 4);
    EXPECT_EQ(std::any_cast<int>(handle.entry->styleValue), 3);  // code writes never touch the style value
    // A missing name fails before any entry is touched; SetProperty never adds a property.
    EXPECT_FALSE(holder.SetProperty<int>("Missing", 1));
}

TEST(PropertyHolder, RefusedWriteStillStopsFollowingTheStyleSheet) {
    PropertyHolder holder;
    const auto handle = holder.AddProperty<int>("Width", "Number", 3);
    EmitCounter changes(handle.entry->changedSignal);

    // SetProperty clears the follow flag first and only then compares types, so the float is
    // refused but the property is detached.
    EXPECT_FALSE(holder.SetProperty<float>("Width", 1.0F));
    EXPECT_FALSE(handle.entry->followsStyleSheet);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 3);
    // A later stylesheet assignment reaches only the style value, silently.
    EXPECT_FALSE(handle.entry->AssignStyleSheetValue(std::any(9), std::any()));
    // The two values now differ: the style value is 9 while the getter still reads 3.
    EXPECT_EQ(std::any_cast<int>(handle.entry->styleValue), 9);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 3);
    EXPECT_EQ(changes.count, 0);
}

TEST(PropertyHolder, TypedEntryWriteRefusesAnEmptyOrOtherValue) {
    PropertyHolder holder;
    // This std::any holds an optional without a number, which is not the same as an empty
    // std::any. "Choice" therefore has a type to match, and "Nothing" has none.
    const auto optional = holder.AddProperty<std::optional<int>>("Choice", "Optional: Number", std::nullopt);
    const auto empty = holder.AddProperty("Nothing", "None", std::any(), std::any());
    EmitCounter changes(optional.entry->changedSignal);

    EXPECT_TRUE(holder.SetProperty<std::optional<int>>("Choice", 5));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(holder.GetProperty<std::optional<int>>("Choice"), std::optional<int>(5));
    // A plain int is refused although the optional could hold it, because the types are compared
    // without conversion.
    EXPECT_FALSE(holder.SetProperty<int>("Choice", 5));
    // The typed write needs a held value to compare with, so an empty property refuses every type.
    EXPECT_FALSE(holder.SetProperty<std::optional<int>>("Nothing", 5));
    EXPECT_FALSE(empty.entry->followsStyleSheet);
    EXPECT_FALSE(empty.entry->value.has_value());
}

TEST(PropertyHolder, UntypedWriteComparesHeldTypes) {
    PropertyHolder holder;
    const auto empty = holder.AddProperty("Nothing", "None", std::any(), std::any());
    (void)holder.AddProperty<int>("Width", "Number", 1);
    EmitCounter changes(empty.entry->changedSignal);

    // Two empty values both report the type void and so count as equal types: the write succeeds
    // and emits. The typed write has no such case.
    EXPECT_TRUE(holder.SetPropertyValue("Nothing", std::any()));  // both hold nothing
    EXPECT_EQ(changes.count, 1);
    EXPECT_FALSE(holder.SetPropertyValue("Nothing", std::any(1)));
    // 1.0 is a double, so it does not match the int, even though the number would fit.
    EXPECT_FALSE(holder.SetPropertyValue("Width", std::any(1.0)));
    EXPECT_TRUE(holder.SetPropertyValue("Width", std::any(2)));
    EXPECT_EQ(holder.GetProperty<int>("Width"), 2);
    EXPECT_FALSE(holder.SetPropertyValue("Missing", std::any(2)));
}

TEST(PropertyEntry, ReplaceValueFollowsTheStyleValueType) {
    PropertyHolder holder;
    const auto handle = holder.AddProperty<int>("Width", "Number", 1);
    PropertyHolder::PropertyEntry& entry = *handle.entry;
    // The shared pointer makes the scratch's lifetime visible: one count for this variable and one
    // for the copy in the entry, 2 in all.
    auto oldScratch = std::make_shared<int>(0);
    entry.scratch = oldScratch;
    entry.variableReference = String("var(w)");

    // Another type: nothing changes, the old scratch stays.
    EXPECT_EQ(entry.ReplaceValue(std::any(2.0F), std::any()), ReplaceResult::TypeMismatch);
    // Still 2, so a refused call has not released the old scratch.
    EXPECT_EQ(oldScratch.use_count(), 2);
    EXPECT_TRUE(entry.variableReference.IsValid());

    EXPECT_EQ(entry.ReplaceValue(std::any(5), std::any(std::string("five"))), ReplaceResult::Replaced);
    EXPECT_EQ(oldScratch.use_count(), 1);  // the old scratch was destroyed
    EXPECT_EQ(std::any_cast<int>(entry.value), 5);
    EXPECT_EQ(std::any_cast<std::string>(entry.scratch), "five");
    EXPECT_FALSE(entry.variableReference.IsValid());

    // From here the property counts as set by code, so the 6 reaches the style value and the
    // current value stays 5.
    entry.followsStyleSheet = false;
    EXPECT_EQ(entry.ReplaceValue(std::any(6), std::any()), ReplaceResult::StyleValueOnly);
    EXPECT_EQ(std::any_cast<int>(entry.styleValue), 6);
    EXPECT_EQ(std::any_cast<int>(entry.value), 5);
}

TEST(PropertyEntry, ReplaceValueLeavesAValueOfAnotherTypeButReportsReplaced) {
    PropertyHolder holder;
    const auto handle = holder.AddProperty("Mixed", "Number", std::any(1), std::any());
    handle.entry->value = 2.0F;  // the value and the style value may disagree
    EmitCounter changes(handle.entry->changedSignal);
    // The int 3 matches the style value's type, so the call passes the check. The float in the
    // current value does not match and stays 2.0, yet the signal is emitted once.
    EXPECT_TRUE(handle.entry->AssignStyleSheetValue(std::any(3), std::any()));
    EXPECT_EQ(std::any_cast<float>(handle.entry->value), 2.0F);
    EXPECT_EQ(std::any_cast<int>(handle.entry->styleValue), 3);
    EXPECT_EQ(changes.count, 1);
}

TEST(PropertyHolder, FlagsAndVariablesNeedTheProperty) {
    PropertyHolder holder;
    (void)holder.AddProperty<int>("Width", "Number", 1);
    EXPECT_FALSE(holder.SetPropertyOverridden("Missing", true));
    EXPECT_FALSE(holder.SetPropertyStyleSheetVariable("Missing", "var(a)"));
    EXPECT_FALSE(holder.ClearPropertyStyleSheetVariable("Missing"));
    EXPECT_TRUE(holder.SetPropertyOverridden("Width", true));
    EXPECT_TRUE(holder.SetPropertyStyleSheetVariable("Width", "var(a)"));
    const auto& entry = holder.FindProperty("Width")->second;
    EXPECT_TRUE(entry.overridden);
    EXPECT_EQ(entry.variableReference, checked_value<String>(String("var(a)")));
    EXPECT_TRUE(holder.ClearPropertyStyleSheetVariable("Width"));
    EXPECT_FALSE(entry.variableReference.IsValid());
    // Clearing leaves an invalid reference whose text is empty, so the old "var(a)" cannot be read
    // from it any more.
    EXPECT_EQ(entry.variableReference.Value(), "");
}

TEST(PropertyHolder, FallbackSignalIsSharedByMissingNames) {
    PropertyHolder holder;
    (void)holder.AddProperty<int>("Width", "Number", 1);
    Signal<>& first = holder.GetPropertyChangedSignal("Missing");
    // The addresses are compared, because the promise is one shared signal object and not merely
    // an equal one.
    EXPECT_EQ(&first, &holder.GetPropertyChangedSignal("Other"));
    EXPECT_EQ(&holder.GetPropertyChangedSignal("Width"), &holder.FindProperty("Width")->second.changedSignal);
}

TEST(PropertyHolder, ClassNamesSplitAtEveryBlank) {
    // Two blanks in a row enclose an empty name, so "a  b" gives three names.
    const auto names = PropertyHolder::ClassNames(PropertyHolder::ClassList(String("a  b")));
    ASSERT_EQ(names.size(), 3U);
    EXPECT_EQ(names[0], "a");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[2], "b");
    // A name with a blank inside a list stays whole; only the text form is split.
    const std::vector<String> list{"x y", "z"};
    EXPECT_EQ(PropertyHolder::ClassNames(PropertyHolder::ClassList(list)), list);
}

// ---- with a stylesheet ------------------------------------------------------------------------------------

class StyledHolder : public ::testing::Test {
protected:
    // The test types are registered before the load receives the serializer. The variable "far"
    // leads through "wide" to 40, while "broken" leads to a name that does not exist. Each test
    // gets a fixture of its own, so changes to the holder do not carry over.
    StyledHolder() {
        Util::Testing::RegisterTestTypes(serializer);
        (void)sheet->AddPropertiesFromJSONString(R"json({
            "Variables": {"wide": "40", "far": "var(wide)", "broken": "var(nowhere)"},
            "Classes": [
                {"ClassName": "x", "Properties": [
                    {"PropertyName": "Width", "PropertyType": "Number", "Value": "10"},
                    {"PropertyName": "Title", "PropertyType": "Word", "Value": "fromx"}]},
                {"ClassName": "y", "Properties": [
                    {"PropertyName": "Width", "PropertyType": "Number", "Value": "20"}]},
                {"ClassName": "z", "Properties": [
                    {"PropertyName": "Width", "PropertyType": "Word", "Value": "thirty"}]}
            ]})json",
                                                 &serializer);
        holder.SetStyleSheet(sheet);
    }

    // Members are destroyed in reverse order, so the serializer, whose address the sheet was
    // given, outlives both the sheet and the holder.
    Util::PropertySerializer serializer;
    std::shared_ptr<Util::StyleSheet> sheet = std::make_shared<Util::StyleSheet>();
    PropertyHolder holder;
};

TEST_F(StyledHolder, AddingTakesTheStyleSheetValueOfAClass) {
    // No "Width" exists yet, so the class has nothing to assign and only its name is kept. Adding
    // the property afterwards looks the class up and takes 10 instead of the default 1.
    holder.AddClass("x");
    const auto width = holder.AddProperty<int>("Width", "Number", 1);
    const auto height = holder.AddProperty<int>("Height", "Number", 2);
    EXPECT_EQ(holder.GetProperty<int>("Width"), 10);
    EXPECT_EQ(holder.GetProperty<int>("Height"), 2);
    EXPECT_EQ(width.entry->order, 2);
    EXPECT_EQ(height.entry->order, 3);
}

TEST_F(StyledHolder, ClassPropertyOutranksClassesAddedByCode) {
    // With the code class first, x gives 10 and y then gives 20. With the property first, y gives
    // 20, AddClass("x") gives 10 and then applies y again, back to 20.
    for (const bool codeFirst : {true, false}) {
        SCOPED_TRACE(codeFirst ? "code class first" : "Class property first");
        PropertyHolder styled;
        styled.SetStyleSheet(sheet);
        (void)styled.AddProperty<int>("Width", "Number", 1);
        if (codeFirst) {
            styled.AddClass("x");
            EXPECT_TRUE(styled.SetClassList("Class", PropertyHolder::ClassList(String("y"))));
        } else {
            EXPECT_TRUE(styled.SetProperty<PropertyHolder::ClassList>("Class", String("y")));
            styled.AddClass("x");
        }
        EXPECT_EQ(styled.GetProperty<int>("Width"), 20);
        EXPECT_EQ(styled.GetClassList(), (std::vector<String>{"x", "y"}));
        // The update works from the other end: it asks y first, takes 20 and never reaches x.
        styled.UpdatePropertiesFromStyleSheet();
        EXPECT_EQ(styled.GetProperty<int>("Width"), 20);
    }
}

TEST_F(StyledHolder, AddClassIgnoresBlanksAndRepeats) {
    const auto width = holder.AddProperty<int>("Width", "Number", 1);
    // The name is refused whole and not split, so neither x nor y is applied.
    holder.AddClass("x y");
    EXPECT_TRUE(holder.GetClassList().empty());
    EXPECT_EQ(holder.GetProperty<int>("Width"), 1);
    holder.AddClass("x");
    EmitCounter changes(width.entry->changedSignal);
    holder.AddClass("x");
    // An equal value would still emit, so a count of 0 shows that the repeated class was not
    // applied again.
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(holder.GetClassList(), std::vector<String>{"x"});
}

TEST_F(StyledHolder, ClassValuesOfAnotherTypeAreSkipped) {
    (void)holder.AddProperty<int>("Width", "Number", 1);
    holder.AddClass("z");  // "Width" is a Word there
    EXPECT_EQ(holder.GetProperty<int>("Width"), 1);
    // The update gives up at the deciding class, without asking earlier ones.
    holder.AddClass("x");
    EXPECT_EQ(holder.GetProperty<int>("Width"), 10);
    // The effective classes are now z, x, z. The update meets the last z first, finds type "Word"
    // where the entry has "Number", and stops, although x has a fitting 10.
    EXPECT_TRUE(holder.SetClassList("Class", PropertyHolder::ClassList(String("z"))));
    EXPECT_FALSE(holder.UpdatePropertyFromStyleSheet("Width"));
}

TEST_F(StyledHolder, OverriddenPropertiesIgnoreClasses) {
    (void)holder.AddProperty<int>("Width", "Number", 1);
    EXPECT_TRUE(holder.SetPropertyOverridden("Width", true));
    // The class is recorded, but its 10 is skipped both here and in the update below.
    holder.AddClass("x");
    holder.UpdatePropertiesFromStyleSheet();
    EXPECT_EQ(holder.GetProperty<int>("Width"), 1);
    // A variable reference is still resolved.
    EXPECT_TRUE(holder.SetPropertyStyleSheetVariable("Width", "var(far)"));
    // "var(far)" resolves through "var(wide)" to the text 40, which is parsed as a Number. The
    // overridden flag is checked only after this step.
    EXPECT_TRUE(holder.UpdatePropertyFromStyleSheet("Width"));
    EXPECT_EQ(holder.GetProperty<int>("Width"), 40);
    EXPECT_TRUE(holder.FindProperty("Width")->second.variableReference.IsValid());
}

TEST_F(StyledHolder, MissingVariableFallsBackToTheClasses) {
    const auto width = holder.AddProperty<int>("Width", "Number", 1);
    holder.AddClass("x");
    // Set after AddClass, because applying a class value clears the reference.
    EXPECT_TRUE(holder.SetPropertyStyleSheetVariable("Width", "var(broken)"));
    // Written straight into the entry, without signal or flag change, so the 10 expected below can
    // only come from the update.
    width.entry->value = 5;
    EXPECT_TRUE(holder.UpdatePropertyFromStyleSheet("Width"));
    EXPECT_FALSE(width.entry->variableReference.IsValid());
    EXPECT_EQ(holder.GetProperty<int>("Width"), 10);

    // Without a class for it, the reference is still dropped and the update reports it.
    const auto height = holder.AddProperty<int>("Height", "Number", 2);
    EXPECT_TRUE(holder.SetPropertyStyleSheetVariable("Height", "var(none)"));
    // True only because the reference was dropped. The second update finds neither a reference nor
    // a class value and gives false.
    EXPECT_TRUE(holder.UpdatePropertyFromStyleSheet("Height"));
    EXPECT_FALSE(height.entry->variableReference.IsValid());
    EXPECT_FALSE(holder.UpdatePropertyFromStyleSheet("Height"));
}

TEST_F(StyledHolder, VariableTextThatDoesNotParseLeavesTheEntry) {
    const auto title = holder.AddProperty<String>("Title", "Word", String("t"));
    EXPECT_TRUE(holder.SetPropertyStyleSheetVariable("Title", "two words"));  // resolves to itself
    // The resolved text is refused by the parser, and the update returns before it stores
    // anything, so the value and the reference both stay.
    EXPECT_FALSE(holder.UpdatePropertyFromStyleSheet("Title"));
    EXPECT_EQ(holder.GetProperty<String>("Title"), String("t"));
    EXPECT_TRUE(title.entry->variableReference.IsValid());
}

TEST_F(StyledHolder, ReceiversMayAddPropertiesWhileClassesApply) {
    const auto width = holder.AddProperty<int>("Width", "Number", 1);
    struct Receiver : Trackable {
    } receiver;
    int added = 0;
    // Enough new properties to make the table grow while the class is being applied.
    width.entry->changedSignal.Connect(receiver, [&] {
        // The counter runs on across emissions, so a second emission adds new names instead of
        // repeating taken ones.
        for (int i = 0; i < 64; ++i)
            (void)holder.AddProperty<int>(String::FromInt(added++), "Number", 0);
    });
    // "Width" emits in the middle of the visit, and the 64 additions exceed the initial buckets.
    // The visit goes on because it holds entry pointers, not table iterators.
    holder.AddClass("x");
    holder.UpdatePropertiesFromStyleSheet();
    EXPECT_EQ(holder.GetProperty<int>("Width"), 10);
    EXPECT_GE(added, 64);
}

TEST(PropertyHolderStyleSheet, UpdateBeforeTheFirstLoadFailsSoftly) {
    PropertyHolder holder;
    holder.SetStyleSheet(std::make_shared<Util::StyleSheet>());  // no serializer yet
    const auto width = holder.AddProperty<int>("Width", "Number", 1);
    EXPECT_TRUE(holder.SetPropertyStyleSheetVariable("Width", "12"));
    // "12" names no variable and resolves to itself, but there is no serializer to parse it. The
    // update fails and keeps the reference for a later try.
    EXPECT_FALSE(holder.UpdatePropertyFromStyleSheet("Width"));
    EXPECT_EQ(holder.GetProperty<int>("Width"), 1);
    EXPECT_TRUE(width.entry->variableReference.IsValid());
    // The sheet has no classes either, so applying x and updating change nothing.
    holder.AddClass("x");
    holder.UpdatePropertiesFromStyleSheet();
    EXPECT_EQ(holder.GetProperty<int>("Width"), 1);
}

TEST(PropertyHolderStyleSheet, WithoutAStyleSheetNothingIsLookedUp) {
    PropertyHolder holder;
    (void)holder.AddProperty<int>("Width", "Number", 1);
    EXPECT_FALSE(holder.UpdatePropertyFromStyleSheet("Width"));
    EXPECT_EQ(holder.GetStyleSheetProperty("Width"), std::nullopt);
    holder.AddClass("x");
    // The class name is kept even without a stylesheet, so it takes effect in lookups and updates
    // once one is set.
    EXPECT_EQ(holder.GetClassList(), std::vector<String>{"x"});
}

}  // namespace
