// The zlib functions the first-call test calls (integer arguments, two of them on the stack) and one zlib
// lacks. The test does not link zlib.

#include "platform/kernel/first_call.h"

// clang-format off
#define VN_TEST_ZLIB_FUNCTIONS(X) X(crc32) X(deflateInit2_) X(deflateEnd) X(zlibNoSuchFunction)
// clang-format on

VN_FIRST_CALL_LIBRARY("libz.so.1", VN_TEST_ZLIB_FUNCTIONS)
