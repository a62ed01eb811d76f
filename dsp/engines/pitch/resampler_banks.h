#pragma once

// The taps of the granular synthesizers' shared resampler banks, laid out as Resampler::LayOutBank lays
// them, made when the engine is built (resampler_bank_maker, with the engine's own design code): a process
// reads them where the module maps them instead of evaluating some 45 000 Kaiser window values and writing
// 380 KB of taps at start-up. Any thread.

#include <cstdint>
#include <span>

#include "dsp/engines/pitch/resampler.h"

namespace DSP::Detail {

struct BuiltInResamplerBank {
    std::uint32_t phases = 0;
    std::uint32_t length = 0;
    float cutoff = 0.0f;
    float beta = 0.0f;
    std::span<const float> taps;  // Resampler::DesignBank's taps for these parameters, 64-byte aligned
};

/// Every bank built into the engine (none in the program that makes them).
[[nodiscard]] std::span<const BuiltInResamplerBank> BuiltInResamplerBanks() noexcept;

/// The built-in taps for exactly these parameters; empty when none were built in.
[[nodiscard]] std::span<const float> BuiltInBankTaps(const Resampler::DesignParameters& parameters) noexcept;

}  // namespace DSP::Detail
