#pragma once

// Musical scales for the harmony voices: which pitch classes belong to a key and scale, and the snapping of
// a frequency onto the scale. Scales are immutable; a change of key, type, mask or reference pitch makes a
// new one. CreateScale can take the object's memory from an allocator (the harmony voices use a fixed pool,
// so a rebuild on the audio thread touches no heap). Any thread may use a scale once it is built.

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "vnbase/util/allocator.h"

namespace MIDI {

namespace Detail {

/// A standard allocator over a Util::Allocator, for the vectors inside a scale.
template <class T>
class ScaleVectorAllocator {
public:
    using value_type = T;

    explicit ScaleVectorAllocator(Util::Allocator& source) noexcept : source(&source) {}
    template <class U>
    ScaleVectorAllocator(const ScaleVectorAllocator<U>& other) noexcept : source(other.source) {}

    [[nodiscard]] T* allocate(std::size_t count) {
        void* piece = source->Allocate(static_cast<uint32_t>(count * sizeof(T)));
        if (piece == nullptr) throw std::bad_alloc();
        return static_cast<T*>(piece);
    }
    void deallocate(T* piece, std::size_t) noexcept { source->Free(piece); }

    template <class U>
    bool operator==(const ScaleVectorAllocator<U>& other) const noexcept {
        return source == other.source;
    }

    Util::Allocator* source;
};

}  // namespace Detail

/// A note: pitch class 0 … 11 (0 = C) and octave (octave 0 starts at C0).
struct Note {
    uint32_t pitchClass = 0;
    int32_t octave = 0;
    bool operator==(const Note&) const = default;
};

class MusicalScale : public Util::HasAllocator {
public:
    static constexpr uint32_t kPitchClasses = 12;

    /// Key 0 … 11; reference = the frequency of A4 in Hz. `allocator` (not owned) serves the scale's
    /// vectors; null makes the scale own a heap allocator.
    MusicalScale(uint32_t key, float referenceFrequency, Util::Allocator* allocator);
    // A scale may live in memory its creator manages: copies would not know where theirs came from.
    MusicalScale(const MusicalScale&) = delete;
    MusicalScale& operator=(const MusicalScale&) = delete;
    ~MusicalScale() override = default;

    /// `frequency` snapped onto the scale.
    [[nodiscard]] virtual float QuantizeFrequency(float frequency) const noexcept = 0;
    /// Whether pitch class `pitchClass` belongs to the scale (false from 12 on).
    [[nodiscard]] virtual bool ContainsNote(uint32_t pitchClass) const noexcept = 0;

    /// 2^octave × the pitch class's frequency in octave 0; 0 for a pitch class above 11.
    [[nodiscard]] float NoteFrequency(uint32_t pitchClass, int32_t octave) const noexcept;
    /// The nearest equal-tempered note (ties go up) for 15 … 48000 Hz; none outside that range.
    [[nodiscard]] std::optional<Note> FrequencyToNote(float frequency) const noexcept;

    [[nodiscard]] uint32_t GetKey() const noexcept { return key; }
    [[nodiscard]] float GetReferenceFrequency() const noexcept { return referenceFrequency; }
    [[nodiscard]] float GetC0Frequency() const noexcept { return c0Frequency; }

protected:
    /// Semitones above C0, rounded to nearest; 0 for anything at or below C0.
    [[nodiscard]] uint32_t SemitoneNumber(float frequency) const noexcept;
    [[nodiscard]] float PitchClassFrequency(uint32_t pitchClass) const noexcept {
        return pitchClassFrequencies[pitchClass];
    }

private:
    uint32_t key;
    float referenceFrequency;
    float c0Frequency;  // 2^(−4.75) × reference: 16.3516 Hz for 440
    float lnC0;
    std::array<float, kPitchClasses> pitchClassFrequencies{};  // octave 0
};

/// Every semitone.
class ChromaticScale final : public MusicalScale {
public:
    ChromaticScale(uint32_t key, float referenceFrequency, Util::Allocator* allocator)
        : MusicalScale(key, referenceFrequency, allocator) {}

    /// The nearest equal-tempered semitone (ties go up); C0 at and below C0 (0 Hz included); a value that is
    /// not finite comes back unchanged.
    [[nodiscard]] float QuantizeFrequency(float frequency) const noexcept override;
    [[nodiscard]] bool ContainsNote(uint32_t) const noexcept override { return true; }
};

/// The root and the degrees at the given intervals (semitones above the root).
class CustomScale : public MusicalScale {
public:
    CustomScale(uint32_t root, std::span<const float> intervals, float referenceFrequency,
                Util::Allocator* allocator);

    /// The nearest degree in log frequency (on equal distances the higher one; the octave above the last
    /// degree is a degree too). 0 Hz gives 0; a negative value or one that is not finite comes back
    /// unchanged.
    [[nodiscard]] float QuantizeFrequency(float frequency) const noexcept override;
    [[nodiscard]] bool ContainsNote(uint32_t pitchClass) const noexcept override {
        return pitchClass < kPitchClasses && mask[pitchClass];
    }

private:
    using Floats = std::vector<float, Detail::ScaleVectorAllocator<float>>;

    Floats degrees;     // ascending, from the root in octave 1 to the root an octave above
    Floats logDegrees;  // natural logarithms of degrees
    std::array<bool, kPitchClasses> mask{};
};

class MajorScale final : public CustomScale {
public:
    static constexpr std::array<float, 6> kIntervals = {2, 4, 5, 7, 9, 11};
    MajorScale(uint32_t key, float referenceFrequency, Util::Allocator* allocator)
        : CustomScale(key, kIntervals, referenceFrequency, allocator) {}
};

class MinorScale final : public CustomScale {
public:
    static constexpr std::array<float, 6> kIntervals = {2, 3, 5, 7, 8, 10};
    MinorScale(uint32_t key, float referenceFrequency, Util::Allocator* allocator)
        : CustomScale(key, kIntervals, referenceFrequency, allocator) {}
};

/// No notes: frequencies pass unchanged.
class EmptyScale final : public MusicalScale {
public:
    explicit EmptyScale(Util::Allocator* allocator) : MusicalScale(0, 440.0f, allocator) {}
    [[nodiscard]] float QuantizeFrequency(float frequency) const noexcept override { return frequency; }
    [[nodiscard]] bool ContainsNote(uint32_t) const noexcept override { return false; }
};

/// The scale types of CreateScale.
enum class ScaleType : uint32_t { kChromatic = 0, kMajor = 1, kMinor = 2, kCustom = 3 };

struct CreatedScale {
    MusicalScale* scale = nullptr;
    uint32_t bytes = 0;  // size of the object; 0 without one
};

/// Builds the scale of `type` (0 … 3, as ScaleType) in `key` 0 … 11. Type 3 builds from `mask` (12 flags):
/// its first set pitch class is the root and the key is not used; all clear gives an EmptyScale; a null
/// mask gives none. A type above 3 or a key above 11 gives none. The object's memory comes from
/// `allocator` when one is given (which then serves the scale's vectors too), else from operator new.
/// Never throws: a failed allocation gives none as well. End the scale with DestroyScale.
[[nodiscard]] CreatedScale CreateScale(uint32_t type, uint32_t key, float referenceFrequency,
                                       Util::Allocator* allocator, const bool* mask) noexcept;

/// Runs the destructor of a scale from CreateScale and returns its memory to `allocator`, the one it was
/// created with (null: operator delete). Null is ignored.
void DestroyScale(MusicalScale* scale, Util::Allocator* allocator) noexcept;

}  // namespace MIDI
