#pragma once

// Test signals of the pitch engine's tests, all seeded: noise now, voices below.

#include <cstddef>
#include <random>
#include <vector>

namespace DSP::Testing {

/// Gaussian noise of standard deviation `sigma`.
inline std::vector<float> Noise(std::size_t n, unsigned seed, float sigma = 1.0f) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, sigma);
    std::vector<float> x(n);
    for (auto& v : x)
        v = g(rng);
    return x;
}

}  // namespace DSP::Testing
