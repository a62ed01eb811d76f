// Util::ByteStream: a data stream over a byte vector. Writes at the position overwrite and grow the vector
// (new bytes zero); reads past the end throw. The position never leaves the data: Seek beyond the end throws,
// so a wild position cannot turn the next insert into a 4 GiB vector.
#pragma once

#include "vnbase/util/data_stream.h"

namespace Util {

class ByteStream : public DataStream {
public:
    ByteStream() = default;
    /// Takes the bytes over; reading starts at the first.
    explicit ByteStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    /// The owner reads and replaces the bytes directly.
    [[nodiscard]] std::vector<uint8_t>& Data() { return data; }
    [[nodiscard]] const std::vector<uint8_t>& Data() const { return data; }

    /// Clears the vector before it throws "Can't read %1 bytes".
    void ExtractBytes(std::vector<uint8_t>& bytes) override;
    /// Makes the target null before it reads.
    void ExtractString(String& text) override;
    void ReadRaw(uint32_t count, void* bytes) override;
    void InsertBytes(const std::vector<uint8_t>& bytes) override;
    void InsertString(const String& text) override;
    void WriteRaw(uint32_t count, const void* bytes) override;

    [[nodiscard]] bool AtEnd() const override { return position >= data.size(); }
    [[nodiscard]] uint64_t GetPosition() const override { return position; }
    [[nodiscard]] uint64_t GetSize() const override { return data.size(); }
    [[nodiscard]] uint64_t GetRemaining() const override;
    /// Up to the size; beyond it throws "Can't seek to %1, total size %2".
    void Seek(uint64_t position) override;

protected:
    void ReadScalar(uint8_t* bytes, uint32_t width, const ScalarValue& target) override;
    void WriteScalar(const uint8_t* bytes, uint32_t width, const ScalarValue& value) override;

private:
    /// Whether count bytes lie between the position and the end.
    [[nodiscard]] bool HasBytes(uint64_t count) const {
        return position <= data.size() && count <= data.size() - position;
    }
    void Store(const void* bytes, uint32_t count);

    std::vector<uint8_t> data;
    uint32_t position = 0;
};

}  // namespace Util
