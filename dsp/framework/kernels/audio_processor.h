#pragma once

// The small block-processor interface that offline rendering drives: the crossover and the convolvers
// implement it. Prepare and SetMaxBlockSize run while the processor is set up (they may allocate); Process
// and Reset run on the processing thread and never allocate, plan or re-prepare.

namespace DSP {

class AudioProcessor {
public:
    AudioProcessor() = default;
    AudioProcessor(const AudioProcessor&) = delete;
    AudioProcessor& operator=(const AudioProcessor&) = delete;
    virtual ~AudioProcessor() = default;

    /// Stores the channel count, the sample rate and the largest block Process will be given in one
    /// piece. Implementations size their buffers here and call this base version.
    virtual void Prepare(int channels, int sampleRate, int maxBlockSize) {
        this->channels = channels;
        this->sampleRate = sampleRate;
        this->maxBlockSize = maxBlockSize;
    }

    // processing thread

    /// Processes `frames` frames of every prepared channel from `inputs` into `outputs` (null: in place,
    /// into `inputs`). A call larger than the prepared maximum block is processed in pieces of at most that
    /// size: re-preparing here would allocate on the audio path.
    virtual void Process(float** inputs, unsigned frames, float** outputs) noexcept = 0;

    /// Clears the signal state (histories, overlaps) without allocating.
    virtual void Reset() noexcept {}

    /// Prepares again with the stored channels and sample rate and a new maximum block. Allocates.
    virtual void SetMaxBlockSize(int frames) { Prepare(channels, sampleRate, frames); }

    [[nodiscard]] int GetChannels() const noexcept { return channels; }
    [[nodiscard]] int GetSampleRate() const noexcept { return sampleRate; }
    [[nodiscard]] int GetMaxBlockSize() const noexcept { return maxBlockSize; }

protected:
    int maxBlockSize = 0;
    int channels = 0;
    int sampleRate = 0;
};

}  // namespace DSP
