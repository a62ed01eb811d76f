// Finding a font file for a family name: in the system's list of installed faces (one name per face file,
// "Family Style (TrueType)", the regular style unnamed), or as a file-name guess in the system font folders.
// Any thread.
#pragma once

#include <optional>
#include <vector>

#include "vnbase/util/file_path.h"
#include "vnbase/util/string.h"

namespace UI {

/// One installed face: its list name and its file (absolute, or relative to a system font folder).
struct SystemFontName {
    String name;
    FilePath file;
};

/// The index of the list name that names faceName in the wanted style. Pass 1 takes, for a regular request, a
/// name that is exactly "<face> (TrueType)" or "(OpenType)" and never a bold or italic one; pass 2 drops the
/// exactness, so "Arial Narrow (TrueType)" answers for Arial. For a bold or italic request the first name
/// starting "<FACE> BOLD" / "<FACE> ITALIC" / "<FACE> BOLD ITALIC" wins. Letters compare case-blind (ASCII).
[[nodiscard]] std::optional<size_t> MatchSystemFontName(const std::vector<String>& names, const String& faceName,
                                                        bool bold, bool italic);

/// The existing file of the matched face in fonts; a null path when nothing matches or the file is gone.
[[nodiscard]] FilePath FindSystemFontFile(const std::vector<SystemFontName>& fonts, const String& faceName,
                                          bool bold, bool italic,
                                          const std::vector<FilePath>& folders);
/// The same over the installed faces and the system font folders.
[[nodiscard]] FilePath FindSystemFontFile(const String& faceName, bool bold, bool italic);

/// "<face><suffix>.ttf" (suffix "", "bd", "i" or "bi"), then its lower case, in each folder; the first that
/// exists, else a null path.
[[nodiscard]] FilePath FindFontFolderFile(const String& faceName, bool bold, bool italic,
                                          const std::vector<FilePath>& folders);
[[nodiscard]] FilePath FindFontFolderFile(const String& faceName, bool bold, bool italic);

/// The installed faces, from the system's font list.
[[nodiscard]] std::vector<SystemFontName> GetSystemFontNames();

}  // namespace UI
