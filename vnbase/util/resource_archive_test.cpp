/*
 * Checks the archive format from both sides. One group packs sample files and compares the result
 * with the originals, through ReadDirectory and by walking the raw directory bytes. The other
 * feeds ReadDirectory hand-made, shortened and randomly damaged archives, which must fail or give
 * entries that stay inside the bytes.
 */
#include "vnbase/util/resource_archive.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

namespace Archive = Util::ResourceArchive;
using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text) {
    return {text.begin(), text.end()};
}

// Given out of order on purpose, so Pack has to sort them. The set includes an empty file, two
// names that differ only in case, a name with bytes above 0x7F and a 70-byte file that spans three
// 32-byte units.
std::vector<Archive::InputFile> SampleFiles() {
    return {
        {String("UI/b.png"), Bytes(70, 0xAB)},
        {String("DSP/Tessaly.txt"), Text("Amount\tTessaly\tAMOUNT")},
        {String("UI/Layout/.gitignore"), {}},
        {String("UI/a\xC3\xA9.txt"), Text("accent")},  // sorts after "UI/b" byte-wise
        {String("UI/B.png"), Text("upper")},
    };
}

TEST(ResourceArchive, PackedArchiveReadsBackByteForByte) {
    const auto files = SampleFiles();
    const auto archive = Archive::Pack(files);
    ASSERT_TRUE(archive.has_value()) << archive.error();
    EXPECT_EQ(archive->size() % Archive::kAlignment, 0u);

    const auto directory = Archive::ReadDirectory(*archive);
    ASSERT_TRUE(directory.has_value()) << directory.error();
    ASSERT_EQ(directory->size(), files.size());
    for (const auto& file : files) {
        SCOPED_TRACE(file.name.Utf8());
        const auto found = directory->find(file.name);
        // Asserted, not expected, because the lines below dereference `found`; likewise the size
        // must match before the bytes are compared.
        ASSERT_NE(found, directory->end());
        EXPECT_EQ(found->second.offset % Archive::kAlignment, 0u);
        ASSERT_EQ(found->second.size, file.bytes.size());
        EXPECT_TRUE(
            std::equal(file.bytes.begin(), file.bytes.end(), archive->begin() + found->second.offset));
    }
}

// Walks the raw bytes instead of calling ReadDirectory, whose map would hide the order in which
// the entries were written.
TEST(ResourceArchive, DirectoryIsSortedByteWiseAndDataFollowsIt) {
    const auto archive = Archive::Pack(SampleFiles());
    ASSERT_TRUE(archive.has_value());
    std::vector<std::string> names;
    std::vector<uint32_t> offsets;
    size_t read = 0;
    while ((*archive)[read] != 0) {
        const std::string name(reinterpret_cast<const char*>(archive->data() + read));
        read += name.size() + 1;
        names.push_back(name);
        offsets.push_back(uint32_t{(*archive)[read]} | uint32_t{(*archive)[read + 1]} << 8 |
                          uint32_t{(*archive)[read + 2]} << 16 | uint32_t{(*archive)[read + 3]} << 24);
        read += 8;
    }
    // Upper case comes first: after "UI/" the deciding bytes are 'B' 0x42, 'L' 0x4C, 'a' 0x61 and
    // 'b' 0x62.
    const std::vector<std::string> expected = {"DSP/Tessaly.txt", "UI/B.png", "UI/Layout/.gitignore",
                                               "UI/a\xC3\xA9.txt", "UI/b.png"};
    EXPECT_EQ(names, expected);
    // `read` now stands on the ending NUL. The names take 61 bytes and the five entries 9 more
    // each, so `read` is 106, the directory is 107 bytes long and the data starts at 128.
    EXPECT_EQ(offsets.front(), (read + 1 + 31) / 32 * 32);  // the data starts at the padded directory's end
    // Equal neighbours are allowed: the empty .gitignore takes no room, so it shares offset 192
    // with the entry after it.
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
    // Padding between the parts is zero.
    for (size_t i = read; i < offsets.front(); ++i)
        EXPECT_EQ((*archive)[i], 0) << i;
}

TEST(ResourceArchive, PackRefusesBadNames) {
    EXPECT_FALSE(Archive::Pack({{String(""), {}}}).has_value());
    EXPECT_FALSE(Archive::Pack({{String("a"), {}}, {String("a"), {1}}}).has_value());
    // The explicit length 3 keeps the NUL and the 'b'; built from the literal alone, the string
    // would end at "a".
    EXPECT_FALSE(Archive::Pack({{String(std::string("a\0b", 3)), {}}}).has_value());
    const auto empty = Archive::Pack({});
    ASSERT_TRUE(empty.has_value());
    // Without files the directory is just its ending NUL, padded to 32 bytes.
    EXPECT_EQ(*empty, Bytes(32, 0));
}

// Built by hand because Pack refuses duplicates: two 10-byte entries for "a", pointing at bytes 32
// and 33, then the ending NUL. Offset 33 also shows that the reader accepts offsets that are not
// multiples of 32.
TEST(ResourceArchive, LaterEntryOfTheSameNameWins) {
    Bytes archive = {'a', 0, 32, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 33, 0, 0, 0, 1, 0, 0, 0, 0};
    archive.resize(64, 0);
    archive[32] = 'x';
    archive[33] = 'y';
    const auto directory = Archive::ReadDirectory(archive);
    ASSERT_TRUE(directory.has_value());
    EXPECT_EQ(directory->at(String("a")).offset, 33u);
}

struct CorruptCase {
    const char* name;
    Bytes bytes;
};

// In the last two cases the archive is 20 bytes long. 16 + 8 = 24 is plainly too far, while 16 +
// 0xFFFFFFF8 is caught only if the sum is not cut to 32 bits, where it would be 8.
const CorruptCase kCorruptCases[] = {
    {"empty", {}},
    {"no ending entry", {'a', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"name runs past the end", {'a', 'b'}},
    {"entry cut off", {'a', 0, 16, 0, 0}},
    {"data beyond the end", {'a', 0, 16, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"size wraps past 4 GiB", {'a', 0, 16, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST(ResourceArchive, CorruptDirectoriesFail) {
    for (const auto& c : kCorruptCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Archive::ReadDirectory(c.bytes).has_value());
    }
}

// Every cut of a real archive, and random damage to it, either fails or yields entries inside the bytes;
// AddressSanitizer guards the reads, the checks guard what the reader hands out.
TEST(ResourceArchive, TruncatedOrDamagedArchivesNeverReadOutside) {
    const auto archive = Archive::Pack(SampleFiles());
    ASSERT_TRUE(archive.has_value());
    // Not every cut fails: the last file's data ends at byte 294 of 320, so cuts that lose only
    // the final padding still read.
    for (size_t length = 0; length < archive->size(); ++length) {
        const Bytes cut(archive->begin(), archive->begin() + static_cast<std::ptrdiff_t>(length));
        const auto directory = Archive::ReadDirectory(cut);
        if (!directory) continue;
        for (const auto& [name, entry] : *directory)
            EXPECT_LE(uint64_t{entry.offset} + entry.size, length) << name;
    }
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 random(42);
    for (int round = 0; round < 2000; ++round) {
        Bytes damaged = *archive;
        // The + 1 lets the full length come up as well as 0. For an empty result the loop below
        // stops before it would take a remainder by zero.
        damaged.resize(random() % (damaged.size() + 1));
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0 && !damaged.empty(); --flips)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        const auto directory = Archive::ReadDirectory(damaged);
        if (!directory) continue;
        for (const auto& [name, entry] : *directory)
            EXPECT_LE(uint64_t{entry.offset} + entry.size, damaged.size());
    }
}

}  // namespace
