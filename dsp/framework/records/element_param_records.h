#pragma once

// The saved parameter state of a DSP set's elements, and the registry copy of parameters that carry over
// from one instance to the next. Where a parameter is saved comes from its description: storage 0 in the
// element records of the instance state, storage 1 in the registry, storage 2 nowhere.
//
// An element record is a dictionary: "Element Name" (String), "Param Version" (UInt), one entry per saved
// parameter under its name (Float, Bool, or UInt for an enum's value index), and "Extra Bytes" (Base64)
// only when the element has extra bytes. A state holds them under "DSP Elements", one per element of the
// set, keyed by the element's name in the set.
//
// Threads: UI thread only; nothing is kept between calls. Reading, applying, comparing and loading never
// throw: missing or malformed parts of a state are skipped. Writing passes on std::bad_alloc and what an
// element's own WriteExtraBytes throws, so that a failed write never yields a silently incomplete state.

#include <vector>

#include "controller/config_file.h"
#include "controller/typed_value.h"
#include "dsp/framework/elements/element.h"
#include "dsp/framework/params/element_param_data.h"
#include "vnbase/util/string.h"

namespace DSP {

class DSPSetBase;

/// The answer to "does a saved state match the elements?": `compared` is false when a record could not
/// be compared at all (another element's record, no version).
struct StateComparison {
    bool equal = false;
    bool compared = false;

    friend bool operator==(const StateComparison&, const StateComparison&) = default;
};

// writing

/// {"DSP Elements": {element name in the set: that element's record}}, with the GUI-side values.
[[nodiscard]] Util::TypedValueDictionary WriteElementStates(const DSPSetBase& set);
/// The element's record with its GUI-side values (0, false or 0 for an empty handle) and its extra bytes.
[[nodiscard]] Util::TypedValueDictionary WriteElementState(Element& element);
/// As WriteElementStates, with every parameter's default and the elements' alternate extra bytes.
[[nodiscard]] Util::TypedValueDictionary WriteDefaultElementStates(const DSPSetBase& set);
[[nodiscard]] Util::TypedValueDictionary WriteDefaultElementState(Element& element);

// reading and applying

/// The records under "DSP Elements" of a state, in key order; empty when there is none. Entries that are
/// not dictionaries are skipped.
[[nodiscard]] std::vector<ElementParamData> ReadElementStates(const Util::TypedValueDictionary& state);
/// Applies each record to the set's element of the record's name. Records naming no element of the set or
/// without a version are skipped; elements without a record keep their values.
void ApplyElementStates(const DSPSetBase& set, const std::vector<ElementParamData>& records);
/// Sets the record's saved (storage 0) values on the GUI side inside one parameter-update bracket, then
/// hands the element its extra bytes (an empty span when there are none). A record of another version is
/// first given to UpgradeParams. Does nothing for another element's record, a record without a version or
/// an upgrade that fails. The element ignores names it lacks and values of another kind.
void ApplyElementState(Element& element, const ElementParamData& record);

// comparing

/// Compares every record of the state whose element is in the set and that has a version: the first
/// record that could not be compared or differs decides. Elements without a record are not looked at.
/// {false, false} when a record could not be read.
[[nodiscard]] StateComparison CompareElementStates(const DSPSetBase& set,
                                                   const Util::TypedValueDictionary& state, float tolerance);
/// {false, false} for another element's record or one without a version. Floats are equal within
/// `tolerance`; entries of parameters not saved in records (storage 1 and 2) always count as equal; the
/// extra bytes must match exactly.
[[nodiscard]] StateComparison CompareElementState(Element& element, const ElementParamData& record,
                                                  float tolerance);

// the registry copy (storage 1)

/// "Params.<element>.<kind>.<parameter>" with every "/" and "\" made "-", so that the name never reaches
/// into a sub-key. `kindText` is "Float", "Bool" or "Enum".
[[nodiscard]] String MakeParamConfigKey(const String& elementName, const String& kindText,
                                        const String& paramName);
/// Writes the GUI-side value of a storage-1 parameter under its key; other parameters are not written.
void SaveParamToConfig(const String& elementName, const String& paramName, Util::ConfigFile& config,
                       const ElementParamVariant& param);
/// Sets a storage-1 parameter on the GUI side to the value under its key, or to its default when there is
/// none (a negative stored enum value counts as 0). Other parameters are left alone.
void LoadParamFromConfig(const String& elementName, const String& paramName, const Util::ConfigFile& config,
                         const ElementParamVariant& param);

}  // namespace DSP
