/*
 * Drives HandlePerfCommand with typed lines and checks the boxes, clipboard text and settings that
 * result. A scripted platform records the boxes, and a manual clock gives logged buffers exact
 * durations, so the expected tables can be written out in full. The tests build a registry with
 * logging on or off, register profilers, log buffers where results are wanted, and then run
 * commands. The last one registers a profiler from a second thread during each box to show that
 * the lock is free.
 */
#include "diagnostics/console/perf_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "diagnostics/profiler_test_support.h"
#include "platform/kernel/wait_test_support.h"
#include "ui/core/native/scripted_platform_test_support.h"
#include "vnbase/util/clipboard.h"

namespace ConsoleCommand {
namespace {

class Perf : public ::testing::Test {
protected:
    // The switch is stored before the registry is built, because a change to it takes effect only
    // with a new instance.
    DSP::BufferProfilerRegistry& Build(bool logging) {
        (void)fixture.Settings().SetBool(String(DSP::BufferProfilerRegistry::kEnablePerfLoggingName), logging);
        return fixture.Build();
    }
    /// The boxes of one line, as "caption|text".
    std::vector<std::string> Run(DSP::BufferProfilerRegistry& registry, const char* line) {
        // Drops the boxes of earlier lines. Those of this line stay in the platform afterwards, so
        // a test can also read them there.
        platform.messageBoxes.clear();
        HandlePerfCommand(nullptr, String(line), registry);
        std::vector<std::string> shown;
        for (const auto& box : platform.messageBoxes) shown.push_back((box.caption + "|" + box.text).ToStdString());
        return shown;
    }
    /// One logged buffer of `frames` that took `ns` on the manual clock.
    void Log(DSP::BufferProfiler& profiler, uint32_t frames, int64_t ns) {
        profiler.BeginBuffer(frames);
        // The clock has to move between begin and end, as the logged time is the difference:
        // 1'234'000 ns shows as 1.23 ms in the table.
        fixture.Clock().counter += ns;
        profiler.EndBuffer();
    }

    UI::Native::ScriptedPlatform platform;
    DSP::Testing::ProfilerRegistryFixture fixture;
};

constexpr const char* kStatusOff = "Perf Usage|Performance logging: off\nDropout threshold: 85%\nDropout alerts: off";

TEST_F(Perf, SubCommandsShowTheirBoxes) {
    auto& registry = Build(false);
    EXPECT_EQ(Run(registry, "perf status"),
              std::vector<std::string>{"No Profilers Available|There are no profilers registered at this time. You "
                                       "must instrument at least one function with a BufferProfiler in order to use "
                                       "the inline profiling tools."});
    DSP::BufferProfiler global(registry, String("Plugin"), std::nullopt, 44100.0f);
    DSP::BufferProfiler grouped(registry, String("Plugin"), 0u, 44100.0f);

    struct Case {
        const char* line;
        std::string box;  // caption and the text's start
    };
    // The cases share one registry and run in order: the threshold set to 90 shows up again in the
    // alerts case after it, while the status cases before it still expect 85.
    const Case cases[] = {
        {"PERF STATUS", kStatusOff},
        {"perf threshold 90%", kStatusOff},  // not a number: nothing changes
        {"perf", "Perf Usage|Velnora inline profiler supported commands\n\nperf status | Shows inline profiler status\n"
                 "perf log <0 or 1>|"},
        // The help text names words the handler does not know; they show the usage.
        {"perf enablelogging", "Perf Usage|Velnora inline profiler supported commands"},
        {"perf log", "Reinstantiation Required|You must reinstantiate for logging enable/disable to take effect."},
        {"perf list", "Profiler List|These are all of the registered profilers.\n\nGlobal: Plugin\nGroup 0: Plugin"},
        {"perf listing", "Perf Usage|Velnora"},
        {"perf clearlog", "Logs Cleared|Logged data has been cleared."},
        {"perf copylog", "No Profiler Given|You must give a profiler name or index to copy results"},
        {"perf copylog Nobody", "Profiler Not Found|'nobody' is not a valid profiler name or group index."},
        {"perf copylog plugin", "Performance Logged|Profiler Plugin has no results to report. You must enable logging "
                                "with 'perf log 1' and reinstantiate."},
        {"perf threshold 90", "Perf Usage|Performance logging: off\nDropout threshold: 90%\nDropout alerts: off"},
        {"perf showalerts 1", "Perf Usage|Performance logging: off\nDropout threshold: 90%\nDropout alerts: on"},
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto shown = Run(registry, c.line);
        // An empty expectation means no box at all, not a box without text.
        if (c.box.empty()) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].starts_with(c.box)) << shown[0];
    }
    EXPECT_FLOAT_EQ(registry.GetDropoutThreshold(), 90.0f);
    EXPECT_TRUE(registry.GetDropoutAlerts());

    (void)Run(registry, "perf log 1");
    // Build stored false and the fallback is false too, so true can only come from the command.
    EXPECT_TRUE(fixture.Settings().GetBool(String(DSP::BufferProfilerRegistry::kEnablePerfLoggingName), false));
}

TEST_F(Perf, CopiesOneLogWithItsBufferTimeAndLoad) {
    auto& registry = Build(true);
    DSP::BufferProfiler profiler(registry, String("Plugin"), std::nullopt, 44100.0f);
    Log(profiler, 512, 1'234'000);
    // 256 samples at 44100 Hz last 5.80 ms, and 0.5 ms of that is 8.6 %.
    Log(profiler, 256, 500'000);
    EXPECT_EQ(Run(registry, "perf copylog PLUGIN"),
              std::vector<std::string>{"Performance Logged|Profiler Plugin results are on the clipboard."});
    // 512 frames at 44100 Hz last 11.61 ms; 1.234 ms of that is 10.6 %.
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 100000),
              "Profiler Plugin\nSampling rate 44100 Hz\n\nSamples\tElapsed (ms)\tBuffer Time (ms)\t% CPU\n"
              "512\t1.23\t11.61\t10.6\n256\t0.50\t5.80\t8.6\n");
    (void)Run(registry, "perf pause 1");
    // The status says "paused" only while logging is enabled, which is why this registry is built
    // with true.
    EXPECT_EQ(platform.messageBoxes.back().text,
              "Performance logging: paused\nDropout threshold: 85%\nDropout alerts: off");
}

TEST_F(Perf, CopiesAGroupAgainstItsParentsBuffers) {
    auto& registry = Build(true);
    DSP::BufferProfiler parent(registry, String("Plugin"), std::nullopt, 1000.0f);
    DSP::BufferProfiler a(registry, String("Voice A"), 0u, 1000.0f, String("Plugin"));
    DSP::BufferProfiler b(registry, String("Voice B"), 0u, 1000.0f, String("Plugin"));
    Log(parent, 10, 5'000'000);  // 10 ms buffer
    Log(a, 10, 1'000'000);
    Log(b, 10, 2'000'000);
    Log(b, 10, 3'000'000);  // a row the parent has no entry for
    EXPECT_EQ(Run(registry, "perf copylog 0"),
              std::vector<std::string>{"Performance Logged|Profiler group 0 results are on the clipboard."});
    // Ten columns: four for the parent, two for each voice and two separators, so the last row
    // consists of nine tabs. Voice B's second entry of 3 ms makes that row exist, but with no
    // parent buffer to measure against its cells stay blank.
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 100000),
              "Profiler group 0: Voice A, Voice B\nParent profiler: Plugin\nSampling rate 1000 Hz\n\n"
              "Plugin\t\t\t\t\tVoice A\t\t\tVoice B\t\n"
              "Samples\tBuffer Time (ms)\tElapsed (ms)\t% CPU\t\tElapsed (ms)\t% CPU\t\tElapsed (ms)\t% CPU\n"
              "10\t10.00\t5.00\t50.0\t\t1.00\t10.0\t\t2.00\t20.0\n"
              "\t\t\t\t\t\t\t\t\t\n");

    // This group agrees with itself and differs only from its parent, 48000 against 1000 Hz.
    // Nothing is logged in it, yet the rate box appears because rates are checked before empty
    // logs.
    DSP::BufferProfiler odd(registry, String("Odd"), 1u, 48000.0f, String("Plugin"));
    EXPECT_EQ(Run(registry, "perf copylog 1"),
              std::vector<std::string>{"Multi-rate profiling|The profilers in the group (including the parent, if "
                                       "any) don't have a consistent sampling rate. This is currently unsupported."});
    // The parent is looked up before rates and logs are compared, so the unknown name is the only
    // thing reported.
    DSP::BufferProfiler orphan(registry, String("Orphan"), 2u, 1000.0f, String("Missing"));
    EXPECT_EQ(Run(registry, "perf copylog 2"),
              std::vector<std::string>{"Parent Not Found|Profiler 'Orphan' gave 'Missing' as a parent, but 'Missing' "
                                       "cannot be found."});
}

// A box stays open as long as its reader likes. Meanwhile a rebuild on the processing side registers its
// profilers, which takes the registry's lock: the command must not be holding it.
TEST_F(Perf, TheRegistryIsFreeWhileABoxIsOpen) {
    auto& registry = Build(true);
    DSP::BufferProfiler profiler(registry, String("Plugin"), 0u, 44100.0f);
    // Without an entry both copy commands would stop at the box for empty logs and never reach the
    // clipboard.
    Log(profiler, 512, 1'000'000);
    std::vector<std::future<void>> registrations;  // outside the box: one still waiting must not block it
    std::vector<bool> freeWhileOpen;
    platform.whileBoxOpen = [&](const UI::Native::ScriptedPlatform::Box&) {
        // The destructor of a std::async future waits for its task. If the command held the lock,
        // dropping the future inside this callback would hang the box; kept in the vector, it lets
        // the timed wait below record a failure instead.
        registrations.push_back(std::async(std::launch::async, [&] {
            DSP::BufferProfiler rebuilt(registry, String("Rebuilt"), std::nullopt, 48000.0f);
        }));
        freeWhileOpen.push_back(registrations.back().wait_for(::Testing::kGenerousWait) == std::future_status::ready);
    };
    for (const char* line : {"perf status", "perf list", "perf copylog plugin", "perf copylog 0"}) {
        SCOPED_TRACE(line);
        freeWhileOpen.clear();
        ASSERT_EQ(Run(registry, line).size(), 1u);
        EXPECT_EQ(freeWhileOpen, std::vector<bool>{true});
    }
    EXPECT_TRUE(Util::Clipboard::GetText(nullptr, 100000).StartsWith(String("Profiler group 0: Plugin\n")));
}

}  // namespace
}  // namespace ConsoleCommand
