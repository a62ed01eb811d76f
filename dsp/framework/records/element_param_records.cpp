/*
 * Turns element parameters into saved records and back, compares a saved state with the current
 * values, and keeps registry-stored parameters in a configuration file object. Current and default
 * states are written by the same WriteRecord; reading parses a state into ElementParamData, which
 * is then matched to elements by name. The storage field of a parameter's description decides its
 * way: instance-state values travel in records, registry values through the configuration.
 * Applying and comparing catch exceptions, while writing lets them through.
 */
#include "dsp/framework/records/element_param_records.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "dsp/framework/sets/dsp_set_base.h"

namespace DSP {

namespace {

using Util::TypedValue;
using Util::TypedValueDictionary;

enum class ValueSource { kCurrent, kDefault };

// The value type of a handle: float, bool or unsigned.
template <class Handle>
using HandleValue = typename std::decay_t<Handle>::Value;

// These texts are the third part of a configuration key, so changing one would leave values saved
// under the old key unread.
template <class T>
[[nodiscard]] const char* KindText() {
    if constexpr (std::is_same_v<T, float>) {
        return "Float";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "Bool";
    } else {
        return "Enum";
    }
}

[[nodiscard]] TypedValueDictionary WriteRecord(Element& element, ValueSource source) {
    TypedValueDictionary record;
    record.insert_or_assign("Element Name", TypedValue(std::in_place_type<String>, element.GetName()));
    record.insert_or_assign("Param Version", TypedValue(std::in_place_type<uint32_t>,
                                                        static_cast<uint32_t>(element.GetParamVersion())));
    for (const auto& [name, handle] : element.GetParamMap()) {
        std::visit(
            [&, &name = name](const auto& param) {
                using T = HandleValue<decltype(param)>;
                // An empty handle reports the instance-state storage of the empty description, so
                // it passes this check and is written as the zero of its kind.
                if (param.GetDisplayInfo().storage != ParamDescription::kStorageInstanceState) return;
                T value{};
                if (param)
                    value = source == ValueSource::kCurrent ? param->GetValue(kGuiSide) : param->GetDefault();
                // An enum's value index is saved as a UInt.
                record.insert_or_assign(name, TypedValue(std::in_place_type<T>, value));
            },
            handle);
    }
    // The size must be asked for before the bytes are written, because the buffer is made exactly
    // that large. Each source has its own pair of calls, and the two must not be mixed.
    const uint32_t size =
        source == ValueSource::kCurrent ? element.GetExtraBytesSize() : element.PrepareAndGetExtraBytesSize();
    // Without extra bytes the entry is left out; reading such a record gives an empty vector,
    // which CompareElementState matches against a size of 0.
    if (size > 0) {
        std::vector<uint8_t> bytes(size);
        if (source == ValueSource::kCurrent) {
            element.WriteExtraBytes(bytes);
        } else {
            element.WriteAlternateExtraBytes(bytes);
        }
        record.insert_or_assign("Extra Bytes",
                                TypedValue(std::in_place_type<std::vector<uint8_t>>, std::move(bytes)));
    }
    return record;
}

[[nodiscard]] TypedValueDictionary WriteRecords(const DSPSetBase& set, ValueSource source) {
    TypedValueDictionary records;
    for (const auto& [name, element] : set.GetElements()) {
        // Null elements in the set get no record.
        if (element) records.insert_or_assign(name, WriteRecord(*element, source));
    }
    TypedValueDictionary state;
    // ReadElementStates looks for the records under this same key, so the two must change
    // together.
    state.insert_or_assign("DSP Elements", TypedValue(std::move(records)));
    return state;
}

// The element a record of the state is for; null when the set lacks it or the record has no version.
[[nodiscard]] Element* ElementOfRecord(const ElementMap& elements, const ElementParamData& record) {
    if (!record.hasParamVersion) return nullptr;
    const auto found = elements.find(record.elementName);
    return found == elements.end() ? nullptr : found->second.get();
}

// The element's present description decides, not the record, so a value from an older record is
// skipped once its parameter is stored elsewhere.
[[nodiscard]] bool IsSavedInRecords(const Element& element, const String& name) {
    return element.FindParam(name).storage == ParamDescription::kStorageInstanceState;
}

// A current value of another kind counts as the kind's zero.
[[nodiscard]] bool Matches(const ParamValue& current, const ParamValue& stored, float tolerance) {
    // The stored value sets the kind to compare in. With a stored float 0.0 and a current bool
    // true, the current side counts as 0.0 and the two match.
    return std::visit(
        [&](const auto& storedValue) {
            using T = std::decay_t<decltype(storedValue)>;
            const T* held = std::get_if<T>(&current);
            const T currentValue = held != nullptr ? *held : T{};
            if constexpr (std::is_same_v<T, float>) {
                // The tolerance is inclusive and applies to floats only: with 0.25, a current 0.75
                // matches a stored 0.5. A NaN on either side never matches.
                return std::fabs(currentValue - storedValue) <= tolerance;
            } else {
                return currentValue == storedValue;
            }
        },
        stored);
}

}  // namespace

TypedValueDictionary WriteElementStates(const DSPSetBase& set) {
    return WriteRecords(set, ValueSource::kCurrent);
}

TypedValueDictionary WriteElementState(Element& element) {
    return WriteRecord(element, ValueSource::kCurrent);
}

TypedValueDictionary WriteDefaultElementStates(const DSPSetBase& set) {
    return WriteRecords(set, ValueSource::kDefault);
}

TypedValueDictionary WriteDefaultElementState(Element& element) {
    return WriteRecord(element, ValueSource::kDefault);
}

std::vector<ElementParamData> ReadElementStates(const TypedValueDictionary& state) {
    std::vector<ElementParamData> records;
    try {
        const auto found = state.find("DSP Elements");
        if (found == state.end()) return records;
        const auto* elements = found->second.Get<TypedValueDictionary>();
        // A missing key or an entry of another type yields an empty list, which callers cannot
        // tell from a state without records.
        if (elements == nullptr) return records;
        // The entry's key is not used: the record names its element.
        for (const auto& [key, value] : *elements) {
            if (const auto* record = value.Get<TypedValueDictionary>()) records.emplace_back(*record);
        }
    } catch (...) {
        // Out of memory: keep the records read so far.
    }
    return records;
}

void ApplyElementStates(const DSPSetBase& set, const std::vector<ElementParamData>& records) {
    try {
        // A copy, so that an element applying a record cannot change the map being walked.
        const ElementMap elements = set.GetElements();
        // Records are applied in list order, so if two name the same element, the later one
        // overwrites the values they share.
        for (const ElementParamData& record : records) {
            if (Element* element = ElementOfRecord(elements, record)) ApplyElementState(*element, record);
        }
    } catch (...) {
        // Out of memory while copying the map: nothing applied.
    }
}

void ApplyElementState(Element& element, const ElementParamData& given) {
    try {
        // The name is checked again because this function can also be called directly with any
        // element.
        if (!given.hasParamVersion || element.GetName() != given.elementName) return;
        ElementParamData upgraded;
        const ElementParamData* record = &given;
        // Any difference counts, so a record with a higher version than the element's goes through
        // UpgradeParams too.
        if (given.paramVersion != element.GetParamVersion()) {
            // The upgrade works on a copy, which leaves the caller's record as it was for further
            // use.
            upgraded = given;
            element.UpgradeParams(upgraded);
            record = &upgraded;
        }
        // Opened only after the upgrade, so an upgrade that throws leaves no update open on the
        // element.
        element.BeginParamUpdate();
        try {
            for (const auto& [name, value] : record->GetValues()) {
                // The element ignores names it lacks and values of another kind.
                if (IsSavedInRecords(element, name)) element.SetParamValueByName(kGuiSide, name, value);
            }
            // Called for an empty vector as well, and after the values, so the element sees its
            // parameters already set.
            element.ReadExtraBytes(record->extraBytes);
        } catch (...) {
            // Keep the bracket balanced; what was set stays set.
        }
        element.EndParamUpdate();
    } catch (...) {
        // An upgrade that failed (a getter meeting a value of another kind) leaves a record that cannot
        // be trusted: nothing of it is applied, and the restore goes on with the next record.
    }
}

// Stops at the first record that differs or cannot be compared and returns that result. Records
// without a matching element or without a version are passed over, and elements without a record
// are not looked at, so a state with no usable records compares as equal.
StateComparison CompareElementStates(const DSPSetBase& set, const TypedValueDictionary& state,
                                     float tolerance) {
    try {
        const std::vector<ElementParamData> records = ReadElementStates(state);
        const ElementMap elements = set.GetElements();
        for (const ElementParamData& record : records) {
            Element* element = ElementOfRecord(elements, record);
            if (element == nullptr) continue;
            const StateComparison result = CompareElementState(*element, record, tolerance);
            if (!result.compared || !result.equal) return result;
        }
        return {true, true};
    } catch (...) {
        return {};
    }
}

// The first member of the result is equality, the second whether a comparison took place; an
// unsuitable record or an exception gives the default result. The record's version number is not
// considered and no upgrade is run, so values are compared as stored.
StateComparison CompareElementState(Element& element, const ElementParamData& record, float tolerance) {
    try {
        if (!record.hasParamVersion || element.GetName() != record.elementName) return {};
        for (const auto& [name, stored] : record.GetValues()) {
            // Values saved elsewhere are not the record's business.
            if (!IsSavedInRecords(element, name)) continue;
            if (!Matches(element.GetParamValueByName(kGuiSide, name), stored, tolerance))
                return {false, true};
        }
        const uint32_t size = element.GetExtraBytesSize();
        // Unequal sizes settle the matter before the element has to write its bytes.
        if (record.extraBytes.size() != size) return {false, true};
        if (size == 0) return {true, true};
        std::vector<uint8_t> bytes(size);
        element.WriteExtraBytes(bytes);
        return {bytes == record.extraBytes, true};
    } catch (...) {
        return {};
    }
}

// For element "Mixer", kind "Float" and parameter "Gain/L" the key is "Params.Mixer.Float.Gain-L".
// Saving and loading both build their keys here, so they always agree.
String MakeParamConfigKey(const String& elementName, const String& kindText, const String& paramName) {
    // Joined rather than filled into "%1.%2.%3.%4": a name holding "%3" would otherwise take a later part.
    const String key = String("Params.") + elementName + "." + kindText + "." + paramName;
    return key.ReplaceChar('/', '-').ReplaceChar('\\', '-');
}

void SaveParamToConfig(const String& elementName, const String& paramName, Util::ConfigFile& config,
                       const ElementParamVariant& param) {
    std::visit(
        [&](const auto& handle) {
            using T = HandleValue<decltype(handle)>;
            // Empty handles leave here too, since their description says instance state.
            if (handle.GetDisplayInfo().storage != ParamDescription::kStorageRegistry) return;
            const T value = handle ? handle->GetValue(kGuiSide) : T{};
            const String key = MakeParamConfigKey(elementName, KindText<T>(), paramName);
            if constexpr (std::is_same_v<T, float>) {
                config.SetFloat(key, value);
            } else if constexpr (std::is_same_v<T, bool>) {
                (void)config.SetBool(key, value);
            } else {
                (void)config.SetInt(key, static_cast<int32_t>(value));
            }
        },
        param);
}

// SetValue runs even when the configuration getter returns the fallback, so loading can put a
// parameter back to its default.
void LoadParamFromConfig(const String& elementName, const String& paramName, const Util::ConfigFile& config,
                         const ElementParamVariant& param) {
    try {
        std::visit(
            [&](const auto& handle) {
                using T = HandleValue<decltype(handle)>;
                if (!handle || handle.GetDisplayInfo().storage != ParamDescription::kStorageRegistry) return;
                const T fallback = handle->GetDefault();
                const String key = MakeParamConfigKey(elementName, KindText<T>(), paramName);
                T value{};
                if constexpr (std::is_same_v<T, float>) {
                    value = config.GetFloat(key, fallback);
                } else if constexpr (std::is_same_v<T, bool>) {
                    value = config.GetBool(key, fallback);
                } else {
                    const int32_t stored = config.GetInt(key, static_cast<int32_t>(fallback));
                    // The configuration holds signed integers: a stored -1 becomes 0 here, where a
                    // plain cast would give 4294967295.
                    value = stored < 0 ? 0u : static_cast<unsigned>(stored);
                }
                // The tag marks a change begun on the GUI side and not by the host, so the rule
                // against reporting host changes back does not hold it up.
                handle->SetValue(kGuiSide, value, MakeChangeTag(kGuiSide, false));
            },
            param);
    } catch (...) {
        // A listener of the parameter failed; the registry value stays where it was.
    }
}

}  // namespace DSP
