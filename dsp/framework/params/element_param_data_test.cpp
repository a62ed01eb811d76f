/*
 * Pins down how ElementParamData sorts a record's entries by type and key, and how setters and
 * getters treat the kind of a value. The first two tests build the data from a dictionary and look
 * at the result; the last takes a single name through all three kinds.
 */
#include "dsp/framework/params/element_param_data.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace {

using DSP::ElementParamData;
using DSP::ParamValue;
using Util::TypedValue;
using Util::TypedValueArray;
using Util::TypedValueDictionary;

TEST(ElementParamData, TakesFromARecordOnlyWhatItKnows) {
    // The integer entries spell out their type, since only uint32_t makes an enum value while
    // int32_t is ignored.
    const TypedValueDictionary record{
        {"Param Version", TypedValue(std::in_place_type<uint32_t>, 3u)},
        {"Mode", TypedValue(std::in_place_type<uint32_t>, 2u)},
        {"Gain", TypedValue(0.25f)},
        {"On", TypedValue(true)},
        {"Element Name", TypedValue(String("Mixer"))},
        {"Extra Bytes", TypedValue(std::vector<uint8_t>{1, 2, 3})},
        // Ignored: kinds no parameter has, texts and byte blocks under other keys, containers.
        {"Offset", TypedValue(std::in_place_type<int32_t>, -4)},
        {"Label", TypedValue(String("x"))},
        {"Blob", TypedValue(std::vector<uint8_t>{9})},
        {"List", TypedValue(TypedValueArray{TypedValue(1.0f)})},
        {"Nested", TypedValue(TypedValueDictionary{{"Gain", TypedValue(9.0f)}})},
    };
    const ElementParamData data(record);
    EXPECT_EQ(data.elementName, "Mixer");
    EXPECT_TRUE(data.hasParamVersion);
    EXPECT_EQ(data.paramVersion, 3);
    EXPECT_EQ(data.extraBytes, (std::vector<uint8_t>{1, 2, 3}));
    // Comparing the whole map also catches entries that should have been dropped: of eleven
    // entries three become values, three go to fields of their own and five vanish. The Gain of
    // 9.0 inside Nested must not replace the outer 0.25.
    EXPECT_EQ(data.GetValues(),
              (ElementParamData::Values{
                  {"Gain", ParamValue(0.25f)}, {"Mode", ParamValue(2u)}, {"On", ParamValue(true)}}));
}

TEST(ElementParamData, WithoutVersionOrNameStaysUnnamedAndUnversioned) {
    // Under another kind the reserved keys are ordinary values.
    const ElementParamData data(TypedValueDictionary{
        {"Param Version", TypedValue(1.0f)}, {"Element Name", TypedValue(std::in_place_type<uint32_t>, 1u)}});
    EXPECT_FALSE(data.hasParamVersion);
    EXPECT_TRUE(data.elementName.IsNull());
    EXPECT_EQ(data.GetFloat("Param Version"), 1.0f);
    EXPECT_EQ(data.GetEnum("Element Name"), 1u);
}

TEST(ElementParamData, ASetterReplacesAnyKindAndAGetterOfAnotherKindThrows) {
    ElementParamData data;
    EXPECT_EQ(data.GetFloat("Gain"), std::nullopt);
    data.SetFloat("Gain", 0.5f);
    data.SetBool("Gain", true);
    EXPECT_EQ(data.GetBool("Gain"), true);
    // The name is present but holds a bool by now, so this must throw; the empty optional above is
    // kept for absent names.
    EXPECT_THROW((void)data.GetFloat("Gain"), std::bad_variant_access);
    EXPECT_THROW((void)data.GetEnum("Gain"), std::bad_variant_access);
    data.SetEnum("Gain", 4);
    EXPECT_EQ(data.GetEnum("Gain"), 4u);
    data.RemoveValue("Gain");
    data.RemoveValue("Gain");  // absent: nothing happens
    EXPECT_TRUE(data.GetValues().empty());
}

}  // namespace
