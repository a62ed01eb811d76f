#pragma once

// Class-based property values: (class name, property name) to (type name, value text), plus named variables
// that value texts refer to as "var(" NAME ")". Filled from a JSON text; holders ask it for one property
// under one class and get the value parsed by the serializer whose pointer the stylesheet keeps.
//
// The JSON document: an object with an optional "Variables" object (name to value text) and a required
// "Classes" array of objects, each with a non-empty "ClassName" and a "Properties" array of objects with
// non-empty "PropertyName", "PropertyType" and "Value". Value texts are stored after variable resolution.
// The first invalid entry ends a load; what was read before it stays.
//
// UI thread only, no locks. Nothing throws for bad input: failures are results.

#include <expected>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "properties/checked_value.h"
#include "properties/property_holder.h"
#include "vnbase/util/error.h"
#include "vnbase/util/string.h"

namespace Util {

class PropertySerializer;

/// Why a stylesheet document was not taken whole.
class StyleSheetError : public BasicError<StyleSheetError> {
public:
    static constexpr const char* kDomain = "StyleSheet";
    enum Code : int32_t {
        kNotADocument = 1,  // no JSON object, or no "Classes"
        kBadVariable,       // a variable whose value is no text
        kBadClass,          // a class that is no object, or lacks its name or "Properties"
        kBadProperty,       // a property that is no object, or lacks a name, type or value
        kUnresolved,        // a value naming a missing variable, a cycle or too long a chain
    };

    StyleSheetError(Code code, const char* format) : BasicError(code, format) {}
};

class StyleSheet {
public:
    /// A chain of at most this many references in a row resolves; one more, or any cycle, does not.
    static constexpr int kMaxVariableDepth = 8;

    StyleSheet() = default;
    virtual ~StyleSheet() = default;
    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    /// Sets the serializer (also when the load then fails) and reads the document. An error for a text
    /// that is no JSON object, has no "Classes" or holds an invalid entry (what came before that entry
    /// stays).
    [[nodiscard]] std::expected<void, StyleSheetError> AddPropertiesFromJSONString(
        const std::string& json, PropertySerializer* serializer);

    /// Inserts the pair or replaces the type name and text of an existing one. The text is stored as given.
    void SetProperty(const String& className, const String& propertyName, const String& typeName,
                     const String& valueText);

    /// The stored text parsed under its stored type; empty before the first load, for an absent pair or a
    /// text that does not parse.
    [[nodiscard]] std::optional<PropertyDeserializationResult> GetProperty(const String& className,
                                                                           const String& propertyName) const;
    /// As GetProperty, with the stored type name.
    [[nodiscard]] std::optional<std::pair<PropertyDeserializationResult, String>> GetPropertyAndType(
        const String& className, const String& propertyName) const;

    /// At least 4 bytes, beginning with "var(" and ending with ")".
    [[nodiscard]] static bool IsVariableReference(const String& text);
    /// The text between "var(" and the final ")" of a reference (possibly empty); empty for any other text.
    [[nodiscard]] static String GetVariableName(const String& text);
    /// A plain text itself; a reference the text at the end of its chain. Invalid for a missing variable, a
    /// chain longer than kMaxVariableDepth and a cycle. Only a whole text is a reference.
    [[nodiscard]] checked_value<String> ResolveVariables(const String& text) const;
    /// In ascending byte order.
    [[nodiscard]] std::vector<String> GetVariableNames() const;

    /// Empties both tables before a reload; the serializer stays.
    void Clear();

    [[nodiscard]] PropertySerializer* GetSerializer() const noexcept { return serializer; }

private:
    using Key = std::pair<String, String>;        // class name, property name
    using TypedText = std::pair<String, String>;  // type name, value text

    std::map<Key, TypedText> properties;
    std::map<String, String> variables;
    PropertySerializer* serializer = nullptr;  // not owned; null until the first load
};

}  // namespace Util
