#pragma once

// Short-time Fourier analysis and resynthesis with overlapping windows: offline rendering works on a
// region of any shape through it. Configure and Prepare allocate and plan (set-up thread); Reset, Analyze
// and Synthesize run on the render thread and never allocate. Analysis followed by synthesis returns the
// input delayed by N − R samples.

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/framework/kernels/fft_holder.h"
#include "platform/sigkit/memory.h"

namespace DSP {

class OversampledFilterbank {
public:
    /// What the user sets before preparing.
    struct Settings {
        int maxBlockSize = 0;
        int channels = 0;
        float sampleRate = 0.0f;
    };

    /// Window types below 0 other than these two: a Hann-weighted sinc for analysis and a Kaiser window
    /// (β 14) for synthesis. Types of 0 and above: the Kaiser-Bessel-derived window of parameter α = type.
    static constexpr int kBlackman = -1;
    static constexpr int kHann = -2;

    OversampledFilterbank() = default;
    OversampledFilterbank(const OversampledFilterbank&) = delete;
    OversampledFilterbank& operator=(const OversampledFilterbank&) = delete;
    virtual ~OversampledFilterbank() = default;

    /// Takes effect at the next Prepare (or Configure).
    void SetSettings(const Settings& next) noexcept { settings = next; }

    /// Sets FFT size N (a power of two, at least 2), hop R (1 … N) and the windows, scaled so that
    /// Σ analysis·synthesis = R; prepares the channels when they are set. False, changing nothing, for
    /// another N or R. Plans and allocates.
    [[nodiscard]] bool Configure(std::uint32_t fftSize, std::uint32_t hop, int windowType);
    /// Sizes the per-channel histories and overlaps, computes the bin edges and resets. Allocates.
    void Prepare();

    // render thread

    void Reset() noexcept;
    /// Writes frames / R packed spectra (N + 2 floats each) per channel to spectra[c], one after another.
    /// False, writing nothing, unless configured and frames is a multiple of R.
    [[nodiscard]] bool Analyze(const float* const* inputs, std::uint32_t frames,
                               float* const* spectra) noexcept;
    /// The inverse of Analyze: overlap-adds frames / R spectra per channel into `frames` output samples.
    [[nodiscard]] bool Synthesize(float* const* outputs, std::uint32_t frames,
                                  const float* const* spectra) noexcept;

    [[nodiscard]] std::uint32_t GetFftSize() const noexcept { return fftSize; }
    [[nodiscard]] std::uint32_t GetHop() const noexcept { return hop; }
    [[nodiscard]] std::uint32_t GetLatency() const noexcept { return fftSize - hop; }
    /// Bin k's band: ((k − 0.5)·fs/N, (k + 0.5)·fs/N), bin 0 from 0 Hz and bin N/2 up to fs/2.
    [[nodiscard]] std::span<const float> GetLowerBinEdges() const noexcept { return lowerEdges; }
    [[nodiscard]] std::span<const float> GetUpperBinEdges() const noexcept { return upperEdges; }
    [[nodiscard]] std::span<const float> GetAnalysisWindow() const noexcept { return analysisWindow; }
    [[nodiscard]] std::span<const float> GetSynthesisWindow() const noexcept { return synthesisWindow; }

private:
    using Buffer = std::vector<float, SigKit::AlignedAllocator<float>>;

    [[nodiscard]] bool Ready(std::uint32_t frames) const noexcept;

    Settings settings;
    std::uint32_t fftSize = 0;
    std::uint32_t hop = 0;
    IPP::FFTHolder fft;
    std::vector<float> analysisWindow;
    std::vector<float> synthesisWindow;
    Buffer frame;
    std::vector<float> lowerEdges;
    std::vector<float> upperEdges;
    std::vector<Buffer> histories;  // per channel, the last N − R input samples
    std::vector<Buffer> overlaps;   // per channel, N − R samples still to be output
};

}  // namespace DSP
