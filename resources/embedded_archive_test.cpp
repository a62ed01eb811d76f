/*
 * Compares the embedded archive with the files it was packed from, then checks its alignment and
 * the content of two entries. The fixture registers the archive and loads a fresh reader before
 * each test, so no test depends on another. Expected names come from the comma-separated
 * VN_PACKED_FILES, and expected bytes from files opened relative to the working directory.
 */
#include "resources/embedded_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/tab_delimited_values.h"

namespace {

using Util::EmbeddedResources;

// Tests run in this folder, so the packed files are at hand; the build lists them, in byte order here.
std::vector<std::string> PackedFiles() {
    std::vector<std::string> names;
    const std::string list = VN_PACKED_FILES;
    // With no comma left, find returns npos and min cuts it to the list's size, so the last name
    // is taken and the loop ends. For "a,b" from is 0, then 2, then 4, which is past the size of
    // 3.
    for (std::size_t from = 0; from <= list.size();) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        names.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an empty
// vector, which then fails the size comparison against a non-empty entry.
std::vector<uint8_t> ReadSource(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class EmbeddedArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running with an unloaded reader.
        ASSERT_TRUE(
            reader.Load(Resources::RegisterEmbeddedArchive(), String(EmbeddedResources::kResourceName)))
            << reader.GetLoadError();
    }
    EmbeddedResources reader;
};

TEST_F(EmbeddedArchiveTest, EveryFileReadsBackByteForByte) {
    const std::vector<String> names = reader.GetResourceNames();
    const std::vector<std::string> packed = PackedFiles();
    // Fatal, because the loop indexes both lists with the same i.
    ASSERT_EQ(names.size(), packed.size());
    EXPECT_NE(std::find(packed.begin(), packed.end(), "UI/png/knobs/knob@2x.png"), packed.end());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(packed[i]);
        EXPECT_EQ(names[i].ToStdString(), packed[i]);
        const auto embedded = reader.GetEmbeddedResource(names[i]);
        ASSERT_TRUE(embedded.has_value());
        const std::vector<uint8_t> source = ReadSource(packed[i]);
        // Has to hold before the comparison below, which reads source.size() bytes from the
        // embedded data without a bound of its own.
        ASSERT_EQ(embedded->size, source.size());
        EXPECT_TRUE(std::equal(source.begin(), source.end(), embedded->data));
    }
    EXPECT_FALSE(reader.GetEmbeddedResource(String("UI/LICENSE-Roboto.txt")).has_value());
}

TEST_F(EmbeddedArchiveTest, LaidOutOnThirtyTwoByteBoundaries) {
    const auto archive = Resources::EmbeddedArchive();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(archive.data()) % 32, 0u);
    EXPECT_EQ(archive.size() % 32, 0u);
    for (const String& name : reader.GetResourceNames()) {
        const auto embedded = reader.GetEmbeddedResource(name);
        // This is an offset from the archive's start; since the start is aligned as well, each
        // entry's address in memory is too.
        EXPECT_EQ(static_cast<size_t>(embedded->data - archive.data()) % 32, 0u) << name;
    }
}

TEST_F(EmbeddedArchiveTest, FontStartsWithItsHeader) {
    const auto font = reader.GetResource(String("UI/Roboto-Regular.ttf"));
    // Guards the four bytes read next.
    ASSERT_GE(font.size, 4u);
    EXPECT_EQ(std::vector<uint8_t>(font.data, font.data + 4),
              (std::vector<uint8_t>{0, 1, 0, 0}));  // TrueType 1.0
}

TEST_F(EmbeddedArchiveTest, HostParameterMapHasFiveParameters) {
    const auto map = reader.GetResource(String("DSP/Tessaly.txt"));
    ASSERT_NE(map.data, nullptr);
    const auto table = Util::TabDelimitedValues::Parse(map.data, map.size);
    ASSERT_EQ(table.recordCount, 5u);
    ASSERT_EQ(table.fieldsPerRecord, 3u);
    const char* const expected[][3] = {{"Amount", "Tessaly", "AMOUNT"},
                                       {"Separation", "Tessaly", "WIDTH"},
                                       {"Variation", "Tessaly", "HUMANIZE"},
                                       {"Bypass", "Tessaly", "BYPASS"},
                                       {"Effect-Only", "Tessaly", "SOLO"}};
    // The values lie in one flat array, record after record: record 1, field 2 is index 5,
    // "WIDTH".
    for (size_t record = 0; record < 5; ++record)
        for (size_t field = 0; field < 3; ++field)
            EXPECT_EQ(table.values[record * 3 + field], expected[record][field]);
    // CR LF between the lines and none after the last.
    const std::string text(reinterpret_cast<const char*>(map.data), map.size);
    EXPECT_NE(text.find("AMOUNT\r\nSeparation"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\tSOLO"));
}

}  // namespace
