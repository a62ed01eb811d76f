#pragma once
// Test support: sines, and a render through a region split around a gain-and-delay element.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/framework/region_split.h"

namespace DSP::Testing {

constexpr float kRate = 48000.0f;

inline std::vector<float> Sine(float hz, std::size_t length) {
    std::vector<float> s(length);
    for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    return s;
}

// Runs the split around an element that scales by `gain` and delays by `delay` frames, in calls of
// random size up to the block size, and answers the output lined up with the source again.
inline std::vector<float> RenderThroughSplit(RegionSplit& split, const std::vector<float>& source, float gain,
                                             std::uint32_t delay, std::uint32_t maxBlock) {
    std::mt19937 random(7);
    std::deque<float> line(delay, 0.0f);
    std::vector<float> block(maxBlock);
    float* pointers[1] = {block.data()};
    std::vector<float> output;
    const std::size_t latency = split.GetLatency() + delay;
    for (std::size_t done = 0; done < source.size() + latency;) {
        const auto frames = static_cast<std::uint32_t>(
            std::min<std::size_t>(std::uniform_int_distribution<std::uint32_t>(1, maxBlock)(random),
                                  source.size() + latency - done));
        for (std::uint32_t i = 0; i < frames; ++i)
            block[i] = done + i < source.size() ? source[done + i] : 0.0f;
        split.Split(frames, pointers);
        for (std::uint32_t i = 0; i < frames; ++i) {
            line.push_back(block[i] * gain);
            block[i] = line.front();
            line.pop_front();
        }
        split.Rejoin(frames, pointers);
        output.insert(output.end(), block.begin(), block.begin() + frames);
        done += frames;
    }
    return {output.begin() + static_cast<std::ptrdiff_t>(latency), output.end()};
}

}  // namespace DSP::Testing
