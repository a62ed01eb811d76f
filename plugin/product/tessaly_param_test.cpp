#include "plugin/product/tessaly_param.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct NameCase {
    int32_t value;
    const char* expected;  // nullptr: no parameter
};

// Saved states and the editor's key paths use these names; a renamed enumerator would orphan them.
TEST(TessalyParamName, GivesTheParameterKeys) {
    const NameCase cases[] = {
        {0, "SOLO"},     {1, "BYPASS"},  {2, "AMOUNT"}, {3, "WIDTH"},
        {4, "HUMANIZE"}, {5, "WAVE_XY"}, {6, nullptr},  {-1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const char* name = TessalyParamName(c.value);
        if (c.expected == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            EXPECT_STREQ(name, c.expected);
        }
    }
    EXPECT_EQ(TessalyParam::DefinitionText(), "SOLO,BYPASS,AMOUNT,WIDTH,HUMANIZE,WAVE_XY,");
}

}  // namespace
