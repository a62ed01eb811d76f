/*
 * Snaps frequencies to pitches by working in logarithms, where a semitone is a constant step. The
 * base constructor derives C0 and the octave-0 table from the reference. The chromatic path rounds
 * to a semitone number and reads that table, while the custom path folds the input into one octave
 * and searches sorted degrees. CreateScale picks the class and Construct places it in allocator or
 * heap memory; DestroyScale needs the same allocator to give it back.
 */
#include "dsp/engines/harmony/musical_scale.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dsp/engines/harmony/fast_math.h"

namespace MIDI {

namespace {

// ln that stays finite near 0, so that log-domain distances never meet −inf.
float SafeLn(float x) noexcept {
    return std::fabs(x) < 1e-36f ? -1e35f : std::log(x);
}

constexpr float kSemitonesPerNeper = 17.31234f;  // 12 / ln 2 in single precision
constexpr float kLog2E = 1.442695f;

}  // namespace

MusicalScale::MusicalScale(uint32_t key, float referenceFrequency, Util::Allocator* allocator)
    : Util::HasAllocator(allocator), key(key), referenceFrequency(referenceFrequency) {
    // A4 is 4.75 octaves above C0.
    const double c0 = std::pow(2.0, -4.75) * static_cast<double>(referenceFrequency);
    c0Frequency = static_cast<float>(c0);
    lnC0 = SafeLn(c0Frequency);
    for (uint32_t i = 0; i < kPitchClasses; ++i)
        pitchClassFrequencies[i] = static_cast<float>(c0 * std::pow(2.0, static_cast<double>(i) / 12.0));
}

float MusicalScale::NoteFrequency(uint32_t pitchClass, int32_t octave) const noexcept {
    if (pitchClass >= kPitchClasses) return 0.0f;
    return DSP::AutoHarmonize::ScaleByPowerOfTwo(pitchClassFrequencies[pitchClass], octave);
}

uint32_t MusicalScale::SemitoneNumber(float frequency) const noexcept {
    // With a 440 Hz reference, 445 Hz lies 57.196 semitones above C0; adding 0.5 and truncating
    // gives 57. The clamp comes first because converting a negative float such as −3 to an
    // unsigned integer is undefined.
    const float semitones = std::max(0.0f, (SafeLn(frequency) - lnC0) * kSemitonesPerNeper);
    return static_cast<uint32_t>(semitones + 0.5f);
}

std::optional<Note> MusicalScale::FrequencyToNote(float frequency) const noexcept {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(frequency >= 15.0f && frequency <= 48000.0f)) return std::nullopt;
    const uint32_t n = SemitoneNumber(frequency);
    return Note{n % kPitchClasses, static_cast<int32_t>(n / kPitchClasses)};
}

float ChromaticScale::QuantizeFrequency(float frequency) const noexcept {
    // Infinity has to leave here: its logarithm is infinite and has no semitone number to convert
    // to.
    if (!std::isfinite(frequency)) return frequency;
    if (frequency <= 0.0f) return PitchClassFrequency(0);
    const uint32_t n = SemitoneNumber(frequency);
    return DSP::AutoHarmonize::ScaleByPowerOfTwo(PitchClassFrequency(n % kPitchClasses),
                                                 static_cast<int32_t>(n / kPitchClasses));
}

CustomScale::CustomScale(uint32_t root, std::span<const float> intervals, float referenceFrequency,
                         Util::Allocator* allocator)
    : MusicalScale(root, referenceFrequency, allocator),
      degrees(Detail::ScaleVectorAllocator<float>(GetAllocator())),
      logDegrees(Detail::ScaleVectorAllocator<float>(GetAllocator())) {
    const uint32_t rootClass = root % kPitchClasses;
    degrees.reserve(intervals.size() + 2);
    const float rootFrequency = 2.0f * PitchClassFrequency(rootClass);  // the root in octave 1
    degrees.push_back(rootFrequency);
    mask[rootClass] = true;
    for (const float interval : intervals) {
        float degree = std::pow(1.0594631f, interval) * rootFrequency;
        while (degree < rootFrequency)
            degree *= 2.0f;
        const auto semitones = static_cast<int64_t>(std::lround(interval));
        // The remainder of a negative sum is negative in C++, hence the added 12: root 0 with
        // interval −1 gives −1, then 11.
        mask[static_cast<std::size_t>(((static_cast<int64_t>(root) + semitones) % 12 + 12) % 12)] = true;
        degrees.push_back(degree);
    }
    degrees.push_back(2.0f * rootFrequency);  // the octave lets notes just below the next root snap up
    // QuantizeFrequency relies on the ascending order for its early exit and on degrees[0] being
    // the root.
    std::sort(degrees.begin(), degrees.end());
    logDegrees.reserve(degrees.size());
    for (const float degree : degrees)
        logDegrees.push_back(SafeLn(degree));
}

float CustomScale::QuantizeFrequency(float frequency) const noexcept {
    if (!std::isfinite(frequency) || frequency <= 0.0f) return frequency;
    // With only G in the scale the degrees are about 49 and 98 Hz. 300 Hz is 2.61 octaves above
    // 49, so the factor is 4 and the folded value 75 Hz; in logarithms that is nearer to 98 (0.27)
    // than to 49 (0.43), and 4 × 98 gives 392 Hz.
    const float octaves = SafeLn(frequency / degrees[0]) * kLog2E;
    // Floor rather than truncation serves inputs below the root: 20 Hz in C major gives −0.71, so
    // −1, and 20 / 0.5 = 40 Hz lies between 32.7 and 65.4.
    const float octaveFactor = std::pow(2.0f, static_cast<float>(static_cast<int32_t>(std::floor(octaves))));
    const float lnFrequency = SafeLn(frequency / octaveFactor);
    std::size_t best = 0;
    float bestDistance = std::fabs(lnFrequency - logDegrees[0]);
    for (std::size_t i = 1; i < logDegrees.size(); ++i) {
        const float distance = std::fabs(lnFrequency - logDegrees[i]);
        // Over sorted degrees the distance falls and then grows, so the first increase ends the
        // search.
        if (distance > bestDistance) break;
        best = i;  // on equal distances the higher degree wins
        bestDistance = distance;
    }
    return octaveFactor * degrees[best];
}

namespace {

template <class Scale, class... Args>
CreatedScale Construct(Util::Allocator* allocator, Args&&... args) noexcept {
    const uint32_t bytes = sizeof(Scale);
    // Declared outside the try so that the handler can release the block when the constructor
    // throws, as it does when a vector inside the scale gets no memory.
    void* memory = nullptr;
    try {
        memory = allocator != nullptr ? allocator->Allocate(bytes) : ::operator new(bytes);
        if (memory == nullptr) return {};
        return {new (memory) Scale(std::forward<Args>(args)..., allocator), bytes};
    } catch (...) {
        if (allocator != nullptr)
            allocator->Free(memory);
        else
            ::operator delete(memory);
        return {};
    }
}

}  // namespace

CreatedScale CreateScale(uint32_t type, uint32_t key, float referenceFrequency, Util::Allocator* allocator,
                         const bool* mask) noexcept {
    if (type > 3 || key >= MusicalScale::kPitchClasses) return {};
    switch (static_cast<ScaleType>(type)) {
        case ScaleType::kChromatic:
            return Construct<ChromaticScale>(allocator, key, referenceFrequency);
        case ScaleType::kMajor:
            return Construct<MajorScale>(allocator, key, referenceFrequency);
        case ScaleType::kMinor:
            return Construct<MinorScale>(allocator, key, referenceFrequency);
        case ScaleType::kCustom: {
            if (mask == nullptr) return {};
            const bool* first = std::find(mask, mask + MusicalScale::kPitchClasses, true);
            if (first == mask + MusicalScale::kPitchClasses) return Construct<EmptyScale>(allocator);
            const auto root = static_cast<uint32_t>(first - mask);
            std::array<float, MusicalScale::kPitchClasses - 1> intervals{};
            std::size_t count = 0;
            for (uint32_t k = 1; k < MusicalScale::kPitchClasses; ++k) {
                // A mask of D, F♯ and A has root 2 and yields intervals 4 and 7. The root is the
                // lowest set class, so indices that wrap past 11 meet only clear flags.
                if (mask[(root + k) % MusicalScale::kPitchClasses])
                    intervals[count++] = static_cast<float>(k);
            }
            return Construct<CustomScale>(allocator, root, std::span<const float>(intervals.data(), count),
                                          referenceFrequency);
        }
    }
    return {};
}

void DestroyScale(MusicalScale* scale, Util::Allocator* allocator) noexcept {
    if (scale == nullptr) return;
    // The destructor goes first, since the vectors inside the object still have to return their
    // own blocks.
    scale->~MusicalScale();
    if (allocator != nullptr)
        allocator->Free(scale);
    else
        ::operator delete(scale);
}

}  // namespace MIDI
