// Test helper: checks a String against an expected text, where nullptr stands for a null String and ""
// for an empty, non-null one.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "vnbase/util/string.h"

inline void ExpectText(const String& actual, const char* expected) {
    if (expected == nullptr) {
        EXPECT_TRUE(actual.IsNull()) << "expected (null), got \"" << actual << "\"";
        EXPECT_TRUE(actual.IsEmpty());
        return;
    }
    EXPECT_FALSE(actual.IsNull()) << "expected \"" << expected << "\", got (null)";
    EXPECT_EQ(actual.Utf8(), std::string_view(expected));
}
