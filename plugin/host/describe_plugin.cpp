#include "plugin/host/describe_plugin.h"

#include <cstring>
#include <span>

#include "plugin/host/host_abi.h"
#include "plugin/host/host_detection.h"
#include "plugin/host/plugin_factory.h"

namespace Host {

namespace {

void StoreFlag(void* record, std::size_t offset, bool flag) {
    Store<uint32_t>(record, offset, flag ? 1 : 0);
}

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

bool ReportsFixedEditorSize(const DefinitionValues& values, int32_t formatCode, int32_t host) {
    if (!values.resizableEditor) return false;
    constexpr int32_t kVst = 2, kDpmAs = 4, kAaxAs = 7;
    if (formatCode == kAaxAs || formatCode == kDpmAs) return true;
    if (host < 0 || host >= static_cast<int32_t>(HostApplicationTable().size())) return true;
    if (!HostApplicationTable()[static_cast<std::size_t>(host)].canResizeEditor) return true;
    return formatCode == kVst && (host == 5 || host == 6 || host == 35);
}

}  // namespace

void CopyTextField(void* field, std::size_t fieldSize, const String& text) {
    String cut = text.IsNull() ? String("") : text;
    cut.Truncate(static_cast<uint32_t>(fieldSize - 1));
    std::memcpy(field, cut.CStr(), cut.Length());
    static_cast<char*>(field)[cut.Length()] = '\0';
}

void FillDescriptionRecord(void* record, const PluginDefinition& definition, int32_t formatCode,
                           int32_t hostApplication) {
    const DefinitionValues& v = definition.GetValues();
    auto* r = static_cast<std::byte*>(record);
    auto text = [&](std::size_t offset, std::size_t size, const String& value) {
        CopyTextField(r + offset, size, value);
    };
    text(960, 256, v.additionalText1);
    text(1216, 256, v.additionalText2);
    text(1472, 256, v.webAddress);
    StoreFlag(r, 1728, v.flag1728);
    text(0, 64, v.makerShortName);
    text(64, 256, v.makerFullName);
    text(320, 256, v.bundleIdentifier);
    text(576, 64, v.productKey);
    text(640, 64, v.productName);
    text(704, 256, v.productLongName);
    text(1732, 64, v.versionText);
    Store<uint32_t>(r, 1796, v.versionNumber);
    Store<uint32_t>(r, 1800, v.buildNumber);
    Store<uint32_t>(r, 1804, v.number1804);
    Store<uint32_t>(r, 1808, v.number1808);
    StoreFlags(r, 1812, v.flags1812);
    StoreNumbers(r, 1828, v.numbers1828);
    StoreFlags(r, 1840, v.flags1840);
    StoreFlags(r, 1852, v.flags1852);
    StoreFlag(r, 1908, v.flag1908);
    StoreFlag(r, 1912, v.resizableEditor);
    uint32_t number1928 = v.number1928;
    if (number1928 != 1 && hostApplication == kLiveHostApplication) number1928 = 1;
    Store<uint32_t>(r, 1928, number1928);
    StoreFlag(r, 1932, v.flag1932);
    r[1936] = std::byte{static_cast<unsigned char>(v.byte1936 ? 1 : 0)};
    const bool fixed = ReportsFixedEditorSize(v, formatCode, hostApplication);
    Store<int32_t>(r, 1940, fixed ? v.fixedEditorWidth : v.editorWidth);
    Store<int32_t>(r, 1944, fixed ? v.fixedEditorHeight : v.editorHeight);
    StoreFlag(r, 1920, v.flag1920);
    text(1948, 1024, v.text1948);
    Store<uint32_t>(r, 2972, v.number2972);
    text(2976, 64, v.text2976);
    Store<uint32_t>(r, 4116, v.subtypeCode);
    Store<uint32_t>(r, 4120, v.number4120);
    text(4124, 1024, JoinLines(v.makerAliases));
    Store<uint32_t>(r, 5148, v.manufacturerCode);
    text(5152, 1024, JoinLines(v.productAliases));
    text(6176, 1024, v.text6176);
    Store<uint32_t>(r, 8224, v.subtypeCode);
    Store<uint32_t>(r, 8228, v.number8228);
    StoreFlag(r, 8232, v.flag8232);
    StoreFlag(r, 8236, v.flag8236);
    StoreFlag(r, 8240, v.flag8240);
    StoreFlags(r, 8244, v.flags8244);
    StoreFlags(r, 8264, v.flags8264);
    StoreNumbers(r, 8276, v.numbers8276);
    StoreNumbers(r, 8316, v.numbers8316);
    StoreFlag(r, 8348, v.flag8348);
    text(8352, 64, v.text8352);
    text(8416, 64, v.productName);
    Store<uint32_t>(r, 8480, v.audioUnitTypeCode);
    Store<uint32_t>(r, 8484, v.manufacturerCode);
    Store<uint32_t>(r, 8488, v.subtypeCode);
    text(8492, 64, v.productName);
    Store<uint32_t>(r, 8556, v.manufacturerCode);
    Store<uint32_t>(r, 8560, v.subtypeCode);
    Store<uint32_t>(r, 8564, v.number8564);
    text(8568, 1024, v.text8568);
    text(3040, 1024, v.registryRoot);
}

int32_t DescribePlugin(void* block) {
    auto* bytes = static_cast<std::byte*>(block);
    bytes[DescribeBlock::kHostTextSize - 1] = std::byte{0};
    const auto formatCode = Load<int32_t>(block, DescribeBlock::kFormatCode);
    const PluginDefinition& definition = GetPluginFactory().GetDefinition();
    void* record = LoadPointer(block, DescribeBlock::kRecord);
    if (record == nullptr) return ToInt(Status::NoBlock);
    FillDescriptionRecord(record, definition, formatCode, DetectHostApplication());
    return ToInt(Status::Success);
}

}  // namespace Host
