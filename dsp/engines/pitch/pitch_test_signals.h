#pragma once

// Test signals of the pitch engine's tests, all seeded: noise, and sung vowels made of a glottal pulse
// train (Rosenberg pulses, differentiated for the lip radiation) through three formant resonators, with
// vibrato, glides and optional noise at a given signal-to-noise ratio. The true fundamental of every sample
// comes with the voice.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace DSP::Testing {

/// Gaussian noise of standard deviation `sigma`.
inline std::vector<float> Noise(std::size_t n, unsigned seed, float sigma = 1.0f) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g(0.0f, sigma);
    std::vector<float> x(n);
    for (auto& v : x)
        v = g(rng);
    return x;
}

struct VoiceSpec {
    double sampleRate = 44100.0;
    double seconds = 2.0;
    double startHz = 220.0;  // the glide runs from startHz to endHz on a log scale
    double endHz = 220.0;
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;  // peak deviation
    double snrDb = 200.0;       // noise below the voice's RMS level
    unsigned seed = 1;
};

struct Voice {
    std::vector<float> samples;
    std::vector<double> f0;  // Hz, per sample
};

inline Voice MakeVoice(const VoiceSpec& spec) {
    constexpr double kPi = 3.141592653589793;
    const auto n = static_cast<std::size_t>(spec.seconds * spec.sampleRate);
    Voice voice;
    voice.samples.resize(n);
    voice.f0.resize(n);

    // Formants of an open "ah": (frequency, bandwidth) in Hz.
    constexpr double kFormants[3][2] = {{730.0, 90.0}, {1090.0, 110.0}, {2440.0, 170.0}};
    double state[3][2] = {};
    double phase = 0.0;
    double previousFlow = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / spec.sampleRate;
        const double glide = spec.startHz * std::pow(spec.endHz / spec.startHz, t / spec.seconds);
        const double f =
            glide * std::pow(2.0, spec.vibratoCents / 1200.0 * std::sin(2.0 * kPi * spec.vibratoHz * t));
        voice.f0[i] = f;
        phase += f / spec.sampleRate;
        phase -= std::floor(phase);
        // Rosenberg pulse: opening over 40 % of the period, closing over 16 %, closed for the rest.
        double flow = 0.0;
        if (phase < 0.4) {
            flow = 0.5 * (1.0 - std::cos(kPi * phase / 0.4));
        } else if (phase < 0.56) {
            flow = std::cos(kPi * (phase - 0.4) / 0.32);
        }
        double x = flow - previousFlow;
        previousFlow = flow;
        for (int k = 0; k < 3; ++k) {
            const double r = std::exp(-kPi * kFormants[k][1] / spec.sampleRate);
            const double c = 2.0 * r * std::cos(2.0 * kPi * kFormants[k][0] / spec.sampleRate);
            const double y = (1.0 - r) * x + c * state[k][0] - r * r * state[k][1];
            state[k][1] = state[k][0];
            state[k][0] = y;
            x = y;
        }
        voice.samples[i] = static_cast<float>(x);
    }
    double energy = 0.0;
    float peak = 0.0f;
    for (const float v : voice.samples) {
        energy += double{v} * v;
        peak = std::max(peak, std::fabs(v));
    }
    const auto gain = static_cast<float>(0.5 / std::max(1e-20f, peak));
    const double rms = std::sqrt(energy / std::max<std::size_t>(1, n)) * gain;
    const auto noise = Noise(n, spec.seed, static_cast<float>(rms * std::pow(10.0, -spec.snrDb / 20.0)));
    for (std::size_t i = 0; i < n; ++i)
        voice.samples[i] = voice.samples[i] * gain + noise[i];
    return voice;
}

/// 1200 log2(a / b).
inline double Cents(double a, double b) {
    return 1200.0 * std::log2(a / b);
}

/// Median of the absolute errors and the share of octave errors (off by more than 600 cents).
struct TrackingFigures {
    double medianCents = 0.0;
    double octaveShare = 0.0;
    std::size_t frames = 0;
};

inline TrackingFigures Summarise(std::vector<double> errorsCents) {
    TrackingFigures figures;
    figures.frames = errorsCents.size();
    if (errorsCents.empty()) return figures;
    std::size_t octaves = 0;
    for (auto& e : errorsCents) {
        e = std::fabs(e);
        if (e > 600.0) ++octaves;
    }
    std::nth_element(errorsCents.begin(), errorsCents.begin() + errorsCents.size() / 2, errorsCents.end());
    figures.medianCents = errorsCents[errorsCents.size() / 2];
    figures.octaveShare = static_cast<double>(octaves) / static_cast<double>(errorsCents.size());
    return figures;
}

}  // namespace DSP::Testing
