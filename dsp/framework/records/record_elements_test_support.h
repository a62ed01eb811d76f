/*
 * Lets a test choose what an element saves, then see which of its record hooks ran and with what
 * bytes. The constructors register parameters against public fields, the hooks work from fields
 * the test fills in, and public counters record the calls. Nothing here resets those counters, so
 * a test that reuses an element has to compare with an earlier reading. The set answers its
 * lookups from the one map that a test fills, and that map shares ownership of the elements.
 */
#pragma once

// Test support for the element records: an element with float, bool and enum parameters saved in each
// of the three places, extra bytes and an upgrade hook; an element shaped like the product's; and a DSP
// set that simply holds a map of elements.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "dsp/framework/dispatch/element_dispatcher.h"
#include "dsp/framework/params/element_param_data.h"
#include "dsp/framework/sets/dsp_set_base.h"

namespace DSP::Testing {

inline constexpr const char* kModeNames[] = {"Off", "Low", "High", "Max"};

// The constructor registers the addresses of this object's own fields, so the element has to stay
// where it was built.
class RecordElement : public ElementDispatcher {
public:
    explicit RecordElement(ElementHost* host, const String& name = "Mixer")
        : ElementDispatcher(host, name, 48000.0f, 1) {
        // Saved in the element records.
        RegisterFloatParam(0, "Gain", {0.0f, 10.0f}, 5.0f, &gain);
        RegisterBoolParam(1, "On", false, &on);
        // The values 0 to 3 pair with the four entries of kModeNames, so the range and the array
        // have to change together.
        RegisterEnumParam(2, "Mode", {0, 3}, 1, kModeNames, &mode);
        // Saved in the registry.
        RegisterFloatParam(3, "Level", {0.0f, 1.0f}, 0.25f, &level).Description().storage =
            ParamDescription::kStorageRegistry;
        RegisterBoolParam(4, "Lock", true, &lock).Description().storage = ParamDescription::kStorageRegistry;
        // Unlike Mode, this range starts at 1 and has no names, which covers code that would take
        // 0 as the lowest enum value.
        RegisterEnumParam(5, "Theme", {1, 3}, 2, nullptr, &theme).Description().storage =
            ParamDescription::kStorageRegistry;
        // At run time the name is Band/Low\Cut, with a single backslash. A backslash separates
        // keys in a Windows registry path, so this name covers a case that the plain names don't.
        RegisterFloatParam(6, "Band/Low\\Cut", {0.0f, 100.0f}, 20.0f, &cut).Description().storage =
            ParamDescription::kStorageRegistry;
        // Saved nowhere.
        RegisterFloatParam(7, "Derived", {0.0f, 1.0f}, 0.5f, &derived).Description().storage =
            ParamDescription::kStorageNowhere;
        RegisterBoolParam(8, "Linked", false, &linked).Description().storage =
            ParamDescription::kStorageNowhere;
        RegisterEnumParam(9, "Shape", {0, 3}, 0, nullptr, &shape).Description().storage =
            ParamDescription::kStorageNowhere;
        FinishParamRegistration();
    }

    [[nodiscard]] int GetParamVersion() const override { return version; }
    void UpgradeParams(ElementParamData& record) override {
        ++upgrades;
        // Calling an empty std::function throws std::bad_function_call, so the check makes the
        // hook optional. The upgrade is counted either way.
        if (upgrade) upgrade(record);
    }
    [[nodiscard]] bool PrepareExtraBytes() override {
        ++prepares;
        return true;
    }
    [[nodiscard]] uint32_t GetExtraBytesSize() const override { return static_cast<uint32_t>(extra.size()); }
    void WriteExtraBytes(std::span<uint8_t> bytes) override {
        // The shorter side sets the length: with 5 bytes in extra, a span of 3 gets the first 3,
        // and a span of 8 keeps its last 3 bytes as they were.
        std::copy_n(extra.begin(), std::min(extra.size(), bytes.size()), bytes.begin());
    }
    void WriteAlternateExtraBytes(std::span<uint8_t> bytes) override {
        // Ignores extra, so the fill shows which of the two writers ran, provided extra isn't
        // itself all 0xAA.
        std::fill(bytes.begin(), bytes.end(), 0xAA);
    }
    void ReadExtraBytes(std::span<const uint8_t> bytes) override {
        // The count and the copy come before the throw, so a test can still see a read that
        // failed. The copy also outlives the caller's span.
        ++extraReads;
        lastExtraRead.assign(bytes.begin(), bytes.end());
        if (failExtraRead) throw std::runtime_error("corrupt extra bytes");
    }

    [[nodiscard]] ParamValue Value(const String& name) const { return GetParamValueByName(kGuiSide, name); }
    void Set(const String& name, const ParamValue& value) { SetParamValueByName(kGuiSide, name, value); }

    // Set by tests.
    int version = 0;
    std::function<void(ElementParamData&)> upgrade;
    std::vector<uint8_t> extra;
    bool failExtraRead = false;

    // Recorded.
    int upgrades = 0;
    int prepares = 0;
    int extraReads = 0;
    std::vector<uint8_t> lastExtraRead;
    int updateBegins = 0;
    int updateEnds = 0;

    float gain = 0.0f, level = 0.0f, cut = 0.0f, derived = 0.0f;
    bool on = false, lock = false, linked = false;
    unsigned mode = 0, theme = 0, shape = 0;

protected:
    void OnParamUpdateBegin() override { ++updateBegins; }
    void OnParamUpdateEnd() override { ++updateEnds; }
};

// The parameters the product saves, with defaults that print exactly.
class ProductElement : public ElementDispatcher {
public:
    // No storage is set on these, so they are saved where RecordElement's Gain, On and Mode are.
    explicit ProductElement(ElementHost* host, float sampleRate = 48000.0f, int channelLayout = 2)
        : ElementDispatcher(host, "Tessaly", sampleRate, channelLayout) {
        RegisterBoolParam(0, "SOLO", false, &solo);
        RegisterBoolParam(1, "BYPASS", false, &bypass);
        RegisterFloatParam(2, "AMOUNT", {0.0f, 1.0f}, 0.5f, &amount);
        RegisterFloatParam(3, "WIDTH", {0.0f, 1.0f}, 0.75f, &width);
        RegisterFloatParam(4, "HUMANIZE", {0.0f, 1.0f}, 0.25f, &humanize);
        FinishParamRegistration();
    }
    bool solo = false, bypass = false;
    float amount = 0.0f, width = 0.0f, humanize = 0.0f;
};

class MapSet : public DSPSetBase {
public:
    void Initialize(float, int) override {}
    void Idle() override {}
    void DispatchParamChanges() override {}
    [[nodiscard]] std::shared_ptr<Element> FindElement(const String& name) const override {
        const auto found = elements.find(name);
        return found == elements.end() ? nullptr : found->second;
    }
    [[nodiscard]] const ElementMap& GetElements() const override { return elements; }
    [[nodiscard]] Element* FindElementPointer(const String& name) const override {
        // The temporary shared_ptr is gone when this returns, so the raw pointer is good only
        // while the element is still owned elsewhere, normally by the map. An unknown name gives
        // null.
        return FindElement(name).get();
    }
    [[nodiscard]] const ElementMap& GetProcessingElements() const override { return elements; }

    ElementMap elements;
};

}  // namespace DSP::Testing
