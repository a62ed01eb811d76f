/*
 * Sorts the entries of a saved record into parameter values, element name, version and extra
 * bytes, keeping each value as a variant whose alternative is its kind. The constructor looks at
 * the stored type first and at the key second, and stores through the same setters that later
 * callers use. The typed getters share one lookup helper.
 */
#include "dsp/framework/params/element_param_data.h"

#include <variant>

namespace DSP {

namespace {

// The getters name T explicitly, which selects this template over the ValueOf for handles in
// element_param.h.
template <class T>
[[nodiscard]] std::optional<T> ValueOf(const ElementParamData::Values& values, const String& name) {
    const auto found = values.find(name);
    if (found == values.end()) return {};
    return std::get<T>(found->second);
}

}  // namespace

// The setters are virtual, but calls from a constructor resolve to this class's versions, even
// while a derived object is being built.
ElementParamData::ElementParamData(const Util::TypedValueDictionary& record) {
    for (const auto& [key, value] : record) {
        if (const auto* number = value.Get<uint32_t>()) {
            // The key counts only within the uint32_t branch: a float 1.0 under it becomes an
            // ordinary float value and hasParamVersion stays false.
            if (key == "Param Version") {
                paramVersion = static_cast<int>(*number);
                hasParamVersion = true;
            } else {
                SetEnum(key, *number);
            }
        } else if (const auto* real = value.Get<float>()) {
            SetFloat(key, *real);
        } else if (const auto* flag = value.Get<bool>()) {
            SetBool(key, *flag);
        } else if (const auto* text = value.Get<String>()) {
            if (key == "Element Name") elementName = *text;
        } else if (const auto* bytes = value.Get<std::vector<uint8_t>>()) {
            if (key == "Extra Bytes") SetExtraBytes(*bytes);
        }
    }
}

void ElementParamData::SetBool(const String& name, bool value) {
    // Naming the alternative fixes the kind without relying on conversions, here and in the other
    // setters.
    values.insert_or_assign(name, ParamValue(std::in_place_type<bool>, value));
}

std::optional<bool> ElementParamData::GetBool(const String& name) const {
    return ValueOf<bool>(values, name);
}

void ElementParamData::SetFloat(const String& name, float value) {
    values.insert_or_assign(name, ParamValue(std::in_place_type<float>, value));
}

std::optional<float> ElementParamData::GetFloat(const String& name) const {
    return ValueOf<float>(values, name);
}

void ElementParamData::SetEnum(const String& name, unsigned value) {
    values.insert_or_assign(name, ParamValue(std::in_place_type<unsigned>, value));
}

std::optional<unsigned> ElementParamData::GetEnum(const String& name) const {
    return ValueOf<unsigned>(values, name);
}

void ElementParamData::SetExtraBytes(std::span<const uint8_t> bytes) {
    extraBytes.assign(bytes.begin(), bytes.end());
}

void ElementParamData::GetExtraBytes(std::vector<uint8_t>& bytes) const {
    bytes = extraBytes;
}

void ElementParamData::RemoveValue(const String& name) {
    values.erase(name);
}

ElementParamData::Values ElementParamData::GetValues() const {
    return values;
}

}  // namespace DSP
