#include "platform/sigkit/random.h"

namespace SigKit {

namespace {

// PCG32 (O'Neill, "PCG: A Family of Simple Fast Space-Efficient Statistically Good Algorithms", 2014):
// a 64-bit LCG stepped with Knuth's multiplier, output by the XSH RR permutation.
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;

uint32_t Step(uint64_t& state) noexcept {
    const uint64_t old = state;
    state = old * kMultiplier + kIncrement;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

}  // namespace

UniformRandom::UniformRandom(float low, float high, uint32_t seed) noexcept : low(low), high(high), seed(seed) {
    // The reference seeding: one step, add the seed, one more step.
    (void)Step(state);
    state += seed;
    (void)Step(state);
}

float UniformRandom::Next() noexcept {
    // The top 24 bits make a float in [0, 1) exactly; the scaling is one product and one sum.
    const float unit = static_cast<float>(Step(state) >> 8) * (1.0f / 16777216.0f);
    if (!(high > low)) return low;
    const float value = low + (high - low) * unit;
    return value < high ? value : low;
}

}  // namespace SigKit
