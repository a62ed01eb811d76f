#pragma once

// How the view toolkit's value types become registration records. Each value type T has a codec,
// PropertyCodec<T>, in one of two shapes:
//
//   plain:        static std::optional<std::string> Write(const T&);
//                 static std::optional<T> Read(const std::string&);
//   keeping text: using Scratch = ...; using Context = ...;   (what the property keeps, what reading needs)
//                 static std::optional<std::string> Write(const T&, const Scratch&);
//                 static std::optional<std::pair<T, Scratch>> Read(const std::string&, const Context*);
//
// and optionally `static bool AcceptsKeyPathValue(const std::any&)`, the design tools' key-path predicate.
// Smart enumerations have a codec of their own (names written and read, ASCII case ignored). From a codec,
// BuildRegistration<T> assembles the record of T and of std::optional<T> ("nullopt" when empty). Builders
// are captureless and keep no state. UI thread only, as the serializer is.

#include <any>
#include <optional>
#include <string>
#include <utility>

#include "properties/property_serializer.h"

namespace Util::Registration {

template <class T>
struct PropertyCodec;

/// An empty optional's text; only these exact bytes read as empty.
inline constexpr const char* kNullOptText = "nullopt";

template <class E>
requires Detail::SmartEnumeration<E>
struct PropertyCodec<E> {
    static std::optional<std::string> Write(const E& value) {
        const char* name = E::NameOf(static_cast<typename E::UnderlyingType>(value));
        if (name == nullptr) return std::nullopt;
        return std::string(name);
    }
    static std::optional<E> Read(const std::string& text) { return E::FromName(std::string_view(text)); }
};

[[nodiscard]] inline std::string AsStdString(std::string text) {
    return text;
}
[[nodiscard]] inline std::string AsStdString(const String& text) {
    return text.ToStdString();
}

/// A plain codec over a writer and a reader of the text forms (either of String or std::string); the text is
/// handed over unchanged.
template <class T, auto write, auto read>
struct TextCodec {
    static std::optional<std::string> Write(const T& value) { return AsStdString(write(value)); }
    static std::optional<T> Read(const std::string& text) { return read(text); }
};

namespace Detail {

template <class T>
concept KeepsScratch = requires {
    typename PropertyCodec<T>::Scratch;
};

template <class T>
concept HasKeyPathAid = requires(const std::any& value) {
    { PropertyCodec<T>::AcceptsKeyPathValue(value) } -> std::convertible_to<bool>;
};

template <class T>
struct Unwrapped {
    using Type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
    using Type = T;
};
template <class T>
using Inner = typename Unwrapped<T>::Type;

// The context a codec of T reads with, or null when the serializer passed none of its type.
template <class T>
[[nodiscard]] const typename PropertyCodec<T>::Context* ContextOf(const std::any& context) {
    return std::any_cast<typename PropertyCodec<T>::Context>(&context);
}

template <class T>
[[nodiscard]] std::optional<std::string> WriteValue(const T& value, const std::any* scratch) {
    if constexpr (KeepsScratch<T>) {
        // A value set by code has no kept text of its own: nothing to write.
        const auto* kept =
            scratch != nullptr ? std::any_cast<typename PropertyCodec<T>::Scratch>(scratch) : nullptr;
        if (kept == nullptr) return std::nullopt;
        return PropertyCodec<T>::Write(value, *kept);
    } else {
        return PropertyCodec<T>::Write(value);
    }
}

// The reading of T as {scratch, value}, the scratch empty for a plain codec.
template <class T>
[[nodiscard]] std::optional<std::pair<std::any, T>> ReadValue(const std::string& text,
                                                              const std::any& context) {
    if constexpr (KeepsScratch<T>) {
        auto read = PropertyCodec<T>::Read(text, ContextOf<T>(context));
        if (!read) return std::nullopt;
        return std::pair<std::any, T>(std::any(std::move(read->second)), std::move(read->first));
    } else {
        std::optional<T> read = PropertyCodec<T>::Read(text);
        if (!read) return std::nullopt;
        return std::pair<std::any, T>(std::any(), std::move(*read));
    }
}

}  // namespace Detail

/// The record's serializer: no text for a value of another type than T.
template <class T>
[[nodiscard]] std::optional<std::string> SerializeAs(const std::any& value, const std::any& scratch) {
    const T* held = std::any_cast<T>(&value);
    if (held == nullptr) return std::nullopt;
    if constexpr (Util::Detail::kIsStdOptional<T>) {
        using U = typename T::value_type;
        if (!held->has_value()) return std::string(kNullOptText);
        if constexpr (Detail::KeepsScratch<U>) {
            const auto* kept = std::any_cast<std::optional<typename PropertyCodec<U>::Scratch>>(&scratch);
            if (kept == nullptr || !kept->has_value()) return std::nullopt;
            return PropertyCodec<U>::Write(**held, **kept);
        } else {
            return PropertyCodec<U>::Write(**held);
        }
    } else {
        return Detail::WriteValue<T>(*held, &scratch);
    }
}

/// The record's deserializer. An optional reads exactly "nullopt" as empty, with no scratch and no context.
template <class T>
[[nodiscard]] std::optional<PropertyDeserializationResult> DeserializeAs(const std::string& text,
                                                                         const std::any& context) {
    if constexpr (Util::Detail::kIsStdOptional<T>) {
        using U = typename T::value_type;
        if (text == kNullOptText) return PropertyDeserializationResult{std::any(), std::any(T())};
        auto read = Detail::ReadValue<U>(text, context);
        if (!read) return std::nullopt;
        std::any scratch;
        if constexpr (Detail::KeepsScratch<U>)
            scratch = std::optional<typename PropertyCodec<U>::Scratch>(
                std::move(std::any_cast<typename PropertyCodec<U>::Scratch&>(read->first)));
        return PropertyDeserializationResult{std::move(scratch), std::any(T(std::move(read->second)))};
    } else {
        auto read = Detail::ReadValue<T>(text, context);
        if (!read) return std::nullopt;
        return PropertyDeserializationResult{std::move(read->first), std::any(std::move(read->second))};
    }
}

/// The registration record of T (a codec's type or an optional of one).
template <class T>
[[nodiscard]] PropertySerializer::AdvancedTypeRegistrationInfo BuildRegistration() {
    using U = Detail::Inner<T>;
    PropertySerializer::AdvancedTypeRegistrationInfo info;
    info.SetSerializer(&SerializeAs<T>).SetDeserializer(&DeserializeAs<T>);
    if constexpr (Detail::KeepsScratch<U>) info.SetContextType<typename PropertyCodec<U>::Context>();
    info.SetValueReporterBinding<T>();
    // Only a plain enumeration offers its names; its optional form offers none.
    if constexpr (Util::Detail::SmartEnumeration<T>) info.SetDesignAidEnumInfo(T::Names());
    if constexpr (Detail::HasKeyPathAid<U>)
        info.designAidInfo = PropertySerializer::DesignAidKVCPathInfo{&PropertyCodec<U>::AcceptsKeyPathValue};
    return info;
}

/// Files the builder of T in the process's registry while the module loads.
template <class T>
const PropertySerializer::TypeBuilder* RegisterStatic() {
    return PropertySerializer::RegisterStaticType<T>(&BuildRegistration<T>);
}

}  // namespace Util::Registration
