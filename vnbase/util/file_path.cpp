/*
 * Works on paths as text, taking both slash kinds as separators and a drive or network server as a
 * root. Normalize collapses separators and lets ".." remove what precedes it; LexicallyNormal
 * splits off the root first and also resolves ".". The native and directory forms run
 * LexicallyNormal and then Normalize, by way of WithTrailingSlash. Since ".." is resolved in the
 * text alone, symbolic links play no part in it. Only IsDirectory and CreateDirectory look at or
 * change what a path names on disk.
 */
#include "vnbase/util/file_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "vnbase/util/file_error.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string_view TextOf(const FilePath& path) {
    return path.Utf8();
}

std::string WithoutLongPrefix(std::string_view text) {
    if (text.starts_with("\\\\?\\")) text.remove_prefix(4);
    return std::string(text);
}

std::string ToForwardSlashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

void RemoveTrailingSeparators(std::string& text) {
    while (!text.empty() && IsSeparator(text.back()))
        text.pop_back();
}

std::vector<std::string> SplitAtSlashes(std::string_view text) {
    std::vector<std::string> segments;
    size_t start = 0;
    for (;;) {
        const size_t slash = text.find('/', start);
        // Without a further slash the length is huge and substr cuts it to the rest of the text. A
        // leading slash gives an empty first segment, "/a" being "" and "a", which JoinSegments
        // turns back into the slash.
        segments.emplace_back(text.substr(start, slash - start));
        if (slash == std::string_view::npos) return segments;
        start = slash + 1;
    }
}

std::string JoinSegments(const std::vector<std::string>& segments) {
    std::string text;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) text += '/';
        text += segments[i];
    }
    return text;
}

// The root name of a Windows-form path: a drive ("C:") or "//server" of a network path.
size_t RootNameLength(std::string_view text) {
    // The character before the colon is not checked, so any character followed by ':' counts as a
    // drive.
    if (text.size() >= 2 && text[1] == ':') return 2;
    // "//server/share" gives 8, the length of "//server". With a third separator, as in "///a",
    // there is no root name and the path is treated as rooted at "/".
    if (text.size() > 2 && IsSeparator(text[0]) && IsSeparator(text[1]) && !IsSeparator(text[2])) {
        size_t end = 2;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        return end;
    }
    return 0;
}

FilePath NativeWithoutTrailingSlash(const FilePath& path) {
    const FilePath normal = FilePath::LexicallyNormal(path);
    // An empty path must not turn into the root through the trailing slash.
    if (normal.IsEmpty()) return normal;
    std::string text = FilePath::WithTrailingSlash(normal).Utf8();
    // The size test keeps the root: "a/b/" becomes "a/b", but "/" stays "/".
    if (text.size() > 1) text.pop_back();
    return FilePath(std::move(text));
}

}  // namespace

FilePath FilePath::Normalize(const FilePath& path) {
    if (path.IsEmpty()) return path;
    // The long prefix is matched in its backslash form, so it has to go before the slashes are
    // turned.
    std::string text = ToForwardSlashes(WithoutLongPrefix(TextOf(path)));
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();

    // A leading "//" names a network share and stays; every other run of separators becomes one.
    const size_t keep = text.starts_with("//") ? 2 : 0;
    std::string collapsed = text.substr(0, keep);
    // A slash is dropped when another follows it, so the last one of a run is kept: "a//b/../c"
    // becomes "a/b/../c", and the loop below makes that "a/c".
    for (size_t i = keep; i < text.size(); ++i)
        if (!(text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/')) collapsed += text[i];

    // ".." removes the segment before it, whatever that is; only a ".." with nothing before it stays.
    std::vector<std::string> kept;
    for (std::string& segment : SplitAtSlashes(collapsed)) {
        if (segment == ".." && !kept.empty())
            kept.pop_back();
        else
            kept.push_back(std::move(segment));
    }
    // A lone empty segment is what "/a/.." leaves, the part before its leading slash; it counts as
    // nothing left and gives an empty path.
    if (kept.empty() || (kept.size() == 1 && kept[0].empty())) return FilePath();
    return FilePath(JoinSegments(kept));
}

// The result has exactly one slash at its end. The root normalizes to "/", which the append makes
// "//" and the loop cuts back; an empty path also comes out as "/".
FilePath FilePath::WithTrailingSlash(const FilePath& path) {
    std::string text = Normalize(path).Utf8() + "/";
    while (text.ends_with("//"))
        text.pop_back();
    return FilePath(std::move(text));
}

FilePath FilePath::LexicallyNormal(const FilePath& path) {
    const std::string_view text = TextOf(path);
    // A tilde anywhere in the text takes this way out, so "." and ".." stay unresolved in such a
    // path and its trailing separators are removed.
    if (text.find('~') != std::string_view::npos) return ToLongPathName(path);
    if (text.empty()) return FilePath("");

    const size_t rootNameLength = RootNameLength(text);
    const std::string rootName = ToForwardSlashes(std::string(text.substr(0, rootNameLength)));
    std::string_view rest = text.substr(rootNameLength);
    const bool rootDirectory = !rest.empty() && IsSeparator(rest[0]);

    // Names in order; an empty last name stands for a trailing separator.
    std::vector<std::string> names;
    size_t start = 0;
    while (start < rest.size() && IsSeparator(rest[start]))
        ++start;
    while (start < rest.size()) {
        size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        names.emplace_back(rest.substr(start, end - start));
        if (end < rest.size()) {
            while (end < rest.size() && IsSeparator(rest[end]))
                ++end;
            if (end == rest.size()) names.emplace_back();
        }
        start = end;
    }

    std::vector<std::string> kept;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != ".") {
            kept.push_back(names[i]);
        } else if (i + 1 == names.size() && (kept.empty() || !kept.back().empty())) {
            kept.emplace_back();  // "a/." is "a/": the dot goes, its separator stays
        }
    }
    // Each removal starts the scan again, because it can bring an earlier name next to a later
    // "..": "a/b/../../c" loses "b/.." first, then "a/..", and ends as "c".
    for (bool removed = true; removed;) {
        removed = false;
        for (size_t i = 0; i + 1 < kept.size(); ++i) {
            if (kept[i] != ".." && !kept[i].empty() && kept[i + 1] == "..") {
                // A final ".." has no separator of its own to take: the one before the removed
                // segment stays, so "a/b/.." is "a/" as "a/b/." is.
                const bool endsPath = i + 2 == kept.size();
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i),
                           kept.begin() + static_cast<std::ptrdiff_t>(i) + 2);
                if (endsPath && !kept.empty()) kept.emplace_back();
                removed = true;
                break;
            }
        }
    }
    // Nothing lies above a root directory, so "/../a" is "/a". A relative path keeps its leading
    // "..", and so does a drive without a separator, as in "C:../a".
    if (rootDirectory)
        while (!kept.empty() && kept.front() == "..")
            kept.erase(kept.begin());
    // A path that ends in ".." carries no trailing separator: "../" becomes "..".
    if (kept.size() >= 2 && kept.back().empty() && kept[kept.size() - 2] == "..") kept.pop_back();
    // "./" leaves one empty name here. Unless it is cleared, the test below misses it and the
    // result is an empty text instead of ".".
    if (kept.size() == 1 && kept[0].empty()) kept.clear();

    // Nothing left is the current folder; that is decided before any text is built.
    if (rootName.empty() && !rootDirectory && kept.empty()) return FilePath(".");
    std::string result = rootName;
    if (rootDirectory) result += '/';
    result += JoinSegments(kept);
    return FilePath(std::move(result));
}

FilePath FilePath::ToLongPathName(const FilePath& path) {
    std::string text = ToForwardSlashes(WithoutLongPrefix(TextOf(path)));
    RemoveTrailingSeparators(text);
    // A path made only of separators has nothing left at this point; it is returned as it came, so
    // the root is not lost.
    if (text.empty()) return path;
    return FilePath(std::move(text));
}

FilePath FilePath::GetCurrentDirectory() {
    std::array<char, 4096> buffer{};
    // Fails when the folder is gone or its path does not fit the buffer; the root then stands in.
    // The result ends in a slash on either way out, which MakeAbsolute relies on when it appends a
    // relative path.
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return FilePath("/");
    std::string text(buffer.data());
    if (!text.ends_with('/')) text += '/';
    return FilePath(std::move(text));
}

bool FilePath::IsRelative(const FilePath& path) {
    const std::string_view text = TextOf(path);
    if (text.empty()) return false;
    if (IsSeparator(text[0])) return false;
    return !(text.size() >= 2 && text[1] == ':');
}

FilePath FilePath::MakeAbsolute(const FilePath& path) {
    std::string_view text = TextOf(path);
    if (text == "~") text = "~/";
    // Has to come before the relative test, which would also accept "~/x" and put it under the
    // current directory. With HOME set to "/home/u", "~/x" gives "/home/u/x"; with HOME unset it
    // gives "/x". A form like "~name" is not expanded and counts as relative.
    if (text.size() >= 2 && text[0] == '~' && IsSeparator(text[1])) {
        const char* home = std::getenv("HOME");
        std::string result = home != nullptr ? std::string(home) + "/" : std::string("/");
        result += text.substr(2);
        return FilePath(std::move(result));
    }
    if (IsRelative(path)) return FilePath(GetCurrentDirectory().Utf8() + std::string(text));
    return path;
}

FilePath FilePath::Simplified(const FilePath& path) {
    // Simplify only decides whether the path is empty; the result is built from the path as given.
    if (path.Simplify().IsEmpty()) return FilePath();
    return MakeAbsolute(path);
}

FilePath FilePath::WithTrailingSeparator(const FilePath& path) {
    if (path.Simplify().IsEmpty()) return FilePath();
    FilePath absolute = MakeAbsolute(path);
    // A backslash already at the end is accepted and kept. Unlike WithTrailingSlash, nothing else
    // in the path is normalized.
    if (!absolute.IsEmpty() && IsSeparator(absolute.Utf8().back())) return absolute;
    return FilePath(absolute.Utf8() + "/");
}

FilePath FilePath::ToNative(const FilePath& path) {
    return NativeWithoutTrailingSlash(path);
}

FilePath FilePath::ToNativeDirectory(const FilePath& path) {
    return WithTrailingSlash(LexicallyNormal(path));
}

FilePath FilePath::ToDirectory(const FilePath& path) {
    return NativeWithoutTrailingSlash(path);
}

FilePath FilePath::GetParent(const FilePath& path) {
    std::string text(TextOf(path));
    RemoveTrailingSeparators(text);
    // Text made only of separators is empty by now, so the parent of "/" is ".", as is that of an
    // empty path.
    if (text.empty()) return FilePath(".");
    const bool drive = text.size() >= 2 && text[1] == ':';
    const size_t last = text.find_last_of("/\\");
    if (last != std::string::npos) {
        if (last == 0) return FilePath("/");
        // The separator right after a drive belongs to its root: the parent of "C:/x" is "C:/",
        // not "C:".
        if (last == 2 && drive) return FilePath(text.substr(0, 3));
        return FilePath(text.substr(0, last));
    }
    // Both "C:" and "C:x" give "C:/".
    if (drive) return FilePath(text.substr(0, 2) + "/");
    return FilePath(".");
}

FilePath FilePath::GetFileName(const FilePath& path) {
    std::string text(TextOf(path));
    RemoveTrailingSeparators(text);
    if (text.empty()) return FilePath("");
    const size_t last = text.find_last_of("/\\");
    if (last != std::string::npos) return FilePath(text.substr(last + 1));
    // A drive is not part of the name: "C:x" gives "x", and "C:" alone gives an empty path.
    if (text.size() >= 2 && text[1] == ':') return text.size() > 2 ? FilePath(text.substr(2)) : FilePath();
    return FilePath(std::move(text));
}

FilePath FilePath::GetBaseName(const FilePath& path) {
    const FilePath name = GetFileName(path);
    const size_t dot = name.Utf8().rfind('.');
    if (dot == std::string::npos) return name;
    // Only the last dot cuts: "a.tar.gz" gives "a.tar", and a name whose one dot comes first, like
    // ".profile", gives an empty path.
    return FilePath(name.Utf8().substr(0, dot));
}

FilePath FilePath::GetExtension(const FilePath& path) {
    const std::string_view text = TextOf(path);
    const size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return FilePath("");
    if (dot + 1 == text.size()) return FilePath();
    return FilePath(text.substr(dot + 1));
}

bool FilePath::IsDirectory(const FilePath& path) {
    if (path.IsEmpty()) return false;
    const FilePath native = ToNative(path);
    struct stat status {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return access(native.CStr(), F_OK) == 0 && stat(native.CStr(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::expected<bool, Util::FileError> FilePath::CreateDirectory(const FilePath& path, bool withParents) {
    using Util::FileError;
    // errno reaches this as an argument, copied before the body builds the path and the error,
    // which could overwrite it. The path reported is the directory form of the whole request, even
    // when a parent failed.
    const auto failure = [&path](const char* message, std::optional<int32_t> errnoValue) {
        return std::unexpected(FileError(FileError::kWrite, message, ToNativeDirectory(path), errnoValue));
    };
    if (!withParents) {
        if (mkdir(ToNativeDirectory(path).CStr(), 0777) == 0) return true;
        // True means made by this call and false means the name was already taken; neither is an
        // error.
        if (errno == EEXIST) return false;
        return failure("_wmkdir() failed", errno);
    }

    const std::string text = ToForwardSlashes(std::string(TextOf(path)));
    size_t walk = 0;
    if (text.starts_with("//")) {
        // A network path: the server and share part is never created.
        const size_t serverEnd = text.size() > 2 ? text.find('/', 2) : std::string::npos;
        // For "//server/share/dir/" serverEnd is 8 and shareEnd 14, so the first folder made is
        // "//server/share/dir".
        const size_t shareEnd = serverEnd == std::string::npos ? serverEnd : text.find('/', serverEnd + 1);
        if (shareEnd == std::string::npos)
            return failure("Create(true) failed.  Input looks like a malformed UNC path", std::nullopt);
        walk = shareEnd;
    } else {
        // The text up to the first slash is not created: it is empty for "/x/y/" and the drive for
        // "C:/x/".
        walk = text.find('/');
        if (walk == std::string::npos) return failure("path parsing failed", std::nullopt);
    }

    // Holds the outcome of the latest mkdir, so existing parents followed by a new last folder
    // give true.
    bool created = true;
    // Parents are made before their children, one for each slash after walk: "/x/y/" makes "/x"
    // and then "/x/y". A failure stops the walk and leaves the folders made so far in place.
    for (size_t next = text.find('/', walk + 1); next != std::string::npos; next = text.find('/', walk + 1)) {
        if (mkdir(text.substr(0, next).c_str(), 0777) == 0) {
            created = true;
        } else if (errno == EEXIST) {
            created = false;
        } else {
            return failure("_wmkdir() failed", errno);
        }
        walk = next;
    }
    return created;
}
