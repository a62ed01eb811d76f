/*
 * Runs FileStream against one scratch file, either written by the stream itself or filled
 * beforehand with chosen bytes. The tests cover round trips in two byte orders, the end-of-file
 * rule, positions, and the messages thrown when a transfer is cut short or refused. They also
 * check that a failed extraction keeps the old value of its target.
 */
#include "vnbase/util/file_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vnbase/util/data_stream_test_support.h"
#include "vnbase/util/exception.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace {

using Util::File;
using Util::FileStream;

// One fixed file name is shared by the helpers, so what a stream writes can be checked as raw
// bytes or reopened for reading.
class FileStreamTest : public ::testing::Test {
protected:
    void Put(const std::string& bytes) const { scratch.Put("stream", bytes); }
    [[nodiscard]] std::string Contents() const { return scratch.Contents("stream"); }
    [[nodiscard]] FilePath Path() const { return scratch.PathOf("stream"); }

    ScratchFolder scratch;
};

TEST_F(FileStreamTest, MissingFileThrowsWithTheErrorMessage) {
    EXPECT_EQ(ThrownMessage([&] { FileStream stream(Path(), File::OpenMode::Read); }),
              "Can't open file: Error opening file");
}

TEST_F(FileStreamTest, WritesAndReadsBothByteOrders) {
    {
        // The inner block destroys the writer, which closes the file before its contents are read
        // below.
        FileStream out(Path(), File::OpenMode::Write | File::OpenMode::Truncate);
        out << 0x34134132u;
        out.SetByteOrder(2);
        out << 0x34134132u << -7l << 2.5;
        out.SetByteOrder(0);
        out.InsertString(String("abc"));
        out.InsertString(String());
        out.InsertBytes({1, 2});
        out.WriteRaw(1, "z");
    }
    // The same number appears in both orders: 0x34134132 is stored as 32 41 13 34 under order 0
    // and as 34 13 41 32 under order 2.
    EXPECT_EQ(Contents().substr(0, 8), std::string("\x32\x41\x13\x34\x34\x13\x41\x32", 8));
    FileStream in(Path(), File::OpenMode::Read);
    EXPECT_EQ(in.ExtractUInt(), 0x34134132u);
    // The order is not recorded in the data, so the reader has to switch at the same points as the
    // writer did.
    in.SetByteOrder(2);
    EXPECT_EQ(in.ExtractUInt(), 0x34134132u);
    EXPECT_EQ(in.ExtractLong(), -7l);
    EXPECT_EQ(in.ExtractDouble(), 2.5);
    in.SetByteOrder(0);
    String text;
    in.ExtractString(text);
    EXPECT_EQ(text, "abc");
    in.ExtractString(text);
    // The null string was written as a bare zero count, which comes back as null.
    EXPECT_TRUE(text.IsNull());
    // InsertBytes stores no count, so the reader must size the vector itself.
    std::vector<uint8_t> two(2);
    in.ExtractBytes(two);
    EXPECT_EQ(two, (std::vector<uint8_t>{1, 2}));
    char z = 0;
    in.ReadRaw(1, &z);
    EXPECT_EQ(z, 'z');
    // Nothing is left over, so the reads consumed exactly what the writes produced.
    EXPECT_EQ(in.GetRemaining(), 0u);
}

TEST_F(FileStreamTest, AtEndOnlyAfterAReadPastTheEnd) {
    Put("ab");
    FileStream in(Path(), File::OpenMode::Read);
    EXPECT_EQ(in.ExtractChar(), 'a');
    EXPECT_EQ(in.ExtractChar(), 'b');
    // Both bytes have been consumed, but no read has yet asked for more than there was.
    EXPECT_FALSE(in.AtEnd());
    char target = 'q';
    EXPECT_EQ(ThrownMessage([&] { in >> target; }),
              "Can't extract q: Attempt to read 1 bytes, only read 0 bytes");  // names the value it kept
    EXPECT_EQ(target, 'q');
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(FileStreamTest, FailuresNameWhatFailed) {
    // The first four bytes are a count in low-byte-first order, 0x00030D41 or 200001. The explicit
    // length 4 keeps the zero byte, which would otherwise end the literal.
    Put(std::string("\x41\x0D\x03\x00", 4) + "xy");
    FileStream in(Path(), File::OpenMode::Read);
    String target("kept");
    EXPECT_EQ(ThrownMessage([&] { in.ExtractString(target); }), "Improbable string length 200001");
    EXPECT_EQ(target, "kept");  // this stream leaves the target alone

    in.Seek(0);
    in.SetByteOrder(2);  // now the count reads as 0x410D0300, still improbable
    EXPECT_THROW(in.ExtractString(target), Util::Exception::DataStreamIO);
    in.SetByteOrder(0);

    // Position 4 lies just after the count, where the two bytes "xy" remain. A short read consumes
    // them, so the seek is repeated before the next attempt.
    in.Seek(4);
    std::vector<uint8_t> five(5);
    EXPECT_EQ(ThrownMessage([&] { in.ExtractBytes(five); }),
              "Can't extract 5 bytes: Attempt to read 5 bytes, only read 2 bytes");
    in.Seek(4);
    char raw[3];
    EXPECT_EQ(ThrownMessage([&] { in.ReadRaw(3, raw); }),
              "Can't read 3 bytes: Attempt to read 3 bytes, only read 2 bytes");
    int value = -4;
    in.Seek(4);
    EXPECT_EQ(ThrownMessage([&] { in >> value; }),
              "Can't extract -4: Attempt to read 4 bytes, only read 2 bytes");

    // A write to a stream opened for reading fails at once.
    EXPECT_EQ(ThrownMessage([&] { in << 12; }),
              "Can't insert 12: Attempt to write 4 bytes, only wrote 0 bytes");
    EXPECT_EQ(ThrownMessage([&] { in.InsertBytes({1}); }),
              "Can't insert 1 bytes: Attempt to write 1 bytes, only wrote 0 bytes");
    EXPECT_EQ(ThrownMessage([&] { in.WriteRaw(2, "ab"); }),
              "Can't write 2 bytes: Attempt to write 2 bytes, only wrote 0 bytes");
    // Switches the count off, so that the text itself is the first write to fail and gets named in
    // the message.
    in.SetWriteStringLength(0);
    EXPECT_EQ(ThrownMessage([&] { in.InsertString(String("hey")); }),
              "Can't insert hey: Attempt to write 3 bytes, only wrote 0 bytes");
}

TEST_F(FileStreamTest, CutStringLeavesTheTarget) {
    // A count of 5 is plausible and passes the length check, so the failure comes later, when just
    // two bytes follow.
    Put(std::string("\x05\x00\x00\x00", 4) + "ab");
    FileStream in(Path(), File::OpenMode::Read);
    String target("kept");
    EXPECT_EQ(ThrownMessage([&] { in.ExtractString(target); }),
              "Can't extract string: Attempt to read 5 bytes, only read 2 bytes");
    EXPECT_EQ(target, "kept");
}

TEST_F(FileStreamTest, SkipAndSeek) {
    Put("abcdefgh");
    FileStream in(Path(), File::OpenMode::Read);
    in.Seek(2);
    in.Skip(4);
    // Skip moves on from the current position: 2 plus 4 is 6, which leaves 2 of the 8 bytes.
    EXPECT_EQ(in.GetPosition(), 6u);
    EXPECT_EQ(in.GetRemaining(), 2u);
    EXPECT_EQ(in.GetSize(), 8u);
    // This is 2 to the power 63, one more than the largest signed 64-bit offset, so the seek has
    // to be refused.
    EXPECT_EQ(ThrownMessage([&] { in.Seek(0x8000000000000000ull); }),
              "Can't seek to 9223372036854775808: Seek to 9223372036854775808 failed");
}

}  // namespace
