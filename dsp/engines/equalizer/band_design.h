#pragma once

// One equalizer band's coefficient set: the two global controls applied to the band's frequency, gain and Q,
// then the sections of the band's shape. Pure functions over a design object (IIRDesign) that the caller
// owns; the audio side and the GUI side each pass their own. Nothing here allocates.

#include <array>
#include <cstdint>
#include <span>

#include "controller/value_range.h"
#include "dsp/engines/equalizer/iir_design.h"
#include "dsp/framework/kernels/biquad_design.h"

namespace DSP::Shared::EqualizerIIR {

using Range = Controller::value_range<float>;

/// Values of the "Band %1 Shape" parameter.
enum class Shape : std::uint32_t {
    kBell = 0,
    kLowShelf = 1,
    kHighShelf = 2,
    kLowPass = 3,
    kHighPass = 4,
    kLowPass24 = 5,
    kHighPass24 = 6,
    kFlatLowPass = 7,
    kFlatHighPass = 8,
    kBrickwallLowPass = 9,
    kBrickwallHighPass = 10,
    kVintageLowShelf = 11,
    kVintageHighShelf = 12,
    kVintageBell = 13,
    kBaxandallBass = 14,
    kBaxandallTreble = 15,
    kResonantLowShelf = 16,
    kResonantHighShelf = 17,
    kBellProportionalQ = 18,
    kBandShelf = 19,
};

inline constexpr std::uint32_t kShapeCount = 20;

/// The shapes' value names, in value order.
inline constexpr std::array<const char*, kShapeCount> kShapeNames = {
    "Bell",
    "Low Shelf",
    "High Shelf",
    "Low-Pass",
    "High-Pass",
    "Low-Pass 24dB",
    "High-Pass 24dB",
    "Flat Low-Pass",
    "Flat High-Pass",
    "Brickwall Low-Pass",
    "Brickwall High-Pass",
    "Vintage Low Shelf",
    "Vintage High Shelf",
    "Vintage Bell",
    "Baxandall Bass",
    "Baxandall Treble",
    "Resonant Low Shelf",
    "Resonant High Shelf",
    "Bell (Proportional Q)",
    "Band Shelf",
};

/// 0 low-pass family, 1 high-pass family, 2 low shelf, 3 high shelf, 4 bell, 5 tone stack; 6 for a value
/// that is no shape.
[[nodiscard]] std::uint32_t ShapeCategory(std::uint32_t shape) noexcept;
/// Second-order sections a shape needs: 1, 2, 4 or 6 (1 for a value that is no shape).
[[nodiscard]] std::uint32_t SectionCount(std::uint32_t shape) noexcept;

/// The values a band's coefficient set is computed from. Compared exactly: a set is reused only for the very
/// inputs it was designed for.
struct DesignInputs {
    float gainScale = 100.0f;  // percent
    float qScale = 100.0f;     // percent
    std::uint32_t shape = 0;
    float frequency = 1000.0f;  // Hz
    float gain = 0.0f;          // dB
    float q = 0.707f;

    bool operator==(const DesignInputs&) const = default;
};

/// Up to six sections (b0 b1 b2 a0 a1 a2 each); `count` values are used (6, 12, 24 or 36).
struct CoefficientSet {
    static constexpr std::uint32_t kMaxValues = 36;

    std::array<double, kMaxValues> values{};
    std::uint32_t count = 0;
    bool valid = false;

    [[nodiscard]] std::span<const double> Used() const noexcept { return {values.data(), count}; }
    [[nodiscard]] BiquadSection Section(std::uint32_t i) const noexcept;
    void SetSection(std::uint32_t i, const BiquadSection& section) noexcept;
};

/// The ranges a band's design needs from the element's settings.
struct BandRanges {
    Range q;
    Range gain;
    Range frequency;
};

/// The band frequency after "Boost/Flatten Gain": below 100 % a cut moves geometrically towards the end of
/// the frequency range it opens to (a low-pass towards the maximum, a high-pass towards the minimum).
[[nodiscard]] float EffectiveFrequency(const DesignInputs& inputs, const Range& frequencyRange) noexcept;
/// The band gain after "Boost/Flatten Gain", clamped to the gain range; cuts keep their gain.
[[nodiscard]] float EffectiveGain(const DesignInputs& inputs, const Range& gainRange) noexcept;
/// The band Q after "Narrow/Widen Q": 0 % gives the range's maximum, larger scales widen geometrically.
[[nodiscard]] float EffectiveQ(const DesignInputs& inputs, const Range& qRange) noexcept;

/// Slope of a flat cut in dB per octave (6, 12, 24 or 48) from the position of Q in its range.
[[nodiscard]] float SlopeFromQ(float q, const Range& qRange) noexcept;
/// Butterworth order of a slope: 6 → 1, 12 → 2, 24 → 4, 48 → 8, anything else 0.
[[nodiscard]] std::uint32_t SlopeToOrder(float slope) noexcept;
/// The position of Q in its range, 0 at the minimum and 1 at the maximum; 0 for a range of one value.
[[nodiscard]] double NormalizedQ(double q, const Range& qRange) noexcept;

/// The sections of one shape at the design object's sample rate `sampleRate`. Always valid.
[[nodiscard]] CoefficientSet DesignShape(std::uint32_t shape, double sampleRate, double frequency,
                                         double gainDb, double q, IIRDesign& design, const Range& gainRange,
                                         const Range& qRange) noexcept;

/// Effective values from `inputs`, then DesignShape.
[[nodiscard]] CoefficientSet DesignBand(const DesignInputs& inputs, IIRDesign& design,
                                        const BandRanges& ranges) noexcept;

}  // namespace DSP::Shared::EqualizerIIR
