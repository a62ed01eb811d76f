/*
 * Exercises the byte stream from its exact byte layout to its behaviour on short or shrunken data.
 * Most tests insert values or start from given bytes, then compare the contents, the position or
 * the message of the exception. What a failed call leaves behind is checked too, because callers
 * may go on using the stream and the target.
 */
#include "vnbase/util/byte_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vnbase/util/data_stream_test_support.h"
#include "vnbase/util/exception.h"

namespace {

using Util::ByteStream;
using Bytes = std::vector<uint8_t>;

TEST(ByteStream, ByteOrders) {
    struct Case {
        int32_t order;
        Bytes bytes;
    };
    // Orders 0 and 1 put the low byte first, while 2 and 7 put the high byte first. The value has
    // four different bytes, so any misplaced one shows.
    const Case cases[] = {{0, {0x32, 0x41, 0x13, 0x34}},
                          {1, {0x32, 0x41, 0x13, 0x34}},
                          {2, {0x34, 0x13, 0x41, 0x32}},
                          {7, {0x34, 0x13, 0x41, 0x32}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        ByteStream stream;
        stream.SetByteOrder(c.order);
        stream << 0x34134132u;
        EXPECT_EQ(stream.Data(), c.bytes);
        stream.Seek(0);
        EXPECT_EQ(stream.ExtractUInt(), 0x34134132u);
    }
}

// Every scalar width, both orders, read back through the value forms.
TEST(ByteStream, EveryScalarRoundTrips) {
    for (const int32_t order : {0, 2}) {
        SCOPED_TRACE(order);
        ByteStream stream;
        stream.SetByteOrder(order);
        // The extractions below must follow this sequence exactly, since the stream stores no type
        // marks.
        stream << 1.5 << -2.25f << 4000000000ul << -7l << 0x0123456789ABCDEFull << -5ll << 9u << -9
               << static_cast<unsigned short>(65535) << static_cast<short>(-2)
               << static_cast<unsigned char>(200) << static_cast<signed char>(-3) << 'z' << true;
        // The third and fourth terms are the two long values, which take 4 bytes each whatever the
        // platform's width; the sum is 52.
        EXPECT_EQ(stream.GetSize(), 8u + 4 + 4 + 4 + 8 + 8 + 4 + 4 + 2 + 2 + 1 + 1 + 1 + 1);
        stream.Seek(0);
        EXPECT_EQ(stream.ExtractDouble(), 1.5);
        EXPECT_EQ(stream.ExtractFloat(), -2.25f);
        EXPECT_EQ(stream.ExtractULong(), 4000000000ul);
        EXPECT_EQ(stream.ExtractLong(), -7l);
        EXPECT_EQ(stream.ExtractUInt64(), 0x0123456789ABCDEFull);
        EXPECT_EQ(stream.ExtractInt64(), -5ll);
        EXPECT_EQ(stream.ExtractUInt(), 9u);
        EXPECT_EQ(stream.ExtractInt(), -9);
        EXPECT_EQ(stream.ExtractUShort(), 65535);
        EXPECT_EQ(stream.ExtractShort(), -2);
        EXPECT_EQ(stream.ExtractUChar(), 200);
        EXPECT_EQ(stream.ExtractSChar(), -3);
        EXPECT_EQ(stream.ExtractChar(), 'z');
        EXPECT_TRUE(stream.ExtractBool());
        EXPECT_TRUE(stream.AtEnd());
    }
}

TEST(ByteStream, LongTakesFourBytesAndMustFit) {
    ByteStream stream;
    stream << -1l;
    EXPECT_EQ(stream.Data(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // 0x100000000 is 2 to the power of 32, the first value that needs a 33rd bit. Both the signed
    // and the unsigned form must refuse it rather than store its low half, which is zero.
    EXPECT_EQ(ThrownMessage([&] { stream << 0x100000000l; }),
              "Can't insert 4294967296: it does not fit in 4 bytes");
    EXPECT_EQ(ThrownMessage([&] { stream << 0x100000000ul; }),
              "Can't insert 4294967296: it does not fit in 4 bytes");
    // Still the four bytes of the -1: the refused inserts wrote nothing.
    EXPECT_EQ(stream.GetSize(), 4u);
}

TEST(ByteStream, BoolFromAnyNonZeroByte) {
    // Reading accepts 7 as true, whereas writing true gives exactly 1, so a bool read and written
    // again may change its byte.
    ByteStream stream(Bytes{7, 0});
    EXPECT_TRUE(stream.ExtractBool());
    EXPECT_FALSE(stream.ExtractBool());
    ByteStream out;
    out << true;
    EXPECT_EQ(out.Data(), Bytes{1});
}

TEST(ByteStream, ShortDataThrowsAndKeepsTheTarget) {
    ByteStream stream(Bytes{1, 2, 3});
    unsigned int value = 5;
    EXPECT_EQ(ThrownMessage([&] { stream >> value; }), "Can't extract 4 bytes at position 0, total size 3");
    EXPECT_EQ(value, 5u);
    // The failed read consumed nothing, so this one starts at the first byte: 1 and 2 with the low
    // byte first make 0x0201, and one byte remains.
    EXPECT_EQ(stream.ExtractUShort(), 0x0201);
    EXPECT_FALSE(stream.AtEnd());
    EXPECT_EQ(stream.GetRemaining(), 1u);

    ByteStream bigEndian(Bytes{1, 2, 3});
    bigEndian.SetByteOrder(2);
    EXPECT_EQ(bigEndian.ExtractUShort(), 0x0102);
}

TEST(ByteStream, Strings) {
    ByteStream stream;
    stream.InsertString(String("abc"));
    EXPECT_EQ(stream.Data(), (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));

    ByteStream bare;
    // Without the length only the characters reach the data.
    bare.SetWriteStringLength(0);
    bare.InsertString(String("abc"));
    EXPECT_EQ(bare.Data(), (Bytes{'a', 'b', 'c'}));

    ByteStream bigEndian;
    bigEndian.SetByteOrder(2);
    bigEndian.InsertString(String("ab"));
    EXPECT_EQ(bigEndian.Data(), (Bytes{0, 0, 0, 2, 'a', 'b'}));  // the count follows the byte order

    // Null and empty strings both write a zero count and no characters, so the difference is lost
    // and both come back null. The "x" shows that the target really is reset.
    for (const String& empty : {String(), String("")}) {
        ByteStream roundTrip;
        roundTrip.InsertString(empty);
        roundTrip.Seek(0);
        String read("x");
        roundTrip.ExtractString(read);
        EXPECT_TRUE(read.IsNull());
    }

    // The count covers the zero byte and the 'b' behind it: the text ends at the zero, yet the
    // stream ends up past all three characters.
    ByteStream nul(Bytes{3, 0, 0, 0, 'a', 0, 'b'});
    String text;
    nul.ExtractString(text);
    EXPECT_EQ(text, "a");
    EXPECT_TRUE(nul.AtEnd());
}

TEST(ByteStream, StringLengthLimit) {
    // Low byte first this is 0x00030D40, or 200000, the largest length accepted; the next block
    // raises it by one. All the characters are present in both, so only the limit can cause the
    // refusal.
    Bytes atLimit = {0x40, 0x0D, 0x03, 0x00};  // 200000
    atLimit.resize(4 + 200000, 'q');
    ByteStream accepted(atLimit);
    String text;
    accepted.ExtractString(text);
    EXPECT_EQ(text.Length(), 200000u);

    Bytes overLimit = {0x41, 0x0D, 0x03, 0x00};  // 200001
    overLimit.resize(4 + 200001, 'q');
    ByteStream refused(overLimit);
    String target("kept");
    EXPECT_EQ(ThrownMessage([&] { refused.ExtractString(target); }), "Improbable string length 200001");
    EXPECT_TRUE(target.IsNull());  // this stream clears the target first

    // A plausible length with a single character behind it passes the limit and fails on the bytes
    // that remain.
    ByteStream cut(Bytes{5, 0, 0, 0, 'a'});
    EXPECT_EQ(ThrownMessage([&] { cut.ExtractString(target); }), "Can't read string of length 5");
}

TEST(ByteStream, BlocksAndRawBytes) {
    ByteStream stream(Bytes{1, 2, 3});
    Bytes five(5, 9);
    // The failed block read empties its vector but does not move the position, so the two reads
    // after the failures still get 1, 2 and then 3.
    EXPECT_EQ(ThrownMessage([&] { stream.ExtractBytes(five); }), "Can't read 5 bytes");
    EXPECT_TRUE(five.empty());
    uint8_t raw[4] = {};
    EXPECT_EQ(ThrownMessage([&] { stream.ReadRaw(4, raw); }), "Can't read 4 bytes");
    Bytes two(2);
    stream.ExtractBytes(two);
    EXPECT_EQ(two, (Bytes{1, 2}));
    stream.ReadRaw(1, raw);
    EXPECT_EQ(raw[0], 3);

    // From position 1 the three bytes replace 2 and 3 and add one more; the raw write then
    // continues at position 4.
    stream.Seek(1);
    stream.InsertBytes(Bytes{7, 8, 9});  // overwrites, then grows
    stream.WriteRaw(1, "x");
    EXPECT_EQ(stream.Data(), (Bytes{1, 7, 8, 9, 'x'}));
}

TEST(ByteStream, SeekStaysInsideTheData) {
    ByteStream stream(Bytes(4));
    // The end itself is a legal position, the one where the next write appends.
    stream.Seek(4);
    EXPECT_TRUE(stream.AtEnd());
    stream.Seek(2);
    stream.Skip(2);
    EXPECT_EQ(stream.GetPosition(), 4u);
    EXPECT_EQ(ThrownMessage([&] { stream.Seek(5); }), "Can't seek to 5, total size 4");
    // The low 32 bits of this target are 2, which lies inside the data; the refusal shows that the
    // comparison uses the full 64 bits.
    EXPECT_EQ(ThrownMessage([&] { stream.Seek(0x100000002ull); }), "Can't seek to 4294967298, total size 4");
    // From position 4 the sum is 4 + 4294967295 = 4294967299. In 32 bits it would wrap to 3 and
    // move backwards unnoticed.
    EXPECT_EQ(ThrownMessage([&] { stream.Skip(0xFFFFFFFFu); }), "Can't seek to 4294967299, total size 4");
    EXPECT_EQ(stream.GetPosition(), 4u);

    ByteStream empty;
    EXPECT_THROW(empty.Seek(10), Util::Exception::DataStreamIO);
    // A refused seek must not grow the vector.
    EXPECT_EQ(empty.GetSize(), 0u);
}

TEST(ByteStream, RemainingNeverWrapsWhenTheOwnerShrinksTheData) {
    ByteStream stream(Bytes(8));
    stream.Seek(6);
    // Leaves position 6 behind a size of 2, where an unsigned 2 - 6 would report a huge remainder
    // and let the read below run past the data.
    stream.Data().resize(2);
    EXPECT_EQ(stream.GetRemaining(), 0u);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_THROW(stream.ExtractUChar(), Util::Exception::DataStreamIO);
}

TEST(ByteStream, SkipMovesFromThePosition) {
    ByteStream stream(Bytes(8));
    stream.Seek(2);
    // Relative to the current position: 2 + 4 = 6, not 4.
    stream.Skip(4);
    EXPECT_EQ(stream.GetPosition(), 6u);
}

}  // namespace
