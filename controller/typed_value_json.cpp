#include "controller/typed_value_json.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <variant>

#include <json/reader.h>
#include <json/writer.h>

#include "vnbase/util/base64.h"

namespace Util::TypedValueJson {
namespace {

// Indexed by the variant's index.
constexpr std::array<const char*, 8> kKindNames = {"UInt",   "Int",    "Float", "Bool",
                                                   "String", "Base64", "Array", "Dictionary"};

Json::Value FloatValue(float value) {
    if (!std::isfinite(value)) return Json::Value();
    const double wide = value;
    // "%.17g" writes a whole number below 1e17 without a decimal point, where JsonCpp's real output would
    // add ".0"; as an integer JsonCpp writes exactly those digits. -0 stays a real so that its sign survives.
    if (wide == std::trunc(wide) && std::fabs(wide) < 1e17 && !(wide == 0.0 && std::signbit(wide))) {
        return Json::Value(static_cast<Json::Int64>(wide));
    }
    return Json::Value(wide);
}

Json::Value EncodedValue(TypedValue&& value) {
    struct Visitor {
        Json::Value operator()(uint32_t v) const { return Json::Value(static_cast<Json::UInt>(v)); }
        Json::Value operator()(int32_t v) const { return Json::Value(static_cast<Json::Int>(v)); }
        Json::Value operator()(float v) const { return FloatValue(v); }
        Json::Value operator()(bool v) const { return Json::Value(v); }
        // The JSON text ends at the first NUL, as the C string does.
        Json::Value operator()(String& v) const { return Json::Value(v.IsNull() ? "" : v.CStr()); }
        Json::Value operator()(std::vector<uint8_t>& v) const {
            return Json::Value(Base64Encode(static_cast<uint32_t>(v.size()), v.data()).Utf8());
        }
        Json::Value operator()(Detail::Indirect<TypedValueArray>& v) const {
            return EncodeArray(std::move(*v));
        }
        Json::Value operator()(Detail::Indirect<TypedValueDictionary>& v) const {
            return EncodeDictionary(std::move(*v));
        }
    };
    return std::visit(Visitor{}, value.Variant());
}

// JsonCpp reports a value it cannot convert ("Value is not convertible to float.", "LargestInt out of UInt
// range") by throwing. A corrupt state must read as nothing, never escape to the host as an exception, so
// every decoding step runs inside this guard.
template <class Step>
auto Guarded(Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const Json::Exception&) {
        return std::nullopt;
    }
}

std::optional<TypedValue> DecodeUnguarded(std::string_view kind, const Json::Value& value) {
    // Built in place: moving a finished TypedValue into the optional trips g++ 12's uninitialised-use
    // warning inside std::variant.
    using Result = std::optional<TypedValue>;
    if (kind == "Float") {
        // A number beyond the float range would arrive as infinity, which no parameter may hold.
        if (value.isDouble() && !(std::fabs(value.asDouble()) <= std::numeric_limits<float>::max()))
            return {};
        return Result(std::in_place, value.asFloat());
    }
    if (kind == "UInt") return Result(std::in_place, static_cast<uint32_t>(value.asUInt()));
    if (kind == "Int") return Result(std::in_place, static_cast<int32_t>(value.asInt()));
    if (kind == "Bool") return Result(std::in_place, value.asBool());
    if (kind == "String") return Result(std::in_place, String(value.asString()));
    if (kind == "Base64") {
        Result result(std::in_place, std::vector<uint8_t>());
        Base64Decode(String(value.asString()), *result->Get<std::vector<uint8_t>>());
        return result;
    }
    if (kind == "Dictionary") {
        auto dictionary = DecodeDictionary(value);
        return dictionary ? Result(std::in_place, std::move(*dictionary)) : Result();
    }
    if (kind == "Array") {
        auto array = DecodeArray(value);
        return array ? Result(std::in_place, std::move(*array)) : Result();
    }
    return {};
}

}  // namespace

Json::Value Encode(TypedValue value) {
    Json::Value object(Json::objectValue);
    object["Type"] = kKindNames[value.index()];
    object["Value"] = EncodedValue(std::move(value));
    return object;
}

Json::Value EncodeArray(TypedValueArray array) {
    Json::Value result(Json::arrayValue);
    for (TypedValue& item : array)
        result.append(Encode(std::move(item)));
    return result;
}

Json::Value EncodeDictionary(TypedValueDictionary dictionary) {
    Json::Value result(Json::objectValue);
    for (auto& [key, item] : dictionary)
        result[key.Utf8()] = Encode(std::move(item));
    return result;
}

std::optional<TypedValue> Decode(std::string_view kind, const Json::Value& value) {
    return Guarded([&] { return DecodeUnguarded(kind, value); });
}

std::optional<TypedValueArray> DecodeArray(const Json::Value& value) {
    return Guarded([&]() -> std::optional<TypedValueArray> {
        if (!value.isArray()) return std::nullopt;
        TypedValueArray result;
        result.reserve(value.size());
        for (const Json::Value& item : value) {
            if (!item.isObject()) return std::nullopt;
            // A missing member reads as null: no "Type" fails, no "Value" decodes as the kind's zero.
            auto decoded =
                Decode(item.get("Type", Json::Value()).asString(), item.get("Value", Json::Value()));
            if (!decoded) return std::nullopt;
            result.push_back(std::move(*decoded));
        }
        return result;
    });
}

std::optional<TypedValueDictionary> DecodeDictionary(const Json::Value& value) {
    return Guarded([&]() -> std::optional<TypedValueDictionary> {
        if (!value.isObject()) return std::nullopt;
        TypedValueDictionary result;
        for (auto member = value.begin(); member != value.end(); ++member) {
            const Json::Value& item = *member;
            if (!item.isObject() || !item.isMember("Type") || !item.isMember("Value")) return std::nullopt;
            auto decoded = Decode(item["Type"].asString(), item["Value"]);
            if (!decoded) return std::nullopt;
            result.insert_or_assign(String(member.name()), std::move(*decoded));
        }
        return result;
    });
}

std::string ToJsonText(TypedValueDictionary dictionary) {
    // The state's layout is the styled writer's own (indent 3, right margin 74, " : ").
    Json::StyledWriter writer;
    return writer.write(EncodeDictionary(std::move(dictionary)));
}

std::optional<TypedValueDictionary> FromJsonText(const char* text, std::size_t count) {
    if (count == 0) return TypedValueDictionary();
    if (text == nullptr) return std::nullopt;
    // Our writer ends with a line break; a text whose final "}" is its last byte must still read.
    const char last = text[count - 1];
    const bool finalBlank = last == ' ' || last == '\t' || last == '\n' || last == '\r';
    const char* const end = text + count - (finalBlank ? 1 : 0);

    Json::Value root;
    const bool parsed = Guarded([&]() -> std::optional<bool> {
                            // Comments allowed and any value as the root, as states have always been read.
                            Json::Reader reader;
                            return reader.parse(text, end, root, false);
                        }).value_or(false);
    if (!parsed) return std::nullopt;
    return DecodeDictionary(root);
}

}  // namespace Util::TypedValueJson
