/*
 * Checks the separator of named locales, the one taken from the environment, and the scoped
 * override.
 */
#include "vnbase/util/user_decimal_separator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(UserDecimalSeparator, ReadsTheLocaleItem) {
    struct LocaleCase {
        const char* locale;
        char expected;
    };
    // The first row needs de_DE.UTF-8 installed; without it the fallback '.' fails the
    // expectation.
    const LocaleCase cases[] = {
        {"de_DE.UTF-8", ','}, {"C", '.'}, {"xx_NOWHERE.UTF-8", '.'},  // a locale that cannot be loaded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(Util::DecimalSeparatorOfLocale(c.locale), c.expected);
    }
}

// The value is read once per process, so the environment is set in a fresh child process.
TEST(UserDecimalSeparatorDeathTest, ComesFromTheEnvironmentsLocale) {
    // This style runs the binary anew for each child, so no earlier test has filled the cached
    // separator.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto readWith = [](const char* locale) {
        setenv("LC_ALL", locale, 1);
        // The exit status carries the character: ',' is 44 and '.' is 46.
        std::exit(UserDecimalSeparator());
    };
    EXPECT_EXIT(readWith("de_DE.UTF-8"), ::testing::ExitedWithCode(','), "");
    EXPECT_EXIT(readWith("C"), ::testing::ExitedWithCode('.'), "");
    EXPECT_EXIT(readWith("xx_NOWHERE.UTF-8"), ::testing::ExitedWithCode('.'), "");
}

TEST(UserDecimalSeparator, OverrideLastsForItsScope) {
    const char original = UserDecimalSeparator();
    {
        const Util::ScopedDecimalSeparatorOverride outer(',');
        EXPECT_EQ(UserDecimalSeparator(), ',');
        {
            const Util::ScopedDecimalSeparatorOverride inner(';');
            EXPECT_EQ(UserDecimalSeparator(), ';');
        }
        // The inner scope must restore ',' and not the original value.
        EXPECT_EQ(UserDecimalSeparator(), ',');
    }
    EXPECT_EQ(UserDecimalSeparator(), original);
}

}  // namespace
