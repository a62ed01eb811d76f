/*
 * Exercises the host boundary against a scripted wrapper and checks the helper functions beside it
 * with tables of cases. The callback tests build a plug-in whose callback logs each call in the
 * running fixture's Recorder, found through a global pointer that SetUp sets and TearDown clears.
 * A test sets the scripted answer first, then calls the plug-in and checks the log, the captured
 * block or the plug-in's getters. The remaining tests cover language, format, gesture and
 * host-name lookups and the lifetime of the thread sections.
 */
#include "plugin/host/plugin_core.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plugin/host/host_detection.h"
#include "plugin/host/test_plugin_test_support.h"

namespace {

struct LanguageCase {
    const char* name;
    const char* text;
    int32_t code;
    bool found;
};

// An unknown code and a missing item both expect 0 and false. The second row would give the code
// for "de" if the search went on past an unknown language.
constexpr LanguageCase kLanguageCases[] = {
    {"first Lang: item in any case decides", "x|LANG:de|Lang:fr", 2, true},
    {"unknown first language", "Lang:xx|Lang:de", 0, false},
    {"no language", "host|version 3", 0, false},
    {"empty", "", 0, false},
    {"Japanese", "Lang:ja", 1, true},
};

TEST(FindHostLanguage, FirstLangItemDecides) {
    for (const auto& c : kLanguageCases) {
        SCOPED_TRACE(c.name);
        const auto language = Host::FindHostLanguage(String(c.text));
        EXPECT_EQ(language.code, c.code);
        EXPECT_EQ(language.found, c.found);
    }
}

// Codes 11 and 12 lie on either side of the table's end, and -1 lies just before its start.
TEST(GetHostFormatName, NamesKnownCodes) {
    EXPECT_EQ(Host::GetHostFormatName(0), "SA");
    EXPECT_EQ(Host::GetHostFormatName(11), "VST3");
    EXPECT_EQ(Host::GetHostFormatName(12), "?");
    EXPECT_EQ(Host::GetHostFormatName(-1), "?");
}

// A wrapper that records every callback and answers from a script.
struct Recorder {
    // One string per call, in the form magic:opcode:selector:reference.
    std::vector<std::string> calls;
    // A copy of the resize block, needed because the sender's block is gone once the call returns.
    std::vector<std::byte> lastBlock;
    // Returned for every opcode, so a non-zero value makes the wrapper refuse all requests.
    int32_t answer = 0;
    std::string hostText = "abc";
    std::optional<uint32_t> hostLength;  // the text's size when empty
    float hostValue = 0.0f;
};
// The callback is a plain function pointer and cannot capture the fixture, so it finds the current
// recorder here.
Recorder* recorder = nullptr;

// Fills the block even when the scripted answer is a refusal, so a test can show that the core
// goes by the status and not by the contents.
int32_t RecordingCallback(int32_t magic, uint32_t opcode, uint64_t selector, uint64_t reference,
                          void* block) {
    recorder->calls.push_back(std::to_string(magic) + ":" + std::to_string(opcode) + ":" +
                              std::to_string(selector) + ":" + std::to_string(reference));
    if (opcode == Host::HostOpcode::kHostInfo && block != nullptr) {
        Host::Store<uint32_t>(
            block, 0, recorder->hostLength.value_or(static_cast<uint32_t>(recorder->hostText.size())));
        // Stores the address of the text and not a copy, so hostText must stay unchanged until the
        // query returns.
        Host::Store<const char*>(block, 8, recorder->hostText.data());
        Host::Store<float>(block, 16, recorder->hostValue);
    }
    if (opcode == Host::HostOpcode::kResize) {
        // Eight bytes are the two 32-bit lengths, width then height.
        recorder->lastBlock.assign(static_cast<std::byte*>(block), static_cast<std::byte*>(block) + 8);
    }
    if (opcode == Host::HostOpcode::kGesture) Host::Store<uint32_t>(block, 156, 1);
    return recorder->answer;
}

// GoogleTest builds a new fixture for each test, so every log starts empty. Plug-ins are locals of
// the test body and are destroyed before TearDown clears the pointer.
class CoreCallbacks : public ::testing::Test {
protected:
    void SetUp() override { recorder = &record; }
    void TearDown() override { recorder = nullptr; }
    std::unique_ptr<HostTest::TestPlugin> Make(Host::HostCallbackFunction callback) {
        Host::CreationArgs args;
        args.callback = callback;
        // An arbitrary number that can be recognised at the end of each logged call.
        args.reference = 77;
        args.sampleRate = 44100.0f;
        args.layout = 1;
        return std::make_unique<HostTest::TestPlugin>(args);
    }
    Recorder record;
};

// Each sender falls back on its own default: an empty answer, a flag still at 0, and a text that
// stays null because an empty answer is not status 0.
TEST_F(CoreCallbacks, MissingCallbackIsNeverCalled) {
    auto plugin = Make(nullptr);
    EXPECT_EQ(plugin->NotifyLatencyChanged(Host::Side::Processing, 10), std::nullopt);
    EXPECT_FALSE(plugin->IsHostFlagSet());
    plugin->QueryHostInfo();
    EXPECT_TRUE(plugin->GetHostInformationText().IsNull());
    EXPECT_NO_THROW(plugin->RequestEditorResize(1, 1));
}

// The selector is 1 for the UI side and 0 for processing, so the latency call is logged as
// "1086:2:0:77". Comparing the whole list also shows that construction made no host call.
TEST_F(CoreCallbacks, CarryMagicReferenceAndSelector) {
    auto plugin = Make(&RecordingCallback);
    plugin->NotifyParameterEdit(0, 3, 0.5f);
    (void)plugin->NotifyLatencyChanged(Host::Side::Processing, 441);
    (void)plugin->RequestReinstantiation();
    EXPECT_EQ(record.calls, (std::vector<std::string>{"1086:1:1:77", "1086:2:0:77", "1086:21:1:77"}));
}

TEST_F(CoreCallbacks, HostInfoKeepsTextAndNonZeroValue) {
    auto plugin = Make(&RecordingCallback);
    record.hostValue = 0.0f;
    plugin->QueryHostInfo();
    EXPECT_EQ(plugin->GetHostInformationText(), "abc");
    EXPECT_FALSE(plugin->GetHostInformationValue().has_value());
    record.hostValue = 2.5f;
    record.hostText = "de";
    plugin->QueryHostInfo();
    EXPECT_EQ(plugin->GetHostInformationValue(), 2.5f);
    // The callback still writes "ignored" into the block, so only the status check keeps "de" in
    // place.
    record.answer = 1;
    record.hostText = "ignored";
    plugin->QueryHostInfo();
    EXPECT_EQ(plugin->GetHostInformationText(), "de");
}

// The host's length field is not trusted: the text ends at its first NUL and at 64 KiB.
TEST_F(CoreCallbacks, HostInfoTextStopsAtANulAndAtItsCap) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t length;
        std::size_t expectedSize;
    };
    // The expected sizes all differ, so a text left over from the previous row would fail the next
    // one. The first row passes its size of 5 explicitly because a plain literal would end at the
    // embedded NUL.
    const Case cases[] = {
        {"NUL inside the length", std::string("ab\0cd", 5), 5, 2},
        {"length past the closing NUL", "abc", 100000, 3},
        {"no NUL within the cap", std::string(70000, 'x'), 0xFFFFFFFFu, 65536},
        {"length shorter than the text", "abcdef", 4, 4},
    };
    // One plug-in serves all rows, which also shows that a repeated query replaces the earlier
    // text.
    auto plugin = Make(&RecordingCallback);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.hostText = c.text;
        record.hostLength = c.length;
        plugin->QueryHostInfo();
        EXPECT_EQ(plugin->GetHostInformationText().Utf8().size(), c.expectedSize);
    }
}

TEST(ConstrainEditorLength, ClampsAndSaturates) {
    EXPECT_EQ(Host::ConstrainEditorLength(800, 500, 500), 500);
    EXPECT_EQ(Host::ConstrainEditorLength(300, 400, std::nullopt), 400);
    EXPECT_EQ(Host::ConstrainEditorLength(300, 600, 500), 500);  // crossed bounds: the maximum wins
    // INT32_MAX is 2^31 in single precision: it once converted back beyond the range.
    EXPECT_EQ(Host::ConstrainEditorLength(INT32_MAX, std::nullopt, std::nullopt), INT32_MAX);
    // -2^31 is exact in single precision, so the lower end of the range needs no saturation.
    EXPECT_EQ(Host::ConstrainEditorLength(INT32_MIN, std::nullopt, std::nullopt), INT32_MIN);
}

// Each length is out of range on a different side: the maximum brings the width from 10000 down to
// 500, and the minimum lifts the height from 10 to 400.
TEST_F(CoreCallbacks, ResizeLetsTheMinimumWin) {
    auto plugin = Make(&RecordingCallback);
    plugin->RequestEditorResize(10000, 10);
    // Fatal on failure, because the loads below would read from an empty vector if no resize had
    // been sent.
    ASSERT_EQ(record.lastBlock.size(), 8u);
    // The test definition's limits are 500..500 by 400..400.
    EXPECT_EQ(Host::Load<int32_t>(record.lastBlock.data(), 0), 500);
    EXPECT_EQ(Host::Load<int32_t>(record.lastBlock.data(), 4), 400);
}

// The kind and right fields are compared only for rows marked as sent; in the others they are
// placeholders.
struct GestureCase {
    const char* name;
    uint32_t mouseKind;
    uint32_t modifiers;
    bool sent;
    uint32_t kind;
    uint32_t right;
};

constexpr GestureCase kGestureCases[] = {
    {"left down", 0, 0x01, true, 0, 0},
    {"right down", 3, 0x04, true, 0, 1},
    {"left up", 1, 0, true, 2, 0},
    {"right up", 4, 0, true, 2, 1},
    {"drag left", 6, 0x01, true, 1, 0},
    {"drag right", 6, 0x04, true, 1, 1},
    {"move without button", 6, 0x10, false, 0, 0},
    {"double click", 2, 0, false, 0, 0},
};

TEST(MakeGestureRecord, MapsMouseEvents) {
    const std::vector<uint32_t> indices{3};
    for (const auto& c : kGestureCases) {
        SCOPED_TRACE(c.name);
        // Adds the shift and control bits to every row. Neither is a button bit, so the move
        // without a button is still refused, and the two fields are expected to hold 0x10 and 0x08
        // themselves.
        const auto record = Host::MakeGestureRecord(c.mouseKind, c.modifiers | 0x18, indices);
        ASSERT_EQ(record.has_value(), c.sent);
        // A refused event has no record to read, and the assertion above has already checked the
        // refusal.
        if (!record) continue;
        EXPECT_EQ(Host::Load<uint32_t>(record->data(), 0), c.kind);
        EXPECT_EQ(Host::Load<uint32_t>(record->data(), 4), c.right);
        EXPECT_EQ(Host::Load<uint32_t>(record->data(), 8), 0x10u);
        EXPECT_EQ(Host::Load<uint32_t>(record->data(), 12), 0x08u);
        EXPECT_EQ(Host::Load<uint32_t>(record->data(), 152), 1u);
    }
    const std::vector<uint32_t> many(40, 7);
    // Forty indices are reported as 32, the number the record has room for.
    EXPECT_EQ(Host::Load<uint32_t>(Host::MakeGestureRecord(0, 1, many)->data(), 152), 32u);
    EXPECT_FALSE(Host::MakeGestureRecord(0, 1, {}).has_value());
}

TEST(ThreadController, SectionsAreNamedAndOutliveTheController) {
    auto controller = std::make_unique<Host::ThreadController>(String("PluginCore"));
    EXPECT_EQ(controller->GetProcessingSection()->Name(), "PluginCore Processing CritSec");
    EXPECT_EQ(controller->GetUISection()->Name(), "PluginCore UI CritSec");
    // A second owner taken before the reset; it keeps the section alive once the controller is
    // gone.
    auto held = controller->GetProcessingSection();
    held->Section().Enter();
    controller.reset();
    held->Section().Enter();  // recursive, and still alive
    held->Section().Leave();
    // Two entries need two leaves, so the section is free again before its last owner lets go.
    held->Section().Leave();
}

struct HostCase {
    const char* executable;
    int32_t code;
};

// Code 39 is the fallback: "host.exe", "Studio.exe" and the empty name all end there, while
// "StudioOne.exe" has its own code 38.
constexpr HostCase kHostCases[] = {
    {"Cubase10.exe", 5},  {"Reaper64.exe", 24}, {"Samplitude.exe", 25},  {"SampleEditorPro.exe", 8},
    {"ProTools.exe", 2},  {"adpcm", 0},         {"StudioOne.exe", 38},   {"Studio.exe", 39},
    {"runxctestnow", 34}, {"host.exe", 39},     {"Ableton Live 11", 20}, {"", 39},
};

TEST(ClassifyHostExecutable, FirstMatchingRowInTableOrder) {
    for (const auto& c : kHostCases)
        EXPECT_EQ(Host::ClassifyHostExecutable(String(c.executable)), c.code) << c.executable;
    // A default-constructed String is checked apart from the empty literal in the table, and both
    // must reach the fallback.
    EXPECT_EQ(Host::ClassifyHostExecutable(String()), 39);
    // The code is also the row index in the application table. Wrapping the literal in std::string
    // makes this a comparison of characters and not of pointers.
    EXPECT_EQ(Host::HostApplicationTable()[39].displayName, std::string("Unknown"));
}

TEST(ReportHostApplication, NamesARecognisedHostByItsTableAndAnUnknownOneByItsExecutable) {
    const std::pair<const char*, const char*> cases[] = {
        {"ProTools.exe", "Pro Tools"},
        {"Ableton Live 11", "Live"},
        {"bitwig-studio", "bitwig-studio"},  // not in the table: "Unknown" would say nothing
    };
    // A recognised executable is renamed, as "ProTools.exe" is to "Pro Tools", while an
    // unrecognised one keeps its own name; none of the three may have its version withheld.
    for (const auto& [executable, name] : cases) {
        SCOPED_TRACE(executable);
        const Host::HostReport report = Host::ReportHostApplication(String(executable));
        EXPECT_EQ(report.name, String(name));
        EXPECT_FALSE(report.versionWithheld);
    }
}

}  // namespace
