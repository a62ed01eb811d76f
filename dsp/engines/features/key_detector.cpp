/*
 * Turns blocks of samples into a running chroma sum and ranks keys by correlating that sum with
 * two profiles. Accumulate passes each block to the novelty detector, whose callback stores a
 * power spectrum in the ring before the score comes back; a steady block then adds the chroma of
 * the oldest stored spectrum. RankKeys only reads the sum, so it can be asked repeatedly while
 * learning goes on. The ring pointer is the one member handed between threads, through an atomic;
 * without it blocks are still analysed and counted.
 */
#include "dsp/engines/features/key_detector.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/engines/features/pool_scratch.h"
#include "platform/sigkit/stats.h"

namespace DSP::AutoHarmonize {

namespace {

using FeatureExtraction::FeatureView;
using FeatureExtraction::PoolScratch;

// Key profiles at three bins per semitone, bin 0 at the tonic.
constexpr std::array<float, 36> kMajorProfile = {
    0.218226f, 0.181686f, 0.144284f, 0.134477f, 0.143285f, 0.189179f, 0.222958f, 0.188265f, 0.141349f,
    0.128911f, 0.142889f, 0.199168f, 0.238394f, 0.192899f, 0.14441f,  0.128874f, 0.115627f, 0.118689f,
    0.127132f, 0.130049f, 0.170946f, 0.218824f, 0.187567f, 0.133761f, 0.123925f, 0.138815f, 0.180965f,
    0.222236f, 0.193674f, 0.139515f, 0.121791f, 0.12226f,  0.14425f,  0.167054f, 0.170196f, 0.197209f};
constexpr std::array<float, 36> kMinorProfile = {
    0.255068f, 0.203296f, 0.14555f,  0.129134f, 0.127749f, 0.149211f, 0.172977f, 0.166968f, 0.177667f,
    0.19884f,  0.18252f,  0.163009f, 0.14653f,  0.13342f,  0.154129f, 0.177521f, 0.163278f, 0.14345f,
    0.142537f, 0.155213f, 0.205299f, 0.233594f, 0.181042f, 0.1358f,   0.133601f, 0.133829f, 0.13384f,
    0.137713f, 0.140928f, 0.158569f, 0.178759f, 0.164304f, 0.147079f, 0.146993f, 0.161897f, 0.219587f};

// The 36-value table resampled to `length` values by linear interpolation, then scaled to unit norm.
std::vector<float> PrepareProfile(const std::array<float, 36>& table, uint32_t length) {
    // At length 36, x equals k and the table is copied unchanged. At length 72, k = 71 gives x =
    // 35.5, halfway between entry 35 and entry 0: the profile is circular, hence the modulo.
    std::vector<float> profile(length);
    for (uint32_t k = 0; k < length; ++k) {
        const double x = static_cast<double>(k) * 36.0 / length;
        const auto below = static_cast<std::size_t>(std::floor(x));
        const double fraction = x - static_cast<double>(below);
        profile[k] =
            static_cast<float>(table[below % 36] + fraction * (table[(below + 1) % 36] - table[below % 36]));
    }
    // Unit norm keeps major and minor scores comparable, whatever the overall level of each table.
    // A failed or zero norm leaves the values unscaled rather than dividing by zero.
    const float norm = SigKit::NormL2(profile.data(), profile.size()).value_or(0.0f);
    if (norm != 0.0f) {
        for (float& value : profile)
            value /= norm;
    }
    return profile;
}

}  // namespace

KeyDetector::KeyDetector(float sampleRate, uint32_t frameLength, ProcessingMemoryPool* pool,
                         float referenceFrequency)
    : frameLength(frameLength),
      spectrumBins(frameLength / 2 + 1),
      novelty(std::make_unique<FeatureExtraction::SpectralNoveltyDetector>(sampleRate, frameLength,
                                                                           kSubFrames, pool)),
      chroma(FeatureExtraction::ChromaHistogram::Create(kBinsPerSemitone, referenceFrequency)),
      accumulator(12 * kBinsPerSemitone, 0.0),
      majorProfile(PrepareProfile(kMajorProfile, 12 * kBinsPerSemitone)),
      minorProfile(PrepareProfile(kMinorProfile, 12 * kBinsPerSemitone)),
      ringLength((3 * (frameLength / kSubFrames)) / kSubFrames + 1),
      pool(pool),
      ownScratch(ScratchBytes(frameLength, kBinsPerSemitone) / sizeof(float), 0.0f) {
    chroma->Prepare(1, sampleRate, frameLength, frameLength / kSubFrames);
    // RankKeys refills this list on the audio thread; with room for all keys its push_back never
    // reallocates.
    results.reserve(kKeyCount);
    novelty->SetSpectrumCallback([this](FeatureView spectrum) { StoreSpectrum(spectrum); });
}

void KeyDetector::PrepareSpectrumRing() {
    // The ring is never replaced or freed before destruction, so a pointer the audio thread has
    // loaded stays valid.
    if (ringStorage) return;
    ringStorage = std::make_unique<float[]>(static_cast<std::size_t>(ringLength) * spectrumBins);
    // Zeroed by make_unique; the release pairs with the audio thread's acquire before it writes a slot.
    spectra.store(ringStorage.get(), std::memory_order_release);
}

void KeyDetector::StoreSpectrum(FeatureView spectrum) noexcept {
    if (float* ring = spectra.load(std::memory_order_acquire))
        std::copy_n(spectrum.data, std::min<uint64_t>(spectrum.count, spectrumBins), Spectrum(ring, spectrumIndex));
    // Advances even without a ring, so the index is in range whenever one is published.
    spectrumIndex = spectrumIndex + 1 == ringLength ? 0 : spectrumIndex + 1;
}

void KeyDetector::Accumulate(const float* samples, uint32_t count) noexcept {
    // Must come first: the callback stores this block's spectrum and moves spectrumIndex on before
    // the slot is read below. The cast is needed because FeatureView holds a non-const pointer.
    const float score = novelty->Analyze({const_cast<float*>(samples), count});
    const uint32_t bins = chroma->GetBinCount();
    const PoolScratch scratch(pool, ownScratch, bins, true);
    float* buffer = scratch.Data();
    float* ring = spectra.load(std::memory_order_acquire);
    // With K = 193, block 0 fills slot 0 and block 192 fills slot 192; the index then wraps to 0,
    // so block 192 reads the spectrum of block 0. A ring published since the callback ran is still
    // all zeros and adds nothing.
    if (score < kNoveltyLimit && ring != nullptr) {
        // after the store this slot is the oldest: written K − 1 blocks ago
        const FeatureView input{Spectrum(ring, spectrumIndex), spectrumBins};
        chroma->Calculate(nullptr, {&input, 1}, {buffer, bins});
    }
    // Runs for rejected blocks too, which add zeros.
    for (uint32_t k = 0; k < bins; ++k)
        accumulator[k] += buffer[k];
    ++frameCount;
}

std::span<const KeyDetector::KeyCandidate> KeyDetector::RankKeys() noexcept {
    const auto length = static_cast<uint32_t>(accumulator.size());
    const PoolScratch scratch(pool, ownScratch, length, false);
    float* summed = scratch.Data();
    for (uint32_t k = 0; k < length; ++k)
        summed[k] = static_cast<float>(accumulator[k]);
    results.clear();
    // With three bins per semitone h is 1, so each key is tried one bin below, at and above its
    // nominal place, which tolerates a voice tuned up to a third of a semitone off.
    const uint32_t h = (binsPerSemitone - 1) / 2;
    for (uint32_t root = 0; root < 12; ++root) {
        // chroma bin 0 is A, three semitones below C
        const uint32_t centre = ((root + 3) % 12) * binsPerSemitone;
        for (const Mode mode : {Mode::kMajor, Mode::kMinor}) {
            const std::vector<float>& profile = mode == Mode::kMajor ? majorProfile : minorProfile;
            float best = 0.0f;
            bool first = true;
            for (uint32_t d = 0; d <= 2 * h; ++d) {
                // Adding length keeps the unsigned sum from going below zero: for root 9 (A)
                // centre is 0, and d = 0 gives (0 + 36 + 0 − 1) % 36 = 35.
                const uint32_t offset = (centre + length + d - h) % length;
                float match = 0.0f;
                for (uint32_t k = 0; k < length; ++k)
                    match += summed[(offset + k) % length] * profile[k];
                best = first ? match : std::max(best, match);
                first = false;
            }
            // With 0 as its first argument std::max also turns a NaN into 0, which the sort below
            // needs for a valid ordering. Scores are not divided by the frame count, so they grow
            // as learning goes on and compare only within one ranking.
            results.push_back({root, mode, std::max(0.0f, best)});
        }
    }
    std::sort(results.begin(), results.end(),
              [](const KeyCandidate& a, const KeyCandidate& b) { return a.score > b.score; });
    return results;
}

void KeyDetector::Reset() noexcept {
    novelty->Reset();
    std::fill(accumulator.begin(), accumulator.end(), 0.0);
    // Old spectra would otherwise leak into the new key for the next K − 1 blocks. The ring itself
    // stays allocated, so learning can resume at once.
    if (float* ring = spectra.load(std::memory_order_acquire))
        std::fill_n(ring, static_cast<std::size_t>(ringLength) * spectrumBins, 0.0f);
    spectrumIndex = 0;
    frameCount = 0;
}

}  // namespace DSP::AutoHarmonize
