/*
 * Times each buffer between BeginBuffer and EndBuffer, tests the time against a limit derived from
 * the sample rate and appends it to a log of fixed size. The processing thread alone writes the
 * log; other threads read it through acquire loads and ask for a clear by a flag that the next
 * EndBuffer carries out. A generation counter tells a running copy that a clear came in between.
 * The registry hands in the settings and switches timing on and off.
 */
#include "diagnostics/buffer_profiler.h"

#include <cmath>
#include <limits>
#include <thread>
#include <utility>

#include "diagnostics/buffer_profiler_registry.h"

namespace DSP {

namespace {

// NaN stands for "no rate", so one atomic float holds both the rate and its absence, and a reader
// cannot see the two out of step.
constexpr float kNoRate = std::numeric_limits<float>::quiet_NaN();

float ValueOrNone(std::optional<float> rate) noexcept {
    return rate ? *rate : kNoRate;
}

// A NaN rate counts as none. A rate of 0 gives infinity, a limit that no measured time reaches.
float Reciprocal(std::optional<float> rate) noexcept {
    return rate && !std::isnan(*rate) ? 1.0f / *rate : kNoRate;
}

}  // namespace

BufferProfiler::BufferProfiler(String name, std::optional<uint32_t> group, std::optional<float> sampleRate,
                               std::optional<String> parent)
    : BufferProfiler(BufferProfilerRegistry::Get(), std::move(name), group, sampleRate, std::move(parent)) {}

BufferProfiler::BufferProfiler(BufferProfilerRegistry& registry, String name, std::optional<uint32_t> group,
                               std::optional<float> sampleRate, std::optional<String> parent)
    : registry(registry),
      clock(registry.GetClock()),
      name(std::move(name)),
      group(group),
      parent(std::move(parent)),
      sampleRate(ValueOrNone(sampleRate)),
      secondsPerSample(Reciprocal(sampleRate)),
      logCapacity(registry.IsPerfLoggingEnabled() ? kLogCapacity : 0),
      log(logCapacity != 0 ? std::make_unique<std::atomic<Result>[]>(logCapacity) : nullptr) {
    // Comes last, when every member is built, since from here on the registry can reach this
    // object.
    registry.Register(*this);
}

BufferProfiler::~BufferProfiler() {
    // Runs before any member is destroyed, so the registry drops a profiler that is still whole.
    registry.Unregister(*this);
}

void BufferProfiler::BeginBuffer(uint32_t samples) noexcept {
    // currentSamples doubles as the mark of an open buffer: a second BeginBuffer without an
    // EndBuffer keeps the first start time and length.
    if (!active.load(std::memory_order_acquire) || currentSamples) return;
    current = Result{0.0f, 0};
    currentSamples = samples;
    if (!stopwatchRunning) {
        stopwatchRunning = true;
        startCount = clock.ReadCounter().value_or(0);
    }
}

void BufferProfiler::EndBuffer() noexcept {
    if (!currentSamples) return;
    if (stopwatchRunning) {
        stopwatchRunning = false;
        double seconds = 0.0;
        const std::optional<int64_t> count = clock.ReadCounter();
        const std::optional<int64_t> frequency = clock.ReadFrequency();
        // A frequency of zero or below would give an infinite or negative time: it counts as a failed read.
        if (count && frequency && *frequency > 0) {
            const auto counts = static_cast<double>(*frequency);
            // Cached, so that a buffer costs no division while the frequency stays the same.
            if (counts != counterFrequency) {
                counterFrequency = counts;
                counterPeriod = 1.0 / counts;
            }
            // Subtracting as integers first keeps full precision for large counter values. At
            // 10000000 counts per second, a difference of 25000 gives 0.0025 s. If a read fails,
            // the buffer is logged with the time 0.
            seconds = static_cast<double>(*count - startCount) * counterPeriod;
        }
        current.elapsedSeconds += static_cast<float>(seconds);
    }
    const uint32_t frames = *currentSamples;
    current.samples = frames;

    // Emptying the log: the generation is odd until the first entry of the emptied log is in, so a copy
    // taken meanwhile is started again instead of mixing rows from before and after.
    const bool clearing = clearRequested.exchange(false, std::memory_order_acq_rel);
    // Relaxed is enough, as only this thread writes the generation.
    const uint32_t generation = logGeneration.load(std::memory_order_relaxed);
    if (clearing) {
        logGeneration.store(generation + 1, std::memory_order_release);
        logSize.store(0, std::memory_order_release);
    }

    // A buffer of 0 frames has the limit 0, which any time would reach, so it is left out.
    if (const std::optional<float> limit = GetDropoutLimitSeconds(frames); limit && frames != 0) {
        // A time equal to the limit already counts. Once set, dropoutRecorded keeps later dropouts
        // from replacing the first until TakeGlobalSettings clears it.
        if (static_cast<double>(current.elapsedSeconds) >= static_cast<double>(*limit) &&
            !dropoutRecorded.load(std::memory_order_acquire)) {
            lastDropoutSeconds.store(current.elapsedSeconds, std::memory_order_relaxed);
            lastDropoutSamples.store(frames, std::memory_order_relaxed);
            // Set after the two values and with release, so a GetLastDropout that sees the flag
            // finds them written.
            hasLastDropout.store(true, std::memory_order_release);
            dropoutRecorded.store(true, std::memory_order_release);
        }
    }

    const uint32_t size = logSize.load(std::memory_order_relaxed);
    if (size < logCapacity) {
        // The row goes in before the size that covers it, so a reader never counts a row not yet
        // stored. Once the log is full, results are dropped.
        log[size].store(current, std::memory_order_release);
        logSize.store(size + 1, std::memory_order_release);
    }
    // Even again, as in 4, 5, 6, which lets a waiting CopyLog go on. It happens even when the
    // profiler has no log.
    if (clearing) logGeneration.store(generation + 2, std::memory_order_release);
    currentSamples.reset();
}

bool BufferProfiler::CopyLog(std::vector<Result>& out) const {
    for (;;) {
        const uint32_t before = logGeneration.load(std::memory_order_acquire);
        if ((before & 1) != 0) {
            std::this_thread::yield();  // the processing thread is emptying the log right now
            continue;
        }
        // Rows appended after this load leave the generation alone; they are missing from this
        // copy but do not restart it.
        const uint32_t size = logSize.load(std::memory_order_acquire);
        out.resize(size);
        // Acquire loads: a row written after a clear carries the odd generation with it, so the check
        // below sees the change.
        for (uint32_t i = 0; i < size; ++i)
            out[i] = log[i].load(std::memory_order_acquire);
        if (logGeneration.load(std::memory_order_acquire) == before) return size < kLogCapacity;
    }
}

std::optional<BufferProfiler::Dropout> BufferProfiler::GetLastDropout() const noexcept {
    // Asks hasLastDropout and not dropoutRecorded, because re-arming clears the latter while the
    // values stay readable.
    if (!hasLastDropout.load(std::memory_order_acquire)) return std::nullopt;
    return Dropout{lastDropoutSeconds.load(std::memory_order_relaxed),
                   lastDropoutSamples.load(std::memory_order_relaxed)};
}

std::optional<float> BufferProfiler::Load(const std::atomic<float>& value) noexcept {
    const float loaded = value.load(std::memory_order_acquire);
    if (std::isnan(loaded)) return std::nullopt;
    return loaded;
}

// Without a rate both members become NaN, so the two getters agree on whether there is one. The
// dropout limit uses only the reciprocal.
void BufferProfiler::SetSampleRate(std::optional<float> rate) noexcept {
    secondsPerSample.store(Reciprocal(rate), std::memory_order_release);
    sampleRate.store(ValueOrNone(rate), std::memory_order_release);
}

std::optional<float> BufferProfiler::GetDropoutLimitSeconds(uint32_t samples) const noexcept {
    const std::optional<float> perSample = GetSecondsPerSample();
    // With 480 frames at 48000 Hz and a threshold of 85, the buffer lasts 0.01 s and the limit is
    // 0.0085 s.
    if (!perSample) return std::nullopt;
    // Single precision, multiplied in this order.
    return static_cast<float>(samples) * *perSample *
           dropoutThresholdPercent.load(std::memory_order_acquire) * 0.01f;
}

void BufferProfiler::TakeGlobalSettings(float thresholdPercent, bool alerts) noexcept {
    dropoutThresholdPercent.store(thresholdPercent, std::memory_order_release);
    dropoutAlerts.store(alerts, std::memory_order_release);
    // Every call re-arms the latch, even with unchanged settings, so the next buffer over the
    // limit is recorded.
    dropoutRecorded.store(false, std::memory_order_release);
}

// Alerts keep a profiler timing while the registry is paused or logging is off. It reads
// dropoutAlerts, so it has to run after TakeGlobalSettings for a change of alerts to count.
void BufferProfiler::UpdateActive() noexcept {
    const bool logging = registry.IsPerfLoggingEnabled() && !registry.IsPaused();
    active.store(logging || dropoutAlerts.load(std::memory_order_acquire), std::memory_order_release);
}

}  // namespace DSP
