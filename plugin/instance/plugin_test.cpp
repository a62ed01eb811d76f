// The whole instance over the product's transform: latency per rate, format changes, saved state, audio in
// any split of calls without a heap call, bypass, and the timer's handling of commands while processing is
// idle.

#include "plugin/instance/plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "dsp/framework/test_support/allocation_counter.h"
#include "platform/http/loopback_server_test_support.h"
#include "platform/kernel/wait_test_support.h"
#include "plugin/instance/plugin_test_support.h"
#include "plugin/product/transform.h"
#include "vnbase/network/http.h"

namespace {

using InstanceTest::HostRecorder;
using InstanceTest::MakeInstance;
using InstanceTest::ManualClock;

constexpr Host::Side kProcessing = Host::Side::Processing;
constexpr Host::Side kUI = Host::Side::UI;
constexpr uint32_t kBypass = 3;  // host parameter "Bypass"

int32_t SetHost(Instance::Plugin& plugin, Host::Side selector, uint32_t index, float value) {
    std::array<std::byte, 8> block{};
    Host::Store<uint32_t>(block.data(), 0, index);
    Host::Store<float>(block.data(), 4, value);
    return Host::ToInt(plugin.SetHostParameterValue(selector, block.data()));
}

float GetValue(Instance::Plugin& plugin, bool host, Host::Side selector, uint32_t index) {
    std::array<std::byte, 8> block{};
    Host::Store<uint32_t>(block.data(), 0, index);
    const Host::Status status = host ? plugin.GetHostParameterValue(selector, block.data())
                                     : plugin.GetElementParameterValue(selector, block.data());
    EXPECT_EQ(status, Host::Status::Success);
    return Host::Load<float>(block.data(), 4);
}

std::vector<float> ElementValues(Instance::Plugin& plugin, Host::Side selector) {
    std::vector<float> values;
    for (uint32_t i = 0; i < plugin.GetElementParameters().size(); ++i)
        values.push_back(GetValue(plugin, false, selector, i));
    return values;
}

std::vector<std::byte> WriteState(Instance::Plugin& plugin) {
    std::vector<std::byte> chunk(plugin.GetStateChunkSize());
    EXPECT_TRUE(plugin.WriteStateChunk(static_cast<uint32_t>(chunk.size()), chunk.data()));
    return chunk;
}

class PluginTest : public ::testing::Test {
protected:
    Platform::Registry::ScratchHives hives;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100000);
    std::array<std::byte, 136> transport{};
    HostRecorder recorder;
};

struct RateCase {
    float rate;
    uint32_t latency;
};
constexpr RateCase kRates[] = {{44100.0f, 2444}, {48000.0f, 2480}, {96000.0f, 4960}};

TEST_F(PluginTest, ReportsTheLatencyOfItsRateInBothContexts) {
    for (const RateCase& c : kRates) {
        SCOPED_TRACE(c.rate);
        auto plugin = MakeInstance(c.rate, 1, clock);
        EXPECT_EQ(plugin->GetLatency(kProcessing), c.latency);
        EXPECT_EQ(plugin->GetLatency(kUI), c.latency);
        EXPECT_EQ(plugin->UpdateLatency(kUI), c.latency);
        // The longest tail of the elements; the doubling element states none beyond its latency.
        const auto& element = *plugin->GetDSPSet().GetElements().begin()->second;
        EXPECT_EQ(plugin->GetTailLength(kProcessing), element.GetTailLength(DSP::kAudioSide));
        EXPECT_EQ(plugin->GetTailLength(kUI), element.GetTailLength(DSP::kGuiSide));
    }
}

// The product's two latency settings are read from its registry key when the instance is made.
TEST_F(PluginTest, LatencySettingsOverrideWhatTheElementsSay) {
    struct Case {
        const char* name;
        int32_t compensation, frozen;
        uint32_t reported;
    } cases[] = {{"defaults", 1, -1, 2444},
                 {"compensation off", 0, -1, 0},
                 {"frozen", 1, 256, 256},
                 {"frozen at 0", 1, 0, 0},
                 {"off wins over frozen", 0, 256, 0}};
    Util::ConfigFile settings{String("SOFTWARE/Velnora/TESSALY")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settings.SetInt(String("DelayCompensationEnable"), c.compensation));
        ASSERT_TRUE(settings.SetInt(String("FrozenSystemDelay"), c.frozen));
        auto plugin = MakeInstance(44100.0f, 1, clock);
        EXPECT_EQ(plugin->GetLatency(kProcessing), c.reported);
        EXPECT_EQ(plugin->GetLatency(kUI), c.reported);
        ASSERT_TRUE(plugin->SetSampleRateAndChannelLayout(kUI, 96000.0f, 1));
        EXPECT_EQ(plugin->GetLatency(kProcessing), c.reported == 2444 ? 4960u : c.reported);
    }
}

TEST_F(PluginTest, AFormatChangeKeepsEveryValueAndReportsTheNewLatency) {
    auto plugin = MakeInstance(44100.0f, 1, clock, &recorder);
    ASSERT_EQ(plugin->GetHostParameters().size(), 5u);
    const float changed[] = {70.0f, 30.0f, 60.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_EQ(SetHost(*plugin, kUI, i, changed[i]), 0);
    // Every element's values as the audio runs them, the children's included.
    const std::vector<float> before = ElementValues(*plugin, kProcessing);
    for (const RateCase& c : {kRates[1], kRates[2], kRates[0]}) {
        SCOPED_TRACE(c.rate);
        (void)recorder.Take();
        ASSERT_TRUE(plugin->SetSampleRateAndChannelLayout(kUI, c.rate, 1));
        EXPECT_EQ(plugin->GetSampleRate(), c.rate);
        const std::vector<float> after = ElementValues(*plugin, kProcessing);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            const Host::PluginParameterInfo& info = plugin->GetElementParameters()[i];
            EXPECT_EQ(after[i], before[i]) << info.elementName.Utf8() << " " << info.key.Utf8();
        }
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(GetValue(*plugin, true, kUI, i), changed[i]);
        EXPECT_EQ(plugin->GetLatency(kProcessing), c.latency);
        EXPECT_EQ(plugin->GetLatency(kUI), c.latency);
        // Both contexts told at once: the rebuild runs with processing idle.
        const auto reports = recorder.Calls(Host::HostOpcode::kLatencyChanged);
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].value, c.latency);
        EXPECT_EQ(reports[1].value, c.latency);
    }
    EXPECT_FALSE(plugin->SetSampleRateAndChannelLayout(kUI, 48000.0f, 37));  // no channels
    EXPECT_FALSE(plugin->SetSampleRateAndChannelLayout(kUI, std::nanf(""), 1));
    EXPECT_FALSE(plugin->SetSampleRateAndChannelLayout(kUI, -1.0f, 1));
    EXPECT_EQ(plugin->GetSampleRate(), 44100.0f);
}

// The product's transform, whose next build fails on request as an exhausted machine's would.
class FailingTransform final : public DSP::Transform {
public:
    FailingTransform(DSP::TransformHost& host, std::shared_ptr<bool> fail)
        : DSP::Transform(host), fail(std::move(fail)) {}
    void Configure(float rate, int layout) override {
        if (*fail) throw std::bad_alloc();
        DSP::Transform::Configure(rate, layout);
    }
    void DidReinitialize() override {
        ++didReinitialize;
        DSP::Transform::DidReinitialize();
    }
    int didReinitialize = 0;

private:
    std::shared_ptr<bool> fail;
};

// A format change whose build fails keeps the old format, elements, values and latency, and the next block
// in the old format runs (the new channel count once stayed with the old element and a block read a
// channel pointer the host never gave).
TEST_F(PluginTest, AFailedFormatChangeLeavesTheInstanceAsItWas) {
    auto fail = std::make_shared<bool>(false);
    FailingTransform* made = nullptr;
    Instance::PluginEnvironment environment = Instance::MakeProductEnvironment();
    environment.clock = clock;
    environment.runTimerThread = false;
    environment.makeTransform = [fail, &made](DSP::TransformHost& host) {
        auto transform = std::make_unique<FailingTransform>(host, fail);
        made = transform.get();
        return transform;
    };
    Instance::Plugin plugin(InstanceTest::MakeArgs(44100.0f, 0, &recorder), std::move(environment));
    ASSERT_EQ(SetHost(plugin, kUI, 0, 12.5f), 0);
    const DSP::Element* element = plugin.GetDSPSet().GetElements().begin()->second.get();
    (void)recorder.Take();

    *fail = true;
    EXPECT_FALSE(plugin.SetSampleRateAndChannelLayout(kUI, 96000.0f, 1));
    EXPECT_EQ(plugin.GetSampleRate(), 44100.0f);
    EXPECT_EQ(plugin.GetChannelLayout(), 0);
    EXPECT_EQ(plugin.GetDSPSet().GetElements().begin()->second.get(), element);
    EXPECT_EQ(GetValue(plugin, true, kUI, 0), 12.5f);
    EXPECT_EQ(plugin.GetLatency(kProcessing), 2444u);
    EXPECT_EQ(made->didReinitialize, 0);
    EXPECT_TRUE(recorder.Calls(Host::HostOpcode::kLatencyChanged).empty());

    std::vector<std::vector<float>> mono(1, InstanceTest::MakeVoice(44100.0f, 512));
    InstanceTest::ProcessInCalls(plugin, mono, 512u, transport.data());
    for (const float sample : mono[0])
        EXPECT_TRUE(std::isfinite(sample));

    *fail = false;
    EXPECT_TRUE(plugin.SetSampleRateAndChannelLayout(kUI, 96000.0f, 1));
    EXPECT_EQ(plugin.GetLatency(kProcessing), 4960u);
    EXPECT_EQ(made->didReinitialize, 1);
}

// A client that sends to the test's loopback server whatever https endpoint it is given, with no time-out of
// its own: only an abort can end a request the server never answers.
class LoopbackHttp final : public Network::Http {
public:
    explicit LoopbackHttp(std::string url) : url(std::move(url)) {}
    void Post(const String& /*endpoint*/, const String& body, int32_t /*timeoutMs*/) override {
        Network::Http::Post(String(url), body, -1);
    }

private:
    std::string url;
};

// With analytics switched on and configured, the instance reports on creation; deleting it while a request
// hangs on a server that never answers aborts the transfer instead of waiting for an answer. The request has
// no time-out, so a deletion that waited for it would never end.
TEST_F(PluginTest, DeletingWithAnAnalyticsRequestInFlightDoesNotWaitForIt) {
    using Platform::Http::Testing::LoopbackServer;
    LoopbackServer server(LoopbackServer::Always("", /*holdOpen=*/true));
    Instance::PluginEnvironment environment = Instance::MakeProductEnvironment();
    environment.clock = clock;
    environment.runTimerThread = false;
    environment.makeAnalytics = [&server](Host::PluginCore&, Util::ConfigFile& settings) {
        settings.SetString(String(Analytics::kEndpointSetting), String("https://collect.invalid/collect"));
        (void)settings.SetBool(String("EnableAnalytics"), true);
        Analytics::AnalyticsServices services;
        services.makeHttp = [url = server.Url("/collect")] { return std::make_shared<LoopbackHttp>(url); };
        return Analytics::CreateAnalyticsManager(String("TESSALY"), String("1.1.0.109"), String("UA-1-1"),
                                                 settings, true, services);
    };
    auto plugin = std::make_unique<Instance::Plugin>(InstanceTest::MakeArgs(44100.0f, 1, &recorder),
                                                     std::move(environment));
    ASSERT_NE(plugin->GetAnalytics(), nullptr);
    EXPECT_TRUE(plugin->GetAnalytics()->IsEnabled());
    ASSERT_TRUE(::Testing::WaitUntil([&] { return !server.Requests().empty(); }))
        << "the machine values went out";
    plugin->OnProcessingStop();  // a flush only wakes the manager's thread
    auto deleted = std::async(std::launch::async, [&] { plugin.reset(); });
    ASSERT_EQ(deleted.wait_for(::Testing::kGenerousWait), std::future_status::ready)
        << "deletion waits for the answer";
}

// Without an endpoint and a tracking id nothing is ever sent, whatever the stored switch says.
TEST_F(PluginTest, AnalyticsStayOffUnlessConfigured) {
    auto plugin = MakeInstance(44100.0f, 1, clock, &recorder);
    ASSERT_NE(plugin->GetAnalytics(), nullptr);
    EXPECT_FALSE(plugin->GetAnalytics()->IsEnabled());
}

// A host may read element values on the processing side from its audio thread: a child's parameter is
// found by position, without a heap call.
TEST_F(PluginTest, ProcessingSideReadsOfEveryElementParameterNeedNoHeap) {
    auto plugin = MakeInstance(44100.0f, 1, clock);
    const auto count = static_cast<uint32_t>(plugin->GetElementParameters().size());
    ASSERT_GT(count, 5u);
    std::array<std::byte, 8> block{};
    DSP::Testing::StartCountingAllocations();
    for (uint32_t i = 0; i < count; ++i) {
        Host::Store<uint32_t>(block.data(), 0, i);
        (void)plugin->GetElementParameterValue(kProcessing, block.data());
    }
    EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
}

TEST_F(PluginTest, TheSameFormatAgainDoesNothingButAForcedRebuildRebuilds) {
    auto plugin = MakeInstance(44100.0f, 1, clock, &recorder);
    const DSP::Element* element = plugin->GetDSPSet().GetElements().begin()->second.get();
    ASSERT_TRUE(plugin->SetSampleRateAndChannelLayout(kUI, 44100.0f, 1));
    EXPECT_EQ(plugin->GetDSPSet().GetElements().begin()->second.get(), element);
    const auto stamp = plugin->GetDSPSet().GetElements().begin()->second;  // keeps the old one alive
    plugin->Reinitialize(kUI);
    EXPECT_NE(plugin->GetDSPSet().GetElements().begin()->second.get(), stamp.get());
}

// A rebuild off the thread that made the instance restores the saved state at once, so the next block runs
// with the values the host set (no editor keeps the old elements alive).
TEST_F(PluginTest, ARebuildOnAnotherThreadRestoresTheStateBeforeTheNextBlock) {
    auto plugin = MakeInstance(44100.0f, 1, clock);
    ASSERT_EQ(SetHost(*plugin, kUI, 0, 12.5f), 0);
    std::thread([&] { ASSERT_TRUE(plugin->SetSampleRateAndChannelLayout(kUI, 48000.0f, 1)); }).join();
    EXPECT_EQ(GetValue(*plugin, true, kUI, 0), 12.5f);
    std::vector<std::vector<float>> channels(2, std::vector<float>(64, 0.0f));
    InstanceTest::ProcessInCalls(*plugin, channels, 64u, transport.data());
    EXPECT_EQ(GetValue(*plugin, true, kProcessing, 0), 12.5f);
}

TEST_F(PluginTest, StateRestoresIntoAFreshInstanceAndComparesEqual) {
    auto plugin = MakeInstance(44100.0f, 1, clock);
    ASSERT_EQ(SetHost(*plugin, kUI, 0, 33.0f), 0);
    ASSERT_EQ(SetHost(*plugin, kUI, 4, 1.0f), 0);
    const std::vector<std::byte> chunk = WriteState(*plugin);

    auto fresh = MakeInstance(44100.0f, 1, clock);
    bool equal = true;
    ASSERT_TRUE(fresh->CompareStateChunk(static_cast<uint32_t>(chunk.size()), chunk.data(), 0.0f, equal));
    EXPECT_FALSE(equal);  // the fresh instance still has its defaults
    ASSERT_TRUE(fresh->RestoreStateChunk(static_cast<uint32_t>(chunk.size()), chunk.data(), 1100));
    ASSERT_TRUE(fresh->CompareStateChunk(static_cast<uint32_t>(chunk.size()), chunk.data(), 0.0f, equal));
    EXPECT_TRUE(equal);
    EXPECT_EQ(WriteState(*fresh), chunk);
    EXPECT_EQ(GetValue(*fresh, true, kUI, 0), 33.0f);

    ASSERT_EQ(SetHost(*fresh, kUI, 1, 5.0f), 0);
    ASSERT_TRUE(fresh->CompareStateChunk(static_cast<uint32_t>(chunk.size()), chunk.data(), 0.0f, equal));
    EXPECT_FALSE(equal);

    // A write into a buffer of the wrong size fails and writes nothing.
    std::vector<std::byte> larger(chunk.size() + 1, std::byte{0x5A});
    EXPECT_FALSE(plugin->WriteStateChunk(static_cast<uint32_t>(larger.size()), larger.data()));
    EXPECT_TRUE(std::all_of(larger.begin(), larger.end(), [](std::byte b) { return b == std::byte{0x5A}; }));
    // A damaged chunk restores nothing.
    std::vector<std::byte> damaged(chunk.begin(),
                                   chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() / 2));
    EXPECT_FALSE(fresh->RestoreStateChunk(static_cast<uint32_t>(damaged.size()), damaged.data(), 1100));
    EXPECT_EQ(GetValue(*fresh, true, kUI, 1), 5.0f);
}

// "00 10 00 00" declares 4096 bytes of state and holds none: refused, it changes nothing, not even by
// delivering a change the host made just before.
TEST_F(PluginTest, ARefusedChunkChangesNothing) {
    auto plugin = MakeInstance(44100.0f, 1, clock);
    ASSERT_EQ(SetHost(*plugin, kUI, 0, 33.0f), 0);
    const std::vector<std::byte> state = WriteState(*plugin);
    const std::vector<float> processing = ElementValues(*plugin, kProcessing);
    const std::vector<float> ui = ElementValues(*plugin, kUI);
    const std::array<std::byte, 4> refused{std::byte{0}, std::byte{0x10}, std::byte{0}, std::byte{0}};
    EXPECT_FALSE(plugin->RestoreStateChunk(static_cast<uint32_t>(refused.size()), refused.data(), 1100));
    EXPECT_EQ(ElementValues(*plugin, kProcessing), processing);
    EXPECT_EQ(ElementValues(*plugin, kUI), ui);
    EXPECT_EQ(WriteState(*plugin), state);
}

TEST_F(PluginTest, ParameterSetsConvertTheHostValueToTheParametersKind) {
    auto plugin = MakeInstance(44100.0f, 1, clock);
    struct Case {
        float value;
        float stored;
    } cases[] = {{0.49f, 0.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        for (const Host::Side selector : {kProcessing, kUI}) {
            ASSERT_EQ(SetHost(*plugin, selector, kBypass, c.value), 0);
            EXPECT_EQ(GetValue(*plugin, true, selector, kBypass), c.stored) << c.value;
        }
    }
    EXPECT_EQ(SetHost(*plugin, kUI, 5, 1.0f), 6);  // past the list
    std::array<std::byte, 8> block{};
    Host::Store<uint32_t>(block.data(), 0, static_cast<uint32_t>(plugin->GetElementParameters().size()));
    EXPECT_EQ(plugin->GetElementParameterValue(kUI, block.data()), Host::Status::Unsupported);

    // A hook that takes a change leaves the parameter alone.
    plugin->InstallHostParameterHook([](Host::Side, uint32_t index) { return index == 0 ? 1 : 0; });
    const float amount = GetValue(*plugin, true, kUI, 0);
    ASSERT_EQ(SetHost(*plugin, kUI, 0, amount + 10.0f), 0);
    EXPECT_EQ(GetValue(*plugin, true, kUI, 0), amount);
}

// The same voice in one pass and in seeded random call sizes from 1 to 20000 frames gives the same output,
// no heap call is made while processing, and the output is neither silent nor broken.
TEST_F(PluginTest, AnySplitOfTheInputGivesTheSameOutputWithoutAHeapCall) {
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (const int32_t layout : {0, 1}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, layout " << layout);
            const auto frames = static_cast<uint32_t>(rate * 0.6f);
            const std::vector<float> voice = InstanceTest::MakeVoice(rate, frames);
            const size_t channelCount = layout == 0 ? 1 : 2;
            std::vector<std::vector<float>> whole(channelCount, voice);
            std::vector<std::vector<float>> split(channelCount, voice);
            auto first = MakeInstance(rate, layout, clock);
            auto second = MakeInstance(rate, layout, clock);
            const auto sizes = DSP::Testing::RandomCallSizes(
                frames, 20000, static_cast<unsigned>(rate) + static_cast<unsigned>(layout));
            const uint32_t onePass[] = {frames};
            DSP::Testing::StartCountingAllocations();
            InstanceTest::ProcessInCalls(*first, whole, onePass, transport.data());
            InstanceTest::ProcessInCalls(*second, split, sizes, transport.data());
            EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
            EXPECT_EQ(first->GetArenaHeapFallbackCount() + second->GetArenaHeapFallbackCount(), 0u);
            for (size_t c = 0; c < channelCount; ++c) {
                ASSERT_EQ(whole[c], split[c]) << "channel " << c;
                EXPECT_TRUE(
                    std::all_of(whole[c].begin(), whole[c].end(), [](float x) { return std::isfinite(x); }));
                double energy = 0.0;
                for (float x : whole[c])
                    energy += static_cast<double>(x) * x;
                EXPECT_GT(energy, 1e-3);
            }
        }
    }
}

// The arena's reserve covers the nested need of every element at the largest block, for two and for 24
// channels: nothing falls back to the heap.
TEST_F(PluginTest, TheLargestBlockNeedsNoHeapForTwoOr24Channels) {
    for (const int32_t layout : {1, 36}) {
        SCOPED_TRACE(layout);
        auto plugin = MakeInstance(44100.0f, layout, clock);
        const uint32_t channelCount = plugin->GetNumChannels();
        ASSERT_EQ(channelCount, layout == 1 ? 2u : 24u);
        std::vector<std::vector<float>> channels(channelCount, InstanceTest::MakeVoice(44100.0f, 3 * 8192));
        constexpr uint32_t kLargest[] = {8192};
        DSP::Testing::StartCountingAllocations();
        InstanceTest::ProcessInCalls(*plugin, channels, kLargest, transport.data());
        EXPECT_EQ(DSP::Testing::StopCountingAllocations(), 0u);
        EXPECT_EQ(plugin->GetArenaHeapFallbackCount(), 0u);
        EXPECT_GT(plugin->GetArenaReservedBytes(), 0u);
    }
}

// After the bypass crossfade the output is the input delayed by exactly the reported latency.
TEST_F(PluginTest, BypassGivesTheInputDelayedByTheReportedLatency) {
    for (const RateCase& c : kRates) {
        SCOPED_TRACE(c.rate);
        auto plugin = MakeInstance(c.rate, 1, clock);
        ASSERT_EQ(SetHost(*plugin, kProcessing, kBypass, 1.0f), 0);
        const uint32_t latency = plugin->GetLatency(kProcessing);
        ASSERT_EQ(latency, c.latency);
        const auto crossfade = static_cast<uint32_t>(0.1f * c.rate);
        const uint32_t frames = crossfade + latency + 4096;
        const std::vector<float> voice = InstanceTest::MakeVoice(c.rate, frames);
        std::vector<std::vector<float>> channels(2, voice);
        InstanceTest::ProcessInCalls(*plugin, channels, 512u, transport.data());
        double worst = 0.0;
        for (uint32_t n = crossfade + latency; n < frames; ++n)
            for (const auto& channel : channels)
                worst = std::max(worst, std::fabs(static_cast<double>(channel[n]) - voice[n - latency]));
        EXPECT_EQ(worst, 0.0);  // sample for sample
    }
}

TEST_F(PluginTest, TheHostMuteSilencesTheBlockWhileTheElementsRun) {
    auto plugin = MakeInstance(44100.0f, 1, clock);
    auto reference = MakeInstance(44100.0f, 1, clock);
    const std::vector<float> voice = InstanceTest::MakeVoice(44100.0f, 8192);
    std::vector<std::vector<float>> muted(2, voice), plain(2, voice);
    plugin->SetHostMute(true);
    InstanceTest::ProcessInCalls(*plugin, muted, 4096u, transport.data());
    InstanceTest::ProcessInCalls(*reference, plain, 4096u, transport.data());
    EXPECT_TRUE(std::all_of(muted[0].begin(), muted[0].end(), [](float x) { return x == 0.0f; }));
    // Unmuted, the next block continues where the unmuted reference is: the state kept advancing.
    plugin->SetHostMute(false);
    std::vector<std::vector<float>> next(2, voice), nextReference(2, voice);
    InstanceTest::ProcessInCalls(*plugin, next, 8192u, transport.data());
    InstanceTest::ProcessInCalls(*reference, nextReference, 8192u, transport.data());
    EXPECT_EQ(next, nextReference);
}

// A change from the editor side while the host is processing waits; the timer applies it from the first
// tick 2500 ms after the last process call, and does nothing before the host's start notification. The
// last process call lies 1000 ms before the 32-bit tick count rolls over.
TEST_F(PluginTest, TheTimerAppliesUISideChangesOnceProcessingIsIdle) {
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started);
        clock = std::make_shared<ManualClock>(0xFFFFFFFFu - 1000u);
        auto plugin = MakeInstance(44100.0f, 1, clock);
        if (started) plugin->OnProcessingStart();
        std::vector<std::vector<float>> channels(2, std::vector<float>(256, 0.0f));
        InstanceTest::ProcessInCalls(*plugin, channels, 256u, transport.data());
        const float before = GetValue(*plugin, true, kProcessing, 0);
        const float after = before > 50.0f ? before - 20.0f : before + 20.0f;
        ASSERT_EQ(SetHost(*plugin, kUI, 0, after), 0);
        clock->Advance(2499);
        plugin->OnTimer();
        EXPECT_EQ(GetValue(*plugin, true, kProcessing, 0), before);
        clock->Advance(1);
        plugin->OnTimer();
        EXPECT_EQ(GetValue(*plugin, true, kProcessing, 0), started ? after : before);
    }
}

TEST_F(PluginTest, DeactivationMakesProcessingIdleAtOnce) {
    auto plugin = MakeInstance(44100.0f, 1, clock);
    std::vector<std::vector<float>> channels(2, std::vector<float>(256, 0.0f));
    InstanceTest::ProcessInCalls(*plugin, channels, 256u, transport.data());
    EXPECT_TRUE(plugin->IsProcessingLive());
    plugin->SetHostActiveState(kUI, false, true);  // second flag: liveness untouched
    EXPECT_TRUE(plugin->IsProcessingLive());
    plugin->SetHostActiveState(kUI, false, false);
    EXPECT_FALSE(plugin->IsProcessingLive());
    plugin->SetHostActiveState(kUI, true, false);  // resets under the processing section
    EXPECT_FALSE(plugin->IsShuttingDown());
}

TEST_F(PluginTest, ElementHostAnswers) {
    auto plugin = MakeInstance(44100.0f, 1, clock);
    EXPECT_EQ(plugin->GetMaxBlockSize(), 8192u);
    EXPECT_FALSE(plugin->IsRebuilding());
    EXPECT_TRUE(plugin->IsNotOnProcessingThread());
    EXPECT_TRUE(plugin->CanProcessNow());  // processing idle
    // Reserve works only while the instance builds its elements.
    const uint32_t reserved = plugin->GetArenaReservedBytes();
    plugin->Reserve(reserved + 100000);
    EXPECT_EQ(plugin->GetArenaReservedBytes(), reserved);
    // Freeing a block larger than the offset leaves the offset alone.
    void* block = plugin->Allocate(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(plugin->GetUsedBytes(), 64u);
    plugin->Free(block, 128);
    EXPECT_EQ(plugin->GetUsedBytes(), 64u);
    plugin->Free(block, 64);
    EXPECT_EQ(plugin->GetUsedBytes(), 0u);
    // FFT orders are prepared once and then answered from the mask.
    plugin->PrepareFFT(9);
    EXPECT_NE(plugin->GetPreparedFFTMask() & (1u << 9), 0u);
    EXPECT_NE(plugin->GetFFT(9), nullptr);
    // Commands are tracked until they finish, null ones never.
    auto* element = plugin->GetDSPSet().GetElements().begin()->second.get();
    auto* command = reinterpret_cast<DSP::DSPCommand*>(&block);
    const size_t outstanding = plugin->GetOutstandingCommandCount();
    plugin->OnCommandPosted(element, nullptr);
    plugin->OnCommandPosted(element, command);
    EXPECT_EQ(plugin->GetOutstandingCommandCount(), outstanding + 1);
    plugin->OnCommandFinished(element, command);
    EXPECT_EQ(plugin->GetOutstandingCommandCount(), outstanding);
}

// The token is shared with the context and the editor side and can outlive the instance: afterwards a scope
// only takes the UI section and tells the deleted instance's host nothing.
TEST_F(PluginTest, ATokenOutlivingItsInstanceTouchesNothingOfIt) {
    auto plugin = MakeInstance(44100.0f, 1, clock, &recorder);
    std::shared_ptr<Instance::PluginUICodeToken> token = plugin->GetUIToken();
    { Instance::PluginUICodeToken::Scope scope(token); }
    EXPECT_EQ(recorder.Calls(Host::HostOpcode::kUICodeBegin).size(), 1u);
    EXPECT_EQ(recorder.Calls(Host::HostOpcode::kUICodeEnd).size(), 1u);
    plugin.reset();
    (void)recorder.Take();
    {
        Instance::PluginUICodeToken::Scope scope(token);
        EXPECT_TRUE(token->IsReopenPending());
    }
    EXPECT_TRUE(recorder.Take().empty());
}

struct FormatCodeCase {
    int32_t formatCode;
    bool anyThread;
};

TEST_F(PluginTest, CommandsMayRunOnEveryThreadForTwoHostFormats) {
    for (const FormatCodeCase c : {FormatCodeCase{9, true}, {4, true}, {0, false}}) {
        SCOPED_TRACE(c.formatCode);
        Host::CreationArgs args = InstanceTest::MakeArgs(44100.0f, 1, nullptr);
        args.hostInfo.formatCode = c.formatCode;
        Instance::PluginEnvironment environment = Instance::MakeProductEnvironment();
        environment.clock = clock;
        environment.runTimerThread = false;
        Instance::Plugin plugin(args, std::move(environment));
        std::vector<std::vector<float>> channels(2, std::vector<float>(64, 0.0f));
        std::thread([&] { InstanceTest::ProcessInCalls(plugin, channels, 64u, transport.data()); }).join();
        // Processing is live and this is not the processing thread.
        EXPECT_EQ(plugin.CanProcessNow(), c.anyThread);
    }
}

}  // namespace
