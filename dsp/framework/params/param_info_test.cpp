/*
 * Checks what MakeParamInfo puts into its record, for registered parameters and for an empty
 * handle. A small element registers one float and one enum parameter, and the tests pass on the
 * handles that GetParam gives for them.
 */
#include "dsp/framework/params/param_info.h"

#include <gtest/gtest.h>

#include "dsp/framework/dispatch/element_dispatcher.h"
#include "dsp/framework/elements/element_host_test_support.h"

namespace {

// Listed in the order of the range 3 to 5, so the first text belongs to value 3, not to value 0.
constexpr const char* kNames[] = {"Three", "Four", "Five"};

class Element : public DSP::ElementDispatcher {
public:
    // Registration is closed only after both parameters and their descriptions are complete.
    explicit Element(DSP::ElementHost* host) : ElementDispatcher(host, "E", 48000.0f, 1) {
        RegisterFloatParam(0, "Level", {-60.0f, 6.0f}, -6.0f, &level)
            .SetUnitText("dB")
            .Description()
            .hostRole = 3;
        RegisterEnumParam(1, "Choice", {3, 5}, 4, kNames, &choice);
        FinishParamRegistration();
    }
    float level = 0.0f;
    unsigned choice = 0;
};

TEST(MakeParamInfo, CopiesTheParameterAndItsDescription) {
    DSP::TestElementHost host;
    Element element(&host);
    // The given name differs from the parameter's own, to show that the record takes the one
    // passed in.
    const DSP::ParamInfo level = DSP::MakeParamInfo("Output Level", *element.GetParam("Level"));
    EXPECT_EQ(level.GetKind(), DSP::ParamKind::kFloat);
    EXPECT_EQ(level.name, "Output Level");
    EXPECT_EQ(level.unitText, "dB");
    EXPECT_EQ(level.hostRole, 3);
    EXPECT_EQ(std::get<DSP::ParamInfo::Float>(level.values).defaultValue, -6.0f);
    EXPECT_EQ(std::get<DSP::ParamInfo::Float>(level.values).range, (DSP::value_range<float>{-60.0f, 6.0f}));

    const DSP::ParamInfo choice = DSP::MakeParamInfo("Choice", *element.GetParam("Choice"));
    const auto& values = std::get<DSP::ParamInfo::Enum>(choice.values);
    EXPECT_EQ(values.defaultValue, 4u);
    EXPECT_EQ(values.valueNames, (std::map<unsigned, String>{{3, "Three"}, {4, "Four"}, {5, "Five"}}));
}

TEST(MakeParamInfo, EmptyHandleGivesTheEmptyFloatRecord) {
    // What a host-parameter map line naming a missing parameter produces.
    const DSP::ParamInfo info = DSP::MakeParamInfo("Missing", DSP::ElementParamVariant{});
    EXPECT_EQ(info.GetKind(), DSP::ParamKind::kFloat);
    EXPECT_EQ(std::get<DSP::ParamInfo::Float>(info.values).defaultValue, 0.0f);
    // The empty range has its minimum above its maximum, so no value lies inside it.
    const auto range = std::get<DSP::ParamInfo::Float>(info.values).range;
    EXPECT_EQ(range.min, 1.0f);
    EXPECT_EQ(range.max, 0.0f);
    EXPECT_EQ(info.storage, 0u);
    EXPECT_EQ(info.unitText, "");
    // This is kNoHostRole; a 0 here would mean the bypass role.
    EXPECT_EQ(info.hostRole, 25);
}

}  // namespace
