#include "properties/style_sheet.h"

#include <exception>
#include <memory>
#include <string>

#include <json/reader.h>
#include <json/value.h>

#include "properties/property_serializer.h"
#include "properties/text_forms/variable_reference.h"

namespace Util {
namespace {

// Parses without collecting comments. JsonCpp throws on a nesting deeper than its stack limit; that, like
// any other reader failure, is a text that does not parse.
[[nodiscard]] std::optional<Json::Value> ParseJson(const std::string& text) {
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return std::nullopt;
        return root;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The JSON library's own conversion to text for texts, numbers, booleans and null (which gives an empty
// text). An array or an object has no text form: JsonCpp would throw, so it counts as a missing text.
[[nodiscard]] std::optional<String> TextOf(const Json::Value& value) {
    if (value.isArray() || value.isObject()) return std::nullopt;
    try {
        return String(value.asString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A member's text, or none when the member is missing, empty or has no text form.
[[nodiscard]] std::optional<String> NonEmptyMemberText(const Json::Value& object, const char* key) {
    if (!object.isMember(key)) return std::nullopt;
    std::optional<String> text = TextOf(object[key]);
    if (!text || text->IsEmpty()) return std::nullopt;
    return text;
}

// An array's elements in order, an object's member values in member-name order, nothing for any other kind.
[[nodiscard]] std::vector<const Json::Value*> ElementsOf(const Json::Value& value) {
    std::vector<const Json::Value*> elements;
    if (!value.isArray() && !value.isObject()) return elements;
    for (const Json::Value& element : value)
        elements.push_back(&element);
    return elements;
}

}  // namespace

std::expected<void, StyleSheetError> StyleSheet::AddPropertiesFromJSONString(
    const std::string& json, PropertySerializer* newSerializer) {
    auto fail = [](StyleSheetError::Code code, const char* what) {
        return std::unexpected(StyleSheetError(code, what));
    };
    serializer = newSerializer;
    const std::optional<Json::Value> root = ParseJson(json);
    if (!root || !root->isObject() || !root->isMember("Classes"))
        return fail(StyleSheetError::kNotADocument, "The stylesheet is no JSON object with \"Classes\"");

    const Json::Value& declared = (*root)["Variables"];
    if (declared.isObject() || declared.isArray()) {
        for (auto member = declared.begin(); member != declared.end(); ++member) {
            // An array's members are named by their index.
            const String name =
                declared.isObject() ? String(member.name()) : String::FromUInt(member.index());
            const std::optional<String> text = TextOf(*member);
            if (!text) return fail(StyleSheetError::kBadVariable, "A stylesheet variable is no text");
            variables[name] = *text;
        }
    }

    for (const Json::Value* declaredClass : ElementsOf((*root)["Classes"])) {
        if (!declaredClass->isObject())
            return fail(StyleSheetError::kBadClass, "A stylesheet class is no object");
        const std::optional<String> className = NonEmptyMemberText(*declaredClass, "ClassName");
        if (!className || !declaredClass->isMember("Properties"))
            return fail(StyleSheetError::kBadClass, "A stylesheet class lacks its name or properties");
        for (const Json::Value* property : ElementsOf((*declaredClass)["Properties"])) {
            if (!property->isObject())
                return fail(StyleSheetError::kBadProperty, "A stylesheet property is no object");
            const std::optional<String> name = NonEmptyMemberText(*property, "PropertyName");
            const std::optional<String> type = NonEmptyMemberText(*property, "PropertyType");
            const std::optional<String> value = NonEmptyMemberText(*property, "Value");
            if (!name || !type || !value)
                return fail(StyleSheetError::kBadProperty,
                            "A stylesheet property lacks its name, type or value");
            const checked_value<String> resolved = ResolveVariables(*value);
            if (!resolved.IsValid())
                return fail(StyleSheetError::kUnresolved,
                            "A stylesheet value names a variable that does not resolve");
            SetProperty(*className, *name, *type, resolved.Value());
        }
    }
    return {};
}

void StyleSheet::SetProperty(const String& className, const String& propertyName, const String& typeName,
                             const String& valueText) {
    properties[Key(className, propertyName)] = TypedText(typeName, valueText);
}

std::optional<std::pair<PropertyDeserializationResult, String>> StyleSheet::GetPropertyAndType(
    const String& className, const String& propertyName) const {
    if (serializer == nullptr) return std::nullopt;
    const auto found = properties.find(Key(className, propertyName));
    if (found == properties.end()) return std::nullopt;
    const auto& [typeName, valueText] = found->second;
    std::optional<PropertyDeserializationResult> parsed = serializer->DeserializeValue(typeName, valueText);
    if (!parsed) return std::nullopt;
    return std::pair(std::move(*parsed), typeName);
}

std::optional<PropertyDeserializationResult> StyleSheet::GetProperty(const String& className,
                                                                     const String& propertyName) const {
    auto found = GetPropertyAndType(className, propertyName);
    if (!found) return std::nullopt;
    return std::move(found->first);
}

bool StyleSheet::IsVariableReference(const String& text) {
    return text.Length() >= 4 && text.StartsWith(kVariableReferenceBegin) &&
           text.EndsWith(kVariableReferenceEnd);
}

String StyleSheet::GetVariableName(const String& text) {
    if (!IsVariableReference(text)) return String("");
    // A reference starts with "var(" and ends with ")", which cannot overlap.
    const std::string& bytes = text.Utf8();
    const std::size_t begin = kVariableReferenceBegin.Length();
    return String(bytes.substr(begin, bytes.size() - begin - kVariableReferenceEnd.Length()));
}

checked_value<String> StyleSheet::ResolveVariables(const String& text) const {
    // Each step follows one reference, so a cycle ends at the depth limit like any long chain.
    String current = text;
    for (int depth = 0; depth <= kMaxVariableDepth; ++depth) {
        if (!IsVariableReference(current)) return current;
        const auto found = variables.find(GetVariableName(current));
        if (found == variables.end()) return checked_value<String>::Invalid();
        current = found->second;
    }
    return checked_value<String>::Invalid();
}

std::vector<String> StyleSheet::GetVariableNames() const {
    std::vector<String> names;
    names.reserve(variables.size());
    for (const auto& [name, text] : variables)
        names.push_back(name);
    return names;
}

void StyleSheet::Clear() {
    properties.clear();
    variables.clear();
}

}  // namespace Util
