// The string-width cache: keys, trimming and its file.
#include "ui/native/text/string_width_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <random>

#include "vnbase/util/scratch_folder_test_support.h"

namespace {

using UI::FontDescription;
using UI::StringWidthCache;

// Builds "stringCache.dat" bytes by hand, field by field, little-endian.
struct FileBytes {
    std::string bytes;
    FileBytes& U32(uint32_t v) {
        // Lowest byte first: 0x34134132 becomes 32 41 13 34.
        for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<char>(v >> s));
        return *this;
    }
    // Writes the bit pattern, so 1.0f is stored as 0x3F800000.
    FileBytes& F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }
    FileBytes& Bool(bool v) {
        bytes.push_back(v ? 1 : 0);
        return *this;
    }
    // A four-byte length and then the bytes, without a terminator: "Sans" takes eight bytes.
    FileBytes& Text(const std::string& t) {
        U32(static_cast<uint32_t>(t.size()));
        bytes += t;
        return *this;
    }
    // text, scale, face index, face, fallback, size, three ints, five flags, width
    FileBytes& Entry(const std::string& text, float scale, std::optional<int32_t> index, const std::string& face,
                     float size, uint32_t width, int32_t system = 0) {
        Text(text).F32(scale).Bool(index.has_value());
        if (index) U32(static_cast<uint32_t>(*index));
        // After the system value come antialias 1 and rendererKind 2, in the order LoadFrom reads
        // them.
        Text(face).Text("Fallback").F32(size).U32(static_cast<uint32_t>(system)).U32(1).U32(2);
        // Only reservedFlag and bold are true. A lookup meant to hit one of these entries has to
        // set the same values.
        Bool(false).Bool(true).Bool(true).Bool(false).Bool(false);
        return U32(width);
    }
};

// Having a font file makes the description storable, and inserting with it records that file's
// stamp.
FontDescription FileFont(const FilePath& file, const char* face = "Sans") {
    FontDescription d(String(face), 12.0f);
    d.fontFile = file;
    return d;
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const FilePath& path) {
    std::ifstream in(path.Utf8(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets the modification time to a chosen second, so stamps in hand-built files can match or miss
// it at will.
void Touch(const FilePath& path, uint32_t stamp) {
    const utimbuf times{static_cast<time_t>(stamp), static_cast<time_t>(stamp)};
    utime(path.CStr(), &times);
}

// Gives each test a scratch folder with one font file of known time and a path for the cache file.
class StringWidthCacheFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The content need not be a real font, since the cache looks only at the file's existence
        // and time.
        scratch.Put("fonts/sans.ttf", "font bytes");
        fontFile = scratch.PathOf("fonts/sans.ttf");
        Touch(fontFile, 1700000000);
        cacheFolder = scratch.PathOf("cache");
    }
    [[nodiscard]] FilePath CacheFile() const { return FilePath(cacheFolder + "/stringCache.dat"); }
    void PutCacheFile(const std::string& bytes) { scratch.Put("cache/stringCache.dat", bytes); }

    ScratchFolder scratch;
    FilePath fontFile;
    FilePath cacheFolder;
};

// Loads a hand-built file, checks lookups against it, and compares what the destructor saves with
// the original bytes. This pins down the field order, the key order and the byte order together.
TEST_F(StringWidthCacheFile, HandBuiltFileRoundTripsByteForByte) {
    FileBytes file;
    // Magic, version, one font record and its stamp, which must equal the time set in SetUp for
    // the entries to load.
    file.U32(0x34134132).U32(4).U32(1).Text(fontFile.Utf8()).U32(1700000000);
    // Key order: texts descending, then a face index before none and the greater first, then the greater
    // scale first.
    file.U32(5)
        .Entry("zebra", 1.0f, std::nullopt, "Sans", 12.0f, 40)
        .Entry("label", 1.0f, 7, "Sans", 12.0f, 31)
        .Entry("label", 2.0f, std::nullopt, "Sans", 12.0f, 61)
        .Entry("label", 1.0f, std::nullopt, "Sans", 12.0f, 30)
        .Entry("label", 1.0f, std::nullopt, "Sans", 14.0f, 35, 1);
    PutCacheFile(file.bytes);
    {
        // The inner scope ends the cache, and so saves it, before the file is read back.
        StringWidthCache cache(cacheFolder, true);
        cache.Load();
        EXPECT_EQ(cache.GetEntryCount(), 5u);
        // What a load gives back: the description without its file or AGG values still finds the width.
        FontDescription d = FileFont(fontFile);
        // These are part of the key and repeat what FileBytes::Entry writes.
        d.antialias = 1, d.rendererKind = 2, d.reservedFlag = true, d.bold = true;
        // None of these is part of the key, so changing them must not spoil the hit.
        d.weight = 0.7f, d.kerning = false, d.fallbackFaceName = "Other";
        EXPECT_EQ(cache.Lookup("label", d, 2.0f), 61u);
        d.faceIndex = 7;
        EXPECT_EQ(cache.Lookup("label", d, 1.0f), 31u);
        // Scales match exactly; 1.5 does not fall back to the stored 1.0 or 2.0.
        EXPECT_EQ(cache.Lookup("label", d, 1.5f), std::nullopt);
    }
    EXPECT_EQ(ReadAll(CacheFile()), file.bytes);
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() / "cache" / "stringCache.dat.tmp"));
}

// Covers which inserts are refused, and which description fields make a new key or share an old
// one.
TEST_F(StringWidthCacheFile, WhatIsStoredAndWhatShares) {
    StringWidthCache cache(cacheFolder, true);
    FontDescription noFile(String("Sans"), 12.0f);
    FontDescription system = noFile;
    system.useSystemRenderer = 1;
    FontDescription otherSystem = noFile;
    otherSystem.useSystemRenderer = 2;
    // Three refusals: an empty text, a font without a file, and a system renderer value other than
    // 1.
    cache.Insert("", FileFont(fontFile), 1.0f, 9);
    cache.Insert("a", noFile, 1.0f, 9);
    cache.Insert("a", otherSystem, 1.0f, 9);
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    cache.Insert("a", system, 1.0f, 9);
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    EXPECT_EQ(cache.GetFontFileCount(), 0u);  // stored without a stamp

    FontDescription shared = FileFont(fontFile);
    cache.Insert("b", shared, 1.0f, 20);
    EXPECT_EQ(cache.GetFontFileCount(), 1u);
    // The key is found before Insert would stamp a file, so this path is never recorded.
    shared.fontFile = scratch.PathOf("fonts/other.ttf");
    shared.fallbackFaceName = "X", shared.weight = 1, shared.slant = 1, shared.letterSpacing = 1,
    shared.stretch = 1, shared.kerning = false;
    cache.Insert("b", shared, 1.0f, 99);  // the same key: a hit, the first width stays
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    // Still 20, not 99: the second insert did not replace the width.
    EXPECT_EQ(cache.Lookup("b", FileFont(fontFile), 1.0f), 20u);
    // Scale is part of the key, so this adds a third entry.
    cache.Insert("b", FileFont(fontFile), 2.0f, 40);
    EXPECT_EQ(cache.GetEntryCount(), 3u);
}

TEST_F(StringWidthCacheFile, TrimmingDropsTheLeastUsedHalf) {
    StringWidthCache cache(cacheFolder, true);
    const FontDescription font = FileFont(fontFile);
    // Each number is a distinct text, and none is hit, so every score is 0. Ties fall in key order
    // with texts descending; the 332 texts above "7" would not shield it from a cut of 2340.
    for (int i = 0; i < 4681; ++i) cache.Insert(String::FromInt(i), font, 1.0f, 10);
    EXPECT_EQ(cache.GetEntryCount(), 4681u);  // 4681 × 224 bytes is still within 1 MB
    // Hit entry "7" so that it scores above the rest and survives.
    EXPECT_EQ(cache.Lookup("7", font, 1.0f), 10u);
    // One entry too many: 4682 × 224 = 1048768 bytes is over the limit of 1048576.
    cache.Insert("4681", font, 1.0f, 10);
    // 4682 less the 2340 dropped.
    EXPECT_EQ(cache.GetEntryCount(), 2342u);
    EXPECT_EQ(cache.Lookup("7", font, 1.0f), 10u);
}

TEST_F(StringWidthCacheFile, SavingTrimsToTheFileBudget) {
    struct Case {
        const char* name;
        int inserted;
        uint32_t written;
    };
    // The file budget is 524288 bytes. 2340 entries take 524160 and fit; 2341 take 524384, so 2340
    // are dropped and 1 is left. From 4681 the same cut leaves 2341.
    const Case cases[] = {{"2340 fit", 2340, 2340}, {"2341", 2341, 1}, {"4681", 4681, 2341}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            StringWidthCache cache(cacheFolder, true);
            // At most 4681 entries stay within the memory budget, so only the save trims here.
            // This cache never loads, so the file of the previous case has no influence.
            for (int i = 0; i < c.inserted; ++i) cache.Insert(String::FromInt(i), FileFont(fontFile), 1.0f, 10);
        }
        StringWidthCache reread(cacheFolder, true);
        reread.Load();
        EXPECT_EQ(reread.GetEntryCount(), c.written);
    }
}

// Feeds whole, cut, outdated and foreign files to a disabled and an enabled cache and counts what
// gets in.
TEST_F(StringWidthCacheFile, LoadKeepsWhatItCanTrust) {
    FileBytes head;
    // The last number promises three entries, whatever the case then appends.
    head.U32(0x34134132).U32(4).U32(1).Text(fontFile.Utf8()).U32(1700000000).U32(3);
    FileBytes entries;
    entries.Entry("c", 1.0f, std::nullopt, "Sans", 12.0f, 3)
        .Entry("b", 1.0f, std::nullopt, "Sans", 12.0f, 2)
        .Entry("a", 1.0f, std::nullopt, "Sans", 12.0f, 1);
    const std::string whole = head.bytes + entries.bytes;
    // Put in front of the three good entries, it uses up one of the promised three: "c" and "b"
    // load and "a" is not reached.
    FileBytes nanEntry;
    nanEntry.Entry("n", std::nanf(""), std::nullopt, "Sans", 12.0f, 3);
    FileBytes hugeText;
    hugeText.U32(0xFFFFFFF0u);
    FileBytes version3;
    // Well formed apart from its version, so only the version check can refuse it.
    version3.U32(0x34134132).U32(3).U32(0).U32(0);

    struct Case {
        const char* name;
        std::string bytes;
        size_t loaded;
        uint32_t touchTo = 1700000000;
    };
    // The three entries are equally long, so a third plus 5 bytes ends just after the text of the
    // second. Byte 20 lies inside the font path: 12 bytes of header, 4 of length, 4 of path.
    const Case cases[] = {
        {"whole", whole, 3},
        {"cut inside the second entry", whole.substr(0, head.bytes.size() + entries.bytes.size() / 3 + 5), 1},
        {"cut inside the font records", whole.substr(0, 20), 0},
        {"font file touched", whole, 0, 1700000001},
        {"version 3", version3.bytes, 0},
        {"foreign bytes", "GIF89a and some more bytes", 0},
        {"empty file", "", 0},
        {"a string length past any sense", head.bytes + hugeText.bytes, 0},
        {"a NaN scale is dropped, the rest kept", head.bytes + nanEntry.bytes + entries.bytes, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutCacheFile(c.bytes);
        Touch(fontFile, c.touchTo);
        StringWidthCache cache(cacheFolder, false);  // disabled: load nothing, save nothing
        cache.Load();
        EXPECT_EQ(cache.GetEntryCount(), 0u);
        // Its destructor rewrites the file at the end of the round, so each case must put its own
        // bytes first.
        StringWidthCache enabled(cacheFolder, true);
        enabled.Load();
        EXPECT_EQ(enabled.GetEntryCount(), c.loaded);
        Touch(fontFile, 1700000000);
    }
}

// A stamp whose file is gone must discard the widths and the records alike.
TEST_F(StringWidthCacheFile, DeletedFontFileDropsAll) {
    {
        StringWidthCache cache(cacheFolder, true);
        cache.Insert("a", FileFont(fontFile), 1.0f, 5);
    }
    std::filesystem::remove(fontFile.Utf8());
    // The file still holds the entry, but FontFilesUnchanged finds no time for the font and clears
    // the records.
    StringWidthCache cache(cacheFolder, true);
    cache.Load();
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    EXPECT_EQ(cache.GetFontFileCount(), 0u);
}

TEST_F(StringWidthCacheFile, FailedSaveKeepsTheOldFile) {
    {
        StringWidthCache cache(cacheFolder, true);
        cache.Insert("kept", FileFont(fontFile), 1.0f, 5);
    }
    const std::string before = ReadAll(CacheFile());
    ASSERT_FALSE(before.empty());
    // A directory in the way of the temporary file makes the write fail; the old file must survive untouched.
    const std::filesystem::path blocker =
        scratch.Root() / "cache" / ("stringCache.dat." + std::to_string(getpid()) + ".tmp");
    // The name must match the one Save builds from the process id. The child folder lets the check
    // below show that the cleanup removed nothing.
    std::filesystem::create_directories(blocker / "inside");
    {
        StringWidthCache cache(cacheFolder, true);
        // This cache did not load, so a save that got through would have replaced "kept" with
        // "new".
        cache.Insert("new", FileFont(fontFile), 1.0f, 6);
    }
    EXPECT_EQ(ReadAll(CacheFile()), before);
    EXPECT_TRUE(std::filesystem::exists(blocker / "inside"));
    // A folder that cannot be made skips the save.
    scratch.Put("plainfile", "x");
    // Its parent is a regular file, so the folder cannot be created.
    StringWidthCache blocked(scratch.PathOf("plainfile/sub"), true);
    blocked.Insert("a", FileFont(fontFile), 1.0f, 5);
    blocked.Save();
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() / "plainfile" / "sub"));
}

// Mutated files must load without a crash or a read past the data (the sanitizers watch).
TEST_F(StringWidthCacheFile, MutatedFilesNeverCrash) {
    FileBytes file;
    file.U32(0x34134132).U32(4).U32(1).Text(fontFile.Utf8()).U32(1700000000).U32(3);
    file.Entry("third", 1.0f, 3, "Sans", 12.0f, 3)
        .Entry("second", 2.0f, std::nullopt, "Sans", 12.0f, 2)
        .Entry("first", 1.0f, std::nullopt, "Sans", 12.0f, 1);
    // A fixed seed gives the same edits on every run, so a failure can be repeated.
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = file.bytes;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % bytes.size();
            // Overwrites a byte, cuts the file at a point, or inserts a byte.
            switch (random() % 3) {
                case 0: bytes[at] = static_cast<char>(random()); break;
                case 1: bytes.resize(at); break;
                default: bytes.insert(at, 1, static_cast<char>(random())); break;
            }
            // A cut at 0 leaves nothing, and the next edit would divide by a size of zero.
            if (bytes.empty()) break;
        }
        PutCacheFile(bytes);
        StringWidthCache loaded(cacheFolder, true);
        loaded.Load();
        // A raised entry count only makes the load run out of data, which ends it.
        EXPECT_LE(loaded.GetEntryCount(), 3u);
    }
}

}  // namespace
