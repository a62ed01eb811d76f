#pragma once

// Times one processing function buffer by buffer: the function brackets every buffer between BeginBuffer and
// EndBuffer; each closed buffer is logged (up to 10000 results) and tested against a share of its real-time
// length, the dropout threshold. Every live profiler is listed in the process-wide BufferProfilerRegistry.
//
// Threads: BeginBuffer and EndBuffer belong to the processing thread and never allocate, lock or block. The
// UI thread (the developer console) reads the log, asks for it to be emptied and reads the flags at any
// time; what it shares with the processing thread is atomic, and the log's storage never moves. The
// profiler is built and destroyed off the audio path; the registry's lock covers its registration.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vnbase/util/string.h"

namespace DSP {

class BufferProfilerRegistry;
class PerformanceClock;

class BufferProfiler {
public:
    /// One logged buffer; a negative time marks a buffer without a measurement.
    struct Result {
        float elapsedSeconds = -1.0f;
        uint32_t samples = 0;
    };
    static_assert(sizeof(Result) == 8);

    /// The buffer recorded by the dropout latch.
    struct Dropout {
        double elapsedSeconds = 0.0;
        uint32_t samples = 0;
    };

    static constexpr uint32_t kLogCapacity = 10000;
    static constexpr float kDefaultDropoutThresholdPercent = 85.0f;

    /// Builds and registers a profiler in BufferProfilerRegistry::Get(). Allocates the log (80000 bytes)
    /// when performance logging was enabled when the registry read its settings.
    BufferProfiler(String name, std::optional<uint32_t> group, std::optional<float> sampleRate,
                   std::optional<String> parent = std::nullopt);
    /// The same, registered in the given registry, which must outlive the profiler.
    BufferProfiler(BufferProfilerRegistry& registry, String name, std::optional<uint32_t> group,
                   std::optional<float> sampleRate, std::optional<String> parent = std::nullopt);
    /// Unregisters the profiler.
    ~BufferProfiler();
    // The registry lists profilers by address.
    BufferProfiler(const BufferProfiler&) = delete;
    BufferProfiler& operator=(const BufferProfiler&) = delete;

    // processing thread

    /// Opens a buffer of `samples` frames; ignored while inactive or while a buffer is open.
    void BeginBuffer(uint32_t samples) noexcept;
    /// Closes the open buffer: measures, empties the log when asked to, tests for a dropout and logs the
    /// result while there is room. Ignored when no buffer is open; a buffer opened before a pause is still
    /// completed.
    void EndBuffer() noexcept;

    // any thread: fixed at construction, but for the sample rate

    [[nodiscard]] const String& GetName() const noexcept { return name; }
    /// Profilers with the same number form a group; none for a global profiler.
    [[nodiscard]] std::optional<uint32_t> GetGroup() const noexcept { return group; }
    /// The profiler timing the buffers that enclose this group's buffers.
    [[nodiscard]] const std::optional<String>& GetParent() const noexcept { return parent; }
    [[nodiscard]] std::optional<float> GetSampleRate() const noexcept { return Load(sampleRate); }
    /// 1 / sample rate in single precision, present exactly when the rate is.
    [[nodiscard]] std::optional<float> GetSecondsPerSample() const noexcept { return Load(secondsPerSample); }
    /// When the instance is rebuilt for a new format, before processing resumes; none (or NaN) clears it.
    /// The dropout limits of later buffers follow the new rate; the log is kept.
    void SetSampleRate(std::optional<float> rate) noexcept;
    /// 10000, or 0 when logging was disabled at construction (the profiler then never logs).
    [[nodiscard]] uint32_t GetLogCapacity() const noexcept { return logCapacity; }

    // UI thread

    /// Makes `out` as long as the log and copies the log into it, never a mix of the rows before and after
    /// a clear. False when the log is full.
    bool CopyLog(std::vector<Result>& out) const;
    [[nodiscard]] uint32_t GetLogSize() const noexcept { return logSize.load(std::memory_order_acquire); }
    /// The processing thread empties the log at its next EndBuffer; the buffer closed then is its first
    /// entry.
    void RequestClear() noexcept { clearRequested.store(true, std::memory_order_release); }
    /// Whether BeginBuffer times at all.
    [[nodiscard]] bool IsActive() const noexcept { return active.load(std::memory_order_acquire); }
    [[nodiscard]] float GetDropoutThresholdPercent() const noexcept {
        return dropoutThresholdPercent.load(std::memory_order_acquire);
    }
    [[nodiscard]] bool GetDropoutAlerts() const noexcept {
        return dropoutAlerts.load(std::memory_order_acquire);
    }
    /// The first dropout since the profiler was last armed; the values stay after re-arming until the next.
    [[nodiscard]] std::optional<Dropout> GetLastDropout() const noexcept;
    /// The buffer-length limit from which a buffer of `samples` frames is a dropout; none without a rate.
    [[nodiscard]] std::optional<float> GetDropoutLimitSeconds(uint32_t samples) const noexcept;

private:
    friend class BufferProfilerRegistry;

    // Registry, under its lock.
    void TakeGlobalSettings(float thresholdPercent, bool alerts) noexcept;
    void UpdateActive() noexcept;

    BufferProfilerRegistry& registry;
    const PerformanceClock& clock;
    const String name;
    const std::optional<uint32_t> group;
    const std::optional<String> parent;
    // NaN when there is no rate.
    [[nodiscard]] static std::optional<float> Load(const std::atomic<float>& value) noexcept;
    std::atomic<float> sampleRate;
    std::atomic<float> secondsPerSample;

    // The log: fixed storage, rows and size atomic. logGeneration is odd while the processing thread
    // empties the log, so that a copy running across a clear is started again (a sequence lock).
    const uint32_t logCapacity;
    const std::unique_ptr<std::atomic<Result>[]> log;
    std::atomic<uint32_t> logSize{0};
    std::atomic<uint32_t> logGeneration{0};
    static_assert(std::atomic<Result>::is_always_lock_free);

    // Written by the UI thread (and the registry), read by the processing thread at its next buffer.
    std::atomic<bool> active{false};
    std::atomic<bool> clearRequested{false};
    std::atomic<float> dropoutThresholdPercent{kDefaultDropoutThresholdPercent};
    std::atomic<bool> dropoutAlerts{false};
    std::atomic<bool> dropoutRecorded{false};
    // Written by the processing thread before dropoutRecorded is set.
    std::atomic<double> lastDropoutSeconds{0.0};
    std::atomic<uint32_t> lastDropoutSamples{0};
    std::atomic<bool> hasLastDropout{false};

    // Processing thread only.
    double counterFrequency = 0.0;
    double counterPeriod = 0.0;
    bool stopwatchRunning = false;
    int64_t startCount = 0;
    std::optional<uint32_t> currentSamples;
    Result current;
};

}  // namespace DSP
