// Util::FileStream: a data stream over a Util::File it opens and owns.
#pragma once

#include "vnbase/util/data_stream.h"
#include "vnbase/util/file.h"

namespace Util {

class FileStream : public DataStream {
public:
    /// Opens the file with the mode bits; throws DataStreamIO "Can't open file: <error message>" on failure.
    FileStream(FilePath path, File::OpenMode modeBits);
    /// Closes the file; a close error is dropped.
    ~FileStream() override = default;

    void ExtractBytes(std::vector<uint8_t>& bytes) override;
    void ExtractString(String& text) override;
    void ReadRaw(uint32_t count, void* bytes) override;
    void InsertBytes(const std::vector<uint8_t>& bytes) override;
    void InsertString(const String& text) override;
    void WriteRaw(uint32_t count, const void* bytes) override;

    /// True only after a read tried to go past the end.
    [[nodiscard]] bool AtEnd() const override;
    [[nodiscard]] uint64_t GetPosition() const override;
    [[nodiscard]] uint64_t GetSize() const override;
    [[nodiscard]] uint64_t GetRemaining() const override;
    void Seek(uint64_t position) override;

protected:
    void ReadScalar(uint8_t* bytes, uint32_t width, const ScalarValue& target) override;
    void WriteScalar(const uint8_t* bytes, uint32_t width, const ScalarValue& value) override;

private:
    File file;
};

}  // namespace Util
