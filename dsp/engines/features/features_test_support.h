#pragma once

// Test-only: synthetic signals. (The framework's TestElementHost serves as the processing memory pool.)

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace DSP::FeatureExtraction::Testing {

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
