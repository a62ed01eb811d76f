/*
 * Drives the entry point as a host would and checks the status, the locks held and the data
 * returned for its opcodes. The fixture creates an instance through the callback before a test and
 * deletes it through the callback afterwards, so creation and deletion are exercised each time
 * too. Tests that need an odd magic number, or the bare selector rules, call the callback
 * directly; the others go through the harness. Rules with many cases sit in constant tables that
 * one loop walks, and TestPlugin's call counter and section record show whether a call reached the
 * instance and under which locks. The later tests cover parameters, latency, audio, state chunks
 * and lifetime.
 */
#include "plugin/host/entry_point.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "plugin/host/host_harness_test_support.h"
#include "plugin/host/test_plugin_test_support.h"

namespace {

using HostTest::Harness;
using HostTest::TestPlugin;

// Gives each test its own instance at 44100 Hz with layout 1, plus a zeroed block. The tests rely
// on this fresh state when they expect default values.
class EntryPoint : public ::testing::Test {
protected:
    // The pointer is stored only after the status check. If creation fails, core keeps its null
    // value, googletest skips the test body, and TearDown has nothing to delete.
    void SetUp() override {
        auto created = harness.Create(44100.0f, 1);
        ASSERT_EQ(created.status, 0);
        core = created.core;
    }
    // Does not set core back to null, so a test that calls this itself must call SetUp before the
    // instance is used again.
    void TearDown() override {
        if (core != nullptr) {
            EXPECT_EQ(harness.Delete(core), 0);
        }
    }
    // The cast goes back to PluginCore first and only then down to TestPlugin. A void pointer
    // carries no type, so a direct cast to TestPlugin would skip the address adjustment that a
    // base class can need.
    TestPlugin& Plugin() { return *static_cast<TestPlugin*>(static_cast<Host::PluginCore*>(core)); }

    Harness harness{&Host::PluginCoreCallback};
    void* core = nullptr;
    // Aligned to 8 so that 64-bit pointers stored at offsets that are multiples of 8 are aligned
    // as well.
    alignas(8) std::array<std::byte, 4096> block{};
};

// One call and its expected status. A false withCore or withBlock passes null for that argument,
// so a row can carry several faults at once.
struct GuardCase {
    const char* name;
    int32_t magic;
    uint32_t opcode;
    uint64_t selector;
    bool withCore;
    bool withBlock;
    int32_t expected;
};

// Rows with several faults pin the order of the guards, because the status names the guard that
// fired first. Opcode 8 with selector 2 answers 4 with neither core nor block, 5 once the core is
// given, and 2 once both are given. The selector 0x100000001 answers 0 because only its low 32
// bits count, and they are 1, the UI selector.
constexpr GuardCase kGuardCases[] = {
    {"wrong magic", 1085, 8, 1, true, true, 1},
    {"wrong magic before range", 1085, 42, 1, false, false, 1},
    {"opcode out of range with null core", 1086, 42, 1, false, false, 3},
    {"null core first", 1086, 8, 2, false, false, 4},
    {"then null block", 1086, 8, 2, true, false, 5},
    {"then selector", 1086, 8, 2, true, true, 2},
    {"selector high bits ignored", 1086, 8, 0x100000001ull, true, true, 0},
    {"reset on the UI selector", 1086, 22, 1, true, false, 2},
    {"editor on the processing selector", 1086, 29, 0, true, true, 2},
    {"process: selector before the block", 1086, 23, 1, true, false, 2},
    {"process: block after the lock", 1086, 23, 0, true, false, 5},
    {"allocation log: selector before block", 1086, 2, 3, true, false, 2},
    {"transform value: null block", 1086, 26, 0, true, false, 5},
    {"transform notification needs no block", 1086, 27, 9, true, false, 0},
    {"core signal needs no block", 1086, 40, 7, true, false, 0},
    {"delete needs a core", 1086, 7, 0, false, false, 4},
    {"describe needs a block", 1086, 0, 0, false, false, 5},
    {"create needs a block", 1086, 1, 0, false, false, 5},
    {"unlocked refuses selector 2", 1086, 39, 2, true, true, 2},
};

// The rows share one instance. That works because the row for opcode 7 passes a null core, so
// nothing here deletes the instance before TearDown does.
TEST_F(EntryPoint, GuardsRunInOrder) {
    for (const auto& c : kGuardCases) {
        SCOPED_TRACE(c.name);
        // Clears whatever an earlier row's call wrote, so that no row depends on its place in the
        // table.
        block.fill(std::byte{0});
        EXPECT_EQ(Host::PluginCoreCallback(c.magic, c.opcode, c.selector, c.withCore ? core : nullptr,
                                           c.withBlock ? block.data() : nullptr),
                  c.expected);
    }
}

// The real core is passed even for opcode 7. The magic check has to come before the deletion, or
// TearDown would work on an instance that is already gone. The loop also runs beyond 41, where a
// correct magic would give the out-of-range status instead.
TEST_F(EntryPoint, WrongMagicGivesOneForEveryOpcode) {
    for (uint32_t opcode = 0; opcode <= 45; ++opcode)
        EXPECT_EQ(Host::PluginCoreCallback(1085, opcode, 0, core, block.data()), 1);
}

// Which section each opcode holds, by selector: "P" processing, "U" UI, "B" both, "-" none, "x" refused
// (status 2).
struct SectionCase {
    uint32_t opcode;
    // The position in the string matches the position in kSelectors, so the fourth character
    // stands for selector 7, not 3.
    const char* bySelector;  // selectors 0, 1, 2, 7
};

// Read "PBxx" for opcode 17 as processing on selector 0, both sections on selector 1, and refusal
// on 2 and 7. "PUPP" takes the processing section for each tested selector but 1. "--xx" holds no
// section, yet still refuses selectors 2 and 7.
constexpr SectionCase kSectionCases[] = {
    {5, "PUxx"},  {6, "PUxx"},  {8, "PUxx"},  {10, "PUxx"}, {17, "PBxx"}, {18, "PUxx"},
    {20, "PBxx"}, {21, "PBxx"}, {22, "Pxxx"}, {24, "Pxxx"}, {25, "PUPP"}, {26, "PUPP"},
    {27, "PUPP"}, {28, "PUPP"}, {29, "xUxx"}, {30, "xUxx"}, {31, "xUxx"}, {32, "xUxx"},
    {33, "xUxx"}, {35, "PUxx"}, {36, "PUxx"}, {41, "PUxx"}, {39, "--xx"},
};

// Has the instance record the sections held while it runs, then compares that record with the
// table for each opcode and selector.
TEST_F(EntryPoint, HoldsTheSectionItsRuleNames) {
    Plugin().recordSections = true;
    constexpr uint64_t kSelectors[] = {0, 1, 2, 7};
    for (const auto& c : kSectionCases) {
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(testing::Message() << "opcode " << c.opcode << " selector " << kSelectors[s]);
            block.fill(std::byte{0});
            Host::Store<uint32_t>(block.data(), 0, c.opcode == 29 ? 5 : 0);  // a harmless sub-command
            Host::Store<float>(block.data(), 0, c.opcode == 17 ? 48000.0f : 0.0f);
            Host::Store<int32_t>(block.data(), 4, c.opcode == 17 ? 1 : 0);
            // Opcode 24 gets 1 here. For the others the load returns the bits just stored and
            // writes them back, so the 48000 meant for opcode 17 survives.
            Host::Store<uint32_t>(block.data(), 0,
                                  c.opcode == 24 ? 1 : Host::Load<uint32_t>(block.data(), 0));
            // Reset before each call, so that the record checked below cannot come from the
            // previous selector.
            Plugin().lastSections = {};
            const int before = Plugin().calls;
            const int32_t status =
                Host::PluginCoreCallback(1086, c.opcode, kSelectors[s], core, block.data());
            const char expected = c.bySelector[s];
            // A refusal has to happen before the instance is called, so the counter must stand
            // still as well. There is no section record to check then, hence the continue.
            if (expected == 'x') {
                EXPECT_EQ(status, 2);
                EXPECT_EQ(Plugin().calls, before) << "a refused call reached the instance";
                continue;
            }
            // Only the refusal status is ruled out. A mostly zeroed block need not be valid work
            // for each opcode, so another error status is accepted as long as the instance was
            // called.
            EXPECT_NE(status, 2);
            // Fatal, because without a call the record would still be the cleared one, and a "-"
            // entry could pass without proving anything.
            ASSERT_GT(Plugin().calls, before);
            EXPECT_EQ(Plugin().lastSections.processing, expected == 'P' || expected == 'B');
            EXPECT_EQ(Plugin().lastSections.ui, expected == 'U' || expected == 'B');
        }
    }
}

// The calls use selector 0, yet sub-command 0 must hold the UI section, which shows that the
// sub-command and not the selector decides. The record is not cleared between rows: sub-command 2
// expects no UI section right after sub-command 0 held it, so it passes only if its own call was
// recorded.
TEST_F(EntryPoint, ElementQueryTakesTheSectionItsWorkNeeds) {
    Plugin().recordSections = true;
    struct {
        uint32_t sub;
        bool processing, ui;
    } cases[] = {{0, false, true},
                 {2, false, false},  // the reset bracket is published without a lock
                 {3, false, false}};
    for (const auto& c : cases) {
        HostTest::ElementQueryBlock query{};
        query.sub = c.sub;
        EXPECT_EQ(harness.Call(38, 0, core, &query), 0);
        EXPECT_EQ(Plugin().lastSections.processing, c.processing) << c.sub;
        EXPECT_EQ(Plugin().lastSections.ui, c.ui) << c.sub;
    }
}

// Makes opcode 22 throw inside the processing section. The probe then shows that neither section
// is still held, and the second call shows that the instance goes on working after the exception.
TEST_F(EntryPoint, ExceptionBecomesStatusAndReleasesTheSection) {
    Plugin().throwOnReset = true;
    EXPECT_EQ(harness.Call(22, 0, core, nullptr), 6);
    const auto held = HostTest::ProbeSections(Plugin().GetThreadController());
    EXPECT_FALSE(held.processing);
    EXPECT_FALSE(held.ui);
    Plugin().throwOnReset = false;
    EXPECT_EQ(harness.Call(22, 0, core, nullptr), 0);
}

struct SubCase {
    const char* name;
    uint32_t opcode;
    uint32_t sub;
    int32_t expected;
};

// The block is zeroed apart from two fields, so its pointers are null. That is why definition
// sub-commands 5 and 3 answer 5, while sub-commands that do not exist answer 6.
constexpr SubCase kSubCases[] = {
    {"editor open fails", 29, 0, 7},    {"editor close", 29, 1, 0},       {"editor unknown", 29, 12, 6},
    {"state unknown", 32, 5, 6},        {"definition unknown", 34, 6, 6}, {"definition text null", 34, 5, 5},
    {"definition data null", 34, 3, 5}, {"element unknown", 38, 6, 6},    {"element stale count", 38, 1, 6},
    {"extension 2", 36, 0, 6},          {"extension 3", 37, 0, 6},
};

TEST_F(EntryPoint, SubCommandsAnswerTheirStatus) {
    for (const auto& c : kSubCases) {
        SCOPED_TRACE(c.name);
        block.fill(std::byte{0});
        Host::Store<uint32_t>(block.data(), 0, c.sub);
        // The instance has one element, so a count of 7 is stale and sub-command 1 of opcode 38
        // answers 6.
        Host::Store<uint32_t>(block.data(), 4, c.opcode == 38 ? 7 : 0);
        // Selector 1 is used throughout because opcodes 29 and 32 accept only the UI selector and
        // would otherwise answer 2 before looking at the sub-command.
        EXPECT_EQ(harness.Call(c.opcode, 1, core, block.data()), c.expected);
    }
}

// Sub-command 10 writes its answer over the requested size: the width of 300 is raised to 500 and
// the height of 900 lowered to 400.
TEST_F(EntryPoint, EditorSizeIsConstrainedToTheDefinition) {
    HostTest::EditorBlock editor{};
    editor.sub = 10;
    editor.width = 300;
    editor.height = 900;
    EXPECT_EQ(harness.Call(29, 1, core, &editor), 0);
    EXPECT_EQ(editor.width, 500);
    EXPECT_EQ(editor.height, 400);
    editor.sub = 11;
    // Starts at a value other than zero, so that the zero checked below must have been written by
    // the call.
    editor.cleared = 9;
    EXPECT_EQ(harness.Call(29, 1, core, &editor), 0);
    EXPECT_EQ(editor.cleared, 0u);
    EXPECT_EQ(editor.flagResult, 1u);
}

// Both buffers start with a fill pattern, so the test sees where copying stops as well as what was
// copied.
TEST_F(EntryPoint, DefinitionQueriesCopyWhatTheDefinitionGives) {
    std::array<char, 64> text{};
    text.fill('#');
    std::array<uint8_t, 8> bytes{};
    bytes.fill(0xEE);
    HostTest::DefinitionBlock query{};
    query.sub = 3;
    query.index = 4;
    query.text = text.data();
    query.bytes = bytes.data();
    EXPECT_EQ(harness.Call(34, 1, core, &query), 0);
    EXPECT_STREQ(text.data(), "data 4");
    EXPECT_EQ(text[7], '#');  // nothing beyond the text and its NUL
    // Index 2 is overwritten while index 3 keeps its fill, so the copy ends after the third byte.
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 0xEE);
}

// The id 0x1234 appears twice to fix the order of checks: with size 4 and null data it answers 5,
// so the pointer is checked before the id, and with size 0 the null is accepted and the unknown id
// answers 6. The size of 4 for the text leaves out its terminating NUL.
TEST_F(EntryPoint, HostMessages) {
    const char text[] = "help";
    struct {
        uint32_t id;
        uint32_t size;
        const void* data;
        int32_t expected;
    } cases[] = {{0x800523BC, 4, text, 7},
                 {0x8070A002, 0, nullptr, 0},
                 {0x1234, 0, nullptr, 6},
                 {0x1234, 4, nullptr, 5}};
    for (const auto& c : cases) {
        HostTest::MessageBlock message{c.id, c.size, c.data};
        EXPECT_EQ(harness.Call(41, 1, core, &message), c.expected) << std::hex << c.id;
    }
}

// The same block serves both calls on purpose: sub-command 0 fills in the count, and sub-command 1
// refuses a count that does not match the instance.
TEST_F(EntryPoint, ElementQueryNamesTheElement) {
    HostTest::ElementQueryBlock query{};
    EXPECT_EQ(harness.Call(38, 1, core, &query), 0);
    EXPECT_EQ(query.count, 1u);
    query.sub = 1;
    EXPECT_EQ(harness.Call(38, 1, core, &query), 0);
    EXPECT_STREQ(query.name, "Tessaly");
}

TEST_F(EntryPoint, NullPointersInsideBlocksAnswerFive) {
    HostTest::DescribeParamsBlock params{5, 0, nullptr};
    EXPECT_EQ(harness.Call(9, 1, core, &params), 5);
    EXPECT_EQ(harness.Call(13, 1, core, &params), 5);
    HostTest::ProcessBlock process{};
    process.frames = 16;
    EXPECT_EQ(harness.Call(23, 0, core, &process), 5);
    std::array<float, 16> samples{};
    std::array<float*, 2> channels{samples.data(), samples.data()};
    process.channels = channels.data();
    EXPECT_EQ(harness.Call(23, 0, core, &process), 5) << "null transport record";
    // Zero frames succeed although both the channel list and the transport record are null, so the
    // frame count has to be tested before the pointers.
    process.frames = 0;
    process.channels = nullptr;
    const int before = Plugin().calls;
    EXPECT_EQ(harness.Call(23, 0, core, &process), 0);
    EXPECT_EQ(Plugin().calls, before) << "zero frames call nothing";
    HostTest::StateBlock state{};
    state.sub = 2;
    state.size = 64;
    EXPECT_EQ(harness.Call(32, 1, core, &state), 5);
    HostTest::AllocationLogBlock log{};
    EXPECT_EQ(harness.Call(2, 1, core, &log), 5);
    HostTest::CreateBlock create{};
    // A valid rate is set so that the answer of 5 can only come from the null answer pointer and
    // not from the rate check, which would give 6.
    create.sampleRate = 44100.0f;
    EXPECT_EQ(harness.Call(1, 0, nullptr, &create), 5);
}

// Changing the format and creating an instance must apply the same limits, so each row is tried on
// both. NaN has its own row because each ordered comparison with it is false, so a plain test for
// a rate at or below zero would let it through.
TEST_F(EntryPoint, RefusesBadRatesAndLayouts) {
    struct {
        float rate;
        int32_t layout;
        int32_t expected;
    } cases[] = {{48000.0f, 0, 0},
                 {48000.0f, 9, 6},
                 {0.0f, 1, 6},
                 {-44100.0f, 1, 6},
                 {std::numeric_limits<float>::quiet_NaN(), 1, 6},
                 {std::numeric_limits<float>::infinity(), 1, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(harness.SetFormat(core, c.rate, c.layout), c.expected) << c.rate << " " << c.layout;
        auto created = harness.Create(c.rate, c.layout);
        EXPECT_EQ(created.status, c.expected);
        // A core is handed out exactly when the status is 0, so a failed creation leaves nothing
        // to delete.
        EXPECT_EQ(created.core == nullptr, c.expected != 0);
        if (created.core != nullptr) {
            EXPECT_EQ(harness.Delete(created.core), 0);
        }
    }
}

TEST_F(EntryPoint, HostMuteAndStateDefaultFlags) {
    auto& plugin = Plugin();
    EXPECT_FALSE(plugin.IsHostMuted());
    EXPECT_EQ(harness.Call(3, 0, core, nullptr), 0);
    EXPECT_TRUE(plugin.IsHostMuted());
    EXPECT_EQ(harness.Call(4, 1, core, nullptr), 0);
    EXPECT_FALSE(plugin.IsHostMuted());
    EXPECT_TRUE(plugin.IsStateHostDefault());
    // A refused chunk leaves the state as it was, and so whether it is the host's default.
    std::array<std::byte, 4> refused{std::byte{0}, std::byte{0x10}, std::byte{0}, std::byte{0}};
    HostTest::StateBlock restore{};
    restore.sub = 3;
    restore.size = static_cast<uint32_t>(refused.size());
    restore.chunk = refused.data();
    // A chunk that is refused still answers status 0, and the refusal shows only in the block's
    // failed field. A caller has to check both.
    EXPECT_EQ(harness.Call(32, 1, core, &restore), 0);
    EXPECT_EQ(restore.failed, 1);
    EXPECT_TRUE(plugin.IsStateHostDefault());
    (void)harness.WriteState(core);
    // Writing a chunk ends the default flag, even though no parameter was changed in this test.
    EXPECT_FALSE(plugin.IsStateHostDefault());
}

// ---- parameters through the entry point ------------------------------------------------------------------

TEST_F(EntryPoint, HostParameterRecords) {
    // Fatal, because the loop below slices five records out of one flat buffer.
    ASSERT_EQ(harness.Count(core, 8), 5u);
    const auto records = harness.DescribeParams(core, true, 5);
    struct Expected {
        const char* name;
        int32_t kind;
        float minimum, maximum, defaultValue;
        const char* unit;
        int32_t unitCode;
    } expected[] = {{"Amount", 0, 0, 100, 50, "%", 13},
                    {"Separation", 0, 0, 100, 100, "%", 13},
                    {"Variation", 0, 0, 100, 30, "%", 25},  // unit code 30 is reported as 25
                    {"Bypass", 1, 0, 1, 0, "", 25},
                    {"Effect-Only", 1, 0, 1, 0, "", 25}};
    using namespace HostTest::Record;
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        // Record i starts at i times the record size, and it is copied out so that the field
        // offsets count from its own beginning.
        std::vector<std::byte> r(records.begin() + i * kHostSize, records.begin() + (i + 1) * kHostSize);
        EXPECT_EQ(HostTest::ReadText(r, kName), expected[i].name);
        EXPECT_EQ(HostTest::ReadText(r, kUnitText), expected[i].unit);
        EXPECT_EQ(HostTest::Read<int32_t>(r, kKind), expected[i].kind);
        EXPECT_EQ(HostTest::Read<float>(r, kHostMin), expected[i].minimum);
        EXPECT_EQ(HostTest::Read<float>(r, kHostMax), expected[i].maximum);
        EXPECT_EQ(HostTest::Read<float>(r, kHostDefault), expected[i].defaultValue);
        EXPECT_EQ(HostTest::Read<int32_t>(r, kHostUnit), expected[i].unitCode);
        EXPECT_EQ(HostTest::Read<uint32_t>(r, 4360), 1u);
    }
    int32_t status = 0;
    (void)harness.DescribeParams(core, true, 4, &status);
    EXPECT_EQ(status, 6) << "a count that differs from the list";
}

// The first five elements each link to the host parameter with the same index. The sixth, the
// A/B/C mode, has no host twin, so its two link flags are 0 and its link index is left unchecked.
TEST_F(EntryPoint, ElementRecordsLinkToTheirTwins) {
    ASSERT_EQ(harness.Count(core, 12), 6u);
    const auto records = harness.DescribeParams(core, false, 6);
    using namespace HostTest::Record;
    for (std::size_t i = 0; i < 6; ++i) {
        std::vector<std::byte> r(records.begin() + i * kElementSize,
                                 records.begin() + (i + 1) * kElementSize);
        const bool twin = i < 5;
        EXPECT_EQ(HostTest::Read<uint32_t>(r, kLink1), twin ? 1u : 0u) << i;
        EXPECT_EQ(HostTest::Read<uint32_t>(r, kLink2), twin ? 1u : 0u) << i;
        if (twin) {
            EXPECT_EQ(HostTest::Read<uint32_t>(r, kLinkIndex), i);
        }
    }
    std::vector<std::byte> amount(records.begin(), records.begin() + kElementSize);
    EXPECT_EQ(HostTest::ReadText(amount, kName), "Tessaly AMOUNT");
    EXPECT_EQ(HostTest::Read<float>(amount, kElementMax), 100.0f);
    EXPECT_EQ(HostTest::Read<float>(amount, kElementDefault), 50.0f);
    // Index 5 is the last record, so it runs to the end of the buffer. Its three names are
    // separated by tabs and numbered from 0, which gives the maximum of 2.
    std::vector<std::byte> mode(records.begin() + 5 * kElementSize, records.end());
    EXPECT_EQ(HostTest::ReadText(mode, kValueNames), "A\tB\tC");
    EXPECT_EQ(HostTest::Read<int32_t>(mode, kKind), 2);
    EXPECT_EQ(HostTest::Read<float>(mode, kElementMax), 2.0f);
}

struct SetCase {
    const char* name;
    bool host;
    uint32_t index;
    float value;
    int32_t status;
    // Compared exactly. For a refused value it is the parameter's default, such as 50 for Amount,
    // and -12345 is what the harness reports when the index names no parameter.
    float readBack;
};

// Finite values outside the range are clamped and still answer 0, so 250 becomes 100, while NaN
// and infinity answer 6 and change nothing. For the enum, -2.5 ends at 0 and 7 ends at 2, the last
// of its three values.
const SetCase kSetCases[] = {
    {"float in range", true, 0, 25.0f, 0, 25.0f},
    {"float clamped high", true, 0, 250.0f, 0, 100.0f},
    {"float clamped low", true, 1, -3.0f, 0, 0.0f},
    {"NaN refused", true, 0, std::numeric_limits<float>::quiet_NaN(), 6, 50.0f},
    {"infinity refused", true, 2, std::numeric_limits<float>::infinity(), 6, 30.0f},
    {"bool 0.49 is false", true, 3, 0.49f, 0, 0.0f},
    {"bool 0.5 is true", true, 3, 0.5f, 0, 1.0f},
    {"index past the list", true, 5, 1.0f, 6, -12345.0f},
    {"enum rounds half away", false, 5, 1.5f, 0, 2.0f},
    {"enum negative clamps to 0", false, 5, -2.5f, 0, 0.0f},
    {"enum past the range clamps", false, 5, 7.0f, 0, 2.0f},
    {"element index past the list", false, 6, 0.0f, 6, -12345.0f},
};

TEST_F(EntryPoint, SetAndGetByIndexOnBothSelectors) {
    for (uint64_t selector : {0u, 1u}) {
        for (const auto& c : kSetCases) {
            SCOPED_TRACE(testing::Message() << c.name << " selector " << selector);
            // Replaces the instance for each row, since the refused rows expect to read back
            // defaults that an earlier row would have changed.
            TearDown();
            SetUp();
            EXPECT_EQ(harness.SetValue(core, c.host, selector, c.index, c.value), c.status);
            EXPECT_EQ(harness.GetValue(core, c.host, selector, c.index), c.readBack);
        }
    }
}

// One instance goes through the four rates, so the latency must follow each change of format and
// cannot stay as it was at creation.
TEST_F(EntryPoint, LatencyFollowsTheFormat) {
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f}) {
        ASSERT_EQ(harness.SetFormat(core, rate, 1), 0);
        EXPECT_EQ(harness.Latency(core), TestPlugin::LatencyFor(rate)) << rate;
    }
}

// Block lengths vary from 1 to 1500 frames, so the delay has to carry samples correctly across
// block boundaries. The seed is fixed to keep a failure repeatable.
TEST_F(EntryPoint, PassThroughIsTheInputDelayedByTheReportedLatency) {
    const uint32_t latency = harness.Latency(core);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::uniform_int_distribution<uint32_t> blockSize(1, 1500);
    const uint32_t frames = 20000;
    std::vector<std::vector<float>> input(2, std::vector<float>(frames));
    for (auto& channel : input)
        for (float& sample : channel)
            sample = noise(random);
    // Processing works in place on this copy, and the untouched input stays as the reference.
    auto output = input;
    for (uint32_t done = 0; done < frames;) {
        // Shortens the last block to what is left: if 1200 is drawn with 300 frames remaining, 300
        // are processed.
        const uint32_t n = std::min(blockSize(random), frames - done);
        ASSERT_EQ(harness.Process(core, output, done, n), 0);
        done += n;
    }
    // The first latency frames must be silent, and from there on output frame i equals input frame
    // i minus latency. Exact comparison is right because a pure delay moves samples without
    // arithmetic.
    for (std::size_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < frames; ++i)
            ASSERT_EQ(output[c][i], i < latency ? 0.0f : input[c][i - latency]) << c << " " << i;
}

TEST_F(EntryPoint, StateRoundTripsIntoAFreshInstance) {
    ASSERT_EQ(harness.SetValue(core, true, 1, 0, 12.5f), 0);
    ASSERT_EQ(harness.SetValue(core, false, 1, 5, 2.0f), 0);
    auto chunk = harness.WriteState(core);
    ASSERT_FALSE(chunk.empty());
    auto fresh = harness.Create(44100.0f, 1);
    ASSERT_EQ(fresh.status, 0);
    // Comparing before the restore proves that sub-command 4 can answer "different", which gives
    // the later answer of 1 its meaning.
    EXPECT_FALSE(harness.State(fresh.core, 4, &chunk).value) << "a fresh instance differs";
    const auto restored = harness.State(fresh.core, 3, &chunk);
    EXPECT_EQ(restored.status, 0);
    EXPECT_FALSE(restored.failed);
    const auto compared = harness.State(fresh.core, 4, &chunk);
    EXPECT_FALSE(compared.failed);
    EXPECT_EQ(compared.value, 1u);
    EXPECT_EQ(harness.GetValue(fresh.core, true, 1, 0), 12.5f);
    EXPECT_EQ(harness.Delete(fresh.core), 0);
}

// The good chunk is taken before Amount is set to 77, so it holds the default of 50. If a damaged
// copy were restored even in part, the value read back could move away from 77.
TEST_F(EntryPoint, CorruptChunksRestoreNothing) {
    const auto good = harness.WriteState(core);
    ASSERT_EQ(harness.SetValue(core, true, 1, 0, 77.0f), 0);
    std::vector<std::vector<std::byte>> corrupt;
    // Covers each truncated length from one byte up to one byte short of the full chunk.
    for (std::size_t length = 1; length < good.size(); ++length)
        corrupt.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    auto flipped = good;
    flipped[0] ^= std::byte{0xFF};
    corrupt.push_back(flipped);
    // Keeps the right length and beginning but puts NaN into a value, so it has to be caught by
    // checking the values and not the layout.
    auto nan = good;
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(nan.data() + 8, &notANumber, 4);
    corrupt.push_back(nan);
    auto longer = good;
    longer.push_back(std::byte{0});
    corrupt.push_back(longer);
    for (auto& chunk : corrupt) {
        const auto answer = harness.State(core, 3, &chunk);
        EXPECT_EQ(answer.status, 0);
        EXPECT_TRUE(answer.failed) << chunk.size();
        EXPECT_EQ(harness.GetValue(core, true, 1, 0), 77.0f);
    }
}

// Starts without the fixture, so the live count is compared with its own starting value after
// fifty rounds of create, set and delete that alternate layouts 0 and 1.
TEST(EntryPointLifecycle, FiftyRoundsAndTwoInstancesStayIndependent) {
    Harness harness{&Host::PluginCoreCallback};
    const int liveBefore = TestPlugin::liveCount;
    for (int round = 0; round < 50; ++round) {
        auto created = harness.Create(48000.0f, round % 2);
        ASSERT_EQ(created.status, 0);
        ASSERT_EQ(harness.SetValue(created.core, true, 1, 0, static_cast<float>(round)), 0);
        ASSERT_EQ(harness.Delete(created.core), 0);
    }
    EXPECT_EQ(TestPlugin::liveCount, liveBefore);
    // The two instances differ in rate and layout and hold 10 and 90 in the same parameter, so
    // state shared between them would show in the values or the latency.
    auto a = harness.Create(44100.0f, 1);
    auto b = harness.Create(96000.0f, 0);
    ASSERT_EQ(harness.SetValue(a.core, true, 1, 0, 10.0f), 0);
    ASSERT_EQ(harness.SetValue(b.core, true, 1, 0, 90.0f), 0);
    EXPECT_EQ(harness.GetValue(a.core, true, 1, 0), 10.0f);
    EXPECT_EQ(harness.GetValue(b.core, true, 1, 0), 90.0f);
    EXPECT_NE(harness.Latency(a.core), harness.Latency(b.core));
    EXPECT_EQ(harness.Delete(a.core), 0);
    // Read again after the first instance is deleted, to show that its destruction takes nothing
    // the second one still uses.
    EXPECT_EQ(harness.GetValue(b.core, true, 1, 0), 90.0f);
    EXPECT_EQ(harness.Delete(b.core), 0);
}

}  // namespace
