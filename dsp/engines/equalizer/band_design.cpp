/*
 * Designs the filter sections of one equalizer band. DesignBand applies the gain and Q scales to
 * the inputs, and DesignShape then picks the method for the shape: a direct digital design, an
 * analog prototype matched by IIRDesign, or an elliptic design. The result is a CoefficientSet of
 * 1, 2, 4 or 6 sections in which slots without a filter stay the identity. ShapeCategory decides
 * what the gain scale acts on, and SectionCount must agree with the size DesignShape returns for
 * each shape.
 */
#include "dsp/engines/equalizer/band_design.h"

#include <algorithm>
#include <cmath>

#include "dsp/engines/equalizer/analog_prototypes.h"
#include "dsp/framework/kernels/numeric_helpers.h"
#include "dsp/framework/kernels/section_design.h"

namespace DSP::Shared::EqualizerIIR {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// A valid set of identity sections for the caller to overwrite. The set's count is in values, six
// to a section, so Sections(4) stores 24.
CoefficientSet Sections(std::uint32_t count) {
    CoefficientSet set;
    set.count = 6 * count;
    set.valid = true;
    for (std::uint32_t i = 0; i < count; ++i)
        set.SetSection(i, kIdentitySection);
    return set;
}

CoefficientSet One(const BiquadSection& section) {
    CoefficientSet set = Sections(1);
    set.SetSection(0, section);
    return set;
}

CoefficientSet Twice(const BiquadSection& section) {
    CoefficientSet set = Sections(2);
    set.SetSection(0, section);
    set.SetSection(1, section);
    return set;
}

float Single(double x) {
    return static_cast<float>(x);
}

// Position of q in a range as a fraction in single precision; `empty` when the range is one value.
float RangePosition(float q, const Range& range, float empty) {
    // A range of one value would divide by zero, so the caller says what its position counts as.
    if (range.min == range.max) return empty;
    return (q - range.min) / (range.max - range.min);
}

// A Butterworth high-pass of order n (1, 2, 4 or 8) as analog sections matched at f/3; the rest stay
// identity.
CoefficientSet FlatHighPass(double f, double q, IIRDesign& design, const Range& qRange) {
    CoefficientSet set = Sections(4);
    // The band's Q serves as the slope control here. SlopeFromQ returns one of four slopes, so the
    // order is never SlopeToOrder's 0.
    const std::uint32_t order = SlopeToOrder(SlopeFromQ(Single(q), qRange));
    const double w = kTwoPi * f;
    const float rate = Single(f / 3.0);
    if (order == 1) {
        set.SetSection(0, design.MatchAnalog({0.0, 1.0 / w, 0.0, 1.0, 1.0 / w, 0.0}, rate));
        return set;
    }
    // One section per conjugate pole pair: order 8 fills all four slots, order 2 only the first.
    for (std::uint32_t i = 1; i <= order / 2; ++i) {
        // Order 2 gives −2·cos(3π/4) ≈ 1.414 times w; order 4 gives about 0.765 and 1.848 for its
        // two pairs.
        const double damping = -2.0 * std::cos((2.0 * i + order - 1.0) * kPi / (2.0 * order)) * w;
        set.SetSection(i - 1, design.MatchAnalog({0.0, 0.0, 1.0, w * w, damping, 1.0}, rate));
    }
    return set;
}

// The resonance of a resonant shelf: the Q range mapped onto 0.2 … 2.5.
double ResonantPeak(double q, const Range& qRange) {
    // The middle of the range gives 1.35 and a one-value range 0.2. For a q inside the range the
    // result is never 0, which matters because AnalogResonantShelf divides by it.
    return RangePosition(Single(q), qRange, 0.0f) * (2.5f - 0.2f) + 0.2f;
}

CoefficientSet BandShelf(double f, double gainDb, double q, IIRDesign& design) {
    const double x = 1.0 / (2.0 * q);
    // The usual conversion from Q to a bandwidth in octaves, 2·log2(x + √(x² + 1)): Q = 1 gives x
    // = 0.5 and 1.3885. Q must not be 0.
    const double octaves = 2.0 / std::log(2.0) * std::log(x + std::sqrt(x * x + 1.0));
    const auto analog = AnalogBandShelf(f, gainDb, std::sqrt(0.5), octaves);
    const float rate = Single(4.0 * f);
    CoefficientSet set = Sections(2);
    set.SetSection(0, design.MatchAnalog(analog[0], rate));
    set.SetSection(1, design.MatchAnalog(analog[1], rate));
    return set;
}

CoefficientSet Brickwall(bool high, double sampleRate, double f) {
    CoefficientSet set = Sections(6);
    const EllipticSections sections =
        DesignElliptic(high ? EllipticResponse::kHighpass : EllipticResponse::kLowpass, sampleRate, f, -0.025,
                       f / kEllipticSelectivity, -90.0);
    // Copies as many sections as the design has, so the six slots made above must be enough for
    // them.
    for (std::uint32_t i = 0; i < sections.size(); ++i)
        set.SetSection(i, sections[i]);
    return set;
}

}  // namespace

// Groups shapes by what they do: 0 low-pass, 1 high-pass, 2 low shelf, 3 high shelf, 4 bell or
// band, 5 Baxandall, 6 unknown. EffectiveFrequency and EffectiveGain compare against 0 and 1 as
// bare numbers, so renumbering has to include them.
std::uint32_t ShapeCategory(std::uint32_t shape) noexcept {
    if (shape >= kShapeCount) return 6;
    switch (static_cast<Shape>(shape)) {
        case Shape::kLowPass:
        case Shape::kLowPass24:
        case Shape::kFlatLowPass:
        case Shape::kBrickwallLowPass:
            return 0;
        case Shape::kHighPass:
        case Shape::kHighPass24:
        case Shape::kFlatHighPass:
        case Shape::kBrickwallHighPass:
            return 1;
        case Shape::kLowShelf:
        case Shape::kVintageLowShelf:
        case Shape::kResonantLowShelf:
            return 2;
        case Shape::kHighShelf:
        case Shape::kVintageHighShelf:
        case Shape::kResonantHighShelf:
            return 3;
        case Shape::kBell:
        case Shape::kVintageBell:
        case Shape::kBellProportionalQ:
        case Shape::kBandShelf:
            return 4;
        case Shape::kBaxandallBass:
        case Shape::kBaxandallTreble:
            return 5;
    }
    return 6;
}

// Must give the same number as the set DesignShape builds, so a change to Sections, Once or Twice
// there belongs here too. Flat shapes report 4 even for a low order, because their spare slots
// hold the identity.
std::uint32_t SectionCount(std::uint32_t shape) noexcept {
    switch (shape) {
        case static_cast<std::uint32_t>(Shape::kLowPass24):
        case static_cast<std::uint32_t>(Shape::kHighPass24):
        case static_cast<std::uint32_t>(Shape::kBandShelf):
            return 2;
        case static_cast<std::uint32_t>(Shape::kFlatLowPass):
        case static_cast<std::uint32_t>(Shape::kFlatHighPass):
            return 4;
        case static_cast<std::uint32_t>(Shape::kBrickwallLowPass):
        case static_cast<std::uint32_t>(Shape::kBrickwallHighPass):
            return 6;
        default:
            return 1;
    }
}

BiquadSection CoefficientSet::Section(std::uint32_t i) const noexcept {
    // Sections lie one after another, six values each, so section 2 starts at index 12. The index
    // is not checked here or in SetSection, and both must keep the same order of values.
    const double* v = values.data() + 6 * i;
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

void CoefficientSet::SetSection(std::uint32_t i, const BiquadSection& s) noexcept {
    double* v = values.data() + 6 * i;
    v[0] = s.b0;
    v[1] = s.b1;
    v[2] = s.b2;
    v[3] = s.a0;
    v[4] = s.a1;
    v[5] = s.a2;
}

// Pass filters have no gain to scale, so the gain scale moves their cutoff towards the end of the
// range where they filter least: up for a low-pass, down for a high-pass. Other shapes and scales
// of 100 % or more keep the frequency.
float EffectiveFrequency(const DesignInputs& inputs, const Range& frequencyRange) noexcept {
    if (inputs.gainScale == 100.0f) return inputs.frequency;
    const float t = inputs.gainScale * 0.01f;
    if (t >= 1.0f) return inputs.frequency;
    const std::uint32_t category = ShapeCategory(inputs.shape);
    float end;
    if (category == 0) {
        end = frequencyRange.max;
    } else if (category == 1) {
        end = frequencyRange.min;
    } else {
        return inputs.frequency;
    }
    const float lnEnd = SafeLog(end);
    // Interpolates in the logarithm. A low-pass at 1000 Hz with a range up to 20000 Hz and a scale
    // of 50 % lands on their geometric mean, about 4472 Hz.
    return std::exp(lnEnd + t * (SafeLog(inputs.frequency) - lnEnd));
}

float EffectiveGain(const DesignInputs& inputs, const Range& gainRange) noexcept {
    const std::uint32_t category = ShapeCategory(inputs.shape);
    // These cases return the gain as given, without the clamp below.
    if (inputs.gainScale == 100.0f || category == 0 || category == 1) return inputs.gain;
    const float scaled = inputs.gain * (inputs.gainScale * 0.01f);
    return scaled < gainRange.min ? gainRange.min : std::min(gainRange.max, scaled);
}

float EffectiveQ(const DesignInputs& inputs, const Range& qRange) noexcept {
    if (inputs.qScale == 100.0f) return inputs.q;
    const float t = inputs.qScale * 0.01f;
    // The target lies a factor e^1.5 ≈ 4.48 above the largest Q, so a falling scale reaches the
    // upper limit before 0 %. With a maximum of 10, a Q of 1 at 50 % becomes about 6.7; scales
    // above 100 % lower a Q that is below the target.
    const float l = SafeLog(qRange.max) + 1.5f;
    const float q = std::exp(l + t * (SafeLog(inputs.q) - l));
    return q < qRange.min ? qRange.min : std::min(qRange.max, q);
}

float SlopeFromQ(float q, const Range& qRange) noexcept {
    // Maps the Q range onto 6 … 48 and then takes the nearest of the four slopes, since 9, 18 and
    // 36 are the midpoints between them. Half of the range gives 27 and so 24; a value on a
    // midpoint goes to the steeper slope.
    const float b = qRange.min == qRange.max ? 6.0f : RangePosition(q, qRange, 0.0f) * 42.0f + 6.0f;
    if (b < 9.0f) return 6.0f;
    if (b < 18.0f) return 12.0f;
    if (b < 36.0f) return 24.0f;
    return 48.0f;
}

// Each order adds 6 dB per octave. Comparing floats for equality works because SlopeFromQ returns
// exactly these constants; other values give 0.
std::uint32_t SlopeToOrder(float slope) noexcept {
    if (slope == 6.0f) return 1;
    if (slope == 12.0f) return 2;
    if (slope == 24.0f) return 4;
    if (slope == 48.0f) return 8;
    return 0;
}

// The double-precision counterpart of RangePosition, with 0 for a one-value range. The vintage
// shelves take it as their amount.
double NormalizedQ(double q, const Range& qRange) noexcept {
    const double width = double{qRange.max} - double{qRange.min};
    return width == 0.0 ? 0.0 : (q - qRange.min) / width;
}

// Expects f, g and q with the scales already applied. The ranges are still needed because several
// shapes read q as a position within its range and the Baxandall bass takes its limits from the
// gain range.
CoefficientSet DesignShape(std::uint32_t shape, double sampleRate, double f, double g, double q,
                           IIRDesign& design, const Range& gainRange, const Range& qRange) noexcept {
    if (shape >= kShapeCount) return One(kIdentitySection);
    switch (static_cast<Shape>(shape)) {
        case Shape::kBell:
            return One(design.Peak(f, g, q));
        case Shape::kBellProportionalQ:
            return One(design.Peak(f, g, ProportionalQ(q, g)));
        case Shape::kVintageBell:
            // Cuts get narrower with depth: −9 dB triples Q. The max keeps cuts of less than 1 dB
            // from widening the bell, and boosts use q unchanged.
            return One(design.Peak(f, g, Single(g < 0.0 ? q * std::max(1.0, std::sqrt(-g)) : q)));
        case Shape::kLowShelf:
            return One(design.LowShelf(f, g, std::clamp(Single(q), 0.1f, 1.0f)));
        case Shape::kHighShelf:
            return One(design.HighShelf(f, g, std::clamp(Single(q), 0.1f, 1.0f)));
        case Shape::kLowPass:
            return One(design.Lowpass2(f, q));
        case Shape::kHighPass:
            return One(design.Highpass2(f, q));
        case Shape::kLowPass24:
            // Two equal sections multiply, so each takes the square root: a Q of 4 becomes 2 and
            // 2.
            return Twice(design.Lowpass2(f, std::sqrt(q)));
        case Shape::kHighPass24:
            return Twice(design.Highpass2(f, std::sqrt(q)));
        case Shape::kFlatLowPass: {
            CoefficientSet set = Sections(4);
            std::array<BiquadSection, 4> sections{};
            const std::uint32_t order = SlopeToOrder(SlopeFromQ(Single(q), qRange));
            design.ButterworthLowpass(order, sections, f);
            // Rounds up so that order 1 still copies its single section; order 8 copies four.
            for (std::uint32_t i = 0; i < (order + 1) / 2; ++i)
                set.SetSection(i, sections[i]);
            return set;
        }
        case Shape::kFlatHighPass:
            return FlatHighPass(f, q, design, qRange);
        case Shape::kBrickwallLowPass:
            return Brickwall(false, sampleRate, f);
        case Shape::kBrickwallHighPass:
            return Brickwall(true, sampleRate, f);
        case Shape::kVintageLowShelf:
            return One(design.MatchAnalog(AnalogVintageLowShelf(f, g, NormalizedQ(q, qRange)),
                                          Single(24.0 * Single(f))));
        case Shape::kVintageHighShelf:
            return One(design.MatchAnalog(AnalogVintageHighShelf(f, g, NormalizedQ(q, qRange)), Single(f)));
        case Shape::kBaxandallBass:
            return One(design.MatchAnalog(AnalogBaxandallBass(f, g, {gainRange.min, gainRange.max}),
                                          Single(48.0 * f)));
        case Shape::kBaxandallTreble:
            return One(design.MatchAnalog(AnalogBaxandallTreble(f, g), Single(2.0 * f)));
        case Shape::kResonantLowShelf:
            return One(design.MatchAnalog(AnalogResonantShelf(false, f, g, ResonantPeak(q, qRange)),
                                          Single(2.0 * f)));
        case Shape::kResonantHighShelf:
            return One(design.MatchAnalog(AnalogResonantShelf(true, f, g, ResonantPeak(q, qRange)),
                                          Single(2.0 * f)));
        case Shape::kBandShelf:
            return BandShelf(f, g, q, design);
    }
    // A shape number below kShapeCount that matches no case passes the signal unchanged.
    return One(kIdentitySection);
}

// The sample rate comes from the design object itself, so the elliptic shapes, which bypass that
// object, work at the same rate as the others.
CoefficientSet DesignBand(const DesignInputs& inputs, IIRDesign& design, const BandRanges& ranges) noexcept {
    return DesignShape(inputs.shape, design.GetSampleRate(), EffectiveFrequency(inputs, ranges.frequency),
                       EffectiveGain(inputs, ranges.gain), EffectiveQ(inputs, ranges.q), design, ranges.gain,
                       ranges.q);
}

}  // namespace DSP::Shared::EqualizerIIR
