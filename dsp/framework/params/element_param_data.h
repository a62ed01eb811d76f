#pragma once

// One element's saved parameter values as read back from a state: the values by parameter name, each with
// its kind, plus the element's name, its parameter version and its extra bytes. Built, upgraded, applied
// and compared on the UI thread; nothing is shared.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "controller/typed_value.h"
#include "dsp/framework/params/element_param.h"
#include "vnbase/util/string.h"

namespace DSP {

struct ElementParamData {
    /// Values by parameter name; the alternative's index is the kind (0 float, 1 bool, 2 enum).
    using Values = std::map<String, ParamValue>;

    ElementParamData() = default;
    /// Takes from a record what it knows, entry by entry: "Param Version" (UInt), "Element Name" (String),
    /// "Extra Bytes" (Base64), and every other UInt, Float or Bool entry as an enum, float or bool value
    /// under its key. Everything else (Int, other texts or byte blocks, arrays, dictionaries) is ignored.
    explicit ElementParamData(const Util::TypedValueDictionary& record);
    virtual ~ElementParamData() = default;
    ElementParamData(const ElementParamData&) = default;
    ElementParamData& operator=(const ElementParamData&) = default;
    ElementParamData(ElementParamData&&) = default;
    ElementParamData& operator=(ElementParamData&&) = default;

    // A setter replaces any value under the name, whatever its kind. A getter gives nothing for an absent
    // name and throws std::bad_variant_access for a name that holds a value of another kind.

    virtual void SetBool(const String& name, bool value);
    [[nodiscard]] virtual std::optional<bool> GetBool(const String& name) const;
    virtual void SetFloat(const String& name, float value);
    [[nodiscard]] virtual std::optional<float> GetFloat(const String& name) const;
    virtual void SetEnum(const String& name, unsigned value);
    [[nodiscard]] virtual std::optional<unsigned> GetEnum(const String& name) const;
    /// Replaces the extra bytes with a copy of `bytes`.
    virtual void SetExtraBytes(std::span<const uint8_t> bytes);
    /// Makes `bytes` a copy of the extra bytes.
    virtual void GetExtraBytes(std::vector<uint8_t>& bytes) const;
    /// Nothing happens for an absent name.
    virtual void RemoveValue(const String& name);
    [[nodiscard]] virtual Values GetValues() const;

    Values values;
    String elementName;  // null until read
    int paramVersion = 0;
    bool hasParamVersion = false;
    std::vector<uint8_t> extraBytes;
};

}  // namespace DSP
