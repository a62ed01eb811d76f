/*
 * Scores spectral change by comparing stored descriptions of successive frames. Analyze drives
 * everything: it slides the input into frame, writes fine, coarse and band descriptions to the
 * current slot of three rings, then calls SpectralFlux on each ring. The rings share ringPosition,
 * so they must advance together. Order matters within a call, since the callback and the band sums
 * read the fine spectrum before it is smoothed and compressed in the same slot.
 */
#include "dsp/engines/features/spectral_novelty_detector.h"

#include <algorithm>
#include <cmath>

#include "dsp/engines/features/pool_scratch.h"
#include "dsp/framework/kernels/windows.h"
#include "platform/sigkit/stats.h"
#include "platform/sigkit/vector.h"

namespace DSP::FeatureExtraction {

namespace {

// Zwicker's critical-band edges in Hz.
constexpr std::array<float, SpectralNoveltyDetector::kBandEdgeCount> kBandEdgesHz = {
    0,    100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270,  1480, 1720,
    2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500};

// Falls count a tenth of rises: an offset into silence is less news than an onset.
constexpr float kFallWeight = 0.1f;

// Points of the planned transform: the length rounded up to a power of two (2 for a length of 1).
uint32_t TransformSize(const IPP::FFTHolder& fft) noexcept {
    return fft.GetState() != nullptr ? 1u << fft.GetOrder() : 0;
}

}  // namespace

// A sub-frame count of 0 is treated as 1 to avoid dividing by zero. coarseBins reads the member
// subFrameLength, which therefore has to stay declared before it in the class.
SpectralNoveltyDetector::SpectralNoveltyDetector(float sampleRate, uint32_t frameLength, uint32_t subFrames,
                                                 ProcessingMemoryPool* pool)
    : frameLength(frameLength),
      subFrameLength(frameLength / std::max(subFrames, 1u)),
      subFrames(std::max(subFrames, 1u)),
      fineBins(frameLength / 2 + 1),
      coarseBins(subFrameLength / 2 + 1),
      pool(pool) {
    fineFft.SetSize(frameLength, SigKit::FftDirections::kForwardOnly);
    coarseFft.SetSize(subFrameLength, SigKit::FftDirections::kForwardOnly);
    fineWindow.assign(frameLength, 1.0f);
    KaiserWindow(fineWindow, 12.0, true);
    coarseWindow.assign(subFrameLength, 1.0f);
    KaiserWindow(coarseWindow, 5.0, true);
    frame.assign(frameLength, 0.0f);

    for (uint32_t e = 0; e < kBandEdgeCount; ++e)
        edgeBins[e] = std::min(
            frameLength / 2,
            NearestBin(static_cast<double>(frameLength) * kBandEdgesHz[e] / static_cast<double>(sampleRate)));

    // Smoothing across frequency over about a critical band: the coefficient's time constant grows with the
    // bandwidth at each bin's frequency.
    smoothing.assign(fineBins, 0.0f);
    // Bin 0 keeps a coefficient of 0. Near 1 kHz at 44.1 kHz, the critical bandwidth is about 162
    // Hz and t about 10.1, which gives 0.014 for a frame of 1024 and 0.35 for 4096, where bins lie
    // closer together.
    for (uint32_t i = 1; i < fineBins; ++i) {
        const double f = static_cast<double>(i) * sampleRate / frameLength;
        const double bandwidth = 25.0 + 75.0 * std::pow(1.0 + 1.4 * (f / 1000.0) * (f / 1000.0), 0.69);
        const double t = std::sqrt(0.02 * std::sqrt(f) * bandwidth);
        smoothing[i] = t > 0.0 ? static_cast<float>(std::exp(-sampleRate / (frameLength * t))) : 0.0f;
    }

    fineRing.Resize(fineBins);
    coarseRing.Resize(coarseBins);
    bandRing.Resize(kBandCount);
    // the fine spectrum's transform, or the band flux of a frame shorter than 24 bins
    ownScratch.assign(std::max(std::max(TransformSize(fineFft), frameLength) + 2, kBandCount), 0.0f);
}

void SpectralNoveltyDetector::SetSpectrumCallback(SpectrumCallback newCallback) {
    callback = std::move(newCallback);
}

// Zeroed slots equal those of silent frames, because the eighth root of 0 is 0. The next frames
// are therefore scored as a rise out of silence.
void SpectralNoveltyDetector::Reset() noexcept {
    ringPosition = 0;
    std::fill(frame.begin(), frame.end(), 0.0f);
    for (Ring* ring : {&fineRing, &coarseRing, &bandRing})
        std::fill(ring->values.begin(), ring->values.end(), 0.0f);
}

void SpectralNoveltyDetector::WindowedPowerSpectrum(const float* samples, const AlignedFloats& window,
                                                    const IPP::FFTHolder& fft, uint32_t length,
                                                    float* destination) noexcept {
    const uint32_t bins = length / 2 + 1;
    const uint32_t transform = TransformSize(fft);
    // The two extra floats hold the last complex pair: T points give T/2 + 1 pairs. This scratch
    // and the one in SpectralFlux may both be ownScratch, so their lifetimes must not overlap.
    const PoolScratch scratch(pool, ownScratch, std::max(transform, length) + 2, false);
    float* buffer = scratch.Data();
    SigKit::Mul(samples, window.data(), buffer, length);
    // a length that is no power of two (or a sub-frame of one sample) is zero-padded to the transform's
    if (transform > length) SigKit::Zero(buffer + length, transform - length);
    fft.Forward(buffer, buffer);
    for (uint32_t k = 0; k < bins; ++k)
        destination[k] = buffer[2 * k] * buffer[2 * k] + buffer[2 * k + 1] * buffer[2 * k + 1];
}

void SpectralNoveltyDetector::SmoothAcrossFrequency(float* x) const noexcept {
    const uint32_t last = fineBins - 1;
    // The upward pass spreads energy towards higher bins and the downward pass spreads the result
    // back. Both work in place and rely on the neighbour having been smoothed already.
    for (uint32_t i = 1; i <= last; ++i)
        x[i] = x[i] + smoothing[i] * (x[i - 1] - x[i]);
    for (uint32_t i = last; i-- > 0;)
        x[i] = x[i] + smoothing[i] * (x[i + 1] - x[i]);
}

float SpectralNoveltyDetector::SpectralFlux(Ring& ring, uint32_t centre, uint32_t count) noexcept {
    const uint32_t length = ring.length;
    const PoolScratch scratch(pool, ownScratch, length, true);
    float* difference = scratch.Data();
    for (uint32_t k = 1; k <= count; ++k) {
        // Later frames are added and earlier ones subtracted before the sign is looked at, so
        // opposite changes within a bin cancel. Adding kRingLength keeps the unsigned index from
        // wrapping below zero.
        SigKit::AddInPlace(ring.Slot((centre + k) % kRingLength), difference, length);
        const float* before = ring.Slot((centre + kRingLength - k) % kRingLength);
        SigKit::Sub(difference, before, difference, length);
    }
    double sum = 0.0;
    for (uint32_t i = 0; i < length; ++i)
        sum += difference[i] > 0.0f ? difference[i] : -kFallWeight * difference[i];
    // Dividing by the length gives a mean per bin, so rings of different sizes can be weighed
    // against one another.
    return static_cast<float>(sum / length);
}

float SpectralNoveltyDetector::Analyze(FeatureView samples) noexcept {
    // 1. slide the frame
    uint64_t count = samples.count;
    const float* newest = samples.data;
    if (count > frameLength) {
        newest += count - frameLength;
        count = frameLength;
    }
    const auto fresh = static_cast<uint32_t>(count);
    // The ranges overlap whenever the block is shorter than half the frame. An empty block moves
    // nothing, yet the unchanged frame is still analysed and takes a ring slot.
    SigKit::Move(frame.data() + fresh, frame.data(), frameLength - fresh);
    if (fresh != 0) SigKit::Copy(newest, frame.data() + (frameLength - fresh), fresh);

    // 2–5. the three descriptions of the new frame
    const uint32_t p = ringPosition;
    float* fine = fineRing.Slot(p);
    WindowedPowerSpectrum(frame.data(), fineWindow, fineFft, frameLength, fine);
    // The view points into the ring slot, which is smoothed and compressed after the callback
    // returns. A receiver that needs the raw values later must copy them.
    if (callback) callback({fine, fineBins});
    float* coarse = coarseRing.Slot(p);
    // Centres the sub-frame: with 1024 and 128 samples it starts at sample 448.
    WindowedPowerSpectrum(frame.data() + (frameLength - subFrameLength) / 2, coarseWindow, coarseFft,
                          subFrameLength, coarse);
    float* bands = bandRing.Slot(p);
    for (uint32_t b = 0; b < kBandCount; ++b) {
        // The upper edge is exclusive, so adjacent bands share no bin. Edges clamped to the same
        // bin give an empty band, which reads 0.
        const uint32_t lo = edgeBins[b], hi = edgeBins[b + 1];
        bands[b] = hi > lo ? SigKit::Sum(fine + lo, hi - lo).value_or(0.0f) : 0.0f;
    }

    // 6–7. smooth the fine spectrum, compress all three
    SmoothAcrossFrequency(fine);
    for (Ring* ring : {&fineRing, &coarseRing, &bandRing}) {
        float* slot = ring->Slot(p);
        // The eighth root shrinks level differences: a power of 256 becomes 2.
        for (uint32_t i = 0; i < ring->length; ++i)
            slot[i] = std::pow(slot[i], 0.125f);
    }

    // 8–11. judge the frame H back against its neighbours
    const uint32_t centre = (p + kRingLength - kNeighbours) % kRingLength;
    // With p = 0 the centre is slot 4, the later frames are 5, 6 and 0, and the earlier ones 3, 2
    // and 1. Slot 1 is the oldest and is overwritten by the next call.
    const float fineFlux = SpectralFlux(fineRing, centre, kNeighbours);
    const float coarseFlux = SpectralFlux(coarseRing, centre, 1);
    const float bandFlux = SpectralFlux(bandRing, centre, kNeighbours);
    ringPosition = (p + 1) % kRingLength;
    return 2.0f * (fineFlux + bandFlux + 0.5f * coarseFlux);
}

}  // namespace DSP::FeatureExtraction
