/*
 * Checks SubstituteArgs by comparing whole results for a table of patterns that share one argument
 * list, then for two calls outside the table: a number turned into text, and a default-constructed
 * pattern with no arguments, whose result must still not be null.
 */
#include "ui/widgets/basic/text_template.h"

#include <gtest/gtest.h>

namespace UI {
namespace {

struct SubstituteCase {
    const char* name;
    const char* pattern;
    const char* expected;
};

// Arguments for every row: "Gain", "%2" (an argument that looks like a placeholder), " dB".
const SubstituteCase kSubstituteCases[] = {
    {"undo text", "%1: %3", "Gain:  dB"},
    {"an argument is not substituted again", "%1=%2%3", "Gain=%2 dB"},
    {"missing argument stays", "%4 and %1", "%4 and Gain"},
    {"zero is no argument", "%0", "%0"},
    {"lone percent and percent before a letter", "100% %x", "100% %x"},
    {"multi-digit index naming nothing", "%12", "%12"},
    {"huge index does not wrap onto an argument", "%18446744073709551617", "%18446744073709551617"},
};

TEST(SubstituteArgs, ReplacesEachPlaceholderOnce) {
    for (const auto& c : kSubstituteCases) {
        SCOPED_TRACE(c.name);
        // The huge index is 2^64 + 1, so 64-bit arithmetic that wrapped would turn it into 1 and
        // give "Gain".
        EXPECT_EQ(SubstituteArgs(c.pattern, {String("Gain"), String("%2"), String(" dB")}), String(c.expected));
    }
    EXPECT_EQ(SubstituteArgs("Text %1", {String::FromInt(0)}), String("Text 0"));
    EXPECT_FALSE(SubstituteArgs(String(), {}).IsNull());
}

}  // namespace
}  // namespace UI
