#pragma once

// The JSON form of typed values: every value is an object {"Type": kind name, "Value": the value}, and a
// saved state is a dictionary written by JsonCpp's styled writer. A state written by one build reads back
// into exactly the same typed values in another. Pure functions; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <json/value.h>

#include "controller/typed_value.h"

namespace Util::TypedValueJson {

/// {"Type": ..., "Value": ...} of one value. A non-finite float is written as null (it reads back as 0).
[[nodiscard]] Json::Value Encode(TypedValue value);
/// A JSON array of the items' typed-value objects, in order.
[[nodiscard]] Json::Value EncodeArray(TypedValueArray array);
/// A JSON object with one typed-value object per key.
[[nodiscard]] Json::Value EncodeDictionary(TypedValueDictionary dictionary);

/// The value of kind `kind` ("UInt", "Int", "Float", "Bool", "String", "Base64", "Array", "Dictionary") from
/// its JSON "Value", converted as JsonCpp converts. Nothing when the kind is unknown or the value does not
/// convert to it (text under "Float", -5 under "UInt", bad base64).
[[nodiscard]] std::optional<TypedValue> Decode(std::string_view kind, const Json::Value& value);
/// Nothing unless `value` is an array whose every item is a typed-value object that decodes.
[[nodiscard]] std::optional<TypedValueArray> DecodeArray(const Json::Value& value);
/// Nothing unless `value` is an object whose every member is a complete typed-value object that decodes.
[[nodiscard]] std::optional<TypedValueDictionary> DecodeDictionary(const Json::Value& value);

/// The styled text of a state (indent 3, keys in byte order, one final line break).
[[nodiscard]] std::string ToJsonText(TypedValueDictionary dictionary);

/// The state in `count` bytes of text: empty for 0 bytes; nothing when the text is no JSON or any part of it
/// does not decode (never a partly read state). A final white-space byte is not parsed.
[[nodiscard]] std::optional<TypedValueDictionary> FromJsonText(const char* text, std::size_t count);

}  // namespace Util::TypedValueJson
