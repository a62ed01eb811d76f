/*
 * Holds the product definition to its expected answers, so a change to a code, number or text
 * shows up as a failing row. Each test builds its own definition. Two tables pair a name, the
 * answer and the expected value, one for numbers and one for texts, and a loop compares them row
 * by row. Answers derived from others, such as the version label and the alternate editor size,
 * are checked beside the ones they come from. The remaining tests cover independence of returned
 * strings, editor size clamping, and construction with explicit settings, which also opens the
 * embedded archive.
 */
#include "plugin/product/plugin_definition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "vnbase/util/embedded_resources.h"

namespace {

// One numeric answer with its expected value. Signed answers are cast to uint32_t so that they fit
// the same table as the four-character codes; a negative answer would wrap to a large number and
// still fail its row.
struct CodeCase {
    const char* name;
    uint32_t value;
    uint32_t expected;
};

// The wrappers identify the product by these codes; a wrong one makes hosts see a different plug-in.
TEST(PluginDefinitionImpl, AnswersTheProductsCodesAndNumbers) {
    const PluginDefinitionImpl definition;
    // The hexadecimal rows check FourCharCode itself, with the first character in the highest
    // byte: 'V' 0x56, 'N' 0x4E, 'T' 0x54, 'S' 0x53 give 0x564E5453. The rows that call
    // FourCharCode for their expected value rely on these.
    const CodeCase codes[] = {
        {"product code", definition.GetProductCode(), 0x564E5453u},  // 'VNTS'
        {"product code, second", definition.GetProductCodeSecond(), Util::FourCharCode("VNTS")},
        {"product code, third", definition.GetProductCodeThird(), Util::FourCharCode("VNTS")},
        {"product code, fourth", definition.GetProductCodeFourth(), Util::FourCharCode("VNTS")},
        {"maker code", definition.GetManufacturerCode(), 0x566C6E72u},  // 'Vlnr'
        {"maker code, second", definition.GetManufacturerCodeSecond(), Util::FourCharCode("Vlnr")},
        {"maker code, third", definition.GetManufacturerCodeThird(), Util::FourCharCode("Vlnr")},
        {"component type", definition.GetComponentType(), 0x61756678u},  // 'aufx'
        {"version", static_cast<uint32_t>(definition.GetVersionNumber()), 1100},
        {"build", static_cast<uint32_t>(definition.GetBuildNumber()), 109},
        {"product number", static_cast<uint32_t>(definition.GetProductNumber()), 8452124},
        {"minimum state version", static_cast<uint32_t>(definition.GetMinimumStateVersion()), 0},
        {"session id mode", static_cast<uint32_t>(definition.GetSessionIdMode()), 0},  // no "Session UUID"
        {"max block", static_cast<uint32_t>(definition.GetMaxBlockSize()), 8192},
        {"timer period", static_cast<uint32_t>(definition.GetTimerPeriod()), 100},
        {"product flags value", static_cast<uint32_t>(definition.GetProductFlagsValue()), 0x4100},
        {"code value", static_cast<uint32_t>(definition.GetCodeValue()), 0x2020},
        {"editor width", static_cast<uint32_t>(definition.GetEditorWidth()), 500},
        {"editor height", static_cast<uint32_t>(definition.GetEditorHeight()), 400},
        {"alternate width", static_cast<uint32_t>(definition.GetAlternateEditorWidth()), 500},
        {"alternate height", static_cast<uint32_t>(definition.GetAlternateEditorHeight()), 400},
        {"rewire info", static_cast<uint32_t>(definition.GetReWireInfoValue()), 2},
    };
    for (const auto& c : codes) {
        // The trace puts the row's name into the failure message, and EXPECT_EQ lets the loop go
        // on, so one run reports all wrong rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
    EXPECT_TRUE(definition.IsAnalyticsAllowed());
    EXPECT_FALSE(definition.UseAlternateEditorSize());
    // Derived from the first of the description values, which are {0, 0, 0} unless a product
    // overrides them.
    EXPECT_TRUE(definition.GetFirstValueIsZero());
    // The vector comparison covers length as well as order: eighteen flags, of which the first
    // three are set. The flags are told apart by position alone, so an inserted or dropped one
    // shifts the meaning of those after it.
    EXPECT_EQ(definition.GetCapabilityFlags(),
              std::vector<bool>({true, true, true, false, false, false, false, false, false, false, false,
                                 false, false, false, false, false, false, false}));
}

// One text answer with its expected value. A null String and an empty one count as different
// answers, so the expected pointer is nullptr for the first and "" for the second.
struct TextCase {
    const char* name;
    String value;
    const char* expected;  // nullptr: a null String
};

TEST(PluginDefinitionImpl, AnswersTheProductsTexts) {
    const PluginDefinitionImpl definition;
    const TextCase texts[] = {
        {"maker", definition.GetManufacturerName(), "Velnora"},
        {"maker, full", definition.GetManufacturerFullName(), "Velnora, Inc."},
        {"product key", definition.GetProductKey(), "TESSALY"},
        {"product name", definition.GetProductName(), "Tessaly"},
        {"product name, long", definition.GetProductLongName(), "Tessaly"},
        {"product name, fourth", definition.GetProductFourthName(), "Tessaly"},
        {"product name, fifth", definition.GetProductFifthName(), "Tessaly"},
        {"version text", definition.GetVersionText(), "1.1.0"},
        {"version label", definition.GetVersionLabel(), "v1.1.0.109"},
        {"analytics version", definition.GetAnalyticsVersion(), "1.1.0.109"},
        {"maker aliases", definition.GetManufacturerAliases(),
         "Velnora, Inc.\nVelnora Inc\nVelnora\nVlnr\nVn"},
        {"product aliases", definition.GetProductAliases(), "Tessaly\nTessaly\nTessaly\nTessaly"},
        {"short text", definition.GetShortText(), ""},
        {"help file", definition.GetHelpFilePath(), nullptr},
        {"settings override", definition.GetSettingsPathOverride(), nullptr},
        {"secondary settings", definition.GetSecondarySettingsPath(), nullptr},
        {"rewire signature", definition.GetReWireSignature(), ""},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        // Nullness is tested on its own, so an answer that changes from String() to String("") or
        // back fails here. It also keeps a null expected pointer out of the comparison below.
        if (c.expected == nullptr) {
            EXPECT_TRUE(c.value.IsNull());
        } else {
            EXPECT_FALSE(c.value.IsNull());
            EXPECT_EQ(c.value, c.expected);
        }
    }
    const auto root = definition.GetRegistryRoot();
    // An assertion that ends the test, because reading an empty optional on the next line would be
    // undefined behaviour.
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(*root, "SOFTWARE\\Velnora\\TESSALY");
}

// Changes one returned text and asks again. The second answer must be untouched, which would fail
// if callers were handed storage shared with the definition.
TEST(PluginDefinitionImpl, EachTextIsANewValue) {
    const PluginDefinitionImpl definition;
    String first = definition.GetProductKey();
    first += "X";
    EXPECT_EQ(definition.GetProductKey(), "TESSALY");
}

// The product overrides only the editor's width and height, and the minimum and maximum default to
// those. Each side is therefore clamped to a range of one value: {1, kBig} becomes 500 by 400,
// with the width raised and the height lowered.
TEST(PluginDefinitionImpl, ConstrainsEveryEditorRequestTo500By400) {
    const PluginDefinitionImpl definition;
    constexpr int32_t kBig = std::numeric_limits<int32_t>::max();
    const PluginDefinition::EditorSize requests[] = {
        {0, 0}, {800, 300}, {500, 400}, {1, kBig}, {kBig, kBig}, {-5, -5},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(testing::Message() << request.width << " x " << request.height);
        // The parentheses around the expected size are needed: without them the preprocessor would
        // split the macro's arguments at the comma inside the braces.
        EXPECT_EQ(definition.ConstrainEditorSize(request), (PluginDefinition::EditorSize{500, 400}));
    }
}

TEST(PluginDefinitionImpl, TakesTheMakersSettingsAndOpensTheArchive) {
    // The braces fill Settings in declaration order: bundle identifier, manufacturer URL,
    // analytics property id. They take the place of BuildSettings(), so the expected values do not
    // depend on how the build was configured.
    const PluginDefinitionImpl definition(
        {String("com.example.tessaly"), "https://example.com", String("P-1")});
    EXPECT_EQ(definition.GetBundleIdentifier(), "com.example.tessaly");
    EXPECT_EQ(definition.GetManufacturerURL(), "https://example.com");
    EXPECT_EQ(definition.GetAnalyticsPropertyId(), "P-1");
    EXPECT_TRUE(Util::EmbeddedResources::Instance().IsLoaded());
    EXPECT_NE(Util::EmbeddedResources::Instance().GetResource(String("DSP/Tessaly.txt")).data, nullptr);
    EXPECT_NE(definition.GetTranslator(), nullptr);
}

}  // namespace
