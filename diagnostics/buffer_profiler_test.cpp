/*
 * Drives profilers and their registry with a hand-set clock and a seeded settings store, so
 * elapsed times are chosen numbers and no test has to wait. The usual course is to seed settings,
 * build the registry, construct profilers on it and move the counter between BeginBuffer and
 * EndBuffer. Results are then read from the log, the dropout latch or the active flag. Seeding has
 * to come first, since the registry reads the store once and profilers take the global values as
 * they register.
 */
#include "diagnostics/buffer_profiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "diagnostics/buffer_profiler_registry.h"
#include "diagnostics/profiler_test_support.h"

namespace DSP {
namespace {

using Result = BufferProfiler::Result;

// One fixture for profiler and registry: settings are seeded first, then Build reads them.
class BufferProfilerTest : public ::testing::Test, protected Testing::ProfilerRegistryFixture {
protected:
    // Leaves the dropout threshold unseeded, so these tests run with the default of 85 percent
    // unless they set another.
    BufferProfilerRegistry& BuildWith(bool logging, bool alerts) {
        (void)Settings().SetBool("EnablePerfLogging", logging);
        (void)Settings().SetBool("DropoutAlerts", alerts);
        return Build();
    }
    // One buffer of `frames` that takes `counts` of the clock.
    void Time(BufferProfiler& profiler, uint32_t frames, int64_t counts) {
        // The counter moves only between the two calls, so the elapsed time is counts divided by
        // the clock's frequency: 20'000'000 counts at 1'000'000'000 per second are 20 ms.
        profiler.BeginBuffer(frames);
        Clock().counter += counts;
        profiler.EndBuffer();
    }
    // Drops CopyLog's answer, which turns false once a result was lost to a full log; the test of
    // that case calls CopyLog itself.
    static std::vector<Result> Log(const BufferProfiler& profiler) {
        std::vector<Result> rows;
        (void)profiler.CopyLog(rows);
        return rows;
    }
};

TEST_F(BufferProfilerTest, ComputesTheWorkedDropoutLimits) {
    BufferProfilerRegistry& registry = BuildWith(true, false);
    const BufferProfiler at44(registry, "a", std::nullopt, 44100.0f);
    const BufferProfiler at48(registry, "b", std::nullopt, 48000.0f);
    // 512 / 44100 s is 11.610 ms, of which 85 percent is 9.868 ms; 8192 / 48000 s is 170.667 ms,
    // which gives 145.07 ms.
    EXPECT_NEAR(*at44.GetDropoutLimitSeconds(512), 9.868e-3, 0.5e-6);
    EXPECT_NEAR(*at48.GetDropoutLimitSeconds(8192), 145.07e-3, 5e-6);
}

TEST_F(BufferProfilerTest, DropoutFromTheLimitOn) {
    // A counter of 2^30 counts per second makes every count 2^-30 s, the float spacing of the 512-frame
    // limit (about 9.87 ms), so the elapsed time can equal the limit exactly.
    struct Case {
        const char* name;
        int64_t countsFromLimit;
        bool dropout;
    };
    constexpr Case kCases[] = {
        {"exactly the limit", 0, true},  // equality counts
        {"one count below", -1, false},
        {"one count above", 1, true},
    };
    BufferProfilerRegistry& registry = BuildWith(true, false);
    Clock().frequency = int64_t{1} << 30;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh profiler for each case, because the latch keeps its first dropout and would
        // carry it into the cases that follow.
        BufferProfiler profiler(registry, "p", std::nullopt, 44100.0f);
        const float limit = *profiler.GetDropoutLimitSeconds(512);
        // Scaling by 2^30 only shifts the exponent, so the limit becomes a whole number, about
        // 10.6 million counts, and the cast cuts nothing off. The assertion below converts back to
        // prove it before the one-count steps are relied on.
        const auto limitCounts = static_cast<int64_t>(std::ldexp(static_cast<double>(limit), 30));
        ASSERT_EQ(std::ldexp(static_cast<double>(limitCounts), -30), limit);
        Time(profiler, 512, limitCounts + c.countsFromLimit);
        EXPECT_EQ(profiler.GetLastDropout().has_value(), c.dropout);
        if (c.dropout) {
            EXPECT_EQ(profiler.GetLastDropout()->samples, 512u);
            // Latch and log must report the same measurement; the latched time is narrowed to
            // float to compare it with the logged one.
            EXPECT_FLOAT_EQ(static_cast<float>(profiler.GetLastDropout()->elapsedSeconds),
                            Log(profiler).front().elapsedSeconds);
        }
    }
}

TEST_F(BufferProfilerTest, NoDropoutWithoutRateOrFrames) {
    BufferProfilerRegistry& registry = BuildWith(true, false);
    registry.SetDropoutThreshold(0.0f);  // every timed buffer with a rate and a frame is a dropout now
    BufferProfiler noRate(registry, "no rate", std::nullopt, std::nullopt);
    BufferProfiler withRate(registry, "rate", std::nullopt, 48000.0f);
    Time(noRate, 512, 1'000'000'000);
    // At a threshold of 0 percent the limit is 0 s, so a full second would count as a dropout if
    // the buffer had a single frame.
    Time(withRate, 0, 1'000'000'000);
    EXPECT_FALSE(noRate.GetLastDropout());
    EXPECT_FALSE(withRate.GetLastDropout());
    ASSERT_EQ(Log(withRate).size(), 1u);  // the empty buffer is still logged
    EXPECT_EQ(Log(withRate)[0].samples, 0u);
    // One frame in no time just meets the limit of 0 s, as equality counts. This shows that the
    // threshold does work and that the two silent cases above were silent for their own reasons.
    Time(withRate, 1, 0);
    EXPECT_TRUE(withRate.GetLastDropout());
}

TEST_F(BufferProfilerTest, ARebuiltFormatChangesTheRateAndTheLimitsButKeepsTheLog) {
    BufferProfilerRegistry& registry = BuildWith(true, false);
    Clock().frequency = int64_t{1} << 30;
    BufferProfiler profiler(registry, "p", std::nullopt, 48000.0f);
    const float limitAt48 = *profiler.GetDropoutLimitSeconds(512);
    // Three quarters of the 48 kHz limit: no dropout at 48 kHz, one at 96 kHz.
    const auto counts = static_cast<int64_t>(std::ldexp(static_cast<double>(limitAt48) * 0.75, 30));
    // The limits are 9.067 ms at 48 kHz and 4.533 ms at 96 kHz, and the buffer takes 6.8 ms both
    // times.
    Time(profiler, 512, counts);
    EXPECT_FALSE(profiler.GetLastDropout());

    profiler.SetSampleRate(96000.0f);
    EXPECT_EQ(profiler.GetSampleRate(), 96000.0f);
    EXPECT_EQ(profiler.GetSecondsPerSample(), 1.0f / 96000.0f);
    EXPECT_NEAR(*profiler.GetDropoutLimitSeconds(512), limitAt48 / 2.0f, 1e-9);
    Time(profiler, 512, counts);
    ASSERT_TRUE(profiler.GetLastDropout());
    EXPECT_EQ(Log(profiler).size(), 2u);

    // A NaN rate has to count as no rate at all; otherwise it would pass into the seconds per
    // sample and the limit.
    for (const std::optional<float> none : {std::optional<float>{}, std::optional<float>{std::nanf("")}}) {
        profiler.SetSampleRate(none);
        EXPECT_FALSE(profiler.GetSampleRate());
        EXPECT_FALSE(profiler.GetSecondsPerSample());
        EXPECT_FALSE(profiler.GetDropoutLimitSeconds(512));
    }
}

TEST_F(BufferProfilerTest, LatchKeepsTheFirstDropoutUntilRearmed) {
    BufferProfilerRegistry& registry = BuildWith(true, false);
    BufferProfiler profiler(registry, "p", std::nullopt, 48000.0f);
    Time(profiler, 480, 20'000'000);  // 20 ms for a 10 ms buffer
    // A dropout as well, 40 ms against a limit of 17 ms (85 percent of 20 ms), yet the latch still
    // holds the 480-frame one.
    Time(profiler, 960, 40'000'000);
    EXPECT_EQ(profiler.GetLastDropout()->samples, 480u);
    registry.SetDropoutAlerts(true);  // a change of the switch arms the latch
    Time(profiler, 960, 40'000'000);
    EXPECT_EQ(profiler.GetLastDropout()->samples, 960u);
    EXPECT_NEAR(profiler.GetLastDropout()->elapsedSeconds, 0.04, 1e-9);
}

TEST_F(BufferProfilerTest, MeasuresThroughFailedReadsAsZeroOrFromZero) {
    struct Case {
        const char* name;
        bool counterFailsAtBegin, counterFailsAtEnd, frequencyFails;
        int64_t frequency;
        float expectedSeconds;
    };
    constexpr Case kCases[] = {
        {"both reads work", false, false, false, 1'000'000'000, 0.25f},
        {"start unreadable: counted from 0", true, false, false, 1'000'000'000, 1.25f},
        {"end unreadable", false, true, false, 1'000'000'000, 0.0f},
        {"frequency unreadable", false, false, true, 1'000'000'000, 0.0f},
        {"frequency zero", false, false, false, 0, 0.0f},  // would be an infinite time
        {"other frequency", false, false, false, 500'000'000, 0.5f},
    };
    BufferProfilerRegistry& registry = BuildWith(true, false);
    BufferProfiler profiler(registry, "p", std::nullopt, std::nullopt);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The start reads 1'000'000'000 and the end 1'250'000'000, which is 0.25 s. A start that
        // fails counts as 0 and gives 1.25 s. A failed end has to give 0 s, not 0 minus the start,
        // which would be negative.
        Clock().counter = 1'000'000'000;
        Clock().frequency = c.frequency;
        Clock().counterFails = c.counterFailsAtBegin;
        profiler.BeginBuffer(64);
        // The flags change between the two calls so that a failure hits only the read it is meant
        // for.
        Clock().counterFails = c.counterFailsAtEnd;
        Clock().frequencyFails = c.frequencyFails;
        Clock().counter += 250'000'000;
        profiler.EndBuffer();
        Clock().counterFails = false;
        // The next case assigns this flag only after its BeginBuffer, so without the reset the
        // failure would still be set during that call.
        Clock().frequencyFails = false;
        // One profiler serves all cases and its log grows by a row each time, so the last row is
        // the current case.
        EXPECT_FLOAT_EQ(Log(profiler).back().elapsedSeconds, c.expectedSeconds);
    }
}

TEST_F(BufferProfilerTest, IgnoresCallsOutOfTurn) {
    BufferProfilerRegistry& registry = BuildWith(true, false);
    BufferProfiler profiler(registry, "p", std::nullopt, std::nullopt);
    // With no buffer open there is nothing to complete, so no row appears.
    profiler.EndBuffer();
    EXPECT_EQ(profiler.GetLogSize(), 0u);
    profiler.BeginBuffer(100);
    Clock().counter += 1'000'000;
    profiler.BeginBuffer(200);  // ignored: the stopwatch keeps its start
    Clock().counter += 1'000'000;
    profiler.EndBuffer();
    profiler.EndBuffer();
    const std::vector<Result> rows = Log(profiler);
    ASSERT_EQ(rows.size(), 1u);
    // Frames and time both come from the first BeginBuffer; a restart by the second would have
    // given 200 frames and 0.001 s.
    EXPECT_EQ(rows[0].samples, 100u);
    EXPECT_FLOAT_EQ(rows[0].elapsedSeconds, 0.002f);
}

TEST_F(BufferProfilerTest, FullLogDropsResultsUntilCleared) {
    BufferProfilerRegistry& registry = BuildWith(true, false);
    BufferProfiler profiler(registry, "p", std::nullopt, std::nullopt);
    EXPECT_EQ(profiler.GetLogCapacity(), BufferProfiler::kLogCapacity);
    std::vector<Result> rows;
    // Runs one buffer more than the log holds. The last one, with kLogCapacity frames, is dropped,
    // so the newest row kept has one frame fewer and CopyLog answers false.
    for (uint32_t i = 0; i <= BufferProfiler::kLogCapacity; ++i)
        Time(profiler, i, 10);
    EXPECT_FALSE(profiler.CopyLog(rows));
    ASSERT_EQ(rows.size(), BufferProfiler::kLogCapacity);
    EXPECT_EQ(rows.back().samples, BufferProfiler::kLogCapacity - 1);

    profiler.RequestClear();
    EXPECT_EQ(profiler.GetLogSize(), BufferProfiler::kLogCapacity);  // emptied by the processing thread
    // This buffer carries out the pending clear before adding its own row, which is therefore the
    // only one, and CopyLog answers true again.
    Time(profiler, 7, 10);
    EXPECT_TRUE(profiler.CopyLog(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].samples, 7u);
}

TEST_F(BufferProfilerTest, ClearDuringOpenBufferKeepsThatBufferAlone) {
    BufferProfilerRegistry& registry = BuildWith(true, false);
    BufferProfiler profiler(registry, "p", std::nullopt, std::nullopt);
    Time(profiler, 1, 10);
    Time(profiler, 2, 10);
    profiler.BeginBuffer(3);
    // EndBuffer has to take up the request before it writes: clearing afterwards would lose row 3,
    // and ignoring it would keep rows 1 and 2.
    profiler.RequestClear();
    profiler.EndBuffer();
    const std::vector<Result> rows = Log(profiler);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].samples, 3u);
}

TEST_F(BufferProfilerTest, AlertsWithoutLoggingTimeButNeverLog) {
    BufferProfilerRegistry& registry = BuildWith(false, true);
    BufferProfiler profiler(registry, "p", std::nullopt, 48000.0f);
    EXPECT_TRUE(profiler.IsActive());
    // The capacity is 0 because logging was off in the settings, so the buffer below is timed for
    // the latch alone.
    EXPECT_EQ(profiler.GetLogCapacity(), 0u);
    Time(profiler, 480, 20'000'000);
    EXPECT_TRUE(profiler.GetLastDropout());
    EXPECT_TRUE(Log(profiler).empty());
}

TEST_F(BufferProfilerTest, InactiveWithNeitherLoggingNorAlerts) {
    BufferProfilerRegistry& registry = BuildWith(false, false);
    BufferProfiler profiler(registry, "p", std::nullopt, 48000.0f);
    EXPECT_FALSE(profiler.IsActive());
    // The same 20 ms buffer is a dropout when alerts are on; an inactive profiler does not time
    // it.
    Time(profiler, 480, 20'000'000);
    EXPECT_FALSE(profiler.GetLastDropout());
}

TEST_F(BufferProfilerTest, PauseStopsGroupedProfilersButNotAlertingGlobalOnes) {
    BufferProfilerRegistry& registry = BuildWith(true, true);
    BufferProfiler global(registry, "Plugin", std::nullopt, 48000.0f);
    BufferProfiler grouped(registry, "Plugin", 0u, 48000.0f);
    registry.SetPaused(true);
    // Alerts keep the global profiler active through the pause, and being active it goes on
    // logging too. The grouped one never takes the global alert switch, so nothing holds it up.
    EXPECT_TRUE(global.IsActive());
    EXPECT_FALSE(grouped.IsActive());
    Time(global, 64, 10);
    Time(grouped, 64, 10);
    EXPECT_EQ(global.GetLogSize(), 1u);
    EXPECT_EQ(grouped.GetLogSize(), 0u);
    registry.SetPaused(false);
    EXPECT_TRUE(grouped.IsActive());
}

TEST_F(BufferProfilerTest, BufferOpenedBeforePauseIsCompleted) {
    BufferProfilerRegistry& registry = BuildWith(true, false);
    BufferProfiler profiler(registry, "p", 0u, std::nullopt);
    profiler.BeginBuffer(32);
    registry.SetPaused(true);
    // EndBuffer goes by the open buffer and not by the active state, so a pause in between loses
    // no measurement.
    profiler.EndBuffer();
    EXPECT_EQ(profiler.GetLogSize(), 1u);
}

TEST_F(BufferProfilerTest, GlobalSettingsReachOnlyProfilersWithoutGroup) {
    (void)Settings().SetBool("EnablePerfLogging", true);
    Settings().SetFloat("DropoutThreshold", 50.0f);
    BufferProfilerRegistry& registry = Build();
    EXPECT_TRUE(registry.IsPerfLoggingEnabled());
    EXPECT_EQ(registry.GetDropoutThreshold(), 50.0f);
    BufferProfiler global(registry, "g", std::nullopt, 48000.0f);
    BufferProfiler grouped(registry, "m", 3u, 48000.0f);
    EXPECT_EQ(global.GetDropoutThresholdPercent(), 50.0f);
    // The default, not the stored 50 percent: a group keeps a profiler away from the global
    // settings from the start.
    EXPECT_EQ(grouped.GetDropoutThresholdPercent(), 85.0f);

    registry.SetDropoutThreshold(120.0f);
    registry.SetDropoutAlerts(true);
    EXPECT_EQ(global.GetDropoutThresholdPercent(), 120.0f);
    EXPECT_TRUE(global.GetDropoutAlerts());
    EXPECT_EQ(grouped.GetDropoutThresholdPercent(), 85.0f);
    EXPECT_FALSE(grouped.GetDropoutAlerts());

    // Built after both changes, so it must get the registry's current values and not those read
    // from the store.
    const BufferProfiler later(registry, "later", std::nullopt, 48000.0f);
    EXPECT_EQ(later.GetDropoutThresholdPercent(), 120.0f);
    EXPECT_TRUE(later.GetDropoutAlerts());
}

TEST_F(BufferProfilerTest, StoresSettingsOnlyWhenTheyChange) {
    BufferProfilerRegistry& registry = BuildWith(false, false);
    (void)Settings().SetBool("EnablePerfLogging", true);  // read once: the registry does not see it
    EXPECT_FALSE(registry.IsPerfLoggingEnabled());
    // With the value gone, the fallbacks of -1 and true read below come back only if the two calls
    // have written nothing; a stored false would show up as false.
    Settings().DeleteValue("DropoutAlerts");
    registry.SetDropoutThreshold(85.0f);
    registry.SetDropoutAlerts(false);
    EXPECT_EQ(Settings().GetFloat("DropoutThreshold", -1.0f), -1.0f);
    EXPECT_TRUE(Settings().GetBool("DropoutAlerts", true));

    registry.SetDropoutThreshold(90.5f);
    registry.SetDropoutAlerts(true);
    EXPECT_EQ(Settings().GetFloat("DropoutThreshold", -1.0f), 90.5f);
    EXPECT_TRUE(Settings().GetBool("DropoutAlerts", false));

    const BufferProfiler profiler(registry, "p", std::nullopt, 48000.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN differs from the current 90.5, so it passes the equality check and reaches the profiler
    // unfiltered.
    registry.SetDropoutThreshold(nan);
    EXPECT_TRUE(std::isnan(profiler.GetDropoutThresholdPercent()));
}

TEST_F(BufferProfilerTest, FindsByTrimmedCaseFoldedNameInRegistrationOrder) {
    BufferProfilerRegistry& registry = BuildWith(false, false);
    // Held by pointer so that it can be destroyed halfway, which unregisters it while the other
    // two stay listed.
    auto first = std::make_unique<BufferProfiler>(registry, "Plugin", std::nullopt, 44100.0f);
    BufferProfiler other(registry, "Other", 0u, std::nullopt);
    BufferProfiler second(registry, "plugin", 0u, 48000.0f);
    EXPECT_EQ(registry.FindProfiler(" PLUGIN "), first.get());
    EXPECT_EQ(registry.FindProfiler("missing"), nullptr);
    first.reset();
    // The search now runs past "Other" to the next profiler whose name matches once lower-cased.
    EXPECT_EQ(registry.FindProfiler("Plugin"), &second);
    EXPECT_EQ(registry.GetProfilers(), (std::vector<BufferProfiler*>{&other, &second}));
}

}  // namespace
}  // namespace DSP
