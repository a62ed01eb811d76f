#pragma once

// Learns the key of a voice: per analysis block it asks a spectral novelty detector whether the sound is
// steady, sums the chroma of steady frames, and on request ranks the 24 keys (12 roots, major and minor) by
// how well the summed chroma matches a key profile.
//
// The chroma of a frame is taken from a ring of the novelty detector's power spectra, K slots long with
// K = (3 × (n/8)) / 8 + 1 (193 for n = 4096): after each block it reads the slot written K − 1 blocks
// earlier, not the newest one.
//
// Construction allocates all but the ring; Accumulate, RankKeys and Reset run on the audio thread and take
// their scratch from the host's processing memory pool (ScratchBytes), allocating nothing. The ring grows
// with the square of the rate (1.6 MB at 44.1 kHz, 400 MB at 768 kHz) and is needed only while a key is
// learnt, so PrepareSpectrumRing allocates it off the audio thread when learning is first switched on and
// publishes it to the audio thread; until then the detector hears no steady frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dsp/engines/features/chroma_histogram.h"
#include "dsp/engines/features/spectral_novelty_detector.h"
#include "dsp/framework/elements/element_host.h"

namespace DSP::AutoHarmonize {

class KeyDetector {
public:
    static constexpr uint32_t kSubFrames = 8;
    static constexpr uint32_t kBinsPerSemitone = 3;
    static constexpr uint32_t kKeyCount = 24;
    /// Frames whose novelty reaches this are not steady enough to count.
    static constexpr float kNoveltyLimit = 0.5f;

    enum class Mode : uint32_t { kMajor = 1, kMinor = 2 };

    struct KeyCandidate {
        uint32_t root = 0;  // pitch class of the tonic, 0 = C
        Mode mode = Mode::kMajor;
        float score = 0.0f;
    };

    /// The analysis frame for a sample rate: the smallest power of two from 8 up that covers 65.1 ms
    /// (2048 at 22.05 kHz, 4096 at 44.1 and 48 kHz, 8192 at 88.2 and 96 kHz).
    [[nodiscard]] static constexpr uint32_t FrameLengthForRate(float sampleRate) noexcept {
        uint32_t n = 8;
        while (0.0651f * sampleRate > static_cast<float>(n) && n < (1u << 30))
            n *= 2;
        return n;
    }

    /// Scratch bytes one call takes from the pool, for frames of n samples and `binsPerSemitone`.
    [[nodiscard]] static constexpr uint32_t ScratchBytes(uint32_t n, uint32_t binsPerSemitone) noexcept {
        const uint32_t spectrum = 2 * (n / 2 + 1);
        return 4 * ((spectrum > 24 ? spectrum : 24) + 12 * binsPerSemitone);
    }

    /// Analysis frames of `frameLength` n samples (a power of two of at least 64), fed n/8 samples at a
    /// time. `pool` (not owned, may be null) gives the per-call scratch. Allocates.
    KeyDetector(float sampleRate, uint32_t frameLength, ProcessingMemoryPool* pool, float referenceFrequency);
    // The novelty detector's callback holds this object's address.
    KeyDetector(const KeyDetector&) = delete;
    KeyDetector& operator=(const KeyDetector&) = delete;

    /// Allocates the spectrum ring, once; later calls do nothing. Not on the audio thread; safe while it
    /// runs Accumulate or Reset.
    void PrepareSpectrumRing();

    // audio thread

    /// One block of n/8 new samples.
    void Accumulate(const float* samples, uint32_t count) noexcept;
    /// All 24 keys, best first (equal scores in any order); every score is 0 before the first steady frame.
    /// Valid until the next call.
    [[nodiscard]] std::span<const KeyCandidate> RankKeys() noexcept;
    /// Forgets everything learnt.
    void Reset() noexcept;

    // queries

    [[nodiscard]] uint64_t GetFrameCount() const noexcept { return frameCount; }
    [[nodiscard]] uint32_t GetBlockLength() const noexcept { return frameLength / kSubFrames; }
    [[nodiscard]] uint32_t GetSpectrumRingLength() const noexcept { return ringLength; }
    [[nodiscard]] bool HasSpectrumRing() const noexcept {
        return spectra.load(std::memory_order_acquire) != nullptr;
    }
    [[nodiscard]] std::span<const double> GetAccumulator() const noexcept { return accumulator; }

private:
    void StoreSpectrum(FeatureExtraction::FeatureView spectrum) noexcept;
    [[nodiscard]] float* Spectrum(float* ring, uint32_t index) const noexcept {
        return ring + static_cast<std::size_t>(index) * spectrumBins;
    }

    uint32_t frameLength;
    uint32_t spectrumBins;  // n/2 + 1
    uint32_t binsPerSemitone = kBinsPerSemitone;
    std::unique_ptr<FeatureExtraction::SpectralNoveltyDetector> novelty;
    std::unique_ptr<FeatureExtraction::ChromaHistogram> chroma;
    std::vector<double> accumulator;  // 12 × bins per semitone
    std::vector<float> majorProfile, minorProfile;
    std::vector<KeyCandidate> results;  // 24 reserved
    uint64_t frameCount = 0;
    uint32_t ringLength;         // K
    std::unique_ptr<float[]> ringStorage;  // K spectra of n/2 + 1 floats, once prepared
    std::atomic<float*> spectra{nullptr};  // ringStorage as the audio thread sees it
    uint32_t spectrumIndex = 0;  // the slot written next
    ProcessingMemoryPool* pool;
    std::vector<float> ownScratch;  // serves without a pool
};

}  // namespace DSP::AutoHarmonize
