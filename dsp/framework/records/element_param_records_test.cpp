/*
 * Checks how element records are written, read back, applied and compared. Tests write a state
 * from the fixture's element, often damage or edit it as a dictionary, change the element, and
 * then restore the state or compare against it. Changing the element after the write is essential:
 * otherwise a restore that did nothing would look like a successful one. The test element counts
 * its upgrades, extra byte reads and update brackets, so the tests can also see whether and how it
 * was called, even when a step throws.
 */
#include "dsp/framework/records/element_param_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "controller/typed_value_json.h"
#include "dsp/framework/elements/element_host_test_support.h"
#include "dsp/framework/records/record_elements_test_support.h"

namespace {

using DSP::ElementParamData;
using DSP::ParamValue;
using DSP::StateComparison;
using DSP::Testing::RecordElement;
using Util::TypedValue;
using Util::TypedValueArray;
using Util::TypedValueDictionary;

// The members are `equal`, then `compared`. A difference and a failed comparison both have `equal`
// false, so only the second flag tells them apart.
constexpr StateComparison kEqual{true, true};
constexpr StateComparison kDifferent{false, true};
constexpr StateComparison kNotCompared{false, false};

// Names the stored alternative outright, so the value is held as a uint32_t and does not depend on
// which constructor an integer argument would select.
TypedValue UInt(uint32_t value) {
    return TypedValue(std::in_place_type<uint32_t>, value);
}

// The saved values of the element records, as one value to compare.
struct Saved {
    // One field for each kind a record can hold: Float, Bool and an enum's index. Registry and
    // derived parameters are left out, as records do not save them.
    float gain;
    bool on;
    unsigned mode;
    friend bool operator==(const Saved&, const Saved&) = default;
};

// Lets a failed EXPECT_EQ print the three values in readable form.
std::ostream& operator<<(std::ostream& out, const Saved& s) {
    return out << "{" << s.gain << ", " << s.on << ", " << s.mode << "}";
}

// std::get throws std::bad_variant_access if a parameter is of another kind, so a changed
// parameter type fails the test instead of being converted.
Saved SavedOf(const RecordElement& element) {
    return {std::get<float>(element.Value("Gain")), std::get<bool>(element.Value("On")),
            std::get<unsigned>(element.Value("Mode"))};
}

void SetSaved(RecordElement& element, const Saved& s) {
    element.Set("Gain", s.gain);
    element.Set("On", s.on);
    element.Set("Mode", s.mode);
}

// One element "Mixer" in a set, under its own name.
class ElementRecordsTest : public ::testing::Test {
protected:
    // The set shares ownership of the same object, so what a test changes through `mixer` is what
    // the set writes and compares.
    ElementRecordsTest() { set.elements.emplace("Mixer", mixer); }

    // Returns a reference into `state`, so edits change the state itself; it is valid only while
    // that state keeps the entry. The state must already hold the "Mixer" record, as the results
    // of Get are dereferenced unchecked.
    [[nodiscard]] TypedValueDictionary& RecordIn(TypedValueDictionary& state) {
        return *(*state.at("DSP Elements").Get<TypedValueDictionary>())["Mixer"].Get<TypedValueDictionary>();
    }
    // Takes the same two steps as a real restore, reading and then applying, so a malformed part
    // may be dropped in either one.
    void Restore(const TypedValueDictionary& state) {
        DSP::ApplyElementStates(set, DSP::ReadElementStates(state));
    }

    // Declared before the element, which is given its address and must not outlive it.
    DSP::TestElementHost host;
    std::shared_ptr<RecordElement> mixer = std::make_shared<RecordElement>(&host);
    DSP::Testing::MapSet set;
};

TEST_F(ElementRecordsTest, TheProductRecordHasItsKeysInByteOrder) {
    DSP::Testing::MapSet product;
    product.elements.emplace("Tessaly", std::make_shared<DSP::Testing::ProductElement>(&host));
    TypedValueDictionary chunk;
    // The outer "DSP State" key is added here; WriteElementStates itself starts at "DSP Elements".
    chunk.emplace("DSP State", TypedValue(DSP::WriteElementStates(product)));
    // The whole text is compared, so a changed key, type name, order or indentation fails here.
    // "Element Name" and "Param Version" are sorted in among the parameters, not put first. The
    // float values are exact in binary, so they print without rounding digits.
    EXPECT_EQ(Util::TypedValueJson::ToJsonText(chunk),
              "{\n"
              "   \"DSP State\" : {\n"
              "      \"Type\" : \"Dictionary\",\n"
              "      \"Value\" : {\n"
              "         \"DSP Elements\" : {\n"
              "            \"Type\" : \"Dictionary\",\n"
              "            \"Value\" : {\n"
              "               \"Tessaly\" : {\n"
              "                  \"Type\" : \"Dictionary\",\n"
              "                  \"Value\" : {\n"
              "                     \"AMOUNT\" : {\n"
              "                        \"Type\" : \"Float\",\n"
              "                        \"Value\" : 0.5\n"
              "                     },\n"
              "                     \"BYPASS\" : {\n"
              "                        \"Type\" : \"Bool\",\n"
              "                        \"Value\" : false\n"
              "                     },\n"
              "                     \"Element Name\" : {\n"
              "                        \"Type\" : \"String\",\n"
              "                        \"Value\" : \"Tessaly\"\n"
              "                     },\n"
              "                     \"HUMANIZE\" : {\n"
              "                        \"Type\" : \"Float\",\n"
              "                        \"Value\" : 0.25\n"
              "                     },\n"
              "                     \"Param Version\" : {\n"
              "                        \"Type\" : \"UInt\",\n"
              "                        \"Value\" : 0\n"
              "                     },\n"
              "                     \"SOLO\" : {\n"
              "                        \"Type\" : \"Bool\",\n"
              "                        \"Value\" : false\n"
              "                     },\n"
              "                     \"WIDTH\" : {\n"
              "                        \"Type\" : \"Float\",\n"
              "                        \"Value\" : 0.75\n"
              "                     }\n"
              "                  }\n"
              "               }\n"
              "            }\n"
              "         }\n"
              "      }\n"
              "   }\n"
              "}\n");
}

TEST_F(ElementRecordsTest, WritesOnlyParametersSavedInRecords) {
    // The element has no extra bytes here, which is why that key is missing from the expected list
    // too.
    const TypedValueDictionary record = DSP::WriteElementState(*mixer);
    std::vector<String> keys;
    for (const auto& [key, value] : record)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<String>{"Element Name", "Gain", "Mode", "On", "Param Version"}));
    EXPECT_EQ(record.at("Mode"), UInt(1));  // an enum's value index, as a UInt
}

TEST_F(ElementRecordsTest, DefaultRecordsHoldDefaultsAndTheAlternateExtraBytes) {
    // Values and extra bytes are moved away from the defaults, so a record of the current state
    // would not pass: Gain would be 7, not 5, and the bytes 1, 2.
    SetSaved(*mixer, {7.0f, true, 3});
    mixer->extra = {1, 2};
    const TypedValueDictionary state = DSP::WriteDefaultElementStates(set);
    // Parsed back into a record, which keeps the name, version and extra bytes apart from the
    // parameter values.
    const ElementParamData record(
        *state.at("DSP Elements").Get<TypedValueDictionary>()->at("Mixer").Get<TypedValueDictionary>());
    EXPECT_EQ(record.GetValues(), (ElementParamData::Values{{"Gain", 5.0f}, {"Mode", 1u}, {"On", false}}));
    EXPECT_EQ(record.extraBytes, (std::vector<uint8_t>{0xAA, 0xAA}));
    EXPECT_EQ(mixer->prepares, 1);
}

TEST_F(ElementRecordsTest, ExtraBytesAreSavedOnlyWhenTheElementHasSome) {
    TypedValueDictionary state = DSP::WriteElementStates(set);
    EXPECT_FALSE(RecordIn(state).contains("Extra Bytes"));
    Restore(state);
    // The read with an empty span lets an element drop bytes it held before the restore.
    EXPECT_EQ(mixer->extraReads, 1);  // told even when there are none
    EXPECT_TRUE(mixer->lastExtraRead.empty());

    mixer->extra = {4, 5, 6};
    state = DSP::WriteElementStates(set);
    EXPECT_EQ(RecordIn(state).at("Extra Bytes"), TypedValue(std::vector<uint8_t>{4, 5, 6}));
    Restore(state);
    EXPECT_EQ(mixer->lastExtraRead, (std::vector<uint8_t>{4, 5, 6}));
}

TEST_F(ElementRecordsTest, RoundTripsThroughTheStateText) {
    // 7.125 is exact in binary, so the value can be compared without a tolerance after its trip
    // through text.
    const Saved changed{7.125f, true, 3};
    SetSaved(*mixer, changed);
    const std::string text = Util::TypedValueJson::ToJsonText(DSP::WriteElementStates(set));

    // A second element in its own set still has its defaults, so the values must have come through
    // the text.
    auto fresh = std::make_shared<RecordElement>(&host);
    DSP::Testing::MapSet other;
    other.elements.emplace("Mixer", fresh);
    const auto state = Util::TypedValueJson::FromJsonText(text.data(), text.size());
    ASSERT_TRUE(state.has_value());
    DSP::ApplyElementStates(other, DSP::ReadElementStates(*state));
    EXPECT_EQ(SavedOf(*fresh), changed);
    EXPECT_EQ(fresh->updateBegins, fresh->updateEnds);
}

TEST_F(ElementRecordsTest, RegistryAndDerivedValuesInARecordAreNotApplied) {
    // The written record has none of these six names. They are added by hand with kinds that fit
    // the parameters and values that differ from the current ones, so only the storage rule can
    // keep them out.
    TypedValueDictionary state = DSP::WriteElementStates(set);
    TypedValueDictionary& record = RecordIn(state);
    record.insert_or_assign("Level", TypedValue(0.9f));
    record.insert_or_assign("Lock", TypedValue(false));
    record.insert_or_assign("Theme", UInt(3));
    record.insert_or_assign("Derived", TypedValue(0.9f));
    record.insert_or_assign("Linked", TypedValue(true));
    record.insert_or_assign("Shape", UInt(3));
    Restore(state);
    EXPECT_EQ(mixer->Value("Level"), ParamValue(0.25f));
    EXPECT_EQ(mixer->Value("Lock"), ParamValue(true));
    EXPECT_EQ(mixer->Value("Theme"), ParamValue(2u));
    EXPECT_EQ(mixer->Value("Derived"), ParamValue(0.5f));
    EXPECT_EQ(mixer->Value("Linked"), ParamValue(false));
    EXPECT_EQ(mixer->Value("Shape"), ParamValue(0u));
    // ...and, being saved elsewhere, they never make a state differ.
    EXPECT_EQ(DSP::CompareElementStates(set, state, 0.0f), kEqual);
}

// A sound record, then one part of it broken: what is sound is restored, the rest skipped.
TEST_F(ElementRecordsTest, RestoresWhatIsSoundOfACorruptRecord) {
    // The two differ in all three fields, so the result shows for each field whether it was
    // restored (7, true, 2) or kept (1, false, 0).
    const Saved inRecord{7.0f, true, 2};
    const Saved before{1.0f, false, 0};
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*corrupt)(TypedValueDictionary& record);
        Saved expected;
    };
    // Three outcomes occur. A value of the wrong kind, a missing one or a NaN keeps that field's
    // old value and restores the others. A value of the right kind but out of range is clamped: 50
    // becomes 10, and 99 becomes 3. A missing or wrong name or version rejects the whole record.
    const Case cases[] = {
        {"sound", [](TypedValueDictionary&) {}, inRecord},
        {"float under Bool",
         [](TypedValueDictionary& r) { r.insert_or_assign("Gain", TypedValue(true)); },
         {1.0f, true, 2}},
        {"enum under Float",
         [](TypedValueDictionary& r) { r.insert_or_assign("Mode", TypedValue(2.0f)); },
         {7.0f, true, 0}},
        {"enum under Int",
         [](TypedValueDictionary& r) {
             // A signed 2 would be a valid index, but the kind must match exactly, so Mode keeps
             // its old 0.
             r.insert_or_assign("Mode", TypedValue(std::in_place_type<int32_t>, 2));
         },
         {7.0f, true, 0}},
        {"bool missing", [](TypedValueDictionary& r) { r.erase("On"); }, {7.0f, false, 2}},
        {"float as text",
         [](TypedValueDictionary& r) { r.insert_or_assign("Gain", TypedValue(String("7"))); },
         {1.0f, true, 2}},
        {"float as dictionary",
         [](TypedValueDictionary& r) { r.insert_or_assign("Gain", TypedValue(TypedValueDictionary{})); },
         {1.0f, true, 2}},
        {"float as array",
         [](TypedValueDictionary& r) {
             r.insert_or_assign("Gain", TypedValue(TypedValueArray{TypedValue(7.0f)}));
         },
         {1.0f, true, 2}},
        {"float not finite",  // would reach the audio variable as NaN
         [](TypedValueDictionary& r) {
             r.insert_or_assign("Gain", TypedValue(std::numeric_limits<float>::quiet_NaN()));
         },
         {1.0f, true, 2}},
        {"float above its range",
         [](TypedValueDictionary& r) { r.insert_or_assign("Gain", TypedValue(50.0f)); },
         {10.0f, true, 2}},
        {"enum above its range",
         [](TypedValueDictionary& r) { r.insert_or_assign("Mode", UInt(99)); },
         {7.0f, true, 3}},
        {"unknown names",
         [](TypedValueDictionary& r) {
             r.insert_or_assign("Nope", TypedValue(1.0f));
             // The entry has the name of the extra bytes but not their kind; it is skipped without
             // affecting the parameters.
             r.insert_or_assign("Extra Bytes", UInt(3));
         },
         inRecord},
        {"no version", [](TypedValueDictionary& r) { r.erase("Param Version"); }, before},
        {"version of another kind",
         [](TypedValueDictionary& r) { r.insert_or_assign("Param Version", TypedValue(0.0f)); }, before},
        {"no element name", [](TypedValueDictionary& r) { r.erase("Element Name"); }, before},
        {"another element's name",
         [](TypedValueDictionary& r) { r.insert_or_assign("Element Name", TypedValue(String("Other"))); },
         before},
        {"element name of another kind",
         [](TypedValueDictionary& r) { r.insert_or_assign("Element Name", UInt(0)); }, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the record is written while the element holds `inRecord`, then
        // damaged, and the element is moved to `before` ahead of the restore.
        SetSaved(*mixer, inRecord);
        TypedValueDictionary state = DSP::WriteElementStates(set);
        c.corrupt(RecordIn(state));
        SetSaved(*mixer, before);
        EXPECT_NO_THROW(Restore(state));
        EXPECT_EQ(SavedOf(*mixer), c.expected);
        // The counts add up over all cases, as the element is shared, so a bracket left open in
        // one case would also show in the later ones.
        EXPECT_EQ(mixer->updateBegins, mixer->updateEnds);
    }
}

TEST_F(ElementRecordsTest, SkipsMalformedStates) {
    SetSaved(*mixer, {7.0f, true, 2});
    // Written once with 7, true, 2 and reused by all cases; only what surrounds it is malformed.
    const TypedValueDictionary record = DSP::WriteElementState(*mixer);
    const Saved before{1.0f, false, 0};
    struct Case {
        const char* name;
        TypedValueDictionary state;
        Saved expected;
    };
    // The record is sound in each case, so the result depends on whether it can be found. Under
    // "Other" or inside an array it is not, and `before` stays. Stray entries beside it do no
    // harm.
    const Case cases[] = {
        {"no DSP Elements",
         {{"Other", TypedValue(TypedValueDictionary{{"Mixer", TypedValue(record)}})}},
         before},
        {"DSP Elements not a dictionary",
         {{"DSP Elements", TypedValue(TypedValueArray{TypedValue(record)})}},
         before},
        {"entries that are no dictionary beside a sound one",
         {{"DSP Elements",
           TypedValue(TypedValueDictionary{
               {"A", UInt(1)}, {"B", TypedValue(String("x"))}, {"Mixer", TypedValue(record)}})}},
         {7.0f, true, 2}},
        {"the record under another key",  // the record names its element
         {{"DSP Elements", TypedValue(TypedValueDictionary{{"Renamed", TypedValue(record)}})}},
         {7.0f, true, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case, since a restored 7 would otherwise carry over into the next
        // one.
        SetSaved(*mixer, before);
        EXPECT_NO_THROW(Restore(c.state));
        EXPECT_EQ(SavedOf(*mixer), c.expected);
    }
}

TEST_F(ElementRecordsTest, ElementsWithoutARecordAndRecordsWithoutAnElementAreLeftAlone) {
    // The second argument gives the element its own name, which is what a record is matched by.
    auto second = std::make_shared<RecordElement>(&host, "Second");
    set.elements.emplace("Second", second);
    SetSaved(*mixer, {7.0f, true, 2});
    TypedValueDictionary state = DSP::WriteElementStates(set);
    // A reference into `state`, so the removal and the addition below change what is restored.
    auto& records = *state.at("DSP Elements").Get<TypedValueDictionary>();
    records.erase("Second");
    // A complete record except that no element in the set has its name, so the name is the only
    // reason to skip it.
    TypedValueDictionary ghost = DSP::WriteElementState(*second);
    ghost.insert_or_assign("Element Name", TypedValue(String("Ghost")));
    records.emplace("Ghost", ghost);

    SetSaved(*mixer, {1.0f, false, 0});
    // Set after the write to values that occur nowhere in the state, so they can survive only if
    // this element is left alone.
    SetSaved(*second, {2.0f, true, 3});
    Restore(state);
    EXPECT_EQ(SavedOf(*mixer), (Saved{7.0f, true, 2}));
    EXPECT_EQ(SavedOf(*second), (Saved{2.0f, true, 3}));
    // With no record the element is not told about extra bytes at all, unlike with a record that
    // merely has none.
    EXPECT_EQ(second->extraReads, 0);
}

TEST_F(ElementRecordsTest, ARecordOfAnotherVersionIsUpgradedFirst) {
    // Written before the version below is raised, so the record keeps the older version number.
    ElementParamData record(DSP::WriteElementState(*mixer));
    record.RemoveValue("Gain");
    record.SetFloat("Volume", 3.0f);  // the name an older version used
    mixer->version = 2;
    // Moves the value to its present name. Gain can only become 3 if this runs before the values
    // are set.
    mixer->upgrade = [](ElementParamData& r) {
        r.SetFloat("Gain", *r.GetFloat("Volume"));
        r.RemoveValue("Volume");
    };
    DSP::ApplyElementState(*mixer, record);
    EXPECT_EQ(mixer->upgrades, 1);
    EXPECT_EQ(mixer->Value("Gain"), ParamValue(3.0f));

    // The upgrade worked on a copy: this record still holds "Volume" and its old version. Gain
    // stays at 3 now because the record has no "Gain" entry, not because 3 was applied again.
    record.paramVersion = 2;  // same version: no upgrade, and "Volume" is no parameter
    DSP::ApplyElementState(*mixer, record);
    EXPECT_EQ(mixer->upgrades, 1);
    EXPECT_EQ(mixer->Value("Gain"), ParamValue(3.0f));
}

TEST_F(ElementRecordsTest, AnUpgradeThatFailsLeavesTheElementAsItWas) {
    SetSaved(*mixer, {7.0f, true, 2});
    const ElementParamData record(DSP::WriteElementState(*mixer));
    SetSaved(*mixer, {1.0f, false, 0});
    // Any difference from the record's version triggers the upgrade, which then throws.
    mixer->version = 1;
    // "On" holds a bool: the getter throws std::bad_variant_access.
    mixer->upgrade = [](ElementParamData& r) { r.SetFloat("Gain", *r.GetFloat("On")); };
    // The exception is caught inside, and because the upgrade comes before the first value is set,
    // there is nothing to roll back.
    EXPECT_NO_THROW(DSP::ApplyElementState(*mixer, record));
    EXPECT_EQ(SavedOf(*mixer), (Saved{1.0f, false, 0}));
    EXPECT_EQ(mixer->updateBegins, mixer->updateEnds);
}

TEST_F(ElementRecordsTest, ExtraBytesTheElementCannotReadLeaveTheValuesSetAndTheBracketClosed) {
    SetSaved(*mixer, {7.0f, true, 2});
    const ElementParamData record(DSP::WriteElementState(*mixer));
    SetSaved(*mixer, {1.0f, false, 0});
    // Values are set first and the extra bytes handed over afterwards, so this failure comes too
    // late to affect the values.
    mixer->failExtraRead = true;
    EXPECT_NO_THROW(DSP::ApplyElementState(*mixer, record));
    EXPECT_EQ(SavedOf(*mixer), (Saved{7.0f, true, 2}));
    EXPECT_EQ(mixer->updateBegins, mixer->updateEnds);
}

TEST_F(ElementRecordsTest, ComparesTheCurrentValuesWithAState) {
    struct Case {
        const char* name;
        // Applied after the state was written, so each case is one difference between the element
        // and its own earlier state.
        void (*change)(RecordElement& element);
        StateComparison expected;
    };
    // The tolerance is 0.001 and the saved Gain is 7, so 7.0009 still counts as equal and 7.0011
    // does not. The tolerance does not extend to the extra bytes: {1, 9} and {1, 2, 0} both differ
    // from {1, 2}.
    const Case cases[] = {
        {"unchanged", [](RecordElement&) {}, kEqual},
        {"float within the tolerance", [](RecordElement& e) { e.Set("Gain", 7.0f + 0.0009f); }, kEqual},
        {"float beyond the tolerance", [](RecordElement& e) { e.Set("Gain", 7.0f + 0.0011f); }, kDifferent},
        {"bool", [](RecordElement& e) { e.Set("On", false); }, kDifferent},
        {"enum", [](RecordElement& e) { e.Set("Mode", 0u); }, kDifferent},
        {"registry float", [](RecordElement& e) { e.Set("Level", 0.9f); }, kEqual},
        {"registry enum", [](RecordElement& e) { e.Set("Theme", 3u); }, kEqual},
        {"derived bool", [](RecordElement& e) { e.Set("Linked", true); }, kEqual},
        {"extra bytes", [](RecordElement& e) { e.extra[1] = 9; }, kDifferent},
        {"extra byte count", [](RecordElement& e) { e.extra.push_back(0); }, kDifferent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSaved(*mixer, {7.0f, true, 2});
        // Set afresh for each case, because some cases edit the bytes; one of them writes index 1,
        // so two are needed.
        mixer->extra = {1, 2};
        const TypedValueDictionary state = DSP::WriteElementStates(set);
        c.change(*mixer);
        EXPECT_EQ(DSP::CompareElementStates(set, state, 0.001f), c.expected);
    }
}

TEST_F(ElementRecordsTest, ARecordOfAnotherElementOrWithoutVersionIsNotCompared) {
    // The unchanged record is compared as a control, so the two failures below can only come from
    // the one field altered in each copy.
    const ElementParamData sound(DSP::WriteElementState(*mixer));
    ElementParamData other = sound;
    other.elementName = "Other";
    ElementParamData unversioned = sound;
    unversioned.hasParamVersion = false;
    EXPECT_EQ(DSP::CompareElementState(*mixer, sound, 0.0f), kEqual);
    EXPECT_EQ(DSP::CompareElementState(*mixer, other, 0.0f), kNotCompared);
    EXPECT_EQ(DSP::CompareElementState(*mixer, unversioned, 0.0f), kNotCompared);

    // In a whole state such records are passed over, as a restore passes over them.
    TypedValueDictionary state = DSP::WriteElementStates(set);
    RecordIn(state).erase("Param Version");
    // Gain is 5 in the element, so this record would count as different if it were looked at. It
    // is passed over for its missing version, and with no other record left to differ the state
    // counts as equal.
    RecordIn(state).insert_or_assign("Gain", TypedValue(9.0f));
    EXPECT_EQ(DSP::CompareElementStates(set, state, 0.0f), kEqual);
}

}  // namespace
