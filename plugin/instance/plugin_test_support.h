#pragma once

// Test support: a whole instance over the product's transform with everything outside injected: a clock the
// test moves, the settings in scratch hives, no timer thread (the test ticks), and a host callback that
// records what the instance tells the host. Also the synthetic voice the audio tests feed it.

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numbers>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "platform/registry/scratch_hives.h"
#include "plugin/host/host_abi.h"
#include "plugin/instance/module_factory.h"
#include "plugin/instance/plugin.h"
#include "plugin/product/product_signals_test_support.h"

namespace InstanceTest {

class ManualClock final : public Instance::TickClock {
public:
    explicit ManualClock(uint32_t start) : now(start) {}
    [[nodiscard]] uint32_t Now() const noexcept override { return now.load(); }
    void Advance(uint32_t milliseconds) noexcept { now.fetch_add(milliseconds); }

private:
    std::atomic<uint32_t> now;
};

/// What the instance told the host: (opcode, selector, first 32-bit field of the block or 0).
struct HostCall {
    uint32_t opcode;
    uint64_t selector;
    uint32_t value;
};

class HostRecorder {
public:
    static int32_t Callback(int32_t, uint32_t opcode, uint64_t selector, uint64_t reference, void* block) {
        auto* self = reinterpret_cast<HostRecorder*>(reference);
        std::lock_guard lock(self->mutex);
        // Callback 18's block is the host's answer: left as zeroed. Callback 10's is one byte.
        uint32_t value = 0;
        if (block != nullptr && opcode == Host::HostOpcode::kHostFlag) value = Host::Load<uint8_t>(block, 0);
        else if (block != nullptr && opcode != Host::HostOpcode::kStartAnswer) value = Host::Load<uint32_t>(block, 0);
        self->calls.push_back({opcode, selector, value});
        return 0;
    }
    [[nodiscard]] std::vector<HostCall> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
    [[nodiscard]] std::vector<HostCall> Calls(uint32_t opcode) {
        std::lock_guard lock(mutex);
        std::vector<HostCall> matching;
        for (const HostCall& call : calls)
            if (call.opcode == opcode) matching.push_back(call);
        return matching;
    }

private:
    std::mutex mutex;
    std::vector<HostCall> calls;
};

[[nodiscard]] inline Host::CreationArgs MakeArgs(float rate, int32_t layout, HostRecorder* recorder) {
    Host::CreationArgs args;
    args.callback = recorder != nullptr ? &HostRecorder::Callback : nullptr;
    args.reference = reinterpret_cast<uint64_t>(recorder);
    args.sampleRate = rate;
    args.layout = layout;
    return args;
}

/// An instance of the product; the settings live in the scratch hives of the fixture that owns it.
[[nodiscard]] inline std::unique_ptr<Instance::Plugin> MakeInstance(float rate, int32_t layout,
                                                                    std::shared_ptr<ManualClock> clock,
                                                                    HostRecorder* recorder = nullptr) {
    Instance::PluginEnvironment environment = Instance::MakeProductEnvironment();
    environment.clock = std::move(clock);
    environment.runTimerThread = false;
    return std::make_unique<Instance::Plugin>(MakeArgs(rate, layout, recorder), std::move(environment));
}

/// A sung vowel: a glottal pulse train at f0 with a little vibrato through two formant resonators.
[[nodiscard]] inline std::vector<float> MakeVoice(float rate, uint32_t frames, float f0 = 220.0f) {
    std::vector<float> voice(frames);
    double phase = 0.0;
    // Two-pole resonators at 700 Hz and 1220 Hz ("ah"), 80 Hz and 90 Hz wide.
    struct Resonator {
        double a1, a2, y1 = 0.0, y2 = 0.0;
        double Step(double x) {
            const double y = x - a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    auto make = [rate](double f, double bandwidth) {
        const double r = std::exp(-std::numbers::pi * bandwidth / rate);
        return Resonator{-2.0 * r * std::cos(2.0 * std::numbers::pi * f / rate), r * r};
    };
    Resonator first = make(700.0, 80.0);
    Resonator second = make(1220.0, 90.0);
    for (uint32_t i = 0; i < frames; ++i) {
        const double vibrato = 1.0 + 0.01 * std::sin(2.0 * std::numbers::pi * 5.0 * i / rate);
        phase += f0 * vibrato / rate;
        const double pulse = phase >= 1.0 ? 1.0 : 0.0;
        if (phase >= 1.0) phase -= 1.0;
        voice[i] = static_cast<float>(0.02 * (first.Step(pulse) + 0.5 * second.Step(pulse)));
    }
    return voice;
}

/// Runs `channels` through the instance in place, in calls of the given sizes (repeated to the end).
/// Allocates nothing itself, so that a caller may count heap calls around it.
inline void ProcessInCalls(Instance::Plugin& plugin, std::vector<std::vector<float>>& channels,
                           std::span<const uint32_t> callSizes, const void* transport) {
    const auto frames = static_cast<uint32_t>(channels.front().size());
    std::array<float*, 32> pointers{};  // on the stack: callers count heap calls around this
    size_t next = 0;
    for (uint32_t offset = 0; offset < frames;) {
        const uint32_t size = std::min(callSizes[next++ % callSizes.size()], frames - offset);
        for (size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + offset;
        plugin.Process(size, pointers.data(), transport, false, false, 0, nullptr, nullptr);
        offset += size;
    }
}

/// The same in calls of one size.
inline void ProcessInCalls(Instance::Plugin& plugin, std::vector<std::vector<float>>& channels,
                           uint32_t callSize, const void* transport) {
    const uint32_t sizes[] = {callSize};
    ProcessInCalls(plugin, channels, sizes, transport);
}

}  // namespace InstanceTest
