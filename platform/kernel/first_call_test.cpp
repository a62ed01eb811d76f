#include "platform/kernel/first_call.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

// Bound on first call by first_call_test_*.cpp; neither exists in the libraries they name.
extern "C" const char* zlibNoSuchFunction(int);
extern "C" long vn_absent_library_function(long, double);

namespace Platform {
namespace {

TEST(FirstCall, BindsOnTheFirstCallWithTheCallersArgumentsInPlace) {
    const char digits[] = "123456789";
    const auto* bytes = reinterpret_cast<const Bytef*>(digits);
    // Registers only: the CRC-32 check value of the nine digits, and again once the slot is filled.
    EXPECT_EQ(crc32(0, bytes, 9), 0xCBF43926u);
    EXPECT_EQ(crc32(0, bytes, 9), 0xCBF43926u);
    // The version and the stream's size are the seventh and eighth arguments, on the stack: zlib refuses
    // the stream if either arrives changed.
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    EXPECT_NE(stream.state, nullptr);
    EXPECT_EQ(deflateEnd(&stream), Z_OK);
    // A double in and out through the vector registers, an integer beside it.
    EXPECT_EQ(scalbln(0.75, 4), 12.0);
    EXPECT_EQ(scalbln(-3.0, -1), -1.5);
}

TEST(FirstCall, AMissingFunctionOrLibraryReturnsZero) {
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call == 0 ? "first call" : "bound");
        EXPECT_EQ(zlibNoSuchFunction(7), nullptr) << "a function the library lacks";
        EXPECT_EQ(vn_absent_library_function(-5, 2.5), 0) << "a library that cannot be opened";
    }
}

}  // namespace
}  // namespace Platform
