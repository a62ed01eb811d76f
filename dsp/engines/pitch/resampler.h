#pragma once

// Reads a ring of samples at fractional positions through a Kaiser-windowed sinc bank of P phases (4096
// for the granular synthesizers). Design runs at construction of its owner (it allocates); the reads run on
// the audio thread, read-only, and allocate nothing.
//
// A position x reads phase m = ⌊(u − ⌊u⌋)·P⌋ with u = x + ½/P (the nearest phase) and the ring samples
// s[⌊u⌋ − offset + i] for i < taps(m), wrapping around the ring's ends.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dsp/framework/kernels/instruction_set.h"
#include "platform/sigkit/memory.h"

namespace DSP {

class Resampler {
public:
    struct Record {
        std::int32_t offset = 0;
        std::span<const float> coefficients;  // within the bank's taps
    };

    struct DesignParameters {
        std::uint32_t phases = 4096;
        std::uint32_t length = 0;
        bool useLength = true;  // false: 16 × phases + 1 taps
        float cutoff = 1.0f;    // fraction of the input Nyquist frequency
        float beta = 12.0f;     // Kaiser window
    };

    struct Bank {
        Bank() = default;
        // The records point into the taps, which a move keeps where they are and a copy would not.
        Bank(Bank&&) noexcept = default;
        Bank& operator=(Bank&&) noexcept = default;
        Bank(const Bank&) = delete;
        Bank& operator=(const Bank&) = delete;

        std::uint32_t phases = 0;
        std::vector<Record> records;  // phases + 1
        // Every record's coefficients: in phase order, or with rowStride set, phase k of 1 … P − 1 at
        // k × rowStride (64-byte aligned) and phases 0 and P after them. Built into the engine for the
        // shared banks, else designedTaps.
        std::span<const float> taps;
        std::vector<float, SigKit::AlignedAllocator<float>> designedTaps;
        std::uint32_t rowStride = 0;
        std::int32_t leftExtent = 0;   // input samples the filter reaches before a read position
        std::int32_t rightExtent = 0;  // … and after it
    };

    /// Runs are read with `instructions` (the same samples on any supported set; an unsupported one falls
    /// back to SSE2).
    explicit Resampler(std::int32_t phaseCount = 4096, InstructionSet instructions = FastestInstructionSet())
        : phaseCount(phaseCount),
          wide(instructions == InstructionSet::kAvx2 && IsSupported(InstructionSet::kAvx2)) {}

    /// Designs the bank for `halfWidth` input samples each side, reading at outputRate / inputRate (a
    /// ratio above 1 widens the filter and lowers its cut-off). A non-positive argument changes nothing.
    /// Allocates.
    void Design(float halfWidth, float outputRate, float inputRate);
    /// What Design asks of DesignBank for `phaseCount` phases; none for a non-positive argument.
    [[nodiscard]] static std::optional<DesignParameters> ParametersFor(std::int32_t phaseCount,
                                                                       float halfWidth, float outputRate,
                                                                       float inputRate);
    /// The windowed-sinc prototype split into phases + 1 records, on the taps built into the engine when
    /// there are some for these parameters (the same values). Allocates.
    [[nodiscard]] static Bank DesignBank(const DesignParameters& parameters);
    /// The bank of `firstHalf` (DesignPrototype's), or its records over `laidOut`, taps already laid out
    /// as this lays them (then firstHalf is not read). An empty bank when either has the wrong size.
    [[nodiscard]] static Bank LayOutBank(const DesignParameters& parameters, std::span<const float> firstHalf,
                                         std::span<const float> laidOut);
    /// The first half of the scaled, windowed-sinc prototype (its centre last): the prototype mirrors about
    /// its centre bit for bit. Allocates.
    [[nodiscard]] static std::vector<float> DesignPrototype(const DesignParameters& parameters);

    // audio thread

    /// `count` samples of each of `channelCount` rings of `ringLength` at start + (firstIndex + k) × speed,
    /// wrapped into the ring. Positions come from the index, never from a running sum, so a run read in
    /// pieces gives the same samples as one read whole.
    void ReadRun(const float* const* input, std::uint32_t channelCount, std::uint32_t ringLength,
                 double start, float* const* output, std::uint32_t count, double speed,
                 std::uint64_t firstIndex = 0) const noexcept;
    /// One sample at `position` (any real; wrapped into the ring).
    [[nodiscard]] float ReadOne(double position, const float* ring, std::uint32_t ringLength) const noexcept;
    /// Phase record `phase` applied at integer position `position`, wrapping the ring where needed.
    [[nodiscard]] float DotProductWrapped(std::int64_t position, std::uint32_t phase, const float* ring,
                                          std::uint32_t ringLength) const noexcept;
    /// Σ a[i] b[i] in single precision over four-lane accumulators (sixteen lanes from 16 values on).
    [[nodiscard]] static float DotProduct(std::uint32_t count, const float* a, const float* b) noexcept;

    [[nodiscard]] std::uint32_t GetPhases() const noexcept { return bank.phases; }
    [[nodiscard]] const Bank& GetBank() const noexcept { return bank; }
    [[nodiscard]] std::uint32_t GetPrototypeLength() const noexcept { return prototypeLength; }
    /// Taps of phase 0, the longest record.
    [[nodiscard]] std::uint32_t GetCentreTaps() const noexcept {
        return bank.records.empty() ? 0
                                    : static_cast<std::uint32_t>(bank.records.front().coefficients.size());
    }

private:
    struct Split {
        std::int64_t integer;
        std::uint32_t phase;
    };
    [[nodiscard]] Split Locate(double position) const noexcept;
    /// Reads the inner phases from the bank's rows when it has laid them out so.
    void LayRows();
    /// Whether every read of the run lies inside the ring, unwrapped.
    [[nodiscard]] bool RunInside(std::uint32_t ringLength, double start, std::uint32_t count, double speed,
                                 std::uint64_t firstIndex) const noexcept;
    /// Output k of every channel at `s`, which RunInside has found unwrapped.
    template <bool kWide>
    [[gnu::always_inline]] void ReadInside(Split s, const float* const* input, std::uint32_t channelCount,
                                           float* const* output, std::uint32_t k) const noexcept;
    /// The run position by position, each wrapped into the ring.
    [[gnu::always_inline]] void ReadWrapped(const float* const* input, std::uint32_t channelCount,
                                            std::uint32_t ringLength, double start, float* const* output,
                                            std::uint32_t count, double speed,
                                            std::uint64_t firstIndex) const noexcept;
    void ReadRunBaseline(const float* const* input, std::uint32_t channelCount, std::uint32_t ringLength,
                         double start, float* const* output, std::uint32_t count, double speed,
                         std::uint64_t firstIndex) const noexcept;
    [[gnu::target("avx2")]] void ReadRunAvx2(const float* const* input, std::uint32_t channelCount,
                                             std::uint32_t ringLength, double start, float* const* output,
                                             std::uint32_t count, double speed,
                                             std::uint64_t firstIndex) const noexcept;

    std::int32_t phaseCount;
    bool wide;  // AVX2 runs
    std::uint32_t prototypeLength = 0;
    Bank bank;
    double halfPhase = 0.0;  // 0.5 / phases, the rounding to the nearest phase, divided once per design
    // The bank's rows of inner phases (null when their offsets or tap counts differ), so that a read
    // finds its taps at phase × rowStride without going through its record.
    const float* rows = nullptr;
    std::uint32_t rowStride = 0;
    std::uint32_t rowTaps = 0;
    std::int32_t rowOffset = 0;
};

}  // namespace DSP
