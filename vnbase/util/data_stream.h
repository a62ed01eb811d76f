// Util::DataStream: typed binary reads ("extract") and writes ("insert") over a position in a stream of
// bytes, with no type tags: a reader extracts the same types in the same order as they were written.
// Encoding: bool and the char types 1 byte, short 2, int and long 4 (long stays 4 bytes although it is 8 in
// memory here), long long 8, float and double their IEEE bits; a string is a u32 byte count (unless the
// write-string-length flag is off) and its UTF-8 bytes. Byte order 0 or 1 is little-endian, any other value
// big-endian, counts included. Every failure throws Util::Exception::DataStreamIO; a failed extract leaves
// its target unchanged unless a stream says otherwise. A stream belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "vnbase/util/string.h"

namespace Util {

class DataStream {
public:
    /// Longest string an extract accepts, in bytes; a longer count means the data is not what it seems.
    static constexpr uint32_t kMaxStringLength = 200000;

    DataStream() = default;
    virtual ~DataStream() = default;
    // A stream owns a position in its bytes; a copy would let two owners move it.
    DataStream(const DataStream&) = delete;
    DataStream& operator=(const DataStream&) = delete;

    [[nodiscard]] virtual int32_t GetByteOrder() const { return byteOrder; }
    virtual void SetByteOrder(int32_t order) { byteOrder = order; }
    [[nodiscard]] virtual int32_t GetWriteStringLength() const { return writeStringLength; }
    virtual void SetWriteStringLength(int32_t write) { writeStringLength = write; }

    /// Fills the whole vector, whatever its size.
    virtual void ExtractBytes(std::vector<uint8_t>& bytes) = 0;
    /// A count of 0 gives a null String; the text ends at its first NUL byte.
    virtual void ExtractString(String& text) = 0;

    virtual DataStream& operator>>(double& value);
    virtual DataStream& operator>>(float& value);
    virtual DataStream& operator>>(unsigned long& value);
    virtual DataStream& operator>>(long& value);
    virtual DataStream& operator>>(unsigned long long& value);
    virtual DataStream& operator>>(long long& value);
    virtual DataStream& operator>>(unsigned int& value);
    virtual DataStream& operator>>(int& value);
    virtual DataStream& operator>>(unsigned short& value);
    virtual DataStream& operator>>(short& value);
    virtual DataStream& operator>>(unsigned char& value);
    virtual DataStream& operator>>(signed char& value);
    virtual DataStream& operator>>(char& value);
    /// Any non-zero byte is true.
    virtual DataStream& operator>>(bool& value);

    virtual double ExtractDouble();
    virtual float ExtractFloat();
    virtual unsigned long ExtractULong();
    virtual long ExtractLong();
    virtual unsigned long long ExtractUInt64();
    virtual long long ExtractInt64();
    virtual unsigned int ExtractUInt();
    virtual int ExtractInt();
    virtual unsigned short ExtractUShort();
    virtual short ExtractShort();
    virtual unsigned char ExtractUChar();
    /// Reads through the char form.
    virtual signed char ExtractSChar();
    virtual char ExtractChar();
    virtual bool ExtractBool();

    virtual void ReadRaw(uint32_t count, void* bytes) = 0;
    virtual void InsertBytes(const std::vector<uint8_t>& bytes) = 0;
    virtual void InsertString(const String& text) = 0;

    virtual DataStream& operator<<(double value);
    virtual DataStream& operator<<(float value);
    /// Throws when the value does not fit the 4 bytes a long takes in the stream.
    virtual DataStream& operator<<(unsigned long value);
    /// Throws when the value does not fit the 4 bytes a long takes in the stream.
    virtual DataStream& operator<<(long value);
    virtual DataStream& operator<<(unsigned long long value);
    virtual DataStream& operator<<(long long value);
    virtual DataStream& operator<<(unsigned int value);
    virtual DataStream& operator<<(int value);
    virtual DataStream& operator<<(unsigned short value);
    virtual DataStream& operator<<(short value);
    virtual DataStream& operator<<(unsigned char value);
    virtual DataStream& operator<<(signed char value);
    virtual DataStream& operator<<(char value);
    /// Writes 0 or 1.
    virtual DataStream& operator<<(bool value);

    virtual void WriteRaw(uint32_t count, const void* bytes) = 0;

    [[nodiscard]] virtual bool AtEnd() const = 0;
    [[nodiscard]] virtual uint64_t GetPosition() const = 0;
    [[nodiscard]] virtual uint64_t GetSize() const = 0;
    /// Size minus position; 0, never a wrapped count, when the position lies beyond the end.
    [[nodiscard]] virtual uint64_t GetRemaining() const = 0;
    /// To an absolute position.
    virtual void Seek(uint64_t position) = 0;
    /// Seek to the position plus count.
    virtual void Skip(uint32_t count);

protected:
    /// One scalar as it stood, kept so a failure can name it in its message.
    struct ScalarValue {
        enum class Kind { Character, Signed, Unsigned, Floating };
        Kind kind;
        int64_t signedValue = 0;
        uint64_t unsignedValue = 0;
        double floatingValue = 0.0;

        [[nodiscard]] String ToText() const;
    };

    /// Fills width bytes, stream order, or throws; target is the value the read replaces.
    virtual void ReadScalar(uint8_t* bytes, uint32_t width, const ScalarValue& target) = 0;
    /// Writes width bytes, stream order, or throws.
    virtual void WriteScalar(const uint8_t* bytes, uint32_t width, const ScalarValue& value) = 0;

    /// The count a string extract announces, refused above kMaxStringLength.
    [[nodiscard]] uint32_t ExtractStringLength(const char* sourceFile);

private:
    template <class T>
    static ScalarValue Describe(T value);
    template <class T>
    DataStream& Extract(T& value);
    template <class T>
    DataStream& Insert(T value);

    int32_t byteOrder = 0;
    int32_t writeStringLength = 1;
};

}  // namespace Util
