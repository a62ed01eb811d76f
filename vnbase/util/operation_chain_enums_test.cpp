/*
 * Pins the text and numbers of two enumerations, so that renaming, reordering or inserting an
 * entry fails here. The expected texts include the comma after the last name.
 */
#include "vnbase/util/operation_chain_enums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

struct DeclarationCase {
    const char* name;
    std::string_view actualDefinition;
    std::vector<int64_t> actualValues;
    std::string_view definition;
    std::vector<int64_t> values;
};

template <class E>
std::vector<int64_t> ValuesOf() {
    // Widening to int64_t lets one table hold different enumerations. The two Values() calls must
    // refer to the same sequence, or the iterators would not form a range.
    return {E::Values().begin(), E::Values().end()};
}

// Saved states and logs spell these texts; the values are the positions.
TEST(OperationChainEnumerations, KeepTheirDefinitionTextsAndValues) {
    const DeclarationCase cases[] = {
        {"ExecutionType",
         OperationChain::ExecutionType::DefinitionText(),
         ValuesOf<OperationChain::ExecutionType>(),
         "IMMEDIATE,DEFERRED,",
         {0, 1}},
        {"ThreadMode",
         OperationChain::ThreadMode::DefinitionText(),
         ValuesOf<OperationChain::ThreadMode>(),
         "RealtimePolling,NonRealtimePolling,NonRealtimeNotify,",
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actualDefinition, c.definition);
        EXPECT_EQ(c.actualValues, c.values);
    }
}

}  // namespace
