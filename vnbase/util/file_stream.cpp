/*
 * Carries a data stream over an owned File: transfers go straight to it, and the error values it
 * returns become DataStreamIO exceptions that say what was being moved. Strings are read with a
 * length in front, and written with one unless that is switched off. Position and size queries do
 * not throw on a File error but answer 0.
 */
#include "vnbase/util/file_stream.h"

#include <cstring>
#include <string_view>

#include "vnbase/util/exception.h"

namespace Util {

namespace {

constexpr const char* kSourceFile = "vnbase/util/filestream";

// The default argument is evaluated where Fail is called, so the reported line is that of the
// failing operation and not of this function.
[[noreturn]] void Fail(const String& message,
                       int32_t line = static_cast<int32_t>(std::source_location::current().line())) {
    ::Exception::Throw<Exception::DataStreamIO>(message, kSourceFile, line);
}

}  // namespace

// If the open fails, the exception leaves the constructor and the file member, already built, is
// still destroyed.
FileStream::FileStream(FilePath path, File::OpenMode modeBits) : file(std::move(path)) {
    if (auto opened = file.Open(modeBits); !opened)
        Fail(String("Can't open file: %1").Arg(opened.error().GetMessage()));
}

// The target serves just the message, where it shows the value held before the read.
void FileStream::ReadScalar(uint8_t* bytes, uint32_t width, const ScalarValue& target) {
    if (auto read = file.Read(bytes, width); !read)
        Fail(String("Can't extract %1: %2").Arg(target.ToText()).Arg(read.error().GetMessage()));
}

void FileStream::WriteScalar(const uint8_t* bytes, uint32_t width, const ScalarValue& value) {
    if (auto written = file.Write(bytes, width); !written)
        Fail(String("Can't insert %1: %2").Arg(value.ToText()).Arg(written.error().GetMessage()));
}

// The size of the vector on entry says how many bytes to read, so the caller must size it first;
// an empty one reads nothing.
void FileStream::ExtractBytes(std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    const auto count = static_cast<uint32_t>(bytes.size());
    if (auto read = file.Read(bytes.data(), count); !read)
        Fail(
            String("Can't extract %1 bytes: %2").Arg(String::FromUInt(count)).Arg(read.error().GetMessage()));
}

void FileStream::ReadRaw(uint32_t count, void* bytes) {
    if (count == 0) return;
    if (auto read = file.Read(bytes, count); !read)
        Fail(String("Can't read %1 bytes: %2").Arg(String::FromUInt(count)).Arg(read.error().GetMessage()));
}

// The text is assigned after the whole read has succeeded, so a failed read leaves the old value
// in place.
void FileStream::ExtractString(String& text) {
    const uint32_t count = ExtractStringLength(kSourceFile);
    if (count == 0) {
        text = String();
        return;
    }
    // The extra byte stays zero and ends the strlen below even when the stored bytes contain no
    // zero.
    std::vector<char> buffer(count + 1, '\0');
    if (auto read = file.Read(buffer.data(), count); !read)
        Fail(String("Can't extract string: %2").Arg(read.error().GetMessage()));
    // The text stops at the first zero byte, although the position has moved past the full count:
    // five bytes "ab", zero, "cd" give "ab".
    text = String(std::string_view(buffer.data(), std::strlen(buffer.data())));
}

void FileStream::InsertBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    const auto count = static_cast<uint32_t>(bytes.size());
    if (auto written = file.Write(bytes.data(), count); !written)
        Fail(String("Can't insert %1 bytes: %2")
                 .Arg(String::FromUInt(count))
                 .Arg(written.error().GetMessage()));
}

void FileStream::WriteRaw(uint32_t count, const void* bytes) {
    if (count == 0) return;
    if (auto written = file.Write(bytes, count); !written)
        Fail(String("Can't write %1 bytes: %2")
                 .Arg(String::FromUInt(count))
                 .Arg(written.error().GetMessage()));
}

// With a write string length of 0 no count goes out, so the reader must know the length some other
// way. An empty text otherwise writes just its zero count, which ExtractString reads back as null.
void FileStream::InsertString(const String& text) {
    if (GetWriteStringLength() != 0) *this << static_cast<unsigned int>(text.Length());
    if (text.IsEmpty()) return;
    if (auto written = file.Write(text.CStr(), text.Length()); !written)
        Fail(String("Can't insert %1: %2").Arg(text).Arg(written.error().GetMessage()));
}

bool FileStream::AtEnd() const {
    return file.IsAtEnd();
}

uint64_t FileStream::GetPosition() const {
    // An answer of 0 can mean the start of the file or a position that could not be read.
    return file.GetPosition().value_or(0);
}

uint64_t FileStream::GetSize() const {
    return file.GetSize().value_or(0);
}

uint64_t FileStream::GetRemaining() const {
    const uint64_t size = GetSize();
    const uint64_t position = GetPosition();
    // A seek may go past the end, where the unsigned subtraction would wrap: size 6 at position 10
    // gives 0.
    return position < size ? size - position : 0;
}

void FileStream::Seek(uint64_t position) {
    if (auto moved = file.Seek(position); !moved)
        Fail(
            String("Can't seek to %1: %2").Arg(String::FromUInt64(position)).Arg(moved.error().GetMessage()));
}

}  // namespace Util
