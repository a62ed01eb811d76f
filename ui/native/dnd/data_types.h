#pragma once

// Data types of drags and the clipboard are named by strings. "String" and "FilePaths" map to the two
// standard formats (13 and 15); every other name is registered under the maker's prefix, once per process,
// and keeps its number for the process's life. Names compare exactly ("string" is not "String").

#include <cstdint>
#include <optional>

#include "vnbase/util/string.h"

namespace UI::Native {

inline constexpr const char* kDataTypeFormatPrefix = "com.velnora.";
inline constexpr uint32_t kTextFormat = 13;
inline constexpr uint32_t kFileListFormat = 15;

struct DataTypeFormat {
    const char* typeName;
    uint32_t format;
};
inline constexpr DataTypeFormat kDataTypeFormats[] = {{"String", kTextFormat}, {"FilePaths", kFileListFormat}};

/// The format of a type name; registers the prefixed name on first use. Thread-safe.
[[nodiscard]] uint32_t FormatForType(const String& typeName);
/// The registered format name ("com.velnora." + type name) of a registered format; nothing for the two
/// standard formats and unregistered numbers.
[[nodiscard]] std::optional<String> RegisteredFormatName(uint32_t format);

}  // namespace UI::Native
