#pragma once

// A cascade of second-order sections run as trapezoidal state-variable filters over interleaved channels.
// Each section's five parameters (frequency warp g, damping k, and the gains of its high-, band- and low-pass
// outputs) come from an ordinary biquad and glide towards new values with a one-pole smoother (50 ms), so
// coefficient changes are free of clicks. Optionally the signal feeding the first integrator is saturated by
// a rational curve, h / (1 + d·h) above 0 and h / (1 − e·h) below, with the implicit equation solved exactly.
//
// Construction allocates; SetCoefficients, SetSaturation, Reset and Process run on the audio thread and
// allocate nothing. A new filter has no active section and passes samples unchanged.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sigkit/memory.h"

namespace DSP {

/// One smoothed parameter: `current` covers `coefficient` of the remaining distance to `target` per step.
struct SmoothedValue {
    double target = 0.0;
    double current = 0.0;
    double coefficient = 1.0;
    bool snap = true;  // the next target is taken as current at once

    [[nodiscard]] bool Settled() const noexcept { return current == target; }
};

class SVFIIRFilter {
public:
    static constexpr double kSmoothingSeconds = 0.05;

    /// `sections` sections for `channels` interleaved channels; `coefficients` (b0 b1 b2 a0 a1 a2 per
    /// section, or null) is set as by SetCoefficients. Allocates.
    SVFIIRFilter(float sampleRate, std::uint32_t channels, const double* coefficients,
                 std::uint32_t sections);

    SVFIIRFilter(const SVFIIRFilter&) = delete;
    SVFIIRFilter& operator=(const SVFIIRFilter&) = delete;

    // audio thread

    /// Sets the first min(count, sections) sections from `coefficients` (count × 6 values); the others glide
    /// to the identity and are skipped once there. A section that comes into use starts from silence with
    /// its new g and k at once and glides from the identity to its new gains.
    void SetCoefficients(const double* coefficients, std::uint32_t count) noexcept;
    void SetCoefficients(const double* coefficients) noexcept { SetCoefficients(coefficients, sections); }
    /// Saturation drives d (positive half) and e (negative half); 0 for both selects the linear path.
    void SetSaturation(double positive, double negative) noexcept;
    /// Clears the audio history; the next SetCoefficients takes effect at once.
    void Reset() noexcept;
    /// Filters `frames` × channels interleaved samples in place.
    void Process(std::size_t frames, double* samples) noexcept;

    /// The five parameters of a section (g, k, hpGain, bpGain, lpGain).
    struct Parameters {
        SmoothedValue g, k, hpGain, bpGain, lpGain;

        [[nodiscard]] bool Settled() const noexcept {
            return g.Settled() && k.Settled() && hpGain.Settled() && bpGain.Settled() && lpGain.Settled();
        }
    };
    [[nodiscard]] const Parameters& GetParameters(std::uint32_t section) const noexcept {
        return parameters[section];
    }
    [[nodiscard]] std::uint32_t GetActiveSections() const noexcept { return active; }

    /// The state-variable targets of a digital biquad; an identity section keeps g and k of `current`.
    struct Converted {
        double g, k, hpGain, bpGain, lpGain;
    };
    [[nodiscard]] static Converted Convert(const double* section, double currentG, double currentK) noexcept;

    /// The high-pass signal hp of a saturating step and what feeds the first integrator, s(hp), solving
    /// hp = R − (D − 1)·s(hp) for the residual R and denominator D = 1 + g² + g·k.
    struct SaturatedInput {
        double hp, fed;
    };
    [[nodiscard]] static SaturatedInput SolveSaturated(double residual, double denominator, double d,
                                                       double e) noexcept;

private:
    template <bool kSaturating, bool kMoving>
    void RunSection(std::uint32_t section, std::size_t frames, double* samples) noexcept;

    std::uint32_t sections;
    std::uint32_t channels;
    std::uint32_t active = 0;
    bool cleared = true;
    double saturationPositive = 0.0;
    double saturationNegative = 0.0;
    std::vector<Parameters> parameters;
    SigKit::AlignedPtr<double[]> integrators;  // per section: ic1 of every channel, then ic2 of every channel
};

}  // namespace DSP
