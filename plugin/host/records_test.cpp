/*
 * Checks the byte-level records and conversions at the plugin boundary: text cut into fixed
 * fields, description fields read back at raw offsets, host floats turned into typed parameter
 * values, enum names joined into one text, the allocation log and the reader for line lists. The
 * tests call free functions on inputs they build themselves, so no plugin instance is involved.
 * The line-list test works on disk, in a temp folder named after the process id, and removes it at
 * the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "plugin/host/describe_plugin.h"
#include "plugin/host/host_abi.h"
#include "plugin/host/host_detection.h"
#include "plugin/host/instance_services.h"
#include "plugin/host/parameter_records.h"

namespace {

TEST(CopyTextField, CutsWithinTheFieldWithoutHalfCharacters) {
    std::array<char, 80> field{};
    // The '#' fill exposes a write past the field: 70 characters into 64 bytes leave 63 plus the
    // terminator, and byte 64 must still be '#'.
    field.fill('#');
    Host::CopyTextField(field.data(), 64, String(std::string(70, 'm')));
    EXPECT_EQ(std::string(field.data()), std::string(63, 'm'));
    EXPECT_EQ(field[64], '#');
    // "é" is two bytes; a cut after its first byte drops it.
    Host::CopyTextField(field.data(), 4, String("ab\xC3\xA9"));
    EXPECT_STREQ(field.data(), "ab");
    // Empty text must still write a terminator, or the "ab" from the previous call would remain.
    Host::CopyTextField(field.data(), 4, String());
    EXPECT_STREQ(field.data(), "");
}

class LiveDefinition final : public Host::HostDefinition {
public:
    const Host::DefinitionValues& GetValues() const override { return values; }
    Host::DefinitionValues values;
};

TEST(FillDescriptionRecord, LiveHostReportsOneAt1928) {
    LiveDefinition definition;
    std::vector<std::byte> record(Host::kDescriptionRecordSize);
    Host::FillDescriptionRecord(record.data(), definition, 0, Host::kLiveHostApplication);
    EXPECT_EQ(Host::Load<uint32_t>(record.data(), 1928), 1u);
    // Refilling the same record shows that the field is actively written as 0, not left at the 1
    // from the first call.
    Host::FillDescriptionRecord(record.data(), definition, 0, 5);
    EXPECT_EQ(Host::Load<uint32_t>(record.data(), 1928), 0u);
}

TEST(FillDescriptionRecord, ResizableEditorReportsTheFixedSizeWhereHostsCannotResize) {
    LiveDefinition definition;
    definition.values.resizableEditor = true;
    definition.values.editorWidth = 800;
    definition.values.fixedEditorWidth = 500;
    // The width at offset 1940 depends on format and host together: host 5 gets 800 in format 0
    // but 500 in format 2, while host 24 gets 800 in format 2, and host 39 gets 500 even in format
    // 0.
    struct {
        int32_t format, host, width;
    } cases[] = {{0, 5, 800}, {7, 5, 500}, {4, 5, 500}, {2, 5, 500}, {2, 24, 800}, {0, 39, 500}};
    std::vector<std::byte> record(Host::kDescriptionRecordSize);
    for (const auto& c : cases) {
        Host::FillDescriptionRecord(record.data(), definition, c.format, c.host);
        EXPECT_EQ(Host::Load<int32_t>(record.data(), 1940), c.width) << c.format << " " << c.host;
    }
}

struct ConversionCase {
    const char* name;
    // Also the index into the test's infos array, so both must keep the same order.
    int kind;  // 0 float 0..10, 1 bool, 2 enum 0..4
    float host;
    Host::ParamValue expected;
};

// The input 2.5 tells rounding halves up from rounding them to the nearest even number, which
// would give 2. The inputs 9.0 and 12.0 lie past the ranges 0..4 and 0..10 and must land on 4 and
// 10.
const ConversionCase kConversionCases[] = {
    {"bool below half", 1, 0.49f, false},
    {"bool at half", 1, 0.5f, true},
    {"enum 2.5 rounds up", 2, 2.5f, uint32_t{3}},
    {"enum -2.5 clamps at the minimum", 2, -2.5f, uint32_t{0}},
    {"enum past the maximum", 2, 9.0f, uint32_t{4}},
    {"float clamped", 0, 12.0f, 10.0f},
};

TEST(HostValueToParameter, ConvertsRoundsAndClamps) {
    Host::PluginParameterInfo infos[3];
    infos[0].details = Host::FloatDetails{0.0f, 0.0f, 10.0f};
    infos[1].details = Host::BoolDetails{};
    infos[2].details = Host::EnumDetails{0, 0, 4, {}};
    for (const auto& c : kConversionCases) {
        SCOPED_TRACE(c.name);
        const auto value = Host::HostValueToParameter(infos[c.kind], c.host);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, c.expected);
    }
    // Non-finite input gives no value for any of the three kinds. Minus infinity is not clamped to
    // the minimum, although a finite -2.5 is.
    for (const auto& info : infos) {
        EXPECT_FALSE(Host::HostValueToParameter(info, std::numeric_limits<float>::quiet_NaN()).has_value());
        EXPECT_FALSE(Host::HostValueToParameter(info, -std::numeric_limits<float>::infinity()).has_value());
    }
    EXPECT_FALSE(
        Host::SameValue(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()));
}

TEST(EnumNameList, JoinsOnlyWhenTheNamesMatchTheRange) {
    Host::EnumDetails details{0, 0, 2, {{0, "A"}, {1, "B"}, {2, "C"}}};
    EXPECT_EQ(Host::EnumNameList(details, nullptr), "A\tB\tC");
    // An empty name keeps its place: "C" stays the third name.
    details.valueNames[1] = "";
    EXPECT_EQ(Host::EnumNameList(details, nullptr), "A\t\tC");
    // Two names for the three values 0..2 no longer match the range, so the result is empty rather
    // than a shorter list.
    details.valueNames.erase(2);
    EXPECT_EQ(Host::EnumNameList(details, nullptr), "");
}

// ---- instance services ----------------------------------------------------------------------------------

TEST(TakeAllocationLogInto, SizesFirstAndNeverOverruns) {
    Host::AllocationLog log{.counter = 4, .entries = {11, 12, 13}};
    uint32_t counter = 0, constant = 0, count = 0;
    std::array<uint64_t, 4> entries{};
    // The block carries pointers, not values: counter at 0, constant at 8, count at 16 and the
    // entry buffer at 24. It starts zeroed, so the first call sees a null entry buffer and acts as
    // a size query.
    alignas(8) std::array<std::byte, 48> block{};
    Host::Store<void*>(block.data(), 0, &counter);
    Host::Store<void*>(block.data(), 8, &constant);
    Host::Store<void*>(block.data(), 16, &count);
    EXPECT_EQ(Host::TakeAllocationLogInto(log, block.data()), Host::Status::Success);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(constant, 200u);
    EXPECT_EQ(log.entries.size(), 3u) << "a size query keeps the log";
    Host::Store<void*>(block.data(), 24, entries.data());
    // On input, count is the capacity of the buffer: 2 is too few for three entries, and the
    // failed call must keep the log for the next attempt.
    count = 2;
    EXPECT_EQ(Host::TakeAllocationLogInto(log, block.data()), Host::Status::Unsupported);
    EXPECT_EQ(entries[0], 0u) << "a too-small buffer gets nothing";
    // With room for four, the three entries arrive, the last slot stays 0 and the log is emptied.
    count = 4;
    EXPECT_EQ(Host::TakeAllocationLogInto(log, block.data()), Host::Status::Success);
    EXPECT_EQ(entries[2], 13u);
    EXPECT_EQ(entries[3], 0u);
    EXPECT_TRUE(log.entries.empty());
}

TEST(ReadTextLines, JoinsLinesToTheFolderAndKeepsThemInside) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vn_host_lines_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        // The inner scope closes the stream, so the content is written out before the reader opens
        // the file.
        std::ofstream file(folder / "reinstantiate.txt", std::ios::binary);
        // Mixes both line endings with a blank line, a path that climbs out and an absolute one.
        // The files a.txt and sub/b.txt are returned although neither was created, so the reader
        // does not require them to exist.
        file << "a.txt\r\n\r\nsub/b.txt\r\n../outside.txt\n/etc/passwd\n";
        // Passes the lexical check, but the system sees only "..", the parent folder.
        file << std::string("..\0/x\n", 5) << std::string("c.txt\0\n", 7);
    }
    const auto paths = Host::ReadTextLines(folder, String("reinstantiate.txt"));
    ASSERT_TRUE(paths.has_value());
    EXPECT_EQ(*paths, (std::vector<std::filesystem::path>{folder / "a.txt", folder / "sub/b.txt"}));
    // A missing list file reads as an empty list, not as a failure.
    EXPECT_TRUE(Host::ReadTextLines(folder, String("missing.txt"))->empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
