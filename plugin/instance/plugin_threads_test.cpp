// One instance driven from two wrapper threads through the entry point: the processing side processes,
// deactivates and flips Bypass (whose latency change is told to the UI side inside a UI code scope while
// processing is idle); the UI side rebuilds for another rate, activates, updates the latency and sets
// parameters while the instance timer ticks on the thread that made the instance. Every path takes the processing section before the UI
// section; run under ThreadSanitizer, an inversion shows as a lock-order report, a missing section as a
// data race.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/kernel/wait_test_support.h"
#include "platform/registry/scratch_hives.h"
#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "platform/windowing/run_loop.h"
#include "plugin/instance/plugin.h"
#include "plugin/instance/plugin_test_support.h"

namespace {

TEST(PluginThreads, TakesTheSectionsInOneOrderFromBothSides) {
    Platform::Registry::ScratchHives hives;
    HostTest::Harness harness{&Host::PluginCoreCallback};
    const auto created = harness.Create(44100.0f, 1);
    ASSERT_EQ(created.status, 0);
    void* core = created.core;
    ASSERT_EQ(harness.Call(5, 1, core, nullptr), 0);  // started: the instance timer works from now on
    std::atomic<bool> uiDone{false};

    std::thread processing([&] {
        std::vector<std::vector<float>> audio(2, InstanceTest::MakeVoice(44100.0f, 512));
        std::array<int32_t, 2> inactive{0, 0};
        for (int round = 0; !uiDone || round < 50; ++round) {
            EXPECT_EQ(harness.Process(core, audio, 0, 512), 0);
            EXPECT_EQ(harness.Call(21, 0, core, inactive.data()), 0);  // processing idle at once
            EXPECT_EQ(harness.SetValue(core, true, 0, 3, static_cast<float>(round % 2)), 0);
        }
    });
    std::thread ui([&] {
        std::array<int32_t, 2> active{1, 0};
        uint32_t latency = 0;
        for (int round = 0; round < 12; ++round) {
            EXPECT_EQ(harness.SetFormat(core, round % 2 == 0 ? 48000.0f : 44100.0f, 1), 0);
            EXPECT_EQ(harness.Call(21, 1, core, active.data()), 0);
            EXPECT_EQ(harness.Call(20, 1, core, &latency), 0);
            EXPECT_EQ(harness.SetValue(core, true, 1, 0, static_cast<float>(round * 5)), 0);
        }
        uiDone = true;
    });
    // The instance timer ticks on the run loop of the thread that made the instance: this one pumps it
    // while the other two run.
    Windowing::RunLoop& loop = Instance::ThreadRunLoop();
    while (!uiDone) (void)loop.DispatchOnce(5);
    ui.join();
    processing.join();
    EXPECT_EQ(harness.Delete(core), 0);
}

// A host whose every callback takes `costMs` of the UI loop's clock; it records what it is told, by whom and
// from which thread.
class SlowHost {
public:
    struct Call {
        uint64_t reference;
        uint32_t opcode;
        uint64_t selector;
        std::thread::id thread;
    };

    SlowHost(std::shared_ptr<Windowing::ManualClock> clock, uint32_t costMs) : clock(std::move(clock)), costMs(costMs) {}

    static int32_t Callback(int32_t, uint32_t opcode, uint64_t selector, uint64_t reference, void*) {
        SlowHost& self = *reinterpret_cast<Tag*>(reference)->host;
        self.Record({reference, opcode, selector, std::this_thread::get_id()});
        if (self.probe) self.probe(opcode);
        if (self.clock) self.clock->Advance(self.costMs);
        return 0;
    }
    /// The reference of the instance numbered `index` (below 16): instances are told apart by it.
    uint64_t Reference(std::size_t index) {
        tags.at(index).host = this;
        return reinterpret_cast<uint64_t>(&tags.at(index));
    }
    std::vector<Call> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
    /// Runs inside every callback, on the calling thread, before the callback returns.
    std::function<void(uint32_t opcode)> probe;

private:
    struct Tag {
        SlowHost* host = nullptr;
    };
    void Record(Call call) {
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }

    std::shared_ptr<Windowing::ManualClock> clock;
    uint32_t costMs;
    std::array<Tag, 16> tags{};
    std::mutex mutex;
    std::vector<Call> calls;
};

/// Runs `body` on a thread of its own whose run loop reads `clock`: the instances it makes put their timers
/// on that loop.
template <typename Body>
void OnAUIThread(const std::shared_ptr<Windowing::ManualClock>& clock, Body body) {
    std::thread([&] {
        Windowing::RunLoop loop{clock};
        ASSERT_EQ(&Instance::ThreadRunLoop(), &loop);
        body(loop);
    }).join();
}

/// Started instances of one host, deleted at the end of a scope (also after a failed assertion): their
/// timers must go before the loop they are on.
class Instances {
public:
    Instances(const HostTest::Harness& harness, SlowHost& host) : harness(harness), host(host) {}
    ~Instances() {
        for (void* core : cores)
            EXPECT_EQ(harness.Delete(core), 0);
    }
    Instances(const Instances&) = delete;
    Instances& operator=(const Instances&) = delete;

    /// Null when the instance could not be made or started.
    void* AddStarted() {
        const auto created = harness.Create(44100.0f, 1, "", &SlowHost::Callback, host.Reference(cores.size()));
        if (created.status != 0) return nullptr;
        cores.push_back(created.core);
        return harness.Call(5, 1, created.core, nullptr) == 0 ? created.core : nullptr;
    }

    std::vector<void*> cores;

private:
    const HostTest::Harness& harness;
    SlowHost& host;
};

/// The element parameter of that name, or the count when there is none.
uint32_t ElementIndex(const HostTest::Harness& harness, void* core, const std::string& name) {
    const uint32_t count = harness.Count(core, 12);
    const auto records = harness.DescribeParams(core, false, count);
    uint32_t index = 0;
    while (index < count &&
           HostTest::ReadText(records, index * HostTest::Record::kElementSize + HostTest::Record::kName) != name)
        ++index;
    return index;
}

/// Waits in real time (the timer threads run on their own) until the loop holds `count` posted ticks.
bool WaitForPosts(const Windowing::RunLoop& loop, std::size_t count) {
    for (int i = 0; i < 10000 && loop.PendingPostCount() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return loop.PendingPostCount() >= count;
}

// Eight instances share the UI thread's loop, one of them with its editor open, and every host callback
// takes 50 ms. However much is due, one idle call starts work for a few milliseconds only: with this host
// one piece of work on each of its two loops (the headless back end's and the thread's), each a tick or a
// window message told to the host as UI code beginning and ending, and the next calls serve the others.
TEST(PluginThreads, OneIdleCallStartsAFewMillisecondsOfWorkWhateverIsDue) {
    Platform::Registry::ScratchHives hives;
    const auto clock = std::make_shared<Windowing::ManualClock>(1000);
    OnAUIThread(clock, [&](Windowing::RunLoop& loop) {
        SlowHost host(clock, 50);
        HostTest::Harness harness{&Host::PluginCoreCallback};
        Instances instances{harness, host};
        const std::vector<void*>& cores = instances.cores;
        for (int i = 0; i < 8; ++i)
            ASSERT_NE(instances.AddStarted(), nullptr);
        HostTest::EditorBlock open{};
        open.first = 500;
        open.second = 400;
        ASSERT_EQ(harness.Call(29, 1, cores[0], &open), 0);  // headless
        clock->Advance(1000);
        (void)loop.DispatchOnce();  // the heartbeats: from now on the timer threads post ticks
        ASSERT_TRUE(WaitForPosts(loop, cores.size()));
        (void)host.Take();

        std::set<uint64_t> served;
        for (int call = 0; call < 40 && served.size() < cores.size() && !HasFailure(); ++call) {
            SCOPED_TRACE(call);
            HostTest::EditorBlock idle{};
            idle.sub = 7;
            idle.message = 0;
            EXPECT_EQ(harness.Call(29, 1, cores[0], &idle), 0);
            const auto calls = host.Take();
            EXPECT_LE(calls.size(), 4u);
            EXPECT_EQ(calls.size() % 2, 0u);
            for (std::size_t i = 0; i + 1 < calls.size(); i += 2) {
                EXPECT_EQ(calls[i].opcode, 5u);
                EXPECT_EQ(calls[i + 1].opcode, 4u);
                EXPECT_EQ(calls[i].reference, calls[i + 1].reference);
                served.insert(calls[i].reference);
            }
            (void)WaitForPosts(loop, 1);
        }
        EXPECT_EQ(served.size(), cores.size());  // nobody starved
        open.sub = 1;
        EXPECT_EQ(harness.Call(29, 1, cores[0], &open), 0);
    });
}

/// One started instance made on a UI thread of its own with a manual clock and a host that records.
struct OneInstance {
    Windowing::RunLoop& loop;
    Windowing::ManualClock& clock;
    SlowHost& host;
    HostTest::Harness& harness;
    void* core;
    Atomic::CriticalSection& uiSection;

    /// Moves the clock on to the timer's next heartbeat and waits until the timer thread posted the tick.
    bool MakeTickDue(uint32_t ms) {
        clock.Advance(ms);
        (void)loop.DispatchOnce();
        return WaitForPosts(loop, 1);
    }
};

template <typename Body>
void WithAStartedInstance(Body body) {
    Platform::Registry::ScratchHives hives;
    const auto clock = std::make_shared<Windowing::ManualClock>(1000);
    OnAUIThread(clock, [&](Windowing::RunLoop& loop) {
        SlowHost host(nullptr, 0);
        HostTest::Harness harness{&Host::PluginCoreCallback};
        Instances instances{harness, host};
        void* const core = instances.AddStarted();
        ASSERT_NE(core, nullptr);
        auto* plugin = static_cast<Instance::Plugin*>(static_cast<Host::PluginCore*>(core));
        OneInstance one{loop, *clock, host, harness, core, *plugin->GetThreadController().GetUISection()};
        body(one);
        host.probe = nullptr;
    });
}

/// Whether another thread finds the section free at this moment (it only tries).
bool FreeForOthers(Atomic::CriticalSection& section) {
    return std::async(std::launch::async, [&] {
               if (!section.Section().TryEnter()) return false;
               section.Section().Leave();
               return true;
           }).get();
}

// Each tick of the instance timer is UI code told to the host from the UI thread: "begins" before the tick
// takes the UI section and "ends" after it let go, as around any UI code. A host that takes a lock of its
// own in them then never holds it against one of its threads waiting for the section in a UI call.
TEST(PluginThreads, EachTimerTickTellsTheHostOutsideTheUISection) {
    WithAStartedInstance([](OneInstance& one) {
        std::vector<std::pair<uint32_t, bool>> told;  // opcode, section free for others
        one.host.probe = [&](uint32_t opcode) {
            if (opcode == 4 || opcode == 5) told.emplace_back(opcode, FreeForOthers(one.uiSection));
        };
        for (int tick = 0; tick < 3; ++tick) {
            SCOPED_TRACE(tick);
            ASSERT_TRUE(one.MakeTickDue(100));
            (void)one.host.Take();
            told.clear();
            ASSERT_TRUE(one.loop.DispatchOnce());  // the tick
            const auto calls = one.host.Take();
            ASSERT_EQ(calls.size(), 2u);
            for (const auto& call : calls)
                EXPECT_EQ(call.thread, std::this_thread::get_id());
            EXPECT_EQ(told, (std::vector<std::pair<uint32_t, bool>>{{5, true}, {4, true}}));
        }
    });
}

// The UI thread is inside UI work, holding the UI section (as in a wrapper UI call or a timer tick), when the
// processing side switches the harmonizer's Bypass while processing is idle. The latency change is reported
// on the processing side at once, without waiting for the UI side; the UI side hears of it from the UI
// thread, inside a tick's UI code, once the section is free again.
TEST(PluginThreads, TheProcessingSideNeverWaitsForTheUISide) {
    WithAStartedInstance([](OneInstance& one) {
        auto& [loop, clock, host, harness, core, section] = one;
        const uint32_t bypass = ElementIndex(harness, core, "Tessaly Harmonizer Bypass");
        ASSERT_LT(bypass, harness.Count(core, 12));
        ASSERT_TRUE(one.MakeTickDue(200));
        (void)host.Take();

        std::future<std::thread::id> processing;
        {
            Atomic::ScopedLock busy(section);
            processing = std::async(std::launch::async, [&] {
                std::array<int32_t, 2> inactive{0, 0};
                EXPECT_EQ(harness.Call(21, 0, core, inactive.data()), 0);
                EXPECT_EQ(harness.SetValue(core, false, 0, bypass, 1.0f), 0);  // the latency drops to 0
                return std::this_thread::get_id();
            });
            // The processing calls finish while the UI thread still holds the section.
            EXPECT_EQ(processing.wait_for(::Testing::kGenerousWait), std::future_status::ready);
        }
        const std::thread::id processingThread = processing.get();

        const std::thread::id uiThread = std::this_thread::get_id();
        std::vector<SlowHost::Call> told;
        const auto toldUI = [&] {
            for (const auto& c : told)
                if (c.opcode == 2 && c.selector == 1) return true;
            return false;
        };
        for (int i = 0; i < 50 && !toldUI(); ++i) {
            clock.Advance(100);
            (void)WaitForPosts(loop, 1);
            (void)loop.DispatchOnce();
            for (const auto& c : host.Take())
                told.push_back(c);
        }
        // The processing side's report came first, from its thread; the UI side's from the UI thread inside
        // a tick's "UI code begins" and "ends".
        bool sawProcessing = false;
        int insideUICode = 0;
        bool uiReportInsideUICode = false;
        for (const auto& c : told) {
            if (c.opcode == 2 && c.selector == 0) {
                sawProcessing = true;
                EXPECT_EQ(c.thread, processingThread);
            }
            if (c.opcode == 5) ++insideUICode;
            if (c.opcode == 4) --insideUICode;
            if (c.opcode == 2 && c.selector == 1) {
                EXPECT_EQ(c.thread, uiThread);
                uiReportInsideUICode = insideUICode == 1;
            }
            if (c.opcode == 5 || c.opcode == 4) {
                EXPECT_EQ(c.thread, uiThread);
            }
        }
        EXPECT_TRUE(sawProcessing);
        EXPECT_TRUE(toldUI());
        EXPECT_TRUE(uiReportInsideUICode);
    });
}

}  // namespace
