/*
 * Implements the reads and writes of a stream that keeps one 32-bit position in a byte vector.
 * Reads check that enough bytes remain before they copy and advance, so a failed read leaves the
 * position where the check found it. Writes of scalars, blocks and string characters all end in
 * Store, which grows the vector as needed. Failures leave through Fail as DataStreamIO exceptions.
 */
#include "vnbase/util/byte_stream.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "vnbase/util/exception.h"

namespace Util {

namespace {

constexpr const char* kSourceFile = "vnbase/util/bytestream";

// The default argument is evaluated at the call, so the exception carries the line of the failing
// check, not of this helper.
[[noreturn]] void Fail(const String& message,
                       int32_t line = static_cast<int32_t>(std::source_location::current().line())) {
    ::Exception::Throw<Exception::DataStreamIO>(message, kSourceFile, line);
}

}  // namespace

void ByteStream::ReadScalar(uint8_t* bytes, uint32_t width, const ScalarValue&) {
    if (!HasBytes(width)) {
        Fail(String("Can't extract %1 bytes at position %2, total size %3")
                 .Arg(String::FromUInt(width))
                 .Arg(String::FromUInt(position))
                 .Arg(String::FromUInt64(data.size())));
    }
    std::memcpy(bytes, data.data() + position, width);
    position += width;
}

void ByteStream::WriteScalar(const uint8_t* bytes, uint32_t width, const ScalarValue&) {
    Store(bytes, width);
}

void ByteStream::Store(const void* bytes, uint32_t count) {
    // An empty vector may hand over a null pointer, which must not reach memcpy.
    if (count == 0) return;
    // The position is 32-bit; a stream past 4 GiB is no record this system writes.
    if (uint64_t{position} + count > std::numeric_limits<uint32_t>::max())
        Fail(String("Can't write %1 bytes at position %2")
                 .Arg(String::FromUInt(count))
                 .Arg(String::FromUInt(position)));
    // Grows only when the write ends past the data; a write inside it keeps the tail. With 3 bytes
    // and position 1, storing 3 makes the size 4.
    if (data.size() < size_t{position} + count) data.resize(size_t{position} + count);
    std::memcpy(data.data() + position, bytes, count);
    position += count;
}

// The size of the vector on entry is the number of bytes to read.
void ByteStream::ExtractBytes(std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    if (!HasBytes(bytes.size())) {
        // Taken before the clear, since the message reports it.
        const size_t asked = bytes.size();
        bytes.clear();
        Fail(String("Can't read %1 bytes").Arg(String::FromUInt64(asked)));
    }
    std::memcpy(bytes.data(), data.data() + position, bytes.size());
    position += static_cast<uint32_t>(bytes.size());
}

void ByteStream::ReadRaw(uint32_t count, void* bytes) {
    if (count == 0) return;
    if (!HasBytes(count)) Fail(String("Can't read %1 bytes").Arg(String::FromUInt(count)));
    std::memcpy(bytes, data.data() + position, count);
    position += count;
}

void ByteStream::ExtractString(String& text) {
    text = String();
    const uint32_t count = ExtractStringLength(kSourceFile);
    if (count == 0) return;
    if (!HasBytes(count)) Fail(String("Can't read string of length %1").Arg(String::FromUInt(count)));
    const auto* begin = reinterpret_cast<const char*>(data.data() + position);
    // Advances by the full count although the text stops at its first zero byte: a count of 3 with
    // 'a', 0, 'b' yields "a" and still consumes all three, so the next read starts at the right
    // place.
    position += count;
    text = String(std::string_view(begin, strnlen(begin, count)));
}

void ByteStream::InsertBytes(const std::vector<uint8_t>& bytes) {
    Store(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void ByteStream::WriteRaw(uint32_t count, const void* bytes) {
    Store(bytes, count);
}

void ByteStream::InsertString(const String& text) {
    // The length goes through the scalar insert and so follows the byte order. With the setting at
    // 0 only the characters are written, and a reader has to know their number by other means.
    if (GetWriteStringLength() != 0) *this << static_cast<unsigned int>(text.Length());
    Store(text.CStr(), text.Length());
}

uint64_t ByteStream::GetRemaining() const {
    // The owner can shrink the vector below the position through Data(); a plain subtraction would
    // then wrap.
    return position < data.size() ? data.size() - position : 0;
}

void ByteStream::Seek(uint64_t target) {
    // Compared in 64 bits before the cast below, so 0x100000002 is refused instead of turning into
    // position 2. The size itself is a valid target.
    if (target > data.size())
        Fail(String("Can't seek to %1, total size %2")
                 .Arg(String::FromUInt64(target))
                 .Arg(String::FromUInt64(data.size())));
    position = static_cast<uint32_t>(target);
}

}  // namespace Util
