/*
 * Answers the wrapper's request for a product description by copying the product's definition into
 * a byte record at fixed offsets. DescribePlugin takes the format code and the record pointer from
 * the block, the definition from the instance factory and the running host from detection, and
 * passes them to FillDescriptionRecord. That writes through the small store helpers and
 * CopyTextField, which cuts texts to their fields. No plugin instance is needed.
 */
#include "plugin/host/describe_plugin.h"

#include <cstring>
#include <span>

#include "plugin/host/host_abi.h"
#include "plugin/host/host_detection.h"
#include "plugin/host/instance_factory.h"

namespace Host {

namespace {

void StoreFlag(void* record, std::size_t offset, bool flag) {
    Store<uint32_t>(record, offset, flag ? 1 : 0);
}

// Element i goes to offset + 4 * i, so the third flag lands 8 bytes after the first. N comes from
// the definition's array; lengthening that array would make the copy run into whatever field
// follows.
template <std::size_t N>
void StoreFlags(void* record, std::size_t offset, const std::array<bool, N>& flags) {
    for (std::size_t i = 0; i < N; ++i)
        StoreFlag(record, offset + 4 * i, flags[i]);
}

template <std::size_t N>
void StoreNumbers(void* record, std::size_t offset, const std::array<uint32_t, N>& numbers) {
    for (std::size_t i = 0; i < N; ++i)
        Store<uint32_t>(record, offset + 4 * i, numbers[i]);
}

String JoinLines(const std::vector<String>& lines) {
    return String::Join(String("\n"), lines);
}

// Tells whether the fixed editor size goes into the record instead of the ordinary one. An editor
// that is not resizable gives false. A resizable one gives true for the two AudioSuite formats,
// for a host number outside the table and for a host whose entry cannot resize editors. Hosts 5, 6
// and 35 are special only as VST: if the entry of host 5 allows resizing, VST still gives true,
// but a format not named here gives false.
bool ReportsFixedEditorSize(const DefinitionValues& values, int32_t formatCode, int32_t host) {
    if (!values.resizableEditor) return false;
    if (formatCode == ToInt(HostFormat::AaxAudioSuite) || formatCode == ToInt(HostFormat::DpmAudioSuite))
        return true;
    // Must come before the lookup below, where a host of -1 would turn into a huge index.
    if (host < 0 || host >= static_cast<int32_t>(HostApplicationTable().size())) return true;
    if (!HostApplicationTable()[static_cast<std::size_t>(host)].canResizeEditor) return true;
    return formatCode == ToInt(HostFormat::VST) && (host == 5 || host == 6 || host == 35);
}

}  // namespace

// fieldSize must be at least 1, as 0 would wrap in the subtraction. A 20-byte ASCII text in a
// 16-byte field is stored as 15 bytes and the NUL; a 3-byte text writes 4 bytes, and the other 12
// keep what they held.
void CopyTextField(void* field, std::size_t fieldSize, const String& text) {
    String cut = text.IsNull() ? String("") : text;
    cut.Truncate(static_cast<uint32_t>(fieldSize - 1));
    std::memcpy(field, cut.CStr(), cut.Length());
    static_cast<char*>(field)[cut.Length()] = '\0';
}

void FillDescriptionRecord(void* record, const HostDefinition& definition, int32_t formatCode,
                           int32_t hostApplication) {
    using namespace DescriptionRecord;
    const DefinitionValues& v = definition.GetValues();
    auto* r = static_cast<std::byte*>(record);
    auto text = [&](std::size_t offset, std::size_t size, const String& value) {
        CopyTextField(r + offset, size, value);
    };
    text(kAdditionalText1, kShortTextSize, v.additionalText1);
    text(kAdditionalText2, kShortTextSize, v.additionalText2);
    text(kWebAddress, kShortTextSize, v.webAddress);
    StoreFlag(r, kFlag1728, v.flag1728);
    text(kMakerShortName, kMakerShortNameSize, v.makerShortName);
    text(kMakerFullName, kMakerFullNameSize, v.makerFullName);
    text(kBundleIdentifier, kBundleIdentifierSize, v.bundleIdentifier);
    text(kProductKey, kProductKeySize, v.productKey);
    text(kProductName, kProductNameSize, v.productName);
    text(kProductLongName, kProductLongNameSize, v.productLongName);
    text(kVersionText, kVersionTextSize, v.versionText);
    Store<uint32_t>(r, kVersionNumber, v.versionNumber);
    Store<uint32_t>(r, kBuildNumber, v.buildNumber);
    Store<uint32_t>(r, kNumber1804, v.number1804);
    Store<uint32_t>(r, kNumber1808, v.number1808);
    StoreFlags(r, kFlags1812, v.flags1812);
    StoreNumbers(r, kNumbers1828, v.numbers1828);
    StoreFlags(r, kFlags1840, v.flags1840);
    StoreFlags(r, kFlags1852, v.flags1852);
    StoreFlag(r, kFlag1908, v.flag1908);
    StoreFlag(r, kResizableEditor, v.resizableEditor);
    uint32_t number1928 = v.number1928;
    // Live is told 1 whatever the definition holds; other hosts get the definition's own number.
    if (number1928 != 1 && hostApplication == kLiveHostApplication) number1928 = 1;
    Store<uint32_t>(r, kNumber1928, number1928);
    StoreFlag(r, kFlag1932, v.flag1932);
    // One byte wide, unlike the other flags: a 32-bit store would also overwrite the three bytes
    // after it.
    r[kByte1936] = std::byte{static_cast<unsigned char>(v.byte1936 ? 1 : 0)};
    const bool fixed = ReportsFixedEditorSize(v, formatCode, hostApplication);
    Store<int32_t>(r, kEditorWidth, fixed ? v.fixedEditorWidth : v.editorWidth);
    Store<int32_t>(r, kEditorHeight, fixed ? v.fixedEditorHeight : v.editorHeight);
    StoreFlag(r, kFlag1920, v.flag1920);
    text(kText1948, kLongTextSize, v.text1948);
    Store<uint32_t>(r, kNumber2972, v.number2972);
    text(kText2976, kText2976Size, v.text2976);
    Store<uint32_t>(r, kSubtypeCode, v.subtypeCode);
    Store<uint32_t>(r, kNumber4120, v.number4120);
    text(kMakerAliases, kLongTextSize, JoinLines(v.makerAliases));
    Store<uint32_t>(r, kManufacturerCode, v.manufacturerCode);
    text(kProductAliases, kLongTextSize, JoinLines(v.productAliases));
    text(kText6176, kLongTextSize, v.text6176);
    // The record repeats some values: the subtype code stands at four offsets, the manufacturer
    // code and the product name at three each. Each group is filled from one definition value,
    // which keeps the copies equal.
    Store<uint32_t>(r, kSecondSubtypeCode, v.subtypeCode);
    Store<uint32_t>(r, kNumber8228, v.number8228);
    StoreFlag(r, kFlag8232, v.flag8232);
    StoreFlag(r, kFlag8236, v.flag8236);
    StoreFlag(r, kFlag8240, v.flag8240);
    StoreFlags(r, kFlags8244, v.flags8244);
    StoreFlags(r, kFlags8264, v.flags8264);
    StoreNumbers(r, kNumbers8276, v.numbers8276);
    StoreNumbers(r, kNumbers8316, v.numbers8316);
    StoreFlag(r, kFlag8348, v.flag8348);
    text(kText8352, kText8352Size, v.text8352);
    text(kSecondProductName, kProductNameSize, v.productName);
    Store<uint32_t>(r, kAudioUnitTypeCode, v.audioUnitTypeCode);
    Store<uint32_t>(r, kSecondManufacturerCode, v.manufacturerCode);
    Store<uint32_t>(r, kThirdSubtypeCode, v.subtypeCode);
    text(kThirdProductName, kProductNameSize, v.productName);
    Store<uint32_t>(r, kThirdManufacturerCode, v.manufacturerCode);
    Store<uint32_t>(r, kFourthSubtypeCode, v.subtypeCode);
    Store<uint32_t>(r, kNumber8564, v.number8564);
    text(kText8568, kLongTextSize, v.text8568);
    text(kRegistryRoot, kLongTextSize, v.registryRoot);
}

Status DescribePlugin(void* block) {
    auto* bytes = static_cast<std::byte*>(block);
    // Happens before the record pointer is checked, so the text is terminated even when NoBlock is
    // returned. The block itself must not be null; the guard in the entry point sees to that.
    bytes[DescribeBlock::kHostTextSize - 1] = std::byte{0};
    const auto formatCode = Load<int32_t>(block, DescribeBlock::kFormatCode);
    const HostDefinition& definition = GetInstanceFactory().GetDefinition();
    void* record = LoadPointer(block, DescribeBlock::kRecord);
    if (record == nullptr) return Status::NoBlock;
    FillDescriptionRecord(record, definition, formatCode, DetectHostApplication());
    return Status::Success;
}

}  // namespace Host
