#pragma once

// Reference convolution and call-size patterns shared by the convolver tests.

#include <cstdint>
#include <random>
#include <vector>

namespace DSP::Testing {

/// Seeded uniform noise in [-scale, scale].
inline std::vector<float> Noise(std::size_t count, std::uint32_t seed, float scale = 1.0f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-scale, scale);
    std::vector<float> samples(count);
    for (float& s : samples)
        s = value(random);
    return samples;
}

/// The first input.size() samples of input * ir, in double precision.
inline std::vector<double> DirectConvolution(const std::vector<float>& input, const std::vector<float>& ir) {
    std::vector<double> out(input.size(), 0.0);
    for (std::size_t n = 0; n < input.size(); ++n)
        for (std::size_t k = 0; k < ir.size() && k <= n; ++k)
            out[n] += static_cast<double>(ir[k]) * input[n - k];
    return out;
}

enum class CallSizes { Ones, Odd, Random, Whole };

/// Call sizes that add up to `total`: all 1, all 7 (the last shorter), seeded random 1 … 300, or one call.
inline std::vector<std::uint32_t> SplitCalls(std::uint32_t total, CallSizes pattern) {
    std::vector<std::uint32_t> calls;
    std::mt19937 random(99);
    std::uniform_int_distribution<std::uint32_t> size(1, 300);
    for (std::uint32_t done = 0; done < total;) {
        std::uint32_t n = total - done;
        switch (pattern) {
            case CallSizes::Ones:
                n = 1;
                break;
            case CallSizes::Odd:
                n = 7;
                break;
            case CallSizes::Random:
                n = size(random);
                break;
            case CallSizes::Whole:
                break;
        }
        n = std::min(n, total - done);
        calls.push_back(n);
        done += n;
    }
    return calls;
}

}  // namespace DSP::Testing
