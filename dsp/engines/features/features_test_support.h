#pragma once

// Test-only: synthetic signals. (The framework's TestElementHost serves as the processing memory pool.)

#include <algorithm>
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

/// Chords (MIDI notes) of four-harmonic tones, each `chordSeconds` long with a 20 ms attack and a slow decay,
/// so that every chord change is an onset a novelty gate sees; the list played `repeats` times.
inline std::vector<float> Progression(const std::vector<std::vector<int>>& chords, double chordSeconds,
                                      int repeats, double sampleRate) {
    const auto chordSamples = static_cast<std::size_t>(chordSeconds * sampleRate);
    std::vector<float> out;
    out.reserve(chords.size() * chordSamples * static_cast<std::size_t>(repeats));
    for (int r = 0; r < repeats; ++r) {
        for (const auto& chord : chords) {
            for (std::size_t i = 0; i < chordSamples; ++i) {
                const double t = static_cast<double>(i) / sampleRate;
                const double envelope = std::min(1.0, t / 0.02) * std::exp(-1.5 * t);
                double sample = 0.0;
                for (const int note : chord) {
                    for (int h = 1; h <= 4; ++h)
                        sample += std::sin(2.0 * std::numbers::pi * h * NoteHz(note) * t) / h;
                }
                out.push_back(static_cast<float>(0.1 * envelope * sample));
            }
        }
    }
    return out;
}

/// I (i), IV (iv), V with its leading tone, I (i) on MIDI note `tonic`.
inline std::vector<std::vector<int>> Cadence(int tonic, bool major) {
    const int third = major ? 4 : 3;
    const int sixth = major ? 9 : 8;
    return {{tonic, tonic + third, tonic + 7},
            {tonic + 5, tonic + sixth, tonic + 12},
            {tonic + 7, tonic + 11, tonic + 14},
            {tonic, tonic + third, tonic + 7}};
}

}  // namespace DSP::FeatureExtraction::Testing
