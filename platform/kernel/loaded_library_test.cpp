/*
 * Looks up symbols in a library that opens and in one that does not, checking that failed lookups
 * yield null.
 */
#include "platform/kernel/loaded_library.h"

#include <cmath>

#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(LoadedLibrary, FindsWhatAnOpenLibraryHasAndNothingElse) {
    const LoadedLibrary maths = LoadedLibrary::Open("libm.so.6");
    ASSERT_TRUE(maths.IsOpen());
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(maths.Find(cosine, "cos"));
    EXPECT_EQ(cosine(0.0), 1.0);

    // Starts non-null, so a null afterwards can only have been written by Find.
    double (*missing)(double) = &std::sqrt;
    EXPECT_FALSE(maths.Find(missing, "no_such_function_here"));
    EXPECT_EQ(missing, nullptr) << "a missing symbol leaves no stale pointer behind";
}

TEST(LoadedLibrary, AMissingLibraryIsEmpty) {
    const LoadedLibrary none = LoadedLibrary::Open("libno-such-library.so.0");
    EXPECT_FALSE(none.IsOpen());
    int stale = 0;
    // Find also takes pointers to variables; here it must clear one without any library open.
    int* variable = &stale;
    EXPECT_FALSE(none.Find(variable, "anything"));
    EXPECT_EQ(variable, nullptr);
    EXPECT_EQ(none.Symbol("anything"), nullptr);
}

}  // namespace
}  // namespace Platform
