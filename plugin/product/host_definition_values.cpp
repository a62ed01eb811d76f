/*
 * Flattens the product definition's many getters into one plain struct of values for the host
 * boundary. MakeHostDefinitionValues asks the getters, cuts the returned flag and number lists
 * into fixed-size fields, and turns signed numbers into the unsigned ones the fields hold. The
 * adapter runs that once at construction and serves the stored result, but passes data-block
 * queries on to the product each time they come. Lists shorter than expected leave false or zero
 * behind rather than failing.
 */
#include "plugin/product/host_definition_values.h"

#include <cstddef>
#include <limits>

namespace {

template <std::size_t N>
std::array<bool, N> Take(const std::vector<bool>& flags, std::size_t first) {
    // Value-initialised so that entries past the end of a short list read false; flags from first
    // + N onward are ignored.
    std::array<bool, N> taken{};
    for (std::size_t i = 0; i < N && first + i < flags.size(); ++i)
        taken[i] = flags[first + i];
    return taken;
}

template <std::size_t N>
std::array<uint32_t, N> TakeNumbers(const std::vector<int32_t>& numbers, std::size_t first) {
    std::array<uint32_t, N> taken{};
    // A negative number wraps in the cast, so -1 becomes 4294967295.
    for (std::size_t i = 0; i < N && first + i < numbers.size(); ++i)
        taken[i] = static_cast<uint32_t>(numbers[first + i]);
    return taken;
}

bool At(const std::vector<bool>& flags, std::size_t index) {
    return index < flags.size() && flags[index];
}

// The definition's data-block operations take a signed index; a larger one names no block.
constexpr bool IsBlockIndex(uint32_t index) {
    // 2147483648 and above would turn negative in the cast to int32_t, so the adapter answers
    // those with zero or empty data without asking the product.
    return index <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
}

}  // namespace

Host::DefinitionValues MakeHostDefinitionValues(const PluginDefinition& d) {
    Host::DefinitionValues v;

    v.makerShortName = d.GetManufacturerName();
    v.makerFullName = d.GetManufacturerFullName();
    v.bundleIdentifier = d.GetBundleIdentifier();
    v.productKey = d.GetProductKey();
    v.productName = d.GetProductName();
    v.productLongName = d.GetProductLongName();
    v.additionalText1 = String(d.GetFirstExtraText());
    v.additionalText2 = String(d.GetSecondExtraText());
    v.webAddress = String(d.GetManufacturerURL());
    v.flag1728 = d.GetManufacturerFlag();
    v.versionText = d.GetVersionText();
    v.versionNumber = static_cast<uint32_t>(d.GetVersionNumber());
    v.buildNumber = static_cast<uint32_t>(d.GetBuildNumber());
    v.number1804 = static_cast<uint32_t>(d.GetProductNumber());
    v.number1808 = static_cast<uint32_t>(d.GetMinimumStateVersion());

    v.flags1812 = Take<4>(d.GetDescriptionFlags(), 0);
    v.numbers1828 = TakeNumbers<3>(d.GetDescriptionValues(), 0);
    // Read once and cut in three: entries 0 to 2, 3 to 16, and 17.
    const std::vector<bool> capabilities = d.GetCapabilityFlags();
    v.flags1840 = Take<3>(capabilities, 0);
    v.flags1852 = Take<14>(capabilities, 3);
    v.flag1908 = At(capabilities, 17);
    v.flag1920 = d.GetCanvasFlag();
    v.number1928 = static_cast<uint32_t>(d.GetEditorSizeValue());
    v.flag1932 = d.GetFirstValueIsZero();
    v.byte1936 = d.GetEditorFlag();

    v.resizableEditor = d.UseAlternateEditorSize();
    v.editorWidth = d.GetEditorWidth();
    v.editorHeight = d.GetEditorHeight();
    v.fixedEditorWidth = d.GetAlternateEditorWidth();
    v.fixedEditorHeight = d.GetAlternateEditorHeight();
    // The four limits stay optional: an absent one reaches the boundary as absent, not as zero.
    v.minEditorWidth = d.GetEditorMinWidth();
    v.maxEditorWidth = d.GetEditorMaxWidth();
    v.minEditorHeight = d.GetEditorMinHeight();
    v.maxEditorHeight = d.GetEditorMaxHeight();

    v.text1948 = d.GetHelpFilePath();
    v.number2972 = static_cast<uint32_t>(d.GetHelpValue());
    v.text2976 = d.GetShortText();
    // The field has no absent state, so a missing root becomes a default-constructed String.
    v.registryRoot = d.GetRegistryRoot().value_or(String());

    v.subtypeCode = d.GetProductCode();
    v.number4120 = static_cast<uint32_t>(d.GetProductFlagsValue());
    v.makerAliases = String::SplitList('\n', d.GetManufacturerAliases());
    v.manufacturerCode = d.GetManufacturerCode();
    v.productAliases = String::SplitList('\n', d.GetProductAliases());
    v.text6176 = d.GetAliasText();

    v.number8228 = static_cast<uint32_t>(d.GetCodeValue());
    v.flag8232 = d.GetFalseFlag();
    v.flag8236 = d.GetForwardedFlag();
    v.flag8240 = d.GetTrueFlag();
    const std::vector<bool> pair = d.GetFlagPair();
    const std::vector<bool> quad = d.GetFlagQuad();
    // The quad straddles two fields: its first two entries close this one and its last two open
    // the next.
    v.flags8244 = {d.GetCodeFlag(), At(pair, 0), At(pair, 1), At(quad, 0), At(quad, 1)};
    v.flags8264 = {At(quad, 2), At(quad, 3), d.GetSecondFalseFlag()};
    const std::vector<int32_t> reserved = d.GetReservedValues();
    // Fifteen values in order: 0 to 8 here and 9 to 14 in the second field, so the second offset
    // must equal the first field's size.
    v.numbers8276 = TakeNumbers<9>(reserved, 0);
    v.numbers8316 = TakeNumbers<6>(reserved, 9);
    v.flag8348 = d.GetSecondTrueFlag();
    v.text8352 = d.GetSecondShortText();
    v.audioUnitTypeCode = d.GetComponentType();
    v.number8564 = static_cast<uint32_t>(d.GetLastValue());
    v.text8568 = d.GetLastText();

    v.analyticsDefault = d.IsAnalyticsAllowed();
    v.analyticsPropertyId = d.GetAnalyticsPropertyId();

    v.rewireDeviceName = d.GetReWireDeviceName();
    v.rewireSignature = d.GetReWireSignature();
    // A count of zero or less adds no channels. The two flags become 1 or 0 because the channel
    // entry holds numbers.
    for (int32_t channel = 0; channel < d.GetReWireChannelCount(); ++channel)
        v.rewireChannels.push_back({d.GetReWireChannelName(channel), d.GetReWireChannelBit(channel) ? 1u : 0u,
                                    d.GetReWirePairBit(channel) ? 1u : 0u});
    v.rewireInfoValue = d.GetReWireInfoValue();
    return v;
}

// The values are made here once, so a later change in the definition's answers reaches the
// data-block queries but not GetValues.
HostDefinitionAdapter::HostDefinitionAdapter(const ::PluginDefinition& definition)
    : product(definition), values(MakeHostDefinitionValues(definition)) {}

uint32_t HostDefinitionAdapter::GetQueryNumber() const {
    return static_cast<uint32_t>(product.GetDataBlockCount());
}

uint32_t HostDefinitionAdapter::GetIndexedQuery1(uint32_t index) const {
    return IsBlockIndex(index) ? static_cast<uint32_t>(product.GetDataBlockValue(static_cast<int32_t>(index)))
                               : 0;
}

uint32_t HostDefinitionAdapter::GetIndexedQuery2(uint32_t index) const {
    return IsBlockIndex(index)
               ? static_cast<uint32_t>(product.GetDataBlockSecondValue(static_cast<int32_t>(index)))
               : 0;
}

Host::DefinitionData HostDefinitionAdapter::GetIndexedData(uint32_t index) const {
    Host::DefinitionData data;
    // The product writes into data through references, so a block it doesn't fill leaves both
    // parts as constructed.
    if (IsBlockIndex(index)) product.GetDataBlock(static_cast<int32_t>(index), data.text, data.bytes);
    return data;
}

uint32_t HostDefinitionAdapter::GetSecondQueryNumber() const {
    return static_cast<uint32_t>(product.GetDataBlockQueryValue());
}

String HostDefinitionAdapter::GetQueryText() const {
    return product.GetDataBlockQueryText();
}
