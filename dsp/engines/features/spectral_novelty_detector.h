#pragma once

// How much the spectrum of a voice is changing. The detector keeps a sliding frame of N samples; for every
// new block it computes a fine power spectrum of the whole frame, a coarse one of the central sub-frame
// and 24 critical-band energies, keeps each (smoothed across frequency and compressed by the eighth root)
// in a ring of seven frames, and scores the frame three frames back by the flux from the three frames
// before it to the three after it (a fall weighs a tenth of a rise).
//
// Construction and SetSpectrumCallback allocate and run while the owner is built; Analyze and Reset run on
// the audio thread and allocate nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "dsp/engines/features/feature_calculator.h"
#include "dsp/framework/elements/element_host.h"
#include "dsp/framework/kernels/fft_holder.h"
#include "platform/sigkit/memory.h"

namespace DSP::FeatureExtraction {

class SpectralNoveltyDetector {
public:
    static constexpr uint32_t kBandEdgeCount = 25;  // Zwicker's critical bands
    static constexpr uint32_t kBandCount = kBandEdgeCount - 1;
    static constexpr uint32_t kNeighbours = 3;  // H: frames on each side of the judged one
    static constexpr uint32_t kRingLength = 7;  // R = 2H + 1

    /// Receives each new full-size power spectrum (N/2 + 1 floats, before smoothing and compression).
    using SpectrumCallback = std::function<void(FeatureView)>;

    /// Frames of `frameLength` N samples (a power of two) with `subFrames` S sub-frames (N/S samples, the
    /// coarse spectrum's length; S ≥ 1). Per-call scratch comes from `pool` (not owned, may be null: the
    /// detector's own buffer serves). Allocates.
    SpectralNoveltyDetector(float sampleRate, uint32_t frameLength, uint32_t subFrames,
                            ProcessingMemoryPool* pool);
    // The callback and owners hold the detector's address.
    SpectralNoveltyDetector(const SpectralNoveltyDetector&) = delete;
    SpectralNoveltyDetector& operator=(const SpectralNoveltyDetector&) = delete;

    /// Replaces the callback (allocates for a callable that does not fit the function's own storage).
    void SetSpectrumCallback(SpectrumCallback callback);

    // audio thread

    /// Slides `samples` (at most N; a longer block is cut to its last N) into the frame and answers the
    /// novelty score of the frame three blocks back: 0 for a steady signal, larger the more it changes.
    [[nodiscard]] float Analyze(FeatureView samples) noexcept;
    /// Empties the sliding frame and the rings.
    void Reset() noexcept;

    // queries

    [[nodiscard]] uint32_t GetFrameLength() const noexcept { return frameLength; }
    [[nodiscard]] uint32_t GetSubFrameLength() const noexcept { return subFrameLength; }
    [[nodiscard]] const std::array<uint32_t, kBandEdgeCount>& GetBandEdgeBins() const noexcept {
        return edgeBins;
    }

private:
    using AlignedFloats = std::vector<float, SigKit::AlignedAllocator<float>>;

    /// R vectors of one length in one buffer.
    struct Ring {
        void Resize(uint32_t newLength) {
            length = newLength;
            values.assign(static_cast<std::size_t>(kRingLength) * length, 0.0f);
        }
        [[nodiscard]] float* Slot(uint32_t index) noexcept {
            return values.data() + static_cast<std::size_t>(index) * length;
        }
        uint32_t length = 0;
        std::vector<float> values;
    };

    void WindowedPowerSpectrum(const float* frame, const AlignedFloats& window, const IPP::FFTHolder& fft,
                               uint32_t length, float* destination) noexcept;
    void SmoothAcrossFrequency(float* spectrum) const noexcept;
    [[nodiscard]] float SpectralFlux(Ring& ring, uint32_t centre, uint32_t count) noexcept;

    uint32_t frameLength;     // N
    uint32_t subFrameLength;  // M = N / S
    uint32_t subFrames;       // S
    uint32_t fineBins;        // N/2 + 1
    uint32_t coarseBins;      // M/2 + 1
    IPP::FFTHolder fineFft;
    IPP::FFTHolder coarseFft;
    AlignedFloats fineWindow;    // Kaiser β 12, mean 1
    AlignedFloats coarseWindow;  // Kaiser β 5, mean 1
    AlignedFloats frame;         // the sliding frame, N samples
    std::array<uint32_t, kBandEdgeCount> edgeBins{};
    std::vector<float> smoothing;  // per fine bin; 0 at bin 0
    Ring fineRing, coarseRing, bandRing;
    SpectrumCallback callback;
    uint32_t ringPosition = 0;
    ProcessingMemoryPool* pool;
    AlignedFloats ownScratch;  // serves without a pool: the largest scratch of one step
};

}  // namespace DSP::FeatureExtraction
