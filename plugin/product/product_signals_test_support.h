#pragma once

// Test support: the product tests' signals and measures. Seeded, so every run sees the same audio.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace DSP::Testing {

/// One sample vector per channel.
using MultiChannel = std::vector<std::vector<float>>;

/// A sung-like stereo signal: a 220 Hz pulse train at 44.1 kHz with a little independent noise per channel,
/// so that the pitch tracker locks.
inline MultiChannel PulseVoice(size_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    MultiChannel signal(2, std::vector<float>(frames));
    for (size_t n = 0; n < frames; ++n) {
        const float phase = std::fmod(static_cast<float>(n) * 220.0f / 44100.0f, 1.0f);
        const float pulse = std::exp(-40.0f * phase) - 0.05f;
        signal[0][n] = 0.5f * pulse + noise(random);
        signal[1][n] = 0.5f * pulse + noise(random);
    }
    return signal;
}

/// Call sizes from 1 to maxFrames, seeded, summing to total.
inline std::vector<uint32_t> RandomCallSizes(uint32_t total, uint32_t maxFrames, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> size(1, maxFrames);
    std::vector<uint32_t> sizes;
    for (uint32_t done = 0; done < total; done += sizes.back())
        sizes.push_back(std::min(size(random), total - done));
    return sizes;
}

/// Root mean square of x[from] to the end.
inline double Rms(const std::vector<float>& x, size_t from) {
    double sum = 0.0;
    for (size_t n = from; n < x.size(); ++n)
        sum += static_cast<double>(x[n]) * x[n];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

}  // namespace DSP::Testing
