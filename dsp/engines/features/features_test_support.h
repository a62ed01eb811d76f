#pragma once

// Test-only: a processing memory pool over the framework's scratch block, and synthetic signals.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "dsp/framework/element_host.h"
#include "dsp/framework/processing_memory_block.h"

namespace DSP::FeatureExtraction::Testing {

class TestMemoryPool final : public ProcessingMemoryPool {
public:
    void Reserve(uint32_t bytes) override { block.Reserve(bytes); }
    [[nodiscard]] void* Allocate(uint32_t bytes) override { return block.Allocate(bytes); }
    void Free(void* pointer, uint32_t bytes) override { block.Free(pointer, bytes); }
    [[nodiscard]] uint32_t GetUsedBytes() const override { return block.GetUsedBytes(); }

private:
    ProcessingMemoryBlock block;
};

/// Adds `amplitude` · sin(2π f t + phase) to `samples`, t counted from `startSample`.
inline void AddSine(std::vector<float>& samples, double sampleRate, double frequency, double amplitude,
                    uint64_t startSample = 0) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(startSample + i) / sampleRate;
        samples[i] += static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * t));
    }
}

inline std::vector<float> Sine(std::size_t count, double sampleRate, double frequency,
                               double amplitude = 1.0) {
    std::vector<float> samples(count, 0.0f);
    AddSine(samples, sampleRate, frequency, amplitude);
    return samples;
}

/// Frequency of MIDI note `note` at A4 = 440 Hz.
inline double NoteHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

}  // namespace DSP::FeatureExtraction::Testing
