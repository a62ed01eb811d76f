// UI::StringWidthCache: the pixel width of every (text, font description, display scale) measured, kept
// within a memory budget and carried between runs in "stringCache.dat". Stored widths are trusted only while
// every font file they were measured with keeps its modification time. GUI thread only (no lock).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ui/native/text/font_description.h"
#include "vnbase/util/file_path.h"
#include "vnbase/util/string.h"

namespace UI {

class StringWidthCache {
public:
    static constexpr uint32_t kMagic = 0x34134132;
    static constexpr uint32_t kVersion = 4;
    /// A fixed estimate of one entry's memory, not its real size.
    static constexpr uint32_t kEntryCost = 224;
    static constexpr uint32_t kMemoryBudgetKb = 1024;
    static constexpr uint32_t kFileBudgetKb = 512;
    static constexpr const char* kFileName = "stringCache.dat";

    /// Disabled: memory only, nothing is loaded or saved.
    StringWidthCache(FilePath folder, bool enabled);
    /// Saves.
    ~StringWidthCache();
    // The file belongs to one cache: a copy would save it twice.
    StringWidthCache(const StringWidthCache&) = delete;
    StringWidthCache& operator=(const StringWidthCache&) = delete;

    /// Reads the file when enabled. A missing file, another magic or version, or a changed font file loads no
    /// entry; a damaged file loads the entries before the damage. Never throws.
    void Load();
    /// Trims to the file budget and writes the file when enabled: to a temporary name beside it, renamed over
    /// it once complete, so a failed write keeps the old file. Never throws.
    void Save();

    /// The stored width, counting the hit.
    [[nodiscard]] std::optional<uint32_t> Lookup(const String& text, const FontDescription& description,
                                                 float scale);
    /// Stores a measured width. Empty texts and fonts without a file (unless drawn by the system renderer,
    /// useSystemRenderer 1) are never stored; an existing key only counts a hit.
    void Insert(const String& text, const FontDescription& description, float scale, uint32_t width);
    /// Records the modification time of the description's font file, once per file.
    void RegisterFontFile(const FontDescription& description);
    /// Whether every recorded font file exists with its recorded time; clears the records when not.
    [[nodiscard]] bool FontFilesUnchanged();
    /// When more than limit bytes are held, drops the amount / kEntryCost entries of lowest score ((width + 1)
    /// × hits, ties in key order).
    void Trim(uint32_t limit, uint32_t amount);

    [[nodiscard]] size_t GetEntryCount() const { return entries.size(); }
    [[nodiscard]] size_t GetFontFileCount() const { return fontStamps.size(); }
    [[nodiscard]] FilePath GetFilePath() const;

private:
    struct Entry {
        String text;
        FontDescription description;
        float scale = 1.0f;
        uint32_t width = 0;
        // Not part of the key, so a set element may count its hits in place.
        mutable uint32_t hits = 0;
    };
    struct KeyLess {
        bool operator()(const Entry& a, const Entry& b) const;
    };

    void LoadFrom(const FilePath& path);
    [[nodiscard]] bool WriteTo(const FilePath& path) const;

    FilePath folder;
    bool enabled;
    std::set<Entry, KeyLess> entries;
    // Native path -> modification time, in byte order of the path.
    std::map<std::string, uint32_t> fontStamps;
};

}  // namespace UI
