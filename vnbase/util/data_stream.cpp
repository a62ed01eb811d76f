/*
 * Turns typed values into stream bytes and back, leaving the actual transfer to the derived
 * stream. An insert goes from the operator to Insert, which narrows and encodes the value and
 * hands the bytes to WriteScalar; an extract runs the other way, with ReadScalar filling a local
 * buffer that is then decoded. Both also pass on a description of the value for use in failure
 * messages. The Extract functions that return a value are built on the extract operators.
 */
#include "vnbase/util/data_stream.h"

#include <bit>
#include <limits>
#include <type_traits>

#include "vnbase/util/exception.h"

namespace Util {

namespace {

// What a type becomes in the stream: long stays the 4 bytes it is where the format was made.
template <class T>
using StreamType = std::conditional_t<std::is_same_v<T, long>, int32_t,
                                      std::conditional_t<std::is_same_v<T, unsigned long>, uint32_t, T>>;

// The unsigned integer as wide as T, through which floats and signed values pass as plain bits.
template <class T>
using BitsType = std::conditional_t<
    sizeof(T) == 8, uint64_t,
    std::conditional_t<sizeof(T) == 4, uint32_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint8_t>>>;

bool IsLittleEndian(int32_t byteOrder) {
    return byteOrder == 0 || byteOrder == 1;
}

// Writes the value's bits one byte at a time by shifting, so the machine's own byte order plays no
// part. The short 0x1234 becomes 34 12 in byte order 0 or 1, and 12 34 in any other.
template <class T>
void Encode(T value, int32_t byteOrder, uint8_t* bytes) {
    // Going through the unsigned type of the same width first keeps a negative value's sign from
    // spreading into the upper bits.
    const auto bits = static_cast<uint64_t>(std::bit_cast<BitsType<T>>(value));
    for (uint32_t i = 0; i < sizeof(T); ++i) {
        const uint32_t shift = IsLittleEndian(byteOrder) ? i : static_cast<uint32_t>(sizeof(T)) - 1 - i;
        bytes[i] = static_cast<uint8_t>(bits >> (8 * shift));
    }
}

// Inverse of Encode: the same shift choice puts each byte back where it came from.
template <class T>
T Decode(const uint8_t* bytes, int32_t byteOrder) {
    uint64_t bits = 0;
    for (uint32_t i = 0; i < sizeof(T); ++i) {
        const uint32_t shift = IsLittleEndian(byteOrder) ? i : static_cast<uint32_t>(sizeof(T)) - 1 - i;
        // Widened before the shift, which reaches 56 for an 8-byte value and would overrun an int.
        bits |= static_cast<uint64_t>(bytes[i]) << (8 * shift);
    }
    return std::bit_cast<T>(static_cast<BitsType<T>>(bits));
}

}  // namespace

String DataStream::ScalarValue::ToText() const {
    switch (kind) {
        case Kind::Character:
            return String(std::string(1, static_cast<char>(signedValue)));
        case Kind::Signed:
            return String::FromInt64(signedValue);
        case Kind::Unsigned:
            return String::FromUInt64(unsignedValue);
        case Kind::Floating:
            return String::FromDouble(floatingValue);
    }
    return String("");
}

// Only plain char is described as a character. It is a type distinct from signed char and unsigned
// char, so those two are described as numbers, and bool lands in the unsigned branch as 0 or 1.
template <class T>
DataStream::ScalarValue DataStream::Describe(T value) {
    if constexpr (std::is_same_v<T, char>) {
        return {ScalarValue::Kind::Character, value, 0, 0.0};
    } else if constexpr (std::is_floating_point_v<T>) {
        return {ScalarValue::Kind::Floating, 0, 0, static_cast<double>(value)};
    } else if constexpr (std::is_signed_v<T>) {
        return {ScalarValue::Kind::Signed, static_cast<int64_t>(value), 0, 0.0};
    } else {
        return {ScalarValue::Kind::Unsigned, 0, static_cast<uint64_t>(value), 0.0};
    }
}

template <class T>
DataStream& DataStream::Extract(T& value) {
    using Stored = StreamType<T>;
    uint8_t bytes[sizeof(Stored)];
    // Reads into the local buffer, so a throw here leaves the target as it was. Describe runs
    // before the read and therefore captures the old value.
    ReadScalar(bytes, sizeof(Stored), Describe(value));
    // A byte such as 2 is no valid bool representation, so it is compared with zero instead of
    // being bit-cast.
    if constexpr (std::is_same_v<T, bool>) {
        value = bytes[0] != 0;
    } else {
        // For long, the cast from int32_t extends the sign: FF FF FF FF gives -1, not 4294967295.
        value = static_cast<T>(Decode<Stored>(bytes, GetByteOrder()));
    }
    return *this;
}

template <class T>
DataStream& DataStream::Insert(T value) {
    using Stored = StreamType<T>;
    // Taken before any narrowing, so messages show the number the caller passed.
    const ScalarValue text = Describe(value);
    // Compiled only for long and unsigned long, the types whose stream form differs. Where long
    // has 8 bytes, 2147483647 passes and 2147483648 throws, before a single byte is written.
    if constexpr (!std::is_same_v<Stored, T>) {
        // Cutting a long silently would store another number than the caller holds.
        if (value < std::numeric_limits<Stored>::min() || value > std::numeric_limits<Stored>::max())
            ::Exception::Throw<Exception::DataStreamIO>(
                String("Can't insert %1: it does not fit in 4 bytes").Arg(text.ToText()),
                "vnbase/util/datastream");
    }
    uint8_t bytes[sizeof(Stored)];
    if constexpr (std::is_same_v<T, bool>) {
        bytes[0] = value ? 1 : 0;
    } else {
        Encode(static_cast<Stored>(value), GetByteOrder(), bytes);
    }
    WriteScalar(bytes, sizeof(Stored), text);
    return *this;
}

// The extract operators differ only in the type they pick for Extract. They are virtual, so a
// derived stream can replace one type's reading without touching the others.
DataStream& DataStream::operator>>(double& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(float& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(unsigned long& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(long& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(unsigned long long& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(long long& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(unsigned int& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(int& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(unsigned short& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(short& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(unsigned char& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(signed char& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(char& value) {
    return Extract(value);
}
DataStream& DataStream::operator>>(bool& value) {
    return Extract(value);
}

namespace {

// The value forms extract through the stream's own operator, so an override applies to them too.
template <class T>
T ExtractValue(DataStream& stream) {
    // Must start as zero, because Extract describes the target before reading; a failed read then
    // reports 0 as the value to be replaced.
    T value{};
    stream >> value;
    return value;
}

}  // namespace

double DataStream::ExtractDouble() {
    return ExtractValue<double>(*this);
}
float DataStream::ExtractFloat() {
    return ExtractValue<float>(*this);
}
unsigned long DataStream::ExtractULong() {
    return ExtractValue<unsigned long>(*this);
}
long DataStream::ExtractLong() {
    return ExtractValue<long>(*this);
}
unsigned long long DataStream::ExtractUInt64() {
    return ExtractValue<unsigned long long>(*this);
}
long long DataStream::ExtractInt64() {
    return ExtractValue<long long>(*this);
}
unsigned int DataStream::ExtractUInt() {
    return ExtractValue<unsigned int>(*this);
}
int DataStream::ExtractInt() {
    return ExtractValue<int>(*this);
}
unsigned short DataStream::ExtractUShort() {
    return ExtractValue<unsigned short>(*this);
}
short DataStream::ExtractShort() {
    return ExtractValue<short>(*this);
}
unsigned char DataStream::ExtractUChar() {
    return ExtractValue<unsigned char>(*this);
}
// Goes through the char operator, so an override of that one governs this form and an override of
// the signed char operator does not.
signed char DataStream::ExtractSChar() {
    return static_cast<signed char>(ExtractValue<char>(*this));
}
char DataStream::ExtractChar() {
    return ExtractValue<char>(*this);
}
bool DataStream::ExtractBool() {
    return ExtractValue<bool>(*this);
}

// The insert operators mirror the extract ones: each selects the type, and with it the width in
// the stream, for Insert.
DataStream& DataStream::operator<<(double value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(float value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(unsigned long value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(long value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(unsigned long long value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(long long value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(unsigned int value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(int value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(unsigned short value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(short value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(unsigned char value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(signed char value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(char value) {
    return Insert(value);
}
DataStream& DataStream::operator<<(bool value) {
    return Insert(value);
}

// Moves through the virtual Seek, so the derived stream decides what a target beyond the end
// means.
void DataStream::Skip(uint32_t count) {
    // The sum stays 64-bit: a wrapped sum would jump back to the start of the stream.
    Seek(GetPosition() + count);
}

// Reads the count through the virtual operator, so it follows the stream's byte order and any
// override. A count of 200000 is accepted and 200001 throws; by then the count itself has already
// been read. Checking here lets a string extract refuse a bad count before it makes room for the
// text.
uint32_t DataStream::ExtractStringLength(const char* sourceFile) {
    unsigned int count = 0;
    *this >> count;
    if (count > kMaxStringLength)
        ::Exception::Throw<Exception::DataStreamIO>(
            String("Improbable string length %1").Arg(String::FromUInt(count)), sourceFile);
    return count;
}

}  // namespace Util
