#include "vnbase/util/user_decimal_separator.h"

#include <gtest/gtest.h>

namespace {

TEST(UserDecimalSeparator, ReadsTheLocaleItem) {
    struct LocaleCase {
        const char* locale;
        char expected;
    };
    const LocaleCase cases[] = {
        {"de_DE.UTF-8", ','}, {"C", '.'}, {"xx_NOWHERE.UTF-8", '.'},  // a locale that cannot be loaded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(Util::DecimalSeparatorOfLocale(c.locale), c.expected);
    }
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
        EXPECT_EQ(UserDecimalSeparator(), ',');
    }
    EXPECT_EQ(UserDecimalSeparator(), original);
}

}  // namespace
