#pragma once
// Test support: sines, and a render through a region split around a gain-and-delay element.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/framework/rendering/region_split.h"

namespace DSP::Testing {

constexpr float kRate = 48000.0f;

inline std::vector<float> Sine(float hz, std::size_t length) {
    std::vector<float> s(length);
    for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
    return s;
}

using Channels = std::vector<std::vector<float>>;

// Runs the split around an element that scales by `gain` and delays by `delay` frames, in calls of
// random size up to the block size, and answers the output of every channel lined up with the source.
inline Channels RenderThroughSplit(RegionSplit& split, const Channels& sources, float gain,
                                   std::uint32_t delay, std::uint32_t maxBlock) {
    std::mt19937 random(7);
    const std::size_t length = sources.front().size();
    std::vector<std::deque<float>> lines(sources.size(), std::deque<float>(delay, 0.0f));
    Channels blocks(sources.size(), std::vector<float>(maxBlock));
    std::vector<float*> pointers;
    for (auto& block : blocks)
        pointers.push_back(block.data());
    Channels outputs(sources.size());
    const std::size_t latency = split.GetLatency() + delay;
    for (std::size_t done = 0; done < length + latency;) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(
            std::uniform_int_distribution<std::uint32_t>(1, maxBlock)(random), length + latency - done));
        for (std::size_t c = 0; c < sources.size(); ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                blocks[c][i] = done + i < length ? sources[c][done + i] : 0.0f;
        split.Split(frames, pointers.data());
        for (std::size_t c = 0; c < sources.size(); ++c) {
            for (std::uint32_t i = 0; i < frames; ++i) {
                lines[c].push_back(blocks[c][i] * gain);
                blocks[c][i] = lines[c].front();
                lines[c].pop_front();
            }
        }
        split.Rejoin(frames, pointers.data());
        for (std::size_t c = 0; c < sources.size(); ++c)
            outputs[c].insert(outputs[c].end(), blocks[c].begin(), blocks[c].begin() + frames);
        done += frames;
    }
    for (auto& output : outputs)
        output.erase(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(latency));
    return outputs;
}

inline std::vector<float> RenderThroughSplit(RegionSplit& split, const std::vector<float>& source, float gain,
                                             std::uint32_t delay, std::uint32_t maxBlock) {
    return RenderThroughSplit(split, Channels{source}, gain, delay, maxBlock).front();
}

// Two channels of independent noise.
inline Channels StereoNoise(std::size_t length) {
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    Channels sources(2, std::vector<float>(length));
    for (auto& source : sources)
        for (float& s : source)
            s = noise(random);
    return sources;
}

}  // namespace DSP::Testing
