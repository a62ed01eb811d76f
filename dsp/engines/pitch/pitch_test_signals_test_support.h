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

/// A sine of `hz` at `sampleRate`.
inline std::vector<float> Sine(std::size_t n, double hz, double sampleRate, double amplitude = 0.5) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * 3.141592653589793 * hz * i / sampleRate));
    return x;
}

/// The frequency (Hz) of the strongest component near `guessHz`: the maximum of the Hann-windowed DTFT
/// magnitude, found by golden-section search within ±`spanHz`.
inline double MeasureFrequency(const float* x, std::size_t n, double sampleRate, double guessHz,
                               double spanHz) {
    constexpr double kPi = 3.141592653589793;
    const auto magnitude = [&](double f) {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * kPi * f / sampleRate;
        for (std::size_t i = 0; i < n; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / n);
            re += hann * x[i] * std::cos(w * i);
            im -= hann * x[i] * std::sin(w * i);
        }
        return re * re + im * im;
    };
    // A coarse scan first, so that the golden section starts on the main lobe.
    double best = guessHz - spanHz, bestValue = -1.0;
    for (double f = guessHz - spanHz; f <= guessHz + spanHz; f += spanHz / 40.0) {
        if (const double v = magnitude(f); v > bestValue) {
            bestValue = v;
            best = f;
        }
    }
    double a = best - spanHz / 40.0, b = best + spanHz / 40.0;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = magnitude(c), fd = magnitude(d);
    while (b - a > 1e-5) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = magnitude(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = magnitude(d);
        }
    }
    return (a + b) / 2.0;
}

}  // namespace DSP::Testing
