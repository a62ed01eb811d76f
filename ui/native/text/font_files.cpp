/*
 * Resolves a face name and style to a font file by two separate routes: matching the names of
 * installed faces, or guessing a file name in the font folders. Both end in FirstExisting, which
 * checks the disk, and report failure as an empty path. The short overloads supply the system's
 * fonts and folders to the long ones, which work on what they are given. GetSystemFontNames must
 * write names in the form MatchSystemFontName compares against.
 */
#include "ui/native/text/font_files.h"

#include "platform/fonts/font_list.h"
#include "vnbase/util/file.h"
#include "vnbase/util/platform_folders.h"

namespace UI {
namespace {

// Changes ASCII letters alone, so the bytes of multi-byte UTF-8 characters and the length stay as
// they are, and prefix sizes still fit.
std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Whether the name's first prefix.size() bytes, upper-cased, are prefix.
bool StartsWithUpper(const std::string& name, const std::string& prefix) {
    // The prefix must already be upper case, as just the name is folded. The size test rejects
    // names shorter than the prefix.
    return name.size() >= prefix.size() && AsciiUpper(std::string_view(name).substr(0, prefix.size())) == prefix;
}

bool Exists(const FilePath& path) {
    return !path.IsEmpty() && Util::File(FilePath::ToNative(path)).Exists();
}

FilePath FirstExisting(const String& fileName, const std::vector<FilePath>& folders) {
    // An absolute path is checked on its own and the folders are ignored. For a relative one,
    // folder order decides which file wins.
    if (!FilePath::IsRelative(FilePath(fileName))) {
        return Exists(FilePath(fileName)) ? FilePath(FilePath::LexicallyNormal(FilePath(fileName))) : FilePath();
    }
    for (const FilePath& folder : folders) {
        const FilePath candidate = FilePath::Simplified(FilePath(FilePath::WithTrailingSlash(folder) + fileName));
        if (Exists(candidate)) return candidate;
    }
    return FilePath();
}

}  // namespace

std::optional<size_t> MatchSystemFontName(const std::vector<String>& names, const String& faceName, bool bold,
                                          bool italic) {
    std::string wanted = AsciiUpper(faceName.Utf8());
    if (bold) wanted += " BOLD";
    if (italic) wanted += " ITALIC";
    const bool regular = !bold && !italic;
    // For regular Arial in "Arial Bold (TrueType)", "Arial Narrow (TrueType)", "Arial (TrueType)",
    // the first pass skips index 0 as bold and 1 as inexact, and returns 2. Were the last name
    // absent, the second pass would return 1.
    for (const bool exact : {true, false}) {
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i].Utf8();
            if (!StartsWithUpper(name, wanted)) continue;
            if (regular) {
                if (StartsWithUpper(name, wanted + " BOLD") || StartsWithUpper(name, wanted + " ITALIC")) continue;
                if (exact && !StartsWithUpper(name, wanted + " (TRUETYPE)") &&
                    !StartsWithUpper(name, wanted + " (OPENTYPE)")) {
                    continue;
                }
            }
            return i;
        }
        // A styled request is decided by the prefix alone, so a second pass would find nothing new.
        if (!regular) break;
    }
    return std::nullopt;
}

FilePath FindSystemFontFile(const std::vector<SystemFontName>& fonts, const String& faceName, bool bold,
                            bool italic, const std::vector<FilePath>& folders) {
    // Copied in the same order, so the matched index is valid for fonts too.
    std::vector<String> names;
    names.reserve(fonts.size());
    for (const auto& font : fonts) names.push_back(font.name);
    const auto match = MatchSystemFontName(names, faceName, bold, italic);
    if (!match || fonts[*match].file.IsEmpty()) return FilePath();
    return FirstExisting(fonts[*match].file, folders);
}

FilePath FindSystemFontFile(const String& faceName, bool bold, bool italic) {
    const std::vector<SystemFontName> fonts = GetSystemFontNames();
    const std::vector<FilePath> folders = Util::GetSystemFontFolders();
    FilePath found = FindSystemFontFile(fonts, faceName, bold, italic, folders);
    // The Windows names the toolkit asks for ("Arial", "Tahoma") are listed under the families that stand
    // in for them.
    if (found.IsNull()) {
        // Reached also when a name matched but its file does not exist. The family found is looked
        // up once, without following further aliases.
        if (const auto family = Platform::Fonts::AliasedFamily(faceName.Utf8())) {
            found = FindSystemFontFile(fonts, String(std::string(*family)), bold, italic, folders);
        }
    }
    return found;
}

FilePath FindFontFolderFile(const String& faceName, bool bold, bool italic, const std::vector<FilePath>& folders) {
    // The name becomes part of a path: one that leaves the folder names no font of the folder.
    if (faceName.IsEmpty() || faceName.FindChar('/') || faceName.FindChar('\\')) return FilePath();
    // Bold italic "Arial" gives "Arialbi.ttf", then "arialbi.ttf".
    const char* suffix = bold ? (italic ? "bi" : "bd") : (italic ? "i" : "");
    const String fileName = faceName + suffix + ".ttf";
    // The lower-case name matters where file names are case-sensitive. The given spelling is tried
    // in all folders before the lower-case one is tried in any.
    for (const String& name : {fileName, fileName.ToLower()}) {
        if (const FilePath found = FirstExisting(name, folders); !found.IsNull()) return found;
    }
    return FilePath();
}

FilePath FindFontFolderFile(const String& faceName, bool bold, bool italic) {
    return FindFontFolderFile(faceName, bold, italic, Util::GetSystemFontFolders());
}

std::vector<SystemFontName> GetSystemFontNames() {
    std::vector<SystemFontName> names;
    for (const auto& face : Platform::Fonts::ProcessFontList()->Installed()) {
        // The regular face goes by the family alone, as in the system's own list.
        const bool regular = face.style == "Regular" || face.style == "Book" || face.style == "Normal";
        // Family "DejaVu Sans" with style "Book" becomes "DejaVu Sans (TrueType)", and with "Bold"
        // it becomes "DejaVu Sans Bold (TrueType)". The suffix is added whatever the file's
        // format, because the exact pass of MatchSystemFontName needs it to recognise a regular
        // face.
        const std::string style = regular || face.style.empty() ? "" : " " + face.style;
        names.push_back({String(face.family + style + " (TrueType)"), FilePath(face.file.path)});
    }
    return names;
}

}  // namespace UI
