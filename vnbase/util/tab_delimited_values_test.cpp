/*
 * Runs the parser over tables of whole inputs, one for text that parses and one for text that must
 * throw. The first compares the counts and each field in order; the second checks the message and
 * the parts of the description that name the source and the exception type.
 */
#include "vnbase/util/tab_delimited_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vnbase/util/exception.h"

namespace {

using Util::TabDelimitedValues;

TabDelimitedValues ParseText(const std::string& text) {
    return TabDelimitedValues::Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct TableCase {
    const char* name;
    std::string text;
    uint32_t records;
    uint32_t fields;
    std::vector<std::string> values;
};

const std::vector<std::string> kNine = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};

// In the row with the short line, the first field of the second record runs on to the next TAB and
// so becomes "d\ne". The NUL row passes its length of 6, since a plain literal would end at the
// NUL.
const TableCase kTableCases[] = {
    {"final line break", "a\tb\tc\nd\te\tf\ng\th\ti\n", 3, 3, kNine},
    {"no final line break", "a\tb\tc\nd\te\tf\ng\th\ti", 3, 3, kNine},
    {"CR LF and blank lines end records alike", "a\tb\tc\r\nd\te\tf\r\n\r\ng\th\ti\r\n", 3, 3, kNine},
    {"surplus field stays in the last one", "a\tb\tc\nd\te\tf\tg\n", 2, 3, {"a", "b", "c", "d", "e", "f\tg"}},
    {"short line borrows from the next", "a\tb\tc\nd\ne\tf\tg\n", 2, 3, {"a", "b", "c", "d\ne", "f", "g"}},
    {"single field", "alone", 1, 1, {"alone"}},
    {"empty input", "", 0, 0, {}},
    {"field ends at NUL", std::string("a\0x\tb\n", 6), 1, 2, {"a", "b"}},
    {"empty fields", "\t\n", 1, 2, {"", ""}},
};

TEST(TabDelimitedValues, ParsesRecords) {
    for (const auto& c : kTableCases) {
        SCOPED_TRACE(c.name);
        const TabDelimitedValues table = ParseText(c.text);
        EXPECT_EQ(table.recordCount, c.records);
        EXPECT_EQ(table.fieldsPerRecord, c.fields);
        // ASSERT, because the loop below would read past the end of a shorter list.
        ASSERT_EQ(table.values.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(table.values[i].Utf8(), c.values[i]) << i;
    }
}

TEST(TabDelimitedValues, HostParameterMapShape) {
    const TabDelimitedValues table = ParseText("Amount\tTessaly\tAMOUNT\r\nBypass\tTessaly\tBYPASS");
    EXPECT_EQ(table.recordCount, 2u);
    // Field f of record r is at r * fieldsPerRecord + f, so the second record starts at 1 * 3 + 0
    // = 3 and its last field is at 5.
    EXPECT_EQ(table.values[3], "Bypass");
    EXPECT_EQ(table.values[5], "BYPASS");
}

struct FailureCase {
    const char* name;
    const char* text;
    const char* message;
};

// The first row uses up its data after the TAB and fails the check behind the loop; the second
// finds no TAB after "d" and fails inside it.
const FailureCase kFailureCases[] = {
    {"ends right after a tab", "a\tb\tc\nd\t", "Last record did not contain the right amount of fields"},
    {"last record lacks a tab", "a\tb\tc\nd", "Expected tab, hit end of data"},
};

TEST(TabDelimitedValues, MalformedInputThrows) {
    for (const auto& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        try {
            (void)ParseText(c.text);
            // Reports input that parsed without an exception, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "parsed";
        } catch (const Util::Exception::TabDelimitedValuesParse& e) {
            EXPECT_EQ(e.GetMessage(), c.message);
            const std::string description = e.GetDescription().Utf8();
            EXPECT_NE(description.find("\tvnbase/util/tabdelimitedvalues ("), std::string::npos)
                << description;
            EXPECT_TRUE(description.ends_with("\nTabDelimitedValuesParse\n"));
        }
    }
}

}  // namespace
