#pragma once

// The value type of every saved state: one scalar, text, byte block, array of typed values or dictionary of
// typed values by name, nested to any depth. Values copy and move as whole trees.

#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vnbase/util/string.h"

namespace Util {

struct TypedValue;
using TypedValueArray = std::vector<TypedValue>;
using TypedValueDictionary = std::map<String, TypedValue>;  // keys ordered byte-wise

namespace Detail {

// Owns one nested container on the heap, so that a TypedValue can hold containers of TypedValue. Copies are
// deep. A moved-from holder may only be assigned or destroyed.
template <class T>
class Indirect {
public:
    Indirect() : held(std::make_unique<T>()) {}
    Indirect(T value)
        : held(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit, like the container
    Indirect(const Indirect& other) : held(std::make_unique<T>(*other.held)) {}
    Indirect(Indirect&&) noexcept = default;
    Indirect& operator=(const Indirect& other) {
        if (this != &other) held = std::make_unique<T>(*other.held);
        return *this;
    }
    Indirect& operator=(Indirect&&) noexcept = default;
    ~Indirect() = default;

    [[nodiscard]] T& operator*() noexcept { return *held; }
    [[nodiscard]] const T& operator*() const noexcept { return *held; }
    [[nodiscard]] T* operator->() noexcept { return held.get(); }
    [[nodiscard]] const T* operator->() const noexcept { return held.get(); }

    friend bool operator==(const Indirect& a, const Indirect& b) { return *a.held == *b.held; }

private:
    std::unique_ptr<T> held;
};

using TypedValueVariant = std::variant<uint32_t, int32_t, float, bool, String, std::vector<uint8_t>,
                                       Indirect<TypedValueArray>, Indirect<TypedValueDictionary>>;

}  // namespace Detail

/// The variant's index is the kind: 0 UInt, 1 Int, 2 Float, 3 Bool, 4 String, 5 bytes, 6 array, 7 dictionary.
/// A default value is the unsigned 0.
struct TypedValue : Detail::TypedValueVariant {
    using Detail::TypedValueVariant::TypedValueVariant;
    using Detail::TypedValueVariant::operator=;

    TypedValue() = default;
    TypedValue(TypedValueArray array) : Detail::TypedValueVariant(std::in_place_index<6>, std::move(array)) {}
    TypedValue(TypedValueDictionary dictionary)
        : Detail::TypedValueVariant(std::in_place_index<7>, std::move(dictionary)) {}

    /// The alternative of type T (TypedValueArray and TypedValueDictionary included), or nullptr.
    template <class T>
    [[nodiscard]] const T* Get() const noexcept {
        if constexpr (std::is_same_v<T, TypedValueArray> || std::is_same_v<T, TypedValueDictionary>) {
            const auto* held = std::get_if<Detail::Indirect<T>>(&Variant());
            return held != nullptr ? &**held : nullptr;
        } else {
            return std::get_if<T>(&Variant());
        }
    }
    template <class T>
    [[nodiscard]] T* Get() noexcept {
        return const_cast<T*>(std::as_const(*this).Get<T>());
    }

    [[nodiscard]] const Detail::TypedValueVariant& Variant() const noexcept { return *this; }
    [[nodiscard]] Detail::TypedValueVariant& Variant() noexcept { return *this; }
};

}  // namespace Util
