#pragma once

// The windowed-sinc prototypes of the granular synthesizers' shared resampler banks, made when the engine
// is built (resampler_prototype_maker, with the engine's own design code) so that a process copies them
// instead of evaluating some 45 000 Kaiser window values at start-up, most of what making an instance's
// banks took. Any thread.

#include <cstdint>
#include <span>

#include "dsp/engines/pitch/resampler.h"

namespace DSP::Detail {

struct BuiltInResamplerPrototype {
    std::uint32_t phases = 0;
    std::uint32_t length = 0;
    float cutoff = 0.0f;
    float beta = 0.0f;
    std::span<const float> firstHalf;  // Resampler::DesignPrototype of these parameters
};

/// Every prototype built into the engine (none in the program that makes them).
[[nodiscard]] std::span<const BuiltInResamplerPrototype> BuiltInResamplerPrototypes() noexcept;

/// The built-in first half for exactly these parameters; empty when none was built in.
[[nodiscard]] std::span<const float> BuiltInPrototype(const Resampler::DesignParameters& parameters) noexcept;

}  // namespace DSP::Detail
