/*
 * Remembers how wide measured texts came out, in a sorted set that both memory and the file use in
 * the same order. Lookup and Insert build a probe Entry and let KeyLess decide what counts as the
 * same key; Insert also stamps the font file and trims once the memory budget is passed. Save
 * trims harder, has WriteTo fill a temporary file and renames it into place, and the destructor
 * runs it. Load goes through LoadFrom, which accepts entries only after FontFilesUnchanged has
 * passed the recorded stamps. Call Load before the first Insert, because LoadFrom clears the font
 * stamps gathered so far.
 */
#include "ui/native/text/string_width_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "vnbase/util/exception.h"
#include "vnbase/util/file.h"
#include "vnbase/util/file_stream.h"

namespace UI {
namespace {

// Stored and looked-up keys must order strictly, which NaN would break.
bool KeyValuesFinite(const FontDescription& description, float scale) {
    // Size and scale are the only floating-point values KeyLess compares, so the others need no
    // check.
    return std::isfinite(description.size) && std::isfinite(scale);
}

// The system renderer counts only with the value 1; a description with 2 and no font file is
// refused.
bool IsStorable(const FontDescription& description) {
    return !FilePath::ToNative(description.fontFile).IsEmpty() || description.useSystemRenderer == 1;
}

// Gives -1, 0 or 1, so Compare(12, 14) is -1; values where neither is less count as equal.
template <class T>
int Compare(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Empty both for a missing file and for one whose time cannot be read. The time is cut to 32 bits,
// the width of a stamp in the file, so fresh and stored values compare alike.
std::optional<uint32_t> ReadModificationTime(const String& nativePath) {
    const Util::File file{FilePath(nativePath)};
    if (!file.Exists()) return std::nullopt;
    const auto time = file.GetModificationTime();
    if (!time) return std::nullopt;
    return static_cast<uint32_t>(*time);
}

}  // namespace

// Decides both which entries are the same and the order they are written in, so a change here also
// changes the file. Fields not compared, such as the font file and the fallback face name, do not
// tell entries apart: descriptions differing only there share one width.
bool StringWidthCache::KeyLess::operator()(const Entry& a, const Entry& b) const {
    // Texts descending, compared as NUL-terminated bytes.
    if (const int c = std::strcmp(a.text.CStr(), b.text.CStr()); c != 0) return c > 0;
    const auto& da = a.description;
    const auto& db = b.description;
    if (da.faceIndex.has_value() != db.faceIndex.has_value()) return da.faceIndex.has_value();
    if (da.faceIndex && *da.faceIndex != *db.faceIndex) {
        // Compared as unsigned, greater first, so an index of -1 sorts before 7.
        return static_cast<uint32_t>(*da.faceIndex) > static_cast<uint32_t>(*db.faceIndex);
    }
    if (a.scale != b.scale) return a.scale > b.scale;
    // From here on the order is ascending, unlike text, face index and scale above.
    if (const int c = da.faceName.Utf8().compare(db.faceName.Utf8()); c != 0) return c < 0;
    const int numbers[] = {Compare(da.size, db.size), Compare(da.useSystemRenderer, db.useSystemRenderer),
                           Compare(da.antialias, db.antialias), Compare(da.rendererKind, db.rendererKind),
                           Compare(da.forceAutoHint, db.forceAutoHint), Compare(da.reservedFlag, db.reservedFlag),
                           Compare(da.bold, db.bold), Compare(da.italic, db.italic),
                           Compare(da.underline, db.underline)};
    for (const int c : numbers) {
        if (c != 0) return c < 0;
    }
    // Equal keys must give false both ways round; that is how the set recognises a duplicate.
    return false;
}

StringWidthCache::StringWidthCache(FilePath folder, bool enabled) : folder(std::move(folder)), enabled(enabled) {}

StringWidthCache::~StringWidthCache() {
    // Save lets no exception out, which a destructor depends on.
    Save();
}

FilePath StringWidthCache::GetFilePath() const {
    return FilePath(FilePath::WithTrailingSlash(folder) + kFileName);
}

std::optional<uint32_t> StringWidthCache::Lookup(const String& text, const FontDescription& description,
                                                 float scale) {
    if (!KeyValuesFinite(description, scale)) return std::nullopt;
    // The probe's width and hits stay 0; neither is part of the key.
    const auto found = entries.find(Entry{text, description, scale});
    if (found == entries.end()) return std::nullopt;
    ++found->hits;
    return found->width;
}

void StringWidthCache::Insert(const String& text, const FontDescription& description, float scale,
                              uint32_t width) {
    if (text.IsEmpty() || !IsStorable(description) || !KeyValuesFinite(description, scale)) return;
    Entry entry{text, description, scale, width};
    // A known key returns before any stamping or trimming, and its first width stays even if the
    // new one differs.
    if (const auto found = entries.find(entry); found != entries.end()) {
        ++found->hits;
        return;
    }
    RegisterFontFile(description);
    entries.insert(std::move(entry));
    // The budget of 1048576 bytes holds 4681 entries at 224 each. The 4682nd makes Trim drop
    // 524288 / 224 = 2340, leaving 2342. The entry just added has no hits yet, so it can be among
    // those dropped.
    Trim(kMemoryBudgetKb * 1024, kMemoryBudgetKb * 1024 / 2);
}

void StringWidthCache::RegisterFontFile(const FontDescription& description) {
    // A system-renderer description may be storable without a file; then there is nothing to
    // stamp.
    if (!IsStorable(description) || description.fontFile.IsEmpty()) return;
    const std::string path = FilePath::ToNative(description.fontFile).Utf8();
    if (fontStamps.contains(path)) return;
    // An unreadable time is kept as 0, so a later check fails unless the file's time really reads
    // 0.
    fontStamps.emplace(path, ReadModificationTime(String(path)).value_or(0));
}

bool StringWidthCache::FontFilesUnchanged() {
    // One missing or changed file condemns all records. Clearing the map inside the loop works
    // only because the return follows at once. With no records the answer is true.
    for (const auto& [path, stamp] : fontStamps) {
        const auto time = ReadModificationTime(String(path));
        if (!time || *time != stamp) {
            fontStamps.clear();
            return false;
        }
    }
    return true;
}

void StringWidthCache::Trim(uint32_t limit, uint32_t amount) {
    if (amount > limit) return;
    // Multiplied in 64 bits so that a large entry count cannot wrap.
    if (static_cast<uint64_t>(entries.size()) * kEntryCost <= limit) return;
    // Holds iterators, not copies: erasing one set element leaves the iterators to the others
    // valid.
    std::vector<std::set<Entry, KeyLess>::iterator> order;
    order.reserve(entries.size());
    for (auto it = entries.begin(); it != entries.end(); ++it) order.push_back(it);
    // Scores wrap in 32 bits; a stable sort keeps key order among equal scores.
    const auto score = [](const Entry& e) { return (e.width + 1u) * e.hits; };
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return score(*a) < score(*b); });
    // Rounds down to whole entries and never exceeds what is held. An entry never hit scores 0
    // whatever its width, so those go first.
    const size_t count = std::min<size_t>(amount / kEntryCost, order.size());
    for (size_t i = 0; i < count; ++i) entries.erase(order[i]);
}

void StringWidthCache::Load() {
    if (!enabled || !FilePath::IsDirectory(folder)) return;
    const FilePath path = GetFilePath();
    if (!Util::File(path).Exists()) return;
    try {
        LoadFrom(path);
    } catch (const Util::Exception::DataStreamIO&) {
        // A short or damaged file: what was read before stays.
    } catch (const std::bad_alloc&) {
    }
}

void StringWidthCache::LoadFrom(const FilePath& path) {
    Util::FileStream stream(path, Util::File::OpenMode::Read);
    // Little-endian; WriteTo must choose the same.
    stream.SetByteOrder(0);
    if (stream.ExtractUInt() != kMagic || stream.ExtractUInt() != kVersion) return;

    fontStamps.clear();
    const uint32_t fontCount = stream.ExtractUInt();
    for (uint32_t i = 0; i < fontCount; ++i) {
        String fontPath;
        stream.ExtractString(fontPath);
        const uint32_t stamp = stream.ExtractUInt();
        fontStamps.emplace(fontPath.Utf8(), stamp);
    }
    // Checked before any entry is read, so widths from a changed font never enter the set.
    if (!FontFilesUnchanged()) return;

    const uint32_t entryCount = stream.ExtractUInt();
    for (uint32_t i = 0; i < entryCount; ++i) {
        Entry entry;
        // Fields the file does not carry keep what this constructor gives them.
        entry.description = FontDescription(String(""), 12.0f);
        auto& d = entry.description;
        stream.ExtractString(entry.text);
        entry.scale = stream.ExtractFloat();
        // The index follows only when its flag is true. Entries carry no length of their own, so
        // each read must match WriteTo in order and type, or everything after it shifts.
        if (stream.ExtractBool()) d.faceIndex = stream.ExtractInt();
        stream.ExtractString(d.faceName);
        stream.ExtractString(d.fallbackFaceName);
        d.size = stream.ExtractFloat();
        d.useSystemRenderer = stream.ExtractInt();
        d.antialias = stream.ExtractInt();
        d.rendererKind = stream.ExtractInt();
        d.forceAutoHint = stream.ExtractBool();
        d.reservedFlag = stream.ExtractBool();
        d.bold = stream.ExtractBool();
        d.italic = stream.ExtractBool();
        d.underline = stream.ExtractBool();
        entry.width = stream.ExtractUInt();
        // Skipped only after the whole entry is read, which leaves the stream at the next one.
        // Hits are not in the file, so loaded entries start at 0.
        if (!KeyValuesFinite(d, entry.scale)) continue;
        entries.insert(std::move(entry));  // a repeated key keeps the first
    }
}

void StringWidthCache::Save() {
    if (!enabled) return;
    try {
        // This shrinks the cache in memory too. Limit and amount are equal, so passing 2340
        // entries drops 2340 of them: 2341 leave 1.
        Trim(kFileBudgetKb * 1024, kFileBudgetKb * 1024);
        if (!FilePath::IsDirectory(folder) && !FilePath::CreateDirectory(FilePath::WithTrailingSlash(folder), true)) {
            return;
        }
        const FilePath path = GetFilePath();
        // Beside the file, so the rename stays on one file system; the process id keeps two writers apart.
        const FilePath temporary(path + "." + String::FromInt(static_cast<int32_t>(getpid())) + ".tmp");
        const String nativeTemporary = FilePath::ToNative(temporary);
        // Either failure removes the temporary file, so no partial one is left under its name.
        if (!WriteTo(temporary) ||
            std::rename(nativeTemporary.CStr(), FilePath::ToNative(path).CStr()) != 0) {
            ::unlink(nativeTemporary.CStr());
        }
    } catch (...) {
        // Saving a cache must never take its owner down; the old file stays.
    }
}

bool StringWidthCache::WriteTo(const FilePath& path) const {
    uint64_t written = 0;
    try {
        Util::FileStream stream(path, Util::File::OpenMode::Write | Util::File::OpenMode::Truncate);
        stream.SetByteOrder(0);
        stream << static_cast<unsigned int>(kMagic) << static_cast<unsigned int>(kVersion);
        stream << static_cast<unsigned int>(fontStamps.size());
        for (const auto& [fontPath, stamp] : fontStamps) {
            stream.InsertString(String(fontPath));
            stream << static_cast<unsigned int>(stamp);
        }
        stream << static_cast<unsigned int>(entries.size());
        // Written in key order, so loading a file and saving it unchanged gives the same bytes.
        for (const Entry& entry : entries) {
            const auto& d = entry.description;
            stream.InsertString(entry.text);
            stream << entry.scale << d.faceIndex.has_value();
            if (d.faceIndex) stream << static_cast<int>(*d.faceIndex);
            stream.InsertString(d.faceName);
            stream.InsertString(d.fallbackFaceName);
            stream << d.size << static_cast<int>(d.useSystemRenderer) << static_cast<int>(d.antialias)
                   << static_cast<int>(d.rendererKind);
            stream << d.forceAutoHint << d.reservedFlag << d.bold << d.italic << d.underline;
            stream << static_cast<unsigned int>(entry.width);
        }
        // Taken while the stream is open; the size is compared after the block has closed it.
        written = stream.GetPosition();
    } catch (const Util::Exception::DataStreamIO&) {
        return false;
    }
    // The stream drops a failing close; the size on disk tells whether everything arrived.
    return Util::File(path).GetSize() == written;
}

}  // namespace UI
