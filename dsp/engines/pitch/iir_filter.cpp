/*
 * Copies coefficient taps, normalises them and hands them to a kit state that does the filtering
 * in double precision. Both SetCoefficients overloads end in Load, which initialises the state and
 * clears its delays, so the next sample starts from silence. All Process forms run the same state,
 * so successive calls continue one signal until Reset or a new load.
 */
#include "dsp/engines/pitch/iir_filter.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace {

constexpr double kIirTwoPi = 6.283185307179586;
constexpr double kTwoQ = static_cast<double>(1.414f);

struct Cookbook {
    double cosW, alpha;
};

Cookbook Angle(double sampleRate, double frequency) {
    const double w = kIirTwoPi * frequency / sampleRate;
    return {std::cos(w), std::sin(w) / kTwoQ};
}

}  // namespace

// A request for 0 sections becomes 1, so the taps always hold at least one section.
IIRFilter::IIRFilter(std::uint32_t sectionCount) : sections(std::max(1u, sectionCount)) {
    taps.resize(6 * std::size_t{sections});
    const auto kind =
        sections == 1 ? Util::IIRState::Kind::kDirectForm : Util::IIRState::Kind::kBiquadCascade;
    states.emplace_back(kind, sections == 1 ? 2u : sections);
    SetCoefficients(static_cast<const double*>(nullptr));
}

void IIRFilter::SetCoefficients(const double* source) noexcept {
    for (std::uint32_t s = 0; s < sections; ++s) {
        double* t = &taps[6 * s];
        if (source != nullptr) {
            std::copy_n(source + 6 * s, 6, t);
        } else {
            std::fill_n(t, 6, 0.0);
            t[0] = t[3] = 1.0;
        }
    }
    Load();
}

void IIRFilter::SetCoefficients(std::span<const BiquadSection> source) noexcept {
    for (std::uint32_t s = 0; s < sections; ++s) {
        const BiquadSection q = s < source.size() ? source[s] : kIdentitySection;
        const double values[6] = {q.b0, q.b1, q.b2, q.a0, q.a1, q.a2};
        std::copy_n(values, 6, &taps[6 * s]);
    }
    Load();
}

void IIRFilter::Load() noexcept {
    for (std::uint32_t s = 0; s < sections; ++s) {
        double* t = &taps[6 * s];
        // a0 is held in a local because the loop overwrites t[3] with 1 halfway through; dividing
        // by t[3] itself would leave a1 and a2 unscaled. With a0 = 2 and a1 = −3, a1 becomes −1.5.
        if (const double a0 = t[3]; a0 != 0.0) {
            for (int i = 0; i < 6; ++i)
                t[i] /= a0;
        }
    }
    for (auto& state : states)
        state.Init(taps.data());
    Reset();
}

void IIRFilter::Reset() noexcept {
    for (auto& state : states)
        state.Clear();
}

void IIRFilter::Process(std::size_t frames, float* buffer) noexcept {
    if (states.empty()) return;
    // On the stack and converted in line: the decimation filters a few dozen samples at a time, where
    // calls to convert would cost more than the filtering.
    double chunk[kChunk];
    // 300 frames go as 256 and then 44; the delays stay in the state between chunks, so the split
    // does not show in the output.
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min<std::size_t>(kChunk, frames - done);
        float* samples = buffer + done;
        for (std::size_t i = 0; i < n; ++i)
            chunk[i] = samples[i];
        states.front().Process(chunk, n);
        for (std::size_t i = 0; i < n; ++i)
            samples[i] = static_cast<float>(chunk[i]);
        done += n;
    }
}

void IIRFilter::Process(std::size_t frames, double* buffer) noexcept {
    if (!states.empty()) states.front().Process(buffer, frames);
}

double IIRFilter::ProcessSample(double x) noexcept {
    Process(1, &x);
    return x;
}

SigKit::IirSection IIRFilter::GetSection(std::uint32_t s) const noexcept {
    return states.front().GetSection(s);
}

void IIRFilter::SetSectionDelays(std::uint32_t s, SigKit::IirSection section) noexcept {
    states.front().SetSectionDelays(s, section);
}

bool IIRFilter::IsLoaded() const noexcept {
    return !states.empty() && states.front().GetSectionCount() == sections;
}

BiquadSection DesignPrefilterLowpass(double sampleRate, double frequency) noexcept {
    if (frequency > sampleRate / 2.0) return kIdentitySection;
    const auto [c, alpha] = Angle(sampleRate, frequency);
    // n is the cookbook a0, divided out here so that Load then divides by 1. At a quarter of the
    // sample rate c is 0, alpha about 0.707 and n 1.707, so b0 is 0.5 / 1.707, about 0.293.
    const double n = 1.0 + alpha;
    return {(1.0 - c) / 2.0 / n, (1.0 - c) / n, (1.0 - c) / 2.0 / n, 1.0, -2.0 * c / n, (1.0 - alpha) / n};
}

BiquadSection DesignPrefilterHighpass(double sampleRate, double frequency) noexcept {
    // The numerator is zero but a0 stays 1, since taps with a0 = 0 would be refused and the
    // samples left unfiltered.
    if (frequency > sampleRate / 2.0) return {0.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    const auto [c, alpha] = Angle(sampleRate, frequency);
    const double n = 1.0 + alpha;
    return {(1.0 + c) / 2.0 / n, -(1.0 + c) / n, (1.0 + c) / 2.0 / n, 1.0, -2.0 * c / n, (1.0 - alpha) / n};
}

}  // namespace DSP
