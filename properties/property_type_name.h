#pragma once

// Type names of registered value types: a named type has a literal name (a specialisation of
// PropertyTypeName), a smart enumeration is "Enum: " and its own name, an optional is "Optional: " and the
// name of its value type. Included by property_serializer.h; not on its own.

#include <optional>
#include <string>

namespace Util {

/// Specialised by the unit that registers T: `static constexpr const char* kName`.
template <class T>
struct PropertyTypeName;

namespace Detail {

template <class T>
inline constexpr bool kIsStdOptional = false;
template <class T>
inline constexpr bool kIsStdOptional<std::optional<T>> = true;

template <class T>
concept SmartEnumeration = requires {
    { T::kTypeName } -> std::convertible_to<const char*>;
    T::Names();
};

}  // namespace Detail

template <class T>
std::string PropertySerializer::TypeName() {
    if constexpr (Detail::kIsStdOptional<T>) {
        return "Optional: " + TypeName<typename T::value_type>();
    } else if constexpr (Detail::SmartEnumeration<T>) {
        return std::string("Enum: ") + T::kTypeName;
    } else {
        return std::string(PropertyTypeName<T>::kName);
    }
}

}  // namespace Util
