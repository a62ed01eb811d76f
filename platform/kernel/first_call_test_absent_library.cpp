// A function of a library no machine has, for the first-call test.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_TEST_ABSENT_FUNCTIONS(X) X(vn_absent_library_function)
// clang-format on

VN_FIRST_CALL_LIBRARY("libvn-absent-library.so.0", VN_TEST_ABSENT_FUNCTIONS)
