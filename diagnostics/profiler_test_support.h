#pragma once
// Test support: a clock the test sets by hand, and a registry over scratch settings hives.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "controller/config_file.h"
#include "diagnostics/buffer_profiler_registry.h"
#include "diagnostics/performance_clock.h"
#include "platform/registry/scratch_hives.h"

namespace DSP::Testing {

class ManualClock final : public PerformanceClock {
public:
    [[nodiscard]] std::optional<int64_t> ReadCounter() const noexcept override {
        if (counterFails.load()) return std::nullopt;
        return counter.load();
    }
    [[nodiscard]] std::optional<int64_t> ReadFrequency() const noexcept override {
        if (frequencyFails.load()) return std::nullopt;
        return frequency.load();
    }

    std::atomic<int64_t> counter{0};
    std::atomic<int64_t> frequency{1'000'000'000};
    std::atomic<bool> counterFails{false};
    std::atomic<bool> frequencyFails{false};
};

// Settings live in scratch hives; Seed writes them before the registry reads them in Build.
class ProfilerRegistryFixture {
public:
    Util::ConfigFile& Settings() { return settings; }

    BufferProfilerRegistry& Build() {
        auto owned = std::make_unique<ManualClock>();
        clock = owned.get();
        registry = std::make_unique<BufferProfilerRegistry>(
            std::make_unique<Util::ConfigFile>(BufferProfilerRegistry::kSettingsPath), std::move(owned));
        return *registry;
    }
    ManualClock& Clock() { return *clock; }

private:
    Platform::Registry::ScratchHives hives;
    Util::ConfigFile settings{BufferProfilerRegistry::kSettingsPath};
    ManualClock* clock = nullptr;
    std::unique_ptr<BufferProfilerRegistry> registry;
};

}  // namespace DSP::Testing
