#pragma once

// Zero-latency convolution of several channels with one or more impulse responses, built as a chain of
// stages: each stage convolves the head of its response with uniform partitions of its block size and hands
// the rest, from two blocks in, to a next stage of twice the block size that sees the input in whole blocks
// of its own. Channel c is convolved with response min(c, count − 1).
//
// The chain head spreads the last stage's products of older blocks over its own calls, in proportion to
// their frames, so that the last stage's block end costs one transform pair instead of all its partitions.
//
// Calls of any size keep zero latency: a call that ends inside a block convolves the block so far with the
// first partition (one extra transform pair of the stage's FFT size per such call); a call longer than the
// prepared block is processed in pieces. Nothing is re-prepared while processing.
//
// Prepare, SetMaxBlockSize, SetImpulseResponse and the sharing set-up allocate and plan (set-up thread);
// Process and Reset run on the processing thread and never allocate. One thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/framework/kernels/audio_processor.h"
#include "dsp/framework/kernels/fft_state.h"
#include "platform/sigkit/memory.h"

class PartConv final : public DSP::AudioProcessor {
public:
    static constexpr int kDefaultBlockSize = 4096;
    /// A stage splits off a next stage only while four of its blocks fit in this many samples.
    static constexpr std::uint64_t kHeadLimit = 8192;

    /// No channels and no response yet (silent); the block size is kDefaultBlockSize.
    PartConv();
    PartConv(const PartConv&) = delete;
    PartConv& operator=(const PartConv&) = delete;
    ~PartConv() override;

    /// Plans the chain for the channels and block (the sample rate is only kept). The same three values
    /// again only reset. A channel count or block of 0 or less, or a block too large to transform, leaves
    /// the convolver unplanned: it then outputs silence.
    void Prepare(int channels, int sampleRate, int maxBlockSize) override;

    /// Copies `count` responses of `length` samples and plans for them. False, changing nothing, for a
    /// null pointer, a count or length of 0. Throws std::bad_alloc.
    [[nodiscard]] bool SetImpulseResponse(const float* const* responses, std::uint32_t length,
                                          std::uint32_t count);

    /// Keeps the spectra of this convolver's input blocks for convolvers that use them (see UseSpectraOf).
    void KeepInputSpectra(bool keep) noexcept;
    /// Takes the input spectra from `keeper` (null: transforms its own) instead of transforming the same
    /// input again. Both must be fed the same input and the keeper must process each call first; wherever
    /// the two plans differ (block, FFT size, channels) or the two are out of step, this convolver
    /// transforms its own. The keeper must outlive its use here.
    void UseSpectraOf(const PartConv* keeper) noexcept { sharedFrom = keeper; }

    // processing thread

    /// Convolves `frames` frames of each channel from `inputs` into `outputs` (null: in place).
    void Process(float** inputs, unsigned frames, float** outputs) noexcept override;
    /// Clears inputs, overlaps and delay lines of the whole chain.
    void Reset() noexcept override;

    [[nodiscard]] std::uint32_t GetImpulseResponseLength() const noexcept { return irLength; }
    /// The number of stages in the chain (0 while unplanned).
    [[nodiscard]] int GetStageCount() const noexcept;
    /// This stage's partition size and count.
    [[nodiscard]] std::uint32_t GetPartitionSize() const noexcept { return partitionSize; }
    [[nodiscard]] std::uint32_t GetPartitionCount() const noexcept { return partitionCount; }

private:
    using Buffer = std::vector<float, SigKit::AlignedAllocator<float>>;

    void Plan();
    /// The spectrum of channel c's current block: the keeper's when it is in step with this stage.
    [[nodiscard]] const float* SharedSpectrum(std::uint32_t channel) const noexcept;
    /// Convolves `frames` frames (not crossing a block end) of every channel at `offset`.
    void ProcessChunk(float* const* inputs, std::uint32_t offset, std::uint32_t frames,
                      float* const* outputs) noexcept;
    /// Adds the older blocks' products with partitions 1 … K − 1 of every channel into its overlap.
    void AddOlderBlocks() noexcept;
    /// Accumulates the older blocks' products up to partition `target` − 1 into the pending spectra.
    void Advance(std::uint32_t target) noexcept;

    std::vector<Buffer> responses;  // R copies of irLength samples
    std::uint32_t irLength = 0;
    bool keepSpectra = false;
    const PartConv* sharedFrom = nullptr;

    // plan
    bool planned = false;
    std::uint32_t block = 0;
    std::uint32_t headLength = 0;
    std::uint32_t partitionSize = 0;   // P
    std::uint32_t partitionCount = 0;  // K
    std::uint32_t fftSize = 0;         // N ≥ block + P: a block times a partition never wraps
    std::unique_ptr<IPP::FFTImpl<IPP::FFTState_Float, float>> fft;
    std::vector<Buffer> partitionSpectra;  // per response, K spectra of N + 2 floats
    std::unique_ptr<PartConv> next;        // convolves the response from two blocks in

    // spreading: a stage the chain made is driven by the chain head
    bool chainHead = true;
    PartConv* lastStage = nullptr;  // head only, when the chain has more than one stage
    std::uint32_t headFrames = 0;   // head only: frames into the last stage's current block
    std::vector<Buffer> pending;    // later stages, per channel: older blocks' products so far
    std::uint32_t progress = 1;     // the next partition to accumulate into `pending`

    // signal state
    std::vector<Buffer> blockInputs;  // per channel, the current block so far, zero beyond
    std::vector<Buffer> spectra;      // per channel, the spectrum of the current block (kept for sharers)
    std::vector<Buffer> delayLines;   // per channel, K block spectra; slot position + j holds block −j
    std::vector<Buffer> overlaps;     // per channel, N samples from the current block's start
    std::vector<Buffer> collectors;   // per channel, 2·block input samples for the next stage
    std::vector<Buffer> tails;        // per channel, the next stage's 2·block output samples
    std::vector<float*> collectorPointers, tailPointers;
    Buffer product;               // N + 2 floats
    Buffer time;                  // N samples
    std::uint32_t position = 0;   // within the current block
    std::uint32_t collected = 0;  // within the next stage's block
    std::uint32_t delayPosition = 0;
    std::uint64_t chunkCount = 0;   // since the last reset: tells a sharer whether it is in step
    bool olderBlocksAdded = false;  // partitions 1 … K − 1 are in the overlap already for this block
};
