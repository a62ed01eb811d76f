// libm's scalbln for the first-call test, bound through libm rather than the test's own link of it.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_TEST_MATHS_FUNCTIONS(X) X(scalbln)
// clang-format on

VN_FIRST_CALL_LIBRARY("libm.so.6", VN_TEST_MATHS_FUNCTIONS)
