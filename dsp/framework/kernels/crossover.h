#pragma once

// A three-band linear-phase crossover: two band filters designed by frequency sampling and convolved
// without latency, and a third band that is the input delayed by the filters' latency minus the other
// two, so that the bands always sum to the delayed input. Offline rendering splits audio with it at a
// region's lower and upper frequency.
//
// Prepare and Configure allocate and plan (set-up thread); Process, ProcessInto and Reset run on the
// processing thread and never allocate or re-prepare: a call longer than the prepared block is split.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dsp/framework/kernels/audio_processor.h"
#include "dsp/framework/kernels/conv.h"
#include "dsp/framework/kernels/fir.h"
#include "dsp/framework/kernels/part_conv.h"
#include "dsp/framework/kernels/part_conv_no_lock.h"
#include "platform/sigkit/memory.h"

class Crossover final : public DSP::AudioProcessor {
public:
    static constexpr int kBandCount = 3;
    static constexpr std::uint32_t kMaxFilterLength = 1'000'000;

    /// How bands 0 and 1 are convolved: a zero-latency partitioned convolver each (non-uniform, or staged
    /// with the second band taking the first band's input spectra), or one overlap-save convolver holding
    /// both filters.
    enum class BandConvolver { PartConvNoLock, PartConv, Conv };

    /// One band, no latency; the designer is ready for filters of 1024 and 2048 taps.
    Crossover();

    /// Stores the three values and sizes the input copy and the per-call pointers; a configured crossover
    /// whose channel count or block size changes is configured again for them.
    void Prepare(int channels, int sampleRate, int maxBlockSize) override;

    /// Takes effect at the next Configure.
    void SetBandConvolver(BandConvolver kind) noexcept { bandConvolver = kind; }

    /// Designs bands split at the two `frequencies` (Hz, floored at 0.001, taken in rising order) for
    /// `filterLength` taps at `sampleRate`: `sharpness` 1 gives steps whose transition comes from the
    /// Kaiser window of parameter `beta` alone, lower values widen raised-cosine edges. Loads the filters,
    /// sizes the delay line and resets. Changes nothing and returns false for a filter length outside
    /// 2 … 1,000,000, a count of frequencies other than two, or a non-finite or non-positive rate or
    /// non-finite frequency. A filter length that is no power of two cannot be designed: its bands stay
    /// silent and the last band carries the whole delayed input.
    [[nodiscard]] bool Configure(std::uint32_t filterLength, std::span<const float> frequencies,
                                 float sampleRate, float sharpness, double beta);

    // processing thread

    /// Band b of channel c goes to outputs[c] + b·frames (each output holds 3·frames samples); null
    /// outputs: in place, into the inputs, which then must hold 3·frames. Unconfigured, the input is copied.
    void Process(float** inputs, unsigned frames, float** outputs) noexcept override;
    /// Band b of channel c goes to bandOutputs[b][c] + offset. Unconfigured, band 0 receives the input and
    /// the others nothing.
    void ProcessInto(const float* const* inputs, unsigned frames,
                     const std::array<float* const*, 3>& bandOutputs, unsigned offset) noexcept;
    /// Clears the convolvers and the delay line.
    void Reset() noexcept override;

    /// Samples by which every band lags the input: filter length / 2 − 1 once configured, else 0.
    [[nodiscard]] int GetLatency() const noexcept { return latency; }
    [[nodiscard]] int GetBandCount() const noexcept { return bandCount; }
    /// The designed taps of band 0 or 1.
    [[nodiscard]] std::span<const float> GetBandTaps(int band) const noexcept { return bandTaps[band]; }

private:
    using Buffer = std::vector<float, SigKit::AlignedAllocator<float>>;

    struct Settings {
        std::uint32_t filterLength = 0;
        std::array<float, 2> frequencies{};
        float sampleRate = 0.0f;
        float sharpness = 0.0f;
        double beta = 0.0;
    };

    void Build(const Settings& settings);
    /// Splits the inputs into the pointers of `bands`, piece by piece.
    void Split(const float* const* inputs, unsigned frames) noexcept;
    /// Splits `frames` frames (at most the prepared block) of the inputs into the pointers of `bands`,
    /// starting at `offset`.
    void SplitPiece(const float* const* inputs, unsigned frames, unsigned offset) noexcept;

    std::shared_ptr<Fir> designer;
    BandConvolver bandConvolver = BandConvolver::PartConvNoLock;
    int bandCount = 1;
    int latency = 0;
    bool configured = false;
    Settings settings;
    std::array<std::vector<float>, 2> bandTaps;
    std::array<std::shared_ptr<DSP::PartConvNoLock>, 2> partitioned;
    std::array<std::shared_ptr<PartConv>, 2> staged;
    std::unique_ptr<DSP::Conv<float>> overlapSave;

    std::vector<Buffer> inputCopy;   // per channel, one piece; outputs may overwrite the input
    std::vector<Buffer> delayLines;  // per channel, a power-of-two ring of more than `latency` samples
    std::uint32_t delayMask = 0;
    std::uint32_t delayWrite = 0;
    std::vector<float*> bands;         // band b of channel c at [b · channels + c], set per call
    std::vector<float*> pieceOutputs;  // the same, advanced to the current piece
    std::vector<float*> pieceInputs;
};
