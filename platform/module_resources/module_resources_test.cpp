/*
 * Checks the resource table through its public calls, using static arrays whose address also
 * identifies the test's own module. The table lives as long as the process, so each test registers
 * under a name of its own.
 */
#include "platform/module_resources/module_resources.h"

#include <gtest/gtest.h>

namespace {

const uint8_t kBytes[] = {1, 2, 3};
const uint8_t kOtherBytes[] = {9};

TEST(ModuleResources, FindsByModuleNameAndTypeIgnoringCase) {
    const Platform::ModuleHandle module = Platform::ModuleOf(kBytes);
    ASSERT_NE(module, nullptr);
    Platform::RegisterModuleResource(module, "VNRESEMBED", "VnResEmbed", kBytes);

    const auto found = Platform::FindModuleResource(module, "VNRESEMBED", "vnresembed");
    ASSERT_TRUE(found.has_value());
    // The same pointer comes back: the table refers to the bytes and does not copy them.
    EXPECT_EQ(found->data(), kBytes);
    EXPECT_EQ(found->size(), 3u);
    EXPECT_FALSE(Platform::FindModuleResource(module, "Other", "VNRESEMBED").has_value());
    EXPECT_FALSE(Platform::FindModuleResource(module, "VnResEmbed", "OTHER").has_value());
    // An address inside the module is not its load address, so it matches no key.
    EXPECT_FALSE(Platform::FindModuleResource(&kOtherBytes, "VnResEmbed", "VNRESEMBED").has_value());
}

TEST(ModuleResources, LaterRegistrationReplaces) {
    const Platform::ModuleHandle module = Platform::ModuleOf(kBytes);
    Platform::RegisterModuleResource(module, "T", "Replaced", kBytes);
    // Differs only in case, so it hits the same key.
    Platform::RegisterModuleResource(module, "t", "REPLACED", kOtherBytes);
    const auto found = Platform::FindModuleResource(module, "Replaced", "T");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->data(), kOtherBytes);
}

}  // namespace
