// The decimal separator of the user's locale, as number text shows it (String::FromDouble) and accepts it
// (String::NormalizeNumberText). Read once, on first use, from the locale the environment names; the C
// library's locale is never changed or consulted (the host owns it). Any thread.
#pragma once

#include <atomic>

/// The first byte of the user locale's decimal separator, or '.' when it cannot be read or is not a single
/// ASCII byte (half a UTF-8 character would make every number text ill-formed).
[[nodiscard]] char UserDecimalSeparator() noexcept;

namespace Util {

/// The separator UserDecimalSeparator would report for a named locale ("" is the user's, from the
/// environment), with the same fallback to '.'.
[[nodiscard]] char DecimalSeparatorOfLocale(const char* localeName) noexcept;

/// TEST ONLY: makes UserDecimalSeparator return `separator` while it lives, on every thread; the previous
/// value comes back at the end of the scope. Production code never uses it.
class ScopedDecimalSeparatorOverride {
public:
    explicit ScopedDecimalSeparatorOverride(char separator) noexcept;
    ~ScopedDecimalSeparatorOverride();
    ScopedDecimalSeparatorOverride(const ScopedDecimalSeparatorOverride&) = delete;
    ScopedDecimalSeparatorOverride& operator=(const ScopedDecimalSeparatorOverride&) = delete;

private:
    char previous;
};

}  // namespace Util
