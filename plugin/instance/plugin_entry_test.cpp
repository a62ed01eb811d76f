// The instance as the wrapper drives it: created, used and deleted through the entry point with the
// product's transform behind it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "platform/registry/scratch_hives.h"
#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "plugin/instance/plugin_test_support.h"
#include "plugin/instance/state_chunk.h"
#include "plugin/product/plugin_factory.h"
#include "ui/core/helpers/runtime_design_mode.h"

namespace {

using HostTest::Harness;
namespace Record = HostTest::Record;

/// A compare request over `bytes` whose result field already holds `before`.
struct StateBlockPrefilled {
    StateBlockPrefilled(std::vector<std::byte>& bytes, uint32_t before) {
        block.sub = 4;
        block.size = static_cast<uint32_t>(bytes.size());
        block.chunk = bytes.data();
        block.equal = before;
    }
    HostTest::StateBlock block{};
};

class PluginEntry : public ::testing::Test {
protected:
    Platform::Registry::ScratchHives hives;
    Harness harness{&Host::PluginCoreCallback};
};

TEST_F(PluginEntry, CreatesProcessesAndReportsTheLatencyOfTheRate) {
    const auto created = harness.Create(44100.0f, 1);
    ASSERT_EQ(created.status, 0);
    ASSERT_NE(created.core, nullptr);
    EXPECT_EQ(harness.Latency(created.core, 0), 2444u);
    EXPECT_EQ(harness.Latency(created.core, 1), 2444u);
    std::vector<std::vector<float>> audio(2, InstanceTest::MakeVoice(44100.0f, 4096));
    EXPECT_EQ(harness.Process(created.core, audio, 0, 4096), 0);
    EXPECT_EQ(harness.SetFormat(created.core, 48000.0f, 1), 0);
    EXPECT_EQ(harness.Latency(created.core, 1), 2480u);
    EXPECT_EQ(harness.SetFormat(created.core, 96000.0f, 0), 0);
    EXPECT_EQ(harness.Latency(created.core, 0), 4960u);
    EXPECT_EQ(harness.SetFormat(created.core, 96000.0f, 37), 6);  // a layout without channels
    EXPECT_EQ(harness.Latency(created.core, 0), 4960u);
    EXPECT_EQ(harness.Delete(created.core), 0);
}

TEST_F(PluginEntry, RefusesAFormatItCannotBuild) {
    struct Case {
        const char* name;
        float rate;
        int32_t layout;
    } cases[] = {{"no rate", 0.0f, 1},
                 {"NaN rate", std::nanf(""), 1},
                 {"negative", -44100.0f, 1},
                 {"unknown layout", 44100.0f, 37},
                 {"negative layout", 44100.0f, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto created = harness.Create(c.rate, c.layout);
        EXPECT_EQ(created.status, 6);
        EXPECT_EQ(created.core, nullptr);
    }
}

// Rates outside 8 kHz to 768 kHz are refused before anything is sized for them: 1e30 once looped for ever
// doubling a 32-bit hop, and 1e7 asked the key detector for gigabytes.
TEST_F(PluginEntry, AcceptsOnlyRatesFrom8kHzTo768kHz) {
    struct Case {
        const char* name;
        float rate;
        bool accepted;
    } cases[] = {{"zero", 0.0f, false},
                 {"just below", 7999.0f, false},
                 {"lowest", 8000.0f, true},
                 {"common", 22050.0f, true},
                 {"highest", 768000.0f, true},
                 {"just above", 768001.0f, false},
                 {"absurd", 1e30f, false},
                 {"NaN", std::nanf(""), false},
                 {"negative", -1.0f, false}};
    const auto reference = harness.Create(44100.0f, 0);
    ASSERT_EQ(reference.status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto created = harness.Create(c.rate, 0);
        EXPECT_EQ(created.status, c.accepted ? 0 : 6);
        EXPECT_EQ(created.core != nullptr, c.accepted);
        // The same rule for a format change; a refused one leaves the instance as it was.
        EXPECT_EQ(harness.SetFormat(reference.core, c.rate, 0), c.accepted ? 0 : 6);
        if (!c.accepted) {
            EXPECT_EQ(harness.Latency(reference.core), 2444u);
        }
        EXPECT_EQ(harness.SetFormat(reference.core, 44100.0f, 0), 0);
        if (created.core == nullptr) continue;
        // A second of a voice at the ends of the range, in host blocks.
        const auto frames = static_cast<uint32_t>(c.rate);
        std::vector<std::vector<float>> audio(1, InstanceTest::MakeVoice(c.rate, frames));
        for (uint32_t offset = 0; offset < frames; offset += 4096)
            ASSERT_EQ(harness.Process(created.core, audio, offset, std::min(4096u, frames - offset)), 0);
        for (const float sample : audio[0])
            ASSERT_TRUE(std::isfinite(sample));
        EXPECT_EQ(harness.Delete(created.core), 0);
    }
    EXPECT_EQ(harness.Delete(reference.core), 0);
}

TEST_F(PluginEntry, DescribesTheProductsParameters) {
    const auto created = harness.Create(44100.0f, 1);
    ASSERT_EQ(created.status, 0);
    void* core = created.core;
    ASSERT_EQ(harness.Count(core, 8), 5u);
    const auto host = harness.DescribeParams(core, true, 5);
    const char* names[] = {"Amount", "Separation", "Variation", "Bypass", "Effect-Only"};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(HostTest::ReadText(host, i * Record::kHostSize + Record::kName), names[i]);
    int32_t status = 0;
    (void)harness.DescribeParams(core, true, 4, &status);
    EXPECT_EQ(status, 6);

    // Every parameter of every element, the children of the set's one element included, by element name
    // and then by parameter name: AutoHarmonize 213, EqualizerIIR 19, Orvane 16, Tessaly 5, Tessaly
    // Harmonizer 68.
    const uint32_t count = harness.Count(core, 12);
    ASSERT_EQ(count, 213u + 19u + 16u + 5u + 68u);
    const auto all = harness.DescribeParams(core, false, count);
    std::vector<std::string> elementNames;
    for (uint32_t i = 0; i < count; ++i)
        elementNames.push_back(HostTest::ReadText(all, i * Record::kElementSize + Record::kName));
    EXPECT_TRUE(elementNames.front().starts_with("AutoHarmonize ")) << elementNames.front();
    const auto soloMute = std::find(elementNames.begin(), elementNames.end(), "Tessaly Harmonizer Solo Mute");
    ASSERT_NE(soloMute, elementNames.end());
    const std::size_t solo = static_cast<std::size_t>(soloMute - elementNames.begin()) * Record::kElementSize;
    EXPECT_EQ(HostTest::Read<uint32_t>(all, solo + Record::kIdentifier), 2u);  // saved nowhere
    EXPECT_EQ(HostTest::Read<uint32_t>(all, solo + Record::kLink1), 0u);       // no host parameter
    // The set's element, its five macros in the order of its parameter map; each links to the host
    // parameter of the same key.
    const auto tessaly = all.begin() + (213 + 19 + 16) * static_cast<std::ptrdiff_t>(Record::kElementSize);
    const std::vector<std::byte> elements(tessaly, tessaly + 5 * static_cast<std::ptrdiff_t>(Record::kElementSize));
    const struct {
        const char* name;
        uint32_t hostIndex;
    } expected[] = {{"Tessaly AMOUNT", 0},
                    {"Tessaly BYPASS", 3},
                    {"Tessaly HUMANIZE", 2},
                    {"Tessaly SOLO", 4},
                    {"Tessaly WIDTH", 1}};
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        const std::size_t base = i * Record::kElementSize;
        EXPECT_EQ(HostTest::ReadText(elements, base + Record::kName), expected[i].name);
        EXPECT_EQ(HostTest::Read<uint32_t>(elements, base + Record::kLink1), 1u);
        EXPECT_EQ(HostTest::Read<uint32_t>(elements, base + Record::kLink2), 1u);
        EXPECT_EQ(HostTest::Read<uint32_t>(elements, base + Record::kLinkIndex), expected[i].hostIndex);
    }
    EXPECT_EQ(harness.Delete(core), 0);
}

// Names go through the definition's translations for the language the host named ("Lang:"); without one
// they stay as registered.
TEST_F(PluginEntry, ParameterNamesFollowTheHostsLanguage) {
    const auto& table = ::GetPluginFactory()->GetDefinition().GetTranslator();
    // Indexed by language: English, Japanese, German.
    table->SetEntry(String("Amount"), {String("Amount"), String("Amount"), String("Menge")});
    table->SetEntry(String("Tessaly AMOUNT"), {String("Tessaly AMOUNT"), String("Tessaly AMOUNT"), String("Tessaly MENGE")});
    struct Case {
        const char* hostText;
        const char* hostName;
        const char* elementName;
    } cases[] = {{"Lang:de", "Menge", "Tessaly MENGE"},
                 {"Host|lang:DE|x", "Menge", "Tessaly MENGE"},
                 {"", "Amount", "Tessaly AMOUNT"},
                 {"Lang:ja", "Amount", "Tessaly AMOUNT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostText);
        const auto created = harness.Create(44100.0f, 1, c.hostText);
        ASSERT_EQ(created.status, 0);
        EXPECT_EQ(HostTest::ReadText(harness.DescribeParams(created.core, true, 5), Record::kName), c.hostName);
        const uint32_t count = harness.Count(created.core, 12);
        const auto elements = harness.DescribeParams(created.core, false, count);
        bool found = false;
        for (uint32_t i = 0; i < count; ++i)
            found = found || HostTest::ReadText(elements, i * Record::kElementSize + Record::kName) == c.elementName;
        EXPECT_TRUE(found);
        EXPECT_EQ(harness.Delete(created.core), 0);
    }
}

TEST_F(PluginEntry, NoEditorIsReadyBeforeOneIsOpened) {
    const auto created = harness.Create(44100.0f, 1);
    ASSERT_EQ(created.status, 0);
    HostTest::EditorBlock editor{};
    editor.sub = 5;
    editor.flagResult = 1;
    EXPECT_EQ(harness.Call(29, 1, created.core, &editor), 0);
    EXPECT_EQ(editor.flagResult, 0u);
    EXPECT_EQ(harness.Delete(created.core), 0);
}

struct BracketLog {
    std::vector<bool> begins;
    static void Call(void* context, DSP::Element*, bool begin) {
        static_cast<BracketLog*>(context)->begins.push_back(begin);
    }
};

// Setting the reset bracket takes no section, so a host may set it while another thread holds processing
// (it once took the processing section from inside a UI-section callback); the next reset brackets each
// element with it.
TEST_F(PluginEntry, TheResetBracketIsSetWithoutALockAndBracketsTheNextReset) {
    const auto created = harness.Create(44100.0f, 1);
    ASSERT_EQ(created.status, 0);
    auto& core = *static_cast<Host::PluginCore*>(created.core);
    BracketLog log;
    HostTest::ElementQueryBlock query{};
    query.sub = 2;
    query.transformFirst = reinterpret_cast<uint64_t>(&BracketLog::Call);
    query.transformSecond = reinterpret_cast<uint64_t>(&log);
    std::promise<void> held;
    std::promise<void> answered;
    std::thread holder([&] {
        Atomic::ScopedLock processing(*core.GetThreadController().GetProcessingSection());
        held.set_value();
        answered.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_EQ(harness.Call(38, 1, created.core, &query), 0);
    answered.set_value();
    holder.join();
    EXPECT_TRUE(log.begins.empty());
    EXPECT_EQ(harness.Call(22, 0, created.core, nullptr), 0);
    EXPECT_EQ(log.begins, (std::vector<bool>{true, false}));  // one element, "Tessaly"
    EXPECT_EQ(harness.Delete(created.core), 0);
}

// Type 3 of the global query sets the process-wide runtime-design mode the design tools answer by.
TEST_F(PluginEntry, TheGlobalQuerySetsTheRuntimeDesignMode) {
    const auto created = harness.Create(44100.0f, 1);
    ASSERT_EQ(created.status, 0);
    for (const uint32_t mode : {UI::kRuntimeDesignCapsLock, UI::kRuntimeDesignNever}) {
        HostTest::ElementQueryBlock query{};
        query.sub = 3;
        query.visualizerMode = mode;
        EXPECT_EQ(harness.Call(38, 1, created.core, &query), 0);
        EXPECT_EQ(UI::GetRuntimeDesignMode(), mode);
    }
    EXPECT_EQ(harness.Delete(created.core), 0);
}

TEST_F(PluginEntry, StateTravelsIntoAFreshInstance) {
    const auto first = harness.Create(44100.0f, 1);
    const auto second = harness.Create(44100.0f, 1);
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);
    ASSERT_EQ(harness.SetValue(first.core, true, 1, 0, 42.0f), 0);
    ASSERT_EQ(harness.SetValue(first.core, true, 1, 3, 1.0f), 0);
    auto chunk = harness.WriteState(first.core);
    ASSERT_FALSE(chunk.empty());
    EXPECT_EQ(harness.State(second.core, 4, &chunk).value, 0u);  // defaults differ
    EXPECT_FALSE(harness.State(second.core, 3, &chunk).failed);
    EXPECT_EQ(harness.State(second.core, 4, &chunk).value, 1u);
    EXPECT_EQ(harness.GetValue(second.core, true, 1, 0), 42.0f);
    EXPECT_EQ(harness.GetValue(second.core, true, 1, 3), 1.0f);
    ASSERT_EQ(harness.SetValue(second.core, true, 1, 2, 1.0f), 0);
    EXPECT_EQ(harness.State(second.core, 4, &chunk).value, 0u);
    // A truncated chunk restores nothing and says so.
    std::vector<std::byte> truncated(chunk.begin(), chunk.end() - 1);
    EXPECT_TRUE(harness.State(second.core, 3, &truncated).failed);
    EXPECT_EQ(harness.GetValue(second.core, true, 1, 2), 1.0f);
    // A failed comparison still writes its result: 1 when the chunk does not inflate, 0 when its text does
    // not parse (the caller's byte is set to the other value first).
    const auto compared = [&](std::vector<std::byte> bytes, uint32_t before) {
        StateBlockPrefilled block(bytes, before);
        EXPECT_EQ(harness.Call(32, 1, second.core, &block.block), 0);
        EXPECT_EQ(block.block.failed, 1u);
        return block.block.equal;
    };
    EXPECT_EQ(compared(truncated, 0), 1u);
    EXPECT_EQ(compared(*Instance::EncodeStateChunk("{ not json"), 1), 0u);
    EXPECT_EQ(harness.Delete(first.core), 0);
    EXPECT_EQ(harness.Delete(second.core), 0);
}

}  // namespace
