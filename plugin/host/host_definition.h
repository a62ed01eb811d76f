#pragma once

// What the host boundary reads of the product definition: the values of the description record, the editor
// size limits and the answers to the wrapper's definition queries. The product's definition fills one
// DefinitionValues; the boundary only copies from it. Any thread; the values never change after creation.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vnbase/util/string.h"
#include "vnbase/util/translations.h"

namespace Host {

/// The definition's values, named after the description-record field they fill. Fields the record only
/// carries for the wrapper ("definition flag/number/text") are named by their record offset.
struct DefinitionValues {
    // Names and texts.
    String makerShortName, makerFullName, bundleIdentifier, productKey, productName, productLongName;
    String additionalText1, additionalText2, webAddress, versionText;
    String text1948, text2976, text6176, text8352, text8568;
    /// Null or empty when the product keeps no settings in the registry.
    String registryRoot;
    std::vector<String> makerAliases, productAliases;  // joined by LF in the record

    // Numbers.
    uint32_t versionNumber = 0, buildNumber = 0, number1804 = 0, number1808 = 0;
    std::array<uint32_t, 3> numbers1828{};
    uint32_t number1928 = 0, number2972 = 0, number4120 = 0, number8228 = 0, number8564 = 0;
    std::array<uint32_t, 9> numbers8276{};
    std::array<uint32_t, 6> numbers8316{};
    uint32_t subtypeCode = 0, manufacturerCode = 0, audioUnitTypeCode = 0;

    // Flags.
    bool flag1728 = false, flag1908 = false, flag1920 = false, flag1932 = false, byte1936 = false;
    std::array<bool, 4> flags1812{};
    std::array<bool, 3> flags1840{};
    std::array<bool, 14> flags1852{};
    bool flag8232 = false, flag8236 = false, flag8240 = false, flag8348 = false;
    std::array<bool, 5> flags8244{};
    std::array<bool, 3> flags8264{};

    // Editor size: the default size, the fixed size reported to hosts that cannot resize, optional limits.
    bool resizableEditor = false;
    int32_t editorWidth = 0, editorHeight = 0, fixedEditorWidth = 0, fixedEditorHeight = 0;
    std::optional<int32_t> minEditorWidth, maxEditorWidth, minEditorHeight, maxEditorHeight;

    // Analytics.
    bool analyticsDefault = false;
    String analyticsPropertyId;

    // ReWire device: its name and signature, its channels and the device-information record's last value.
    struct ReWireChannel {
        String name;
        uint32_t channelBit = 0;  // below 256: the bit set in the channel mask
        uint32_t pairBit = 0;     // below 128: the bit set in the stereo-pair mask for even channels
    };
    String rewireDeviceName, rewireSignature;
    std::vector<ReWireChannel> rewireChannels;
    int32_t rewireInfoValue = 2;
};

/// One indexed answer of definition query 3: a text and bytes.
struct DefinitionData {
    String text;
    std::vector<uint8_t> bytes;
};

class HostDefinition {
public:
    virtual ~HostDefinition() = default;

    [[nodiscard]] virtual const DefinitionValues& GetValues() const = 0;
    /// The table that translates parameter and value names shown to the host; null without one.
    [[nodiscard]] virtual std::shared_ptr<const Util::Translations> GetTranslations() const {
        return nullptr;
    }

    // ---- the wrapper's definition queries (opcode 34) ---------------------------------------------------
    [[nodiscard]] virtual uint32_t GetQueryNumber() const { return 0; }
    [[nodiscard]] virtual uint32_t GetIndexedQuery1(uint32_t /*index*/) const { return 0; }
    [[nodiscard]] virtual uint32_t GetIndexedQuery2(uint32_t /*index*/) const { return 0; }
    [[nodiscard]] virtual DefinitionData GetIndexedData(uint32_t /*index*/) const { return {}; }
    [[nodiscard]] virtual uint32_t GetSecondQueryNumber() const { return 0; }
    [[nodiscard]] virtual String GetQueryText() const { return String(""); }
};

}  // namespace Host
