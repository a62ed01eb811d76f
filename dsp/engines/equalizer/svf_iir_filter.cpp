/*
 * Filters interleaved frames in place through a cascade of state-variable sections, each holding
 * two integrator values per channel and mixing its high-, band- and low-pass outputs by three
 * gains. SetCoefficients turns sets of b0 b1 b2 a0 a1 a2 into targets for g, k and the gains;
 * Process then walks the current values towards them frame by frame, so a change glides. A section
 * beyond the given count heads for the identity before it is left out. Reset empties the
 * integrators and ends the glides at their targets.
 */
#include "dsp/engines/equalizer/svf_iir_filter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>

namespace DSP {
namespace {

constexpr double kFlush = 1e-18;

// One smoothing step; `signedFlush`: flush by magnitude (the gains) rather than by value (g and k).
void Step(SmoothedValue& v, bool signedFlush) noexcept {
    // Cleared even when the value is already at its target; otherwise a value at rest would jump,
    // not glide, at the next Retarget.
    v.snap = false;
    if (v.current == v.target) return;
    double next = v.current + (v.target - v.current) * v.coefficient;
    if (signedFlush ? std::abs(next) < kFlush : next < kFlush) next = 0.0;
    v.current = next == v.current ? v.target : next;  // no progress left: arrive
}

void StepGains(SVFIIRFilter::Parameters& p) noexcept {
    Step(p.hpGain, true);
    Step(p.bpGain, true);
    Step(p.lpGain, true);
}

void StepShape(SVFIIRFilter::Parameters& p) noexcept {
    Step(p.g, false);
    Step(p.k, false);
}

// While snap is set, the value jumps to each new target; after its first Step it only glides.
void Retarget(SmoothedValue& v, double target) noexcept {
    v.target = target;
    if (v.snap) v.current = target;
}

}  // namespace

SVFIIRFilter::SVFIIRFilter(float sampleRate, std::uint32_t channelsIn, const double* coefficients,
                           std::uint32_t sectionsIn)
    : sections(sectionsIn), channels(channelsIn), parameters(sectionsIn) {
    const std::size_t count = 2 * std::size_t{sections} * channels;
    // At least one double is requested, so that a filter without sections or channels does not
    // mistake an empty allocation for a failed one.
    integrators.reset(SigKit::MallocDouble(std::max<std::size_t>(count, 1)));
    if (!integrators) throw std::bad_alloc();
    std::fill_n(integrators.get(), count, 0.0);
    // With N = kSmoothingSeconds × rate, N steps leave 1/e, about 37 %, of the distance to the
    // target. Without a positive rate the coefficient is 1 and one step covers it all.
    const double coefficient =
        sampleRate > 0.0f ? 1.0 - std::exp(-1.0 / (static_cast<float>(kSmoothingSeconds) * sampleRate)) : 1.0;
    for (Parameters& p : parameters) {
        p.g.target = p.g.current = 1.0;
        p.k.target = p.k.current = 2.0;
        for (SmoothedValue* v : {&p.g, &p.k, &p.hpGain, &p.bpGain, &p.lpGain})
            v->coefficient = coefficient;
    }
    if (coefficients != nullptr) SetCoefficients(coefficients);
}

// Solves the loop for the high-pass value when the first integrator receives s(hp) = hp / (1 +
// d·hp) above zero and hp / (1 − e·hp) below. With residual 4, denominator 4 and d = 1, b is 0 and
// r is 4, so the roots are -2 and 2; hp = 2 is taken and 2/3 is fed. Check: 4 − 3 × 2/3 = 2. The
// linear answer would be 1.
SVFIIRFilter::SaturatedInput SVFIIRFilter::SolveSaturated(double residual, double denominator, double d,
                                                          double e) noexcept {
    // hp = R − (D − 1)·s(hp): on each branch of s a quadratic, its roots in the numerically stable forms.
    const double h0 = residual / denominator;
    if (d == 0.0 && e == 0.0) return {h0, h0};
    // A side whose drive is 0 keeps this linear solution, and its division by 1 below then changes
    // nothing.
    double c1 = h0, c2 = h0, c3 = h0, c4 = h0;
    if (d != 0.0) {
        const double b = d * residual - denominator;
        const double r = std::sqrt(b * b + 4.0 * d * residual);
        // The sign of b decides which root is computed directly, so that b and r add up instead of
        // cancelling; the other follows from the product of the roots.
        if (b >= 0.0) {
            c1 = 2.0 * residual / (-b - r);
            c2 = (b + r) / (2.0 * d);
        } else {
            c1 = (b - r) / (2.0 * d);
            c2 = 2.0 * residual / (r - b);
        }
    }
    if (e != 0.0) {
        const double g = -e * residual - denominator;
        const double r = std::sqrt(g * g - 4.0 * e * residual);
        if (g >= 0.0) {
            c3 = (-g - r) / (2.0 * e);
            c4 = 2.0 * residual / (-g - r);
        } else {
            c3 = 2.0 * residual / (r - g);
            c4 = (r - g) / (2.0 * e);
        }
    }
    // A root counts only on the side its quadratic was written for, so the upper branch needs one
    // that is not negative.
    if (c1 >= 0.0 || c2 >= 0.0) {
        const double hp = c1 >= 0.0 ? c1 : c2;
        return {hp, hp / (1.0 + d * hp)};
    }
    if (c4 <= 0.0 || c3 <= 0.0) {
        const double hp = c4 <= 0.0 ? c4 : c3;
        return {hp, hp / (1.0 - e * hp)};
    }
    return {0.0, 0.0};
}

SVFIIRFilter::Converted SVFIIRFilter::Convert(const double* c, double currentG, double currentK) noexcept {
    // Equal numerator and denominator cancel whatever the poles are. Keeping g and k and mixing by
    // 1, k, 1 gives y = x, so a fade to the identity moves the gains alone.
    if (std::abs(c[0] - c[3]) < 1e-12 && std::abs(c[1] - c[4]) < 1e-12 && std::abs(c[2] - c[5]) < 1e-12) {
        return {currentG, currentK, 1.0, currentK, 1.0};
    }
    const double a0 = c[3];
    const double b0 = c[0] / a0, b1 = c[1] / a0, b2 = c[2] / a0, a1 = c[4] / a0, a2 = c[5] / a0;
    // For a stable section both radicands are negative, so the roots are imaginary while their
    // product and quotient are real. For 0.25 0.5 0.25 1 0 0, p = q = i and v = -1, giving g = 1,
    // k = 2 and gains 0, 0, 1: the low-pass output alone.
    const std::complex<double> p = std::sqrt(std::complex<double>(-1.0 - a1 - a2));
    const std::complex<double> q = std::sqrt(std::complex<double>(a1 - 1.0 - a2));
    const double v = (p * q).real();
    // The high-pass gain is the section's response at Nyquist (z = -1), the low-pass gain its
    // response at DC (z = 1).
    return {(p / q).real(), 2.0 * (a2 - 1.0) / v, (b0 - b1 + b2) / (1.0 - a1 + a2), -2.0 * (b0 - b2) / v,
            (b0 + b1 + b2) / (1.0 + a1 + a2)};
}

void SVFIIRFilter::SetCoefficients(const double* coefficients, std::uint32_t count) noexcept {
    const std::uint32_t n = std::min(sections, count);
    const std::uint32_t previousActive = active;
    active = n;
    for (std::uint32_t i = 0; i < sections; ++i) {
        Parameters& p = parameters[i];
        static constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
        // Passes the targets, not the current values, so an identity set does not halt a glide of
        // g and k halfway.
        const Converted to = Convert(i < n ? coefficients + 6 * i : kIdentity, p.g.target, p.k.target);
        // Such a section was being left out by Process, so its integrators are out of date and it
        // starts afresh. One that is still fading out keeps its state and turns towards the new
        // targets from where it is.
        if (i >= previousActive && p.Settled()) {
            if (!cleared) {
                std::fill_n(integrators.get() + 2 * std::size_t{i} * channels, 2 * std::size_t{channels},
                            0.0);
            }
            for (SmoothedValue* v : {&p.g, &p.k, &p.hpGain, &p.bpGain, &p.lpGain}) {
                v->current = v->target;
                v->snap = true;
            }
            // From the identity with the new g and k: y = x until the gains move.
            p.hpGain = {1.0, 1.0, p.hpGain.coefficient, false};
            p.lpGain = {1.0, 1.0, p.lpGain.coefficient, false};
            // The identity needs a band-pass gain equal to k, and g and k jump to the new values
            // just below, hence the new k here.
            p.bpGain = {to.k, to.k, p.bpGain.coefficient, false};
        }
        Retarget(p.g, to.g);
        Retarget(p.k, to.k);
        Retarget(p.hpGain, to.hpGain);
        Retarget(p.bpGain, to.bpGain);
        Retarget(p.lpGain, to.lpGain);
    }
}

void SVFIIRFilter::SetSaturation(double positive, double negative) noexcept {
    saturationPositive = positive;
    saturationNegative = negative;
}

void SVFIIRFilter::Reset() noexcept {
    cleared = true;
    // Leaves the targets alone, so the same filter goes on, from silence and without a glide.
    std::fill_n(integrators.get(), 2 * std::size_t{sections} * channels, 0.0);
    for (Parameters& p : parameters) {
        for (SmoothedValue* v : {&p.g, &p.k, &p.hpGain, &p.bpGain, &p.lpGain}) {
            v->current = v->target;
            v->snap = true;
        }
    }
}

template <bool kSaturating, bool kMoving>
void SVFIIRFilter::RunSection(std::uint32_t section, std::size_t frames, double* samples) noexcept {
    Parameters& p = parameters[section];
    // A section's block holds the first integrator of all channels, then the second of all
    // channels.
    double* ic1 = integrators.get() + 2 * std::size_t{section} * channels;
    double* ic2 = ic1 + channels;
    const double d = saturationPositive, e = saturationNegative;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double g = p.g.current, k = p.k.current;
        const double hpGain = p.hpGain.current, bpGain = p.bpGain.current, lpGain = p.lpGain.current;
        const double denominator = 1.0 + g * g + g * k;
        double* x = samples + frame * channels;
        for (std::uint32_t c = 0; c < channels; ++c) {
            // The loop has no delay, so hp is solved for before bp and lp are known. With g = 1, k
            // = 2, empty integrators and x = 4, hp = bp = lp = 1, and the identity gains 1, 2, 1
            // return 4.
            const double residual = x[c] - (g + k) * ic1[c] - ic2[c];
            double hp = residual / denominator;
            double fed = hp;  // what the first integrator receives
            if constexpr (kSaturating) {
                const SaturatedInput solved = SolveSaturated(residual, denominator, d, e);
                hp = solved.hp;
                fed = solved.fed;
            }
            const double bp = g * fed + ic1[c];
            const double lp = g * bp + ic2[c];
            x[c] = hpGain * hp + bpGain * bp + lpGain * lp;
            // Trapezoidal integration: since bp is g × fed + ic1, this leaves 2 × bp − ic1 in the
            // integrator.
            ic1[c] += 2.0 * g * fed;
            ic2[c] += 2.0 * g * bp;
        }
        if constexpr (kMoving || kSaturating) {
            // The gains took their first step before the block, so the last frame adds none.
            if (frame + 1 < frames) StepGains(p);
            // Runs after the channel loop, so all channels of a frame share one set of values.
            StepShape(p);
        }
    }
}

void SVFIIRFilter::Process(std::size_t frames, double* samples) noexcept {
    cleared = false;
    // Without this, an empty block would still take the gain step below and put the gains ahead of
    // the frames.
    if (frames == 0) return;
    // A value that is not a number counts as a drive: such a filter gives not-a-number output.
    const bool saturating = !(saturationPositive == 0.0) || !(saturationNegative == 0.0);
    for (std::uint32_t i = 0; i < sections; ++i) {
        Parameters& p = parameters[i];
        // A section past the active count still runs until it has settled, which keeps its removal
        // from clicking.
        if (i >= active && p.Settled()) break;
        // One step here and one after each frame but the last make as many steps as frames, so
        // splitting a block does not alter the glide.
        StepGains(p);
        if (saturating) {
            RunSection<true, true>(i, frames, samples);
        } else if (p.Settled()) {
            RunSection<false, false>(i, frames, samples);
        } else {
            RunSection<false, true>(i, frames, samples);
        }
    }
}

}  // namespace DSP
