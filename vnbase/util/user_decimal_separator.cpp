/*
 * Answers from the test override if one is set, otherwise from a separator read once from the
 * environment's locale and cached.
 */
#include "vnbase/util/user_decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

namespace {

// 0 when no test override is active.
std::atomic<char> testOverride{0};

}  // namespace

char Util::DecimalSeparatorOfLocale(const char* localeName) noexcept {
    // newlocale reads the environment for "" without touching the process locale, unlike setlocale.
    const locale_t locale = newlocale(LC_NUMERIC_MASK, localeName, locale_t{});
    if (locale == locale_t{}) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    // Copied out before freelocale, since the string may belong to the locale.
    const char first = radix != nullptr ? radix[0] : '\0';
    freelocale(locale);
    const auto byte = static_cast<unsigned char>(first);
    // A comma (0x2C) passes; a UTF-8 lead byte such as 0xD9 gives '.'.
    return byte != 0 && byte < 0x80 ? first : '.';
}

char UserDecimalSeparator() noexcept {
    // Tested before the cache, so a forced value never ends up in it.
    if (const char forced = testOverride.load(std::memory_order_relaxed); forced != 0) return forced;
    static const char separator = Util::DecimalSeparatorOfLocale("");
    return separator;
}

// Keeping the old value lets nested overrides unwind in reverse order.
Util::ScopedDecimalSeparatorOverride::ScopedDecimalSeparatorOverride(char separator) noexcept
    : previous(testOverride.exchange(separator, std::memory_order_relaxed)) {}

Util::ScopedDecimalSeparatorOverride::~ScopedDecimalSeparatorOverride() {
    testOverride.store(previous, std::memory_order_relaxed);
}
