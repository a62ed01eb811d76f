/*
 * Checks the mapping from product definition to host boundary from two sides. The real product is
 * compared with a set of literal values, first as filled description records, byte for byte, and
 * then field by field. A second definition with telling answers goes through the same mapping, so
 * a getter wired to the wrong field shows up as a wrong string. The Text overloads turn each field
 * type into a string so that the table rows share one comparison. The tests and the factory at the
 * end draw on one shared product object.
 */
#include "plugin/product/host_definition_values.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "plugin/host/describe_plugin.h"
#include "plugin/host/host_detection.h"
#include "plugin/host/instance_factory.h"

namespace {

// ---- formatting values for table rows -------------------------------------------------------------------

std::string Text(const String& text) {
    // Null and empty strings print differently, so a field left null where an empty one is
    // expected fails its row instead of passing.
    return text.IsNull() ? "(null)" : text.ToStdString();
}

std::string Text(uint32_t number) {
    return std::to_string(number);
}

std::string Text(int32_t number) {
    return std::to_string(number);
}

// Beware of pointers: a string literal passed to Text would land here, since pointer to bool beats
// the conversion to String, and would print 1.
std::string Text(bool flag) {
    return flag ? "1" : "0";
}

// An absent limit prints as (none), which keeps it apart from a limit of 0.
std::string Text(const std::optional<int32_t>& number) {
    return number ? std::to_string(*number) : "(none)";
}

// One digit for each flag with entry 0 leftmost, so {true, false, false} reads 100 and a failure
// shows which position is wrong.
template <std::size_t N>
std::string Text(const std::array<bool, N>& flags) {
    std::string text;
    for (bool flag : flags)
        text += flag ? '1' : '0';
    return text;
}

// Numbers need the comma that single digits can do without: 1,23 and 12,3 would otherwise look
// alike.
template <std::size_t N>
std::string Text(const std::array<uint32_t, N>& numbers) {
    std::string text;
    // Appended in two steps: GCC 12 at -O3 reads `"," + std::string&&` as an overlapping copy (-Wrestrict).
    for (uint32_t number : numbers) {
        if (!text.empty()) text += ',';
        text += std::to_string(number);
    }
    return text;
}

// The bar marks where a list was split: the entries m1 and m2 give m1|m2, while an unsplit text
// would still show its line feed.
std::string Text(const std::vector<String>& lines) {
    std::string text;
    for (const String& line : lines) {
        if (!text.empty()) text += '|';
        text += Text(line);
    }
    return text;
}

// Both value strings are owned, because the rows are built from temporaries that Text returns; the
// name is a bare pointer and has to be a literal or something else that outlives the row.
struct FieldCase {
    const char* name;
    std::string value;
    std::string expected;
};

// EXPECT_EQ doesn't stop the test, so one run reports all the wrong rows, each with its name from
// the trace.
void ExpectFields(const std::vector<FieldCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

// ---- the values the module described the product with before the definition filled them -----------------

Host::DefinitionValues HandWrittenProductValues() {
    // Fields that aren't set below keep what Host::DefinitionValues starts them with, so those
    // defaults are part of the expectation too.
    Host::DefinitionValues v;
    v.makerShortName = "Velnora";
    v.makerFullName = "Velnora, Inc.";
    v.bundleIdentifier = "";
    v.productKey = "TESSALY";
    v.productName = "Tessaly";
    v.productLongName = "Tessaly";
    v.additionalText1 = "";
    v.additionalText2 = "";
    v.webAddress = "";
    v.versionText = "1.1.0";
    v.versionNumber = 1100;
    v.buildNumber = 109;
    v.number1804 = 8452124;
    v.flags1812 = {true, false, false, false};
    v.flags1840 = {true, true, true};
    v.flag1920 = true;
    v.number1928 = 1;
    v.flag1932 = true;
    v.byte1936 = true;
    // The fixed and the ordinary size are the same, and each minimum equals its maximum below,
    // which leaves 500 by 400 as the one size within the limits.
    v.editorWidth = v.fixedEditorWidth = 500;
    v.editorHeight = v.fixedEditorHeight = 400;
    v.minEditorWidth = v.maxEditorWidth = 500;
    v.minEditorHeight = v.maxEditorHeight = 400;
    // This is what -1 becomes in the mapping's cast to uint32_t.
    v.number2972 = 4294967295u;
    v.registryRoot = "SOFTWARE\\Velnora\\TESSALY";
    v.subtypeCode = Util::FourCharCode("VNTS");
    v.number4120 = 16640;
    v.makerAliases = {"Velnora, Inc.", "Velnora Inc", "Velnora", "Vlnr", "Vn"};
    v.manufacturerCode = Util::FourCharCode("Vlnr");
    // Repeated names are kept as separate entries; the list isn't reduced to distinct ones.
    v.productAliases = {"Tessaly", "Tessaly", "Tessaly", "Tessaly"};
    v.number8228 = 8224;
    v.flag8240 = true;
    v.flag8348 = true;
    v.audioUnitTypeCode = Util::FourCharCode("aufx");
    return v;
}

// Serves a ready-made set of values as a definition, so that the expected values pass through the
// same record-filling code as the adapter's. It owns its copy and leaves the data-block queries to
// the base class.
class FixedDefinition final : public Host::HostDefinition {
public:
    explicit FixedDefinition(Host::DefinitionValues values) : values(std::move(values)) {}
    const Host::DefinitionValues& GetValues() const override { return values; }

private:
    Host::DefinitionValues values;
};

// Builds a description record in a buffer preset to 0xCC. Bytes the filling code skips stay 0xCC
// on both sides and compare equal, while a byte written for just one of two definitions stands
// out, unless the value written is 0xCC itself.
std::vector<std::byte> Record(const Host::HostDefinition& definition, int32_t formatCode, int32_t host) {
    std::vector<std::byte> record(Host::kDescriptionRecordSize, std::byte{0xCC});
    Host::FillDescriptionRecord(record.data(), definition, formatCode, host);
    return record;
}

// One product for the whole program, made on first use with default settings. Being a
// function-local static, it outlives the adapters made inside the tests, which keep only a
// reference to it.
PluginDefinitionImpl& Product() {
    static PluginDefinitionImpl product{PluginDefinitionImpl::Settings{}};
    return product;
}

// Every record field, for wrappers of each format in a host that can resize and in Live (which changes 1928).
TEST(HostDefinitionValues, DescribeTheProductAsTheHandWrittenValuesDid) {
    const HostDefinitionAdapter adapter(Product());
    const FixedDefinition handWritten(HandWrittenProductValues());
    // Five formats times four hosts give twenty pairs of records; the trace names the pair that
    // differs.
    for (const int32_t format : {0, 2, 4, 7, 9})
        for (const int32_t host : {0, 5, Host::kLiveHostApplication, 39}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " host " << host);
            EXPECT_EQ(Record(adapter, format, host), Record(handWritten, format, host));
        }
}

// These fields are compared one at a time through Text. For the ReWire values and the analytics
// switch the expected text stands in the row itself instead of coming from the literal set.
TEST(HostDefinitionValues, FieldsOutsideTheRecordMatchTheProduct) {
    const Host::DefinitionValues v = MakeHostDefinitionValues(Product());
    const Host::DefinitionValues h = HandWrittenProductValues();
    ExpectFields({
        {"resizable", Text(v.resizableEditor), Text(h.resizableEditor)},
        {"min width", Text(v.minEditorWidth), Text(h.minEditorWidth)},
        {"max width", Text(v.maxEditorWidth), Text(h.maxEditorWidth)},
        {"min height", Text(v.minEditorHeight), Text(h.minEditorHeight)},
        {"max height", Text(v.maxEditorHeight), Text(h.maxEditorHeight)},
        {"fixed width", Text(v.fixedEditorWidth), Text(h.fixedEditorWidth)},
        {"fixed height", Text(v.fixedEditorHeight), Text(h.fixedEditorHeight)},
        // The hand-written values left analytics off; the product allows them.
        {"analytics allowed", Text(v.analyticsDefault), "1"},
        {"analytics id", Text(v.analyticsPropertyId), Text(h.analyticsPropertyId)},
        {"rewire name", Text(v.rewireDeviceName), ""},
        {"rewire signature", Text(v.rewireSignature), ""},
        {"rewire channels", std::to_string(v.rewireChannels.size()), "0"},
        {"rewire info value", Text(v.rewireInfoValue), "2"},
    });
}

// The boundary writes each code and the product name from one value into every field that repeats it.
TEST(HostDefinitionValues, ProductsRepeatedCodesAndNamesAgree) {
    // MakeHostDefinitionValues reads only the first form of each code and of the product name, so
    // a later form that drifted away would go unnoticed at the boundary; it shows here.
    const PluginDefinition& d = Product();
    EXPECT_EQ(d.GetProductCodeSecond(), d.GetProductCode());
    EXPECT_EQ(d.GetProductCodeThird(), d.GetProductCode());
    EXPECT_EQ(d.GetProductCodeFourth(), d.GetProductCode());
    EXPECT_EQ(d.GetManufacturerCodeSecond(), d.GetManufacturerCode());
    EXPECT_EQ(d.GetManufacturerCodeThird(), d.GetManufacturerCode());
    EXPECT_EQ(d.GetProductFourthName(), d.GetProductName());
    EXPECT_EQ(d.GetProductFifthName(), d.GetProductName());
}

// Passes three settings that differ from each other, which shows that each travels to its own
// field: identifier, address and analytics id, in that order.
TEST(HostDefinitionValues, SettingsOfTheBuildReachTheBoundary) {
    const PluginDefinitionImpl product(PluginDefinitionImpl::Settings{
        String("com.velnora.tessaly"), "https://velnora.example", String("P-7")});
    const Host::DefinitionValues v = MakeHostDefinitionValues(product);
    ExpectFields({
        {"bundle identifier", Text(v.bundleIdentifier), "com.velnora.tessaly"},
        {"web address", Text(v.webAddress), "https://velnora.example"},
        {"analytics id", Text(v.analyticsPropertyId), "P-7"},
    });
}

// ---- a definition whose every answer differs, so that a value copied into the wrong field shows ---------

class DistinctDefinition final : public PluginDefinition {
public:
    // The strings hint at the getter they come from, so a misplaced one points to its source in
    // the failure message.
    String GetManufacturerName() const override { return String("maker"); }
    String GetManufacturerFullName() const override { return String("maker full"); }
    String GetBundleIdentifier() const override { return String("bundle"); }
    std::string GetFirstExtraText() const override { return "extra 1"; }
    std::string GetSecondExtraText() const override { return "extra 2"; }
    std::string GetManufacturerURL() const override { return "url"; }
    bool GetManufacturerFlag() const override { return true; }
    String GetProductKey() const override { return String("KEY"); }
    String GetProductName() const override { return String("name"); }
    String GetProductLongName() const override { return String("long name"); }
    String GetShortText() const override { return String("short 1"); }
    String GetVersionText() const override { return String("9.8.7"); }
    int32_t GetVersionNumber() const override { return 987; }
    int32_t GetBuildNumber() const override { return 65; }
    int32_t GetProductNumber() const override { return 4321; }
    int32_t GetMinimumStateVersion() const override { return 12; }
    std::vector<bool> GetDescriptionFlags() const override { return {false, true, true, false}; }
    // Also the input for the field at 1932: GetFirstValueIsZero isn't overridden in this class,
    // and the leading 7 is what makes it answer false.
    std::vector<int32_t> GetDescriptionValues() const override { return {7, 8, 9}; }
    // Set at 1, 4, 7, 10, 13, 16 and 17. Cut at 3 and 17 this reads 010, then 01001001001001, then
    // 1, and a cut made one entry off changes the text. Entry 17 needs its own clause because 17 %
    // 3 is 2, and a last flag of false would look the same as one that was never read.
    std::vector<bool> GetCapabilityFlags() const override {
        std::vector<bool> flags(18);
        for (std::size_t i = 0; i < flags.size(); ++i)
            flags[i] = i % 3 == 1 || i == 17;
        return flags;
    }
    bool UseAlternateEditorSize() const override { return true; }
    bool GetCanvasFlag() const override { return false; }
    std::optional<int32_t> GetEditorMaxWidth() const override { return 900; }
    // The single absent limit checks that nullopt survives the copy while its three neighbours
    // carry numbers.
    std::optional<int32_t> GetEditorMaxHeight() const override { return std::nullopt; }
    std::optional<int32_t> GetEditorMinWidth() const override { return 300; }
    std::optional<int32_t> GetEditorMinHeight() const override { return 200; }
    int32_t GetEditorSizeValue() const override { return 3; }
    bool GetEditorFlag() const override { return false; }
    int32_t GetEditorWidth() const override { return 640; }
    int32_t GetEditorHeight() const override { return 480; }
    // Half the ordinary size in both directions, so swapping the two pairs can't go unnoticed.
    int32_t GetAlternateEditorWidth() const override { return 320; }
    int32_t GetAlternateEditorHeight() const override { return 240; }
    String GetHelpFilePath() const override { return String("help"); }
    int32_t GetHelpValue() const override { return 44; }
    bool IsAnalyticsAllowed() const override { return true; }
    String GetAnalyticsPropertyId() const override { return String("tracking"); }
    std::optional<String> GetRegistryRoot() const override { return String("ROOT"); }
    int32_t GetDataBlockCount() const override { return 2; }
    // The two block queries encode both the question and the index in their answers: block 1 gives
    // 101 here and 201 from the second.
    int32_t GetDataBlockValue(int32_t index) const override { return 100 + index; }
    int32_t GetDataBlockSecondValue(int32_t index) const override { return 200 + index; }
    void GetDataBlock(int32_t index, String& name, std::vector<uint8_t>& bytes) const override {
        // For block 0 the outputs stay untouched, so the caller keeps whatever it passed in, which
        // for the adapter is freshly constructed data.
        if (index != 1) return;
        name = String("block 1");
        bytes = {1, 2, 3};
    }
    int32_t GetDataBlockQueryValue() const override { return 55; }
    String GetDataBlockQueryText() const override { return String("query"); }
    // Codes and plain numbers from here on run from 1001 to 1006, one for each source. The later
    // forms of the product code repeat 1001 and those of the manufacturer code 1003, in keeping
    // with the rule that they equal the first.
    uint32_t GetProductCode() const override { return 1001; }
    int32_t GetProductFlagsValue() const override { return 1002; }
    // Two aliases here and three for the product, so swapped lists differ in length as well as in
    // text.
    String GetManufacturerAliases() const override { return String("m1\nm2"); }
    uint32_t GetManufacturerCode() const override { return 1003; }
    String GetProductAliases() const override { return String("p1\np2\np3"); }
    String GetAliasText() const override { return String("alias text"); }
    uint32_t GetProductCodeSecond() const override { return 1001; }
    bool GetCodeFlag() const override { return true; }
    int32_t GetCodeValue() const override { return 1004; }
    // The true and false flags answer against their names in this class: the true ones give false
    // and the false ones give true. A field at 8232 that was never filled and stayed false would
    // therefore fail its row.
    bool GetTrueFlag() const override { return false; }
    bool GetFalseFlag() const override { return true; }
    // With the code flag true, this pair and the first half of the quad below make 8244 read 1, 0,
    // 1, 1, 0; the rest of the quad and the second false flag make 8264 read 0, 0, 1.
    std::vector<bool> GetFlagPair() const override { return {false, true}; }
    String GetSecondShortText() const override { return String("short 2"); }
    std::vector<bool> GetFlagQuad() const override { return {true, false, false, false}; }
    // Runs from 10 to 24, so each value tells its position; the split into nine and six falls
    // between 18 and 19.
    std::vector<int32_t> GetReservedValues() const override {
        std::vector<int32_t> values(15);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<int32_t>(10 + i);
        return values;
    }
    bool GetSecondTrueFlag() const override { return false; }
    bool GetSecondFalseFlag() const override { return true; }
    uint32_t GetComponentType() const override { return 1005; }
    uint32_t GetManufacturerCodeSecond() const override { return 1003; }
    uint32_t GetProductCodeThird() const override { return 1001; }
    uint32_t GetManufacturerCodeThird() const override { return 1003; }
    uint32_t GetProductCodeFourth() const override { return 1001; }
    int32_t GetLastValue() const override { return 1006; }
    String GetLastText() const override { return String("last"); }
    String GetReWireSignature() const override { return String("sig"); }
    String GetReWireDeviceName() const override { return String("device"); }
    int32_t GetReWireChannelCount() const override { return 2; }
    String GetReWireChannelName(int32_t channel) const override { return String(channel == 0 ? "L" : "R"); }
    // The two bits are set on opposite channels, so mixing up the bits or the channels changes
    // both entries.
    bool GetReWireChannelBit(int32_t channel) const override { return channel == 1; }
    bool GetReWirePairBit(int32_t channel) const override { return channel == 0; }
    int32_t GetReWireInfoValue() const override { return 5; }
};

TEST(HostDefinitionValues, EveryValueComesFromItsOwnAnswer) {
    // The definition is a temporary that ends with this statement, so the values checked below
    // must not point back into it.
    const Host::DefinitionValues v = MakeHostDefinitionValues(DistinctDefinition());
    ExpectFields({
        {"maker short", Text(v.makerShortName), "maker"},
        {"maker full", Text(v.makerFullName), "maker full"},
        {"bundle", Text(v.bundleIdentifier), "bundle"},
        {"key", Text(v.productKey), "KEY"},
        {"name", Text(v.productName), "name"},
        {"long name", Text(v.productLongName), "long name"},
        {"960", Text(v.additionalText1), "extra 1"},
        {"1216", Text(v.additionalText2), "extra 2"},
        {"web", Text(v.webAddress), "url"},
        {"1728", Text(v.flag1728), "1"},
        {"version text", Text(v.versionText), "9.8.7"},
        {"version", Text(v.versionNumber), "987"},
        {"build", Text(v.buildNumber), "65"},
        {"1804", Text(v.number1804), "4321"},
        {"1808", Text(v.number1808), "12"},
        {"1812", Text(v.flags1812), "0110"},
        {"1828", Text(v.numbers1828), "7,8,9"},
        {"1840", Text(v.flags1840), "010"},
        {"1852", Text(v.flags1852), "01001001001001"},
        {"1908", Text(v.flag1908), "1"},
        {"1920", Text(v.flag1920), "0"},
        {"1928", Text(v.number1928), "3"},
        {"1932", Text(v.flag1932), "0"},  // the first description value is not 0
        {"1936", Text(v.byte1936), "0"},
        {"resizable", Text(v.resizableEditor), "1"},
        {"width", Text(v.editorWidth), "640"},
        {"height", Text(v.editorHeight), "480"},
        {"fixed width", Text(v.fixedEditorWidth), "320"},
        {"fixed height", Text(v.fixedEditorHeight), "240"},
        {"min width", Text(v.minEditorWidth), "300"},
        {"max width", Text(v.maxEditorWidth), "900"},
        {"min height", Text(v.minEditorHeight), "200"},
        {"max height", Text(v.maxEditorHeight), "(none)"},
        {"1948", Text(v.text1948), "help"},
        {"2972", Text(v.number2972), "44"},
        {"2976", Text(v.text2976), "short 1"},
        {"registry", Text(v.registryRoot), "ROOT"},
        {"subtype", Text(v.subtypeCode), "1001"},
        {"4120", Text(v.number4120), "1002"},
        {"maker aliases", Text(v.makerAliases), "m1|m2"},
        {"maker code", Text(v.manufacturerCode), "1003"},
        {"product aliases", Text(v.productAliases), "p1|p2|p3"},
        {"6176", Text(v.text6176), "alias text"},
        {"8228", Text(v.number8228), "1004"},
        {"8232", Text(v.flag8232), "1"},
        {"8236", Text(v.flag8236), "1"},  // forwards to the flag at 8232
        {"8240", Text(v.flag8240), "0"},
        {"8244", Text(v.flags8244), "10110"},
        {"8264", Text(v.flags8264), "001"},
        {"8276", Text(v.numbers8276), "10,11,12,13,14,15,16,17,18"},
        {"8316", Text(v.numbers8316), "19,20,21,22,23,24"},
        {"8348", Text(v.flag8348), "0"},
        {"8352", Text(v.text8352), "short 2"},
        {"component type", Text(v.audioUnitTypeCode), "1005"},
        {"8564", Text(v.number8564), "1006"},
        {"8568", Text(v.text8568), "last"},
        {"analytics allowed", Text(v.analyticsDefault), "1"},
        {"analytics id", Text(v.analyticsPropertyId), "tracking"},
        {"rewire name", Text(v.rewireDeviceName), "device"},
        {"rewire signature", Text(v.rewireSignature), "sig"},
        {"rewire info", Text(v.rewireInfoValue), "5"},
    });
    // Fatal on a wrong count, because the lines below index both entries.
    ASSERT_EQ(v.rewireChannels.size(), 2u);
    EXPECT_EQ(Text(v.rewireChannels[0].name), "L");
    EXPECT_EQ(v.rewireChannels[0].channelBit, 0u);
    EXPECT_EQ(v.rewireChannels[0].pairBit, 1u);
    EXPECT_EQ(Text(v.rewireChannels[1].name), "R");
    EXPECT_EQ(v.rewireChannels[1].channelBit, 1u);
    EXPECT_EQ(v.rewireChannels[1].pairBit, 0u);
}

TEST(HostDefinitionAdapter, AnswersTheDefinitionQueriesFromTheDataBlocks) {
    // This needs a named definition, where the mapping alone could take a temporary: the adapter
    // keeps a reference and asks it again for each query.
    const DistinctDefinition definition;
    const HostDefinitionAdapter adapter(definition);
    EXPECT_EQ(adapter.GetQueryNumber(), 2u);
    EXPECT_EQ(adapter.GetIndexedQuery1(1), 101u);
    EXPECT_EQ(adapter.GetIndexedQuery2(1), 201u);
    EXPECT_EQ(adapter.GetSecondQueryNumber(), 55u);
    EXPECT_EQ(Text(adapter.GetQueryText()), "query");
    // Block 1 is the one with contents. Index 0 and the out-of-range index below both come back
    // empty, but the first is asked of the definition and the second is stopped in the adapter.
    const Host::DefinitionData block = adapter.GetIndexedData(1);
    EXPECT_EQ(Text(block.text), "block 1");
    EXPECT_EQ(block.bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(adapter.GetIndexedData(0).bytes.empty()) << "no such block: nothing given";
    // An index beyond the definition's signed range names no block instead of a negative one.
    EXPECT_EQ(adapter.GetIndexedQuery1(0x80000001u), 0u);
    // As an int32_t this index would be -2147483647.
    EXPECT_TRUE(adapter.GetIndexedData(0x80000001u).bytes.empty());
}

}  // namespace

// The boundary library asks its linker for the process's factory; these tests create no instance.
Host::InstanceFactory& Host::GetInstanceFactory() {
    // Enough of a factory to describe the product: GetDefinition works, while creating a plugin
    // reports Unsupported through the error side of std::expected rather than with a null pointer.
    struct DescribingFactory final : InstanceFactory {
        const HostDefinition& GetDefinition() const override { return definition; }
        std::expected<std::unique_ptr<PluginCore>, Status> CreatePlugin(const CreationArgs&) override {
            return std::unexpected(Status::Unsupported);
        }
        // Calls Product() while the factory is being built, so the shared product is finished
        // first and, as statics are destroyed in reverse order, goes away after the factory that
        // refers to it.
        HostDefinitionAdapter definition{Product()};
    };
    // Made on the first call and shared by later ones, so the returned reference stays valid until
    // the program's statics are destroyed.
    static DescribingFactory factory;
    return factory;
}
