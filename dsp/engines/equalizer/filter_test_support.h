#pragma once

// Test-only helpers of the equalizer's filter tests: seeded signals, random block splits and a plain
// reference cascade.

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "dsp/framework/kernels/biquad_design.h"

namespace DSP::Testing {

/// Uniform noise in [−1, 1) from a fixed seed.
inline std::vector<double> Noise(std::size_t count, std::uint32_t seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> out(count);
    for (double& x : out)
        x = uniform(random);
    return out;
}

/// Calls `process(offset, count)` over `total` samples in seeded random block sizes of 1 … maxBlock.
template <typename Process>
void InRandomBlocks(std::size_t total, std::size_t maxBlock, std::uint32_t seed, Process&& process) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(1, maxBlock);
    for (std::size_t offset = 0; offset < total;) {
        const std::size_t count = std::min(size(random), total - offset);
        process(offset, count);
        offset += count;
    }
}

/// Direct form II over a cascade of normalised sections, from silence.
class ReferenceCascade {
public:
    explicit ReferenceCascade(std::span<const BiquadSection> sections)
        : sections(sections.begin(), sections.end()), state(2 * sections.size(), 0.0) {}

    double Step(double x) {
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const BiquadSection& s = sections[i];
            double* st = &state[2 * i];
            const double w = x - s.a1 * st[0] - s.a2 * st[1];
            x = s.b0 * w + s.b1 * st[0] + s.b2 * st[1];
            st[1] = st[0];
            st[0] = w;
        }
        return x;
    }

private:
    std::vector<BiquadSection> sections;
    std::vector<double> state;
};

}  // namespace DSP::Testing
