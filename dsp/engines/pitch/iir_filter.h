#pragma once

// A cascade of second-order sections over one double-precision kit state, filtering float buffers in place
// in chunks of 256 samples. The pitch engine owns three: the 40 Hz input highpass (two sections) and the
// one-section decimation prefilters, whose designs are here as well. Construction allocates; everything
// else, designs included, runs on the processing thread without allocating.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dsp/framework/kernels/biquad_design.h"
#include "dsp/framework/kernels/iir_state.h"

namespace DSP {

class IIRFilter {
public:
    static constexpr std::uint32_t kChunk = 256;

    /// A pass-through cascade of `sections` (1 or more) with a cleared delay line. Allocates.
    explicit IIRFilter(std::uint32_t sections);

    /// Copies 6 × sections taps (b0 b1 b2 a0 a1 a2 per section), or loads the pass-through taps for null;
    /// divides each section by its a0 where it is not 0 and clears the delay line.
    void SetCoefficients(const double* taps) noexcept;
    /// The same from sections; missing ones are the identity.
    void SetCoefficients(std::span<const BiquadSection> sections) noexcept;

    // processing thread

    /// Clears the delay line.
    void Reset() noexcept;
    /// Filters `frames` samples in place through double precision.
    void Process(std::size_t frames, float* buffer) noexcept;
    /// Double-precision samples through the same state, in place.
    void Process(std::size_t frames, double* buffer) noexcept;
    /// One sample through the same state.
    [[nodiscard]] double ProcessSample(double x) noexcept;
    /// Section `s` with its delays, for a loop that runs it beside other filters; SetSectionDelays stores
    /// the delays back after it (by value, so that the loop's copy never has to live in memory). Only
    /// while IsLoaded.
    [[nodiscard]] SigKit::IirSection GetSection(std::uint32_t s) const noexcept;
    void SetSectionDelays(std::uint32_t s, SigKit::IirSection section) noexcept;

    /// False when a section's a0 is 0: the kit refuses such taps and Process leaves samples as they are.
    [[nodiscard]] bool IsLoaded() const noexcept;

    [[nodiscard]] std::uint32_t GetSectionCount() const noexcept { return sections; }
    [[nodiscard]] const double* GetTaps() const noexcept { return taps.data(); }

private:
    void Load() noexcept;

    std::uint32_t sections;
    std::vector<double> taps;
    std::vector<Util::IIRState> states;
};

/// The decimation lowpass: the cookbook lowpass with 2Q = 1.414 (single-precision constant), pass-through
/// when `frequency` is above half `sampleRate`.
[[nodiscard]] BiquadSection DesignPrefilterLowpass(double sampleRate, double frequency) noexcept;
/// The decimation highpass: the cookbook highpass with 2Q = 1.414, silence when `frequency` is above half
/// `sampleRate` (the analysis then sees nothing).
[[nodiscard]] BiquadSection DesignPrefilterHighpass(double sampleRate, double frequency) noexcept;

}  // namespace DSP
