#pragma once

// A value with a valid flag, as text readers return it. A plain value converted to it is valid; a reader that
// fails returns an invalid one holding its fallback, so a property can keep "what was read" either way.

#include <utility>

template <class T>
class checked_value {
public:
    /// Invalid, holding T's default value.
    checked_value() = default;
    /// Valid. Implicit: a plain value stands for a valid checked one wherever one is expected.
    checked_value(T value) : value(std::move(value)), valid(true) {}  // NOLINT: implicit on purpose

    /// Invalid, holding `fallback`.
    [[nodiscard]] static checked_value Invalid(T fallback = T{}) {
        checked_value result;
        result.value = std::move(fallback);
        return result;
    }

    [[nodiscard]] bool IsValid() const noexcept { return valid; }
    /// The value read, or the fallback of an invalid one.
    [[nodiscard]] const T& Value() const noexcept { return value; }
    [[nodiscard]] T& Value() noexcept { return value; }

    [[nodiscard]] friend bool operator==(const checked_value&, const checked_value&) = default;

private:
    T value{};
    bool valid = false;
};
