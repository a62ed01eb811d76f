// The error of the file and directory operations (Util::File, FilePath::CreateDirectory).
#pragma once

#include <cstdint>
#include <optional>

#include "vnbase/util/error.h"
#include "vnbase/util/file_path.h"

namespace Util {

class FileError : public BasicError<FileError> {
public:
    static constexpr const char* kDomain = "File";

    // Codes by the kind of operation that failed; 1 is unused.
    static constexpr int32_t kSeekOrTime = 0;
    static constexpr int32_t kOpen = 2;
    static constexpr int32_t kRead = 3;
    static constexpr int32_t kWrite = 4;
    static constexpr int32_t kClose = 5;

    /// path is the file or directory in the form the operation handed to the system; errnoValue is errno
    /// right after the failing call, where the operation reads it.
    FileError(int32_t code, const char* format, FilePath path, std::optional<int32_t> errnoValue = {})
        : BasicError(code, format), path(std::move(path)), errnoValue(errnoValue) {}

    [[nodiscard]] const FilePath& GetPath() const { return path; }
    [[nodiscard]] std::optional<int32_t> GetErrno() const { return errnoValue; }

private:
    FilePath path;
    std::optional<int32_t> errnoValue;
};

}  // namespace Util
