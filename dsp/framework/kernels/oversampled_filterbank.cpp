/*
 * Cuts each channel into overlapping windowed frames, hands out their spectra, and rebuilds
 * samples from spectra by overlap-add. Configure fixes the frame length, hop and windows, and
 * Prepare sizes the per-channel memory from them, so both come before any audio. Analyze carries
 * the last n − R input samples from call to call, and Synthesize carries the unfinished output
 * tails, which makes the result independent of how hops are grouped into calls. Both use the same
 * scratch frame, so they must not run at the same time on one object.
 */
#include "dsp/framework/kernels/oversampled_filterbank.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <numeric>

#include "dsp/framework/kernels/windows.h"
#include "platform/sigkit/vector.h"

namespace DSP {
namespace {

// Fills the window pair for one of three families: a type of 0 or more is the parameter of a
// Kaiser-Bessel-derived window, Blackman and Hann use one shape on both sides, and any other
// negative type pairs a sinc-shaped Hann analysis with a Kaiser synthesis.
void BuildWindows(std::uint32_t n, std::uint32_t hop, int type, std::vector<float>& analysis,
                  std::vector<float>& synthesis) {
    analysis.assign(n, 1.0f);
    synthesis.assign(n, 1.0f);
    const double pi = std::numbers::pi;
    // Sampling at half steps makes the cosine windows symmetric: i and n − 1 − i give t and 1 − t.
    const auto phase = [n](std::uint32_t i) { return (i + 0.5) / n; };
    if (type >= 0) {
        std::vector<double> window(n);
        KaiserBesselDerivedWindow(window, static_cast<double>(type));
        std::ranges::transform(window, analysis.begin(), [](double w) { return static_cast<float>(w); });
        synthesis = analysis;
    } else if (type == OversampledFilterbank::kBlackman || type == OversampledFilterbank::kHann) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const double t = phase(i);
            analysis[i] =
                static_cast<float>(type == OversampledFilterbank::kHann
                                       ? 0.5 - 0.5 * std::cos(2 * pi * t)
                                       : 0.42 - 0.5 * std::cos(2 * pi * t) + 0.08 * std::cos(4 * pi * t));
        }
        synthesis = analysis;
    } else {
        for (std::uint32_t i = 0; i < n; ++i) {
            const double x = 4 * pi * (i + 0.5 - (n - 1) / 2.0) / n;
            // For n = 8, i = 3 gives 3.5 − 3.5 = 0, where sin(x) / x would be 0/0.
            const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
            analysis[i] = static_cast<float>((0.5 - 0.5 * std::cos(2 * pi * phase(i))) * sinc);
        }
        KaiserWindow(synthesis, 14.0, true);
        SigKit::MulCInPlace(static_cast<float>(hop / (n / 2.0)), synthesis.data(), n);
    }
    // Σ analysis·synthesis = R makes the overlap-added products sum to one.
    double sum = 0.0;
    for (std::uint32_t i = 0; i < n; ++i)
        sum += static_cast<double>(analysis[i]) * synthesis[i];
    // Analysis is scaled until the sum is n/2, then synthesis by R/(n/2). For Hann with n = 8 and
    // R = 2 the sum is 3, so the factors are 4/3 and 1/2, and it ends at 2 = R.
    SigKit::MulCInPlace(static_cast<float>((n / 2.0) / sum), analysis.data(), n);
    SigKit::MulCInPlace(static_cast<float>(hop / (n / 2.0)), synthesis.data(), n);
}

}  // namespace

bool OversampledFilterbank::Configure(std::uint32_t n, std::uint32_t r, int windowType) {
    // Refused before anything changes, so the earlier configuration stays. A hop of 0 would divide
    // by zero in Ready, and one above n would wrap the unsigned overlap n − R.
    if (n < 2 || !std::has_single_bit(n) || r == 0 || r > n) return false;
    if (n != fftSize) fft.SetSize(n);
    fftSize = n;
    hop = r;
    frame.assign(n, 0.0f);
    BuildWindows(n, r, windowType, analysisWindow, synthesisWindow);
    if (settings.channels > 0) Prepare();
    return true;
}

void OversampledFilterbank::Prepare() {
    const auto channels = static_cast<std::size_t>(std::max(settings.channels, 0));
    const std::uint32_t overlap = fftSize - hop;
    histories.assign(channels, Buffer(overlap, 0.0f));
    overlaps.assign(channels, Buffer(overlap, 0.0f));
    const std::uint32_t bins = fftSize / 2 + 1;
    lowerEdges.resize(fftSize == 0 ? 0 : bins);
    upperEdges.resize(lowerEdges.size());
    const double fs = settings.sampleRate;
    for (std::uint32_t k = 0; k < lowerEdges.size(); ++k) {
        // Each band reaches half a bin to either side: at 48000 Hz and n = 1024 the spacing is
        // 46.875 Hz, so bin 1 spans 23.4375 to 70.3125 Hz.
        lowerEdges[k] = static_cast<float>((k - 0.5) * fs / fftSize);
        upperEdges[k] = static_cast<float>((k + 0.5) * fs / fftSize);
    }
    // The outer bands would pass below 0 Hz and above half the sample rate, so they are cut there.
    if (!lowerEdges.empty()) {
        lowerEdges.front() = 0.0f;
        upperEdges.back() = static_cast<float>(fs / 2.0);
    }
}

void OversampledFilterbank::Reset() noexcept {
    for (Buffer& history : histories)
        SigKit::Zero(history.data(), history.size());
    for (Buffer& overlap : overlaps)
        SigKit::Zero(overlap.data(), overlap.size());
}

// The size test comes first so that an unconfigured object never reaches the modulo; a call must
// bring whole hops.
bool OversampledFilterbank::Ready(std::uint32_t frames) const noexcept {
    return fftSize != 0 && frames % hop == 0;
}

bool OversampledFilterbank::Analyze(const float* const* inputs, std::uint32_t frames,
                                    float* const* spectra) noexcept {
    if (!Ready(frames)) return false;
    const std::int64_t n = fftSize, overlap = fftSize - hop;
    for (std::size_t c = 0; c < histories.size(); ++c) {
        const float* history = histories[c].data();
        for (std::uint32_t j = 0; j < frames / hop; ++j) {
            // Frame j ends at (j + 1)·R; what lies before the call comes from the history.
            const std::int64_t start = std::int64_t{j + 1} * hop - n;
            for (std::int64_t i = 0; i < n; ++i) {
                // The smallest s is R − n, which maps to history[0]. With n = 8 and R = 2, frame 0
                // covers −6 to 1 and frame 1 covers −4 to 3.
                const std::int64_t s = start + i;
                frame[i] = (s < 0 ? history[overlap + s] : inputs[c][s]) * analysisWindow[i];
            }
            fft.Forward(frame.data(), spectra[c] + std::size_t{j} * (fftSize + 2));
        }
        // Updated only after the channel's last frame, since the frames above still read the old
        // history.
        float* kept = histories[c].data();
        if (frames >= overlap) {
            SigKit::Copy(inputs[c] + frames - overlap, kept, overlap);
        } else {
            // A short call keeps the newest part of the old history: with an overlap of 6 and 4
            // frames, the last 2 values move to the front and 4 new ones follow.
            SigKit::Move(kept + frames, kept, overlap - frames);
            SigKit::Copy(inputs[c], kept + overlap - frames, frames);
        }
    }
    return true;
}

// Frame j is laid down at j · R although its input began at (j + 1) · R − n, so the output lags
// the input by n − R samples.
bool OversampledFilterbank::Synthesize(float* const* outputs, std::uint32_t frames,
                                       const float* const* spectra) noexcept {
    if (!Ready(frames)) return false;
    const std::uint32_t n = fftSize, overlap = fftSize - hop;
    for (std::size_t c = 0; c < overlaps.size(); ++c) {
        float* out = outputs[c];
        float* pending = overlaps[c].data();
        const std::uint32_t carried = std::min(frames, overlap);
        // Earlier tails start the output, and the rest is zeroed because the frames are added to
        // it. The tails must shift before new ones are added, as their index 0 then means the
        // first sample after this call.
        SigKit::Copy(pending, out, carried);
        SigKit::Zero(out + carried, frames - carried);
        SigKit::Move(pending + carried, pending, overlap - carried);
        SigKit::Zero(pending + overlap - carried, carried);
        for (std::uint32_t j = 0; j < frames / hop; ++j) {
            fft.Inverse(spectra[c] + std::size_t{j} * (n + 2), frame.data());
            SigKit::MulInPlace(synthesisWindow.data(), frame.data(), n);
            const std::uint32_t at = j * hop;
            // At least R samples of a frame fall inside the call, so the rest, at most n − R, fits
            // the pending buffer. With n = 8, R = 2 and 4 samples, frame 1 puts 2 inside and 6 in
            // pending.
            const std::uint32_t inside = std::min(n, frames - at);
            SigKit::AddInPlace(frame.data(), out + at, inside);
            SigKit::AddInPlace(frame.data() + inside, pending, n - inside);
        }
    }
    return true;
}

}  // namespace DSP
