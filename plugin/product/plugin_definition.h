#pragma once

// The read-only description of the product that the host boundary, the instance, the state chunk, the
// analytics set-up and the editor read: names, identifiers, version, four-character codes, editor sizes,
// registry root and the fixed answers the host-format wrappers copy into their description record.
// PluginDefinition holds the answers every product shares; PluginDefinitionImpl is this product's.
//
// Threads: built once by the factory; afterwards every operation is const and may be called from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vnbase/util/four_char_code.h"
#include "vnbase/util/string.h"
#include "vnbase/util/translations.h"

class PluginDefinition {
public:
    /// Makes the empty translator.
    PluginDefinition();
    virtual ~PluginDefinition();
    // The instance holds the translator by shared pointer; a copied definition would share it by accident.
    PluginDefinition(const PluginDefinition&) = delete;
    PluginDefinition& operator=(const PluginDefinition&) = delete;

    /// The translator of host-parameter texts; empty from construction.
    [[nodiscard]] const std::shared_ptr<Util::Translations>& GetTranslator() const noexcept {
        return translator;
    }

    // names and identifiers (every String is built anew on each call)

    [[nodiscard]] virtual String GetManufacturerName() const = 0;
    [[nodiscard]] virtual String GetManufacturerFullName() const = 0;
    [[nodiscard]] virtual String GetBundleIdentifier() const = 0;
    [[nodiscard]] virtual std::string GetFirstExtraText() const { return {}; }
    [[nodiscard]] virtual std::string GetSecondExtraText() const { return {}; }
    [[nodiscard]] virtual std::string GetManufacturerURL() const { return {}; }
    [[nodiscard]] virtual bool GetManufacturerFlag() const { return false; }
    [[nodiscard]] virtual String GetProductKey() const = 0;
    [[nodiscard]] virtual String GetProductName() const = 0;
    [[nodiscard]] virtual String GetProductLongName() const = 0;
    [[nodiscard]] virtual String GetProductThirdName() const { return String(""); }
    [[nodiscard]] virtual String GetFurtherTextA() const { return String(""); }
    [[nodiscard]] virtual String GetFurtherTextB() const { return String(""); }
    [[nodiscard]] virtual String GetShortText() const { return String(""); }

    // version

    [[nodiscard]] virtual String GetVersionText() const = 0;
    [[nodiscard]] virtual int32_t GetVersionNumber() const = 0;
    [[nodiscard]] virtual int32_t GetBuildNumber() const = 0;
    [[nodiscard]] virtual int32_t GetProductNumber() const = 0;
    [[nodiscard]] virtual int32_t GetMinimumStateVersion() const = 0;
    /// "v<version text>.<build>", the instance's version label.
    [[nodiscard]] String GetVersionLabel() const;
    /// "<version text>.<build>", the version the analytics report.
    [[nodiscard]] String GetAnalyticsVersion() const;

    // settings places

    [[nodiscard]] virtual String GetSecondarySettingsPath() const { return String(); }
    [[nodiscard]] virtual String GetSettingsPathOverride() const { return String(); }

    // description record answers

    /// Four description flags, in record order.
    [[nodiscard]] virtual std::vector<bool> GetDescriptionFlags() const {
        return {true, false, false, false};
    }
    [[nodiscard]] virtual int32_t GetUnreadValue() const { return 0; }
    /// Three description values; the first also decides GetFirstValueIsZero.
    [[nodiscard]] virtual std::vector<int32_t> GetDescriptionValues() const { return {0, 0, 0}; }
    [[nodiscard]] virtual int32_t GetMaxBlockSize() const { return 8192; }
    /// Eighteen capability flags, in record order.
    [[nodiscard]] virtual std::vector<bool> GetCapabilityFlags() const;
    [[nodiscard]] virtual bool UseAlternateEditorSize() const { return false; }
    [[nodiscard]] virtual bool GetCanvasFlag() const { return true; }

    // editor size

    [[nodiscard]] virtual std::optional<int32_t> GetEditorMaxWidth() const { return GetEditorWidth(); }
    [[nodiscard]] virtual std::optional<int32_t> GetEditorMaxHeight() const { return GetEditorHeight(); }
    [[nodiscard]] virtual std::optional<int32_t> GetEditorMinWidth() const { return GetEditorWidth(); }
    [[nodiscard]] virtual std::optional<int32_t> GetEditorMinHeight() const { return GetEditorHeight(); }
    [[nodiscard]] virtual int32_t GetEditorSizeValue() const { return 1; }
    [[nodiscard]] virtual bool GetFirstValueIsZero() const { return GetDescriptionValues().front() == 0; }
    [[nodiscard]] virtual bool GetEditorFlag() const { return true; }
    /// Milliseconds between the instance's timer ticks.
    [[nodiscard]] virtual int32_t GetTimerPeriod() const { return 100; }
    [[nodiscard]] virtual int32_t GetEditorWidth() const { return 0; }
    [[nodiscard]] virtual int32_t GetEditorHeight() const { return 0; }
    [[nodiscard]] virtual int32_t GetAlternateEditorWidth() const { return GetEditorWidth(); }
    [[nodiscard]] virtual int32_t GetAlternateEditorHeight() const { return GetEditorHeight(); }

    struct EditorSize {
        int32_t width = 0;
        int32_t height = 0;
        friend bool operator==(const EditorSize&, const EditorSize&) = default;
    };
    /// The editor size the host may use for a requested one: each side clamped to [min, max], an absent
    /// bound leaving the requested value.
    [[nodiscard]] EditorSize ConstrainEditorSize(EditorSize requested) const;

    // help, session, analytics, registry

    [[nodiscard]] virtual String GetHelpFilePath() const { return String(); }
    /// A relative path in which "%LANGUAGE" stands for the UI language.
    [[nodiscard]] virtual String GetHelpRelativePath() const { return String(); }
    [[nodiscard]] virtual int32_t GetHelpValue() const { return -1; }
    [[nodiscard]] virtual String GetHelpText() const { return String(); }
    /// 2: the state chunk carries "Session UUID".
    [[nodiscard]] virtual int32_t GetSessionIdMode() const { return 0; }
    [[nodiscard]] virtual bool IsAnalyticsAllowed() const { return false; }
    [[nodiscard]] virtual String GetAnalyticsText() const { return String(); }
    [[nodiscard]] virtual String GetAnalyticsPropertyId() const { return String(); }
    [[nodiscard]] virtual String GetAnalyticsFurtherText() const { return String(); }
    [[nodiscard]] virtual std::optional<String> GetRegistryRoot() const { return std::nullopt; }

    // data blocks (opcode 34)

    [[nodiscard]] virtual int32_t GetDataBlockCount() const { return 0; }
    [[nodiscard]] virtual int32_t GetDataBlockValue(int32_t /*index*/) const { return 0; }
    [[nodiscard]] virtual int32_t GetDataBlockSecondValue(int32_t /*index*/) const { return 0; }
    /// Leaves both outputs unchanged when there is no such block.
    virtual void GetDataBlock(int32_t /*index*/, String& /*name*/, std::vector<uint8_t>& /*bytes*/) const {}
    [[nodiscard]] virtual int32_t GetDataBlockQueryValue() const { return 0; }
    [[nodiscard]] virtual String GetDataBlockQueryText() const { return String(""); }

    // codes and aliases

    [[nodiscard]] virtual uint32_t GetProductCode() const = 0;
    [[nodiscard]] virtual int32_t GetProductFlagsValue() const { return 0; }
    /// Line-feed separated.
    [[nodiscard]] virtual String GetManufacturerAliases() const = 0;
    [[nodiscard]] virtual uint32_t GetManufacturerCode() const = 0;
    [[nodiscard]] virtual String GetProductAliases() const = 0;
    [[nodiscard]] virtual String GetAliasText() const { return String(); }
    [[nodiscard]] virtual uint32_t GetProductCodeSecond() const = 0;
    [[nodiscard]] virtual bool GetCodeFlag() const { return false; }
    [[nodiscard]] virtual int32_t GetCodeValue() const { return 0; }
    [[nodiscard]] virtual bool GetTrueFlag() const { return true; }
    [[nodiscard]] virtual bool GetFalseFlag() const { return false; }
    /// Two flags, in record order.
    [[nodiscard]] virtual std::vector<bool> GetFlagPair() const { return {false, false}; }
    [[nodiscard]] virtual String GetSecondShortText() const { return String(""); }
    [[nodiscard]] virtual String GetProductFourthName() const { return String(""); }
    /// Four flags, in record order.
    [[nodiscard]] virtual std::vector<bool> GetFlagQuad() const { return {false, false, false, false}; }
    /// Fifteen values, in record order.
    [[nodiscard]] virtual std::vector<int32_t> GetReservedValues() const {
        return std::vector<int32_t>(15, 0);
    }
    [[nodiscard]] virtual bool GetSecondTrueFlag() const { return true; }
    [[nodiscard]] bool GetForwardedFlag() const { return GetFalseFlag(); }
    [[nodiscard]] virtual bool GetSecondFalseFlag() const { return false; }
    [[nodiscard]] virtual uint32_t GetComponentType() const { return Util::FourCharCode("aufx"); }
    [[nodiscard]] virtual uint32_t GetManufacturerCodeSecond() const = 0;
    [[nodiscard]] virtual uint32_t GetProductCodeThird() const = 0;
    [[nodiscard]] virtual String GetProductFifthName() const { return String(""); }
    [[nodiscard]] virtual uint32_t GetManufacturerCodeThird() const = 0;
    [[nodiscard]] virtual uint32_t GetProductCodeFourth() const = 0;
    [[nodiscard]] virtual int32_t GetLastValue() const { return 0; }
    [[nodiscard]] virtual String GetLastText() const { return String(); }

    // ReWire device

    [[nodiscard]] virtual String GetReWireSignature() const { return String(""); }
    [[nodiscard]] virtual String GetReWireDeviceName() const { return String(""); }
    [[nodiscard]] virtual int32_t GetReWireChannelCount() const { return 0; }
    [[nodiscard]] virtual String GetReWireChannelName(int32_t /*channel*/) const { return String(""); }
    /// Bit number set in the channel mask for the channel.
    [[nodiscard]] virtual bool GetReWireChannelBit(int32_t /*channel*/) const { return false; }
    /// Bit number set in the stereo-pair mask for an even channel.
    [[nodiscard]] virtual bool GetReWirePairBit(int32_t /*channel*/) const { return false; }
    [[nodiscard]] virtual int32_t GetReWireInfoValue() const { return 2; }

private:
    std::shared_ptr<Util::Translations> translator;
};

/// This product's definition. Constructing it opens the module's embedded archive.
class PluginDefinitionImpl final : public PluginDefinition {
public:
    /// The maker's values that are settings, not code: the build passes them in (empty when not set).
    struct Settings {
        String bundleIdentifier{""};
        std::string manufacturerURL;
        String analyticsPropertyId;
    };

    /// Settings of this build.
    [[nodiscard]] static Settings BuildSettings();

    explicit PluginDefinitionImpl(Settings settings = BuildSettings());

    [[nodiscard]] String GetManufacturerName() const override { return String("Velnora"); }
    [[nodiscard]] String GetManufacturerFullName() const override { return String("Velnora, Inc."); }
    [[nodiscard]] String GetBundleIdentifier() const override { return settings.bundleIdentifier; }
    [[nodiscard]] std::string GetManufacturerURL() const override { return settings.manufacturerURL; }
    [[nodiscard]] String GetProductKey() const override { return String("TESSALY"); }
    [[nodiscard]] String GetProductName() const override { return String("Tessaly"); }
    [[nodiscard]] String GetProductLongName() const override { return String("Tessaly"); }
    [[nodiscard]] String GetProductThirdName() const override { return String("Tessaly"); }
    [[nodiscard]] String GetVersionText() const override;
    [[nodiscard]] int32_t GetVersionNumber() const override { return 1100; }
    [[nodiscard]] int32_t GetBuildNumber() const override { return 109; }
    [[nodiscard]] int32_t GetProductNumber() const override { return 8452124; }
    [[nodiscard]] int32_t GetMinimumStateVersion() const override { return 0; }
    [[nodiscard]] int32_t GetEditorWidth() const override { return 500; }
    [[nodiscard]] int32_t GetEditorHeight() const override { return 400; }
    [[nodiscard]] bool IsAnalyticsAllowed() const override { return true; }
    [[nodiscard]] String GetAnalyticsPropertyId() const override { return settings.analyticsPropertyId; }
    [[nodiscard]] std::optional<String> GetRegistryRoot() const override { return registryRoot; }
    [[nodiscard]] uint32_t GetProductCode() const override { return Util::FourCharCode("VNTS"); }
    [[nodiscard]] int32_t GetProductFlagsValue() const override { return 0x4100; }
    [[nodiscard]] String GetManufacturerAliases() const override;
    [[nodiscard]] uint32_t GetManufacturerCode() const override { return Util::FourCharCode("Vlnr"); }
    [[nodiscard]] String GetProductAliases() const override {
        return String("Tessaly\nTessaly\nTessaly\nTessaly");
    }
    [[nodiscard]] uint32_t GetProductCodeSecond() const override { return Util::FourCharCode("VNTS"); }
    [[nodiscard]] int32_t GetCodeValue() const override { return 0x2020; }
    [[nodiscard]] String GetProductFourthName() const override { return String("Tessaly"); }
    [[nodiscard]] uint32_t GetManufacturerCodeSecond() const override { return Util::FourCharCode("Vlnr"); }
    [[nodiscard]] uint32_t GetProductCodeThird() const override { return Util::FourCharCode("VNTS"); }
    [[nodiscard]] String GetProductFifthName() const override { return String("Tessaly"); }
    [[nodiscard]] uint32_t GetManufacturerCodeThird() const override { return Util::FourCharCode("Vlnr"); }
    [[nodiscard]] uint32_t GetProductCodeFourth() const override { return Util::FourCharCode("VNTS"); }

    /// Two values of the product that nothing reads.
    [[nodiscard]] int32_t GetProductValueA() const { return 0; }
    [[nodiscard]] int32_t GetProductValueB() const { return 0; }

private:
    Settings settings;
    String registryRoot;
};
