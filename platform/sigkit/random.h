#pragma once

// A seeded uniform generator of single-precision values: the same seed gives the same sequence in every run
// and on every machine (32-bit integer steps only, no library generator whose sequence may differ between
// standard libraries). Not for cryptography. One object per user; no shared state.

#include <cstdint>

namespace SigKit {

class UniformRandom {
public:
    /// Values from low (included) to high (excluded); when high <= low every value is low.
    UniformRandom(float low, float high, uint32_t seed) noexcept;

    /// The next value; one step of the state per call.
    [[nodiscard]] float Next() noexcept;

    [[nodiscard]] uint32_t GetSeed() const noexcept { return seed; }

private:
    uint64_t state = 0;
    float low = 0.0f;
    float high = 1.0f;
    uint32_t seed = 0;
};

}  // namespace SigKit
