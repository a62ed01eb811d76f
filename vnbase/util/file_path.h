// FilePath: a String whose text is a path, and the pure rules that turn one form of a path into another.
// Paths travel with "/" separators; "\" is read as a separator too, so texts from Windows-made files
// (layouts, settings) keep working. An absolute path starts with "/" (or, in Windows-form text, a drive or
// "\\"). Only GetCurrentDirectory, ToLongPathName, MakeAbsolute (through them), IsDirectory and
// CreateDirectory ask the system; everything else is text. Callable from any thread.
#pragma once

#include <expected>

#include "vnbase/util/string.h"

namespace Util {
class FileError;
}

class FilePath : public String {
public:
    using String::String;
    FilePath() = default;
    FilePath(const String& text) : String(text) {}
    FilePath(String&& text) : String(std::move(text)) {}

    /// "/" form: "\\?\" dropped, separator runs collapsed (a leading "//" stays), no trailing separator,
    /// "name/.." pairs removed ("." stays). Null when nothing is left; "" stays "".
    [[nodiscard]] static FilePath Normalize(const FilePath& path);
    /// Normalize followed by exactly one "/"; "/" for a null or empty path.
    [[nodiscard]] static FilePath WithTrailingSlash(const FilePath& path);
    /// Lexical normal form in "/" form ("." and "name/.." removed, ".." after the root dropped, "." when
    /// empty); a trailing separator stays. A path holding "~" goes through ToLongPathName instead.
    [[nodiscard]] static FilePath LexicallyNormal(const FilePath& path);
    /// The system's long form. Linux has no short names, so this is the "/" form without "\\?\" and
    /// trailing separators; the input unchanged when nothing is left.
    [[nodiscard]] static FilePath ToLongPathName(const FilePath& path);
    /// The current directory followed by "/"; "/" when it cannot be read.
    [[nodiscard]] static FilePath GetCurrentDirectory();
    /// False for an empty path, a path starting with a separator, or one whose second character is ":".
    [[nodiscard]] static bool IsRelative(const FilePath& path);
    /// "~" or "~/..." expanded from HOME ("/" when unset), the current directory put before a relative path.
    [[nodiscard]] static FilePath MakeAbsolute(const FilePath& path);
    /// MakeAbsolute; null for a blank path.
    [[nodiscard]] static FilePath Simplified(const FilePath& path);
    /// MakeAbsolute ending in a separator; null for a blank path.
    [[nodiscard]] static FilePath WithTrailingSeparator(const FilePath& path);
    /// The form handed to system calls: lexically normal, "/" separators, no trailing "/" (the root stays
    /// "/").
    [[nodiscard]] static FilePath ToNative(const FilePath& path);
    /// The native form with one trailing "/".
    [[nodiscard]] static FilePath ToNativeDirectory(const FilePath& path);
    /// The "/" form without a trailing "/" (the root stays "/").
    [[nodiscard]] static FilePath ToDirectory(const FilePath& path);
    /// The folder part: "." without a folder, "/" for a top-level name, "C:/" for a drive's top level.
    [[nodiscard]] static FilePath GetParent(const FilePath& path);
    /// The last component (trailing separators ignored); "" when nothing is left, null for a bare "C:".
    [[nodiscard]] static FilePath GetFileName(const FilePath& path);
    /// GetFileName cut before its last "."; "" for a name like ".profile".
    [[nodiscard]] static FilePath GetBaseName(const FilePath& path);
    /// The text after the last "." anywhere in the path (so "dir.d/file" gives "d/file"); null when the "."
    /// is last, "" when there is none.
    [[nodiscard]] static FilePath GetExtension(const FilePath& path);
    /// Whether the path exists and is a directory.
    [[nodiscard]] static bool IsDirectory(const FilePath& path);
    /// Creates the directory; true when created, false when it existed. With parents, every prefix that a
    /// separator follows is created, so the last component only when the path ends with a separator.
    /// Errors (code 4) name ToNativeDirectory of the path as given.
    [[nodiscard]] static std::expected<bool, Util::FileError> CreateDirectory(const FilePath& path,
                                                                              bool withParents);
};
