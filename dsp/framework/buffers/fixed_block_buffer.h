#pragma once

// Collects a stream of host blocks of any size into analysis blocks of a fixed length. Every hop frames,
// once a whole block is there, the callback gets a view of the last blockLength frames of every channel;
// what a host block leaves over stays for the next push. Hop equal to the block length gives blocks that do
// not overlap; a smaller hop gives overlapping ones.
//
// The constructor allocates (preparing side); Push and Reset never do (audio thread).

#include <algorithm>
#include <cstdint>

#include "dsp/framework/buffers/multichannel_buffer.h"
#include "dsp/framework/buffers/multichannel_buffer_view.h"

namespace DSP {

class FixedBlockBuffer {
public:
    struct Options {
        /// Frames between the starts of two blocks, 1 to the block length.
        uint32_t hop = 0;
    };

    /// Blocks of blockLength (at least 1) frames of numChannels channels, one every blockLength frames.
    FixedBlockBuffer(uint32_t numChannels, uint32_t blockLength)
        : FixedBlockBuffer(numChannels, blockLength, Options{blockLength}) {}
    /// A hop of 0 or beyond the block length is taken as the block length. Throws std::bad_alloc past
    /// kMaxChannels channels.
    FixedBlockBuffer(uint32_t numChannels, uint32_t blockLength, Options options)
        : blockLength(std::max(blockLength, 1u)),
          hop(options.hop == 0 || options.hop > this->blockLength ? this->blockLength : options.hop),
          block(numChannels, this->blockLength),
          blockView(block.View()) {}
    // The view points into this object's block.
    FixedBlockBuffer(const FixedBlockBuffer&) = delete;
    FixedBlockBuffer& operator=(const FixedBlockBuffer&) = delete;

    // audio thread

    /// Copies the input's frames in; calls onBlock(MultichannelBufferView<const float>) for every block
    /// completed. Channels beyond the buffer's are ignored, missing ones read as silence.
    template <class Callback>
    void Push(const MultichannelBufferView<const float>& input, Callback&& onBlock) {
        uint32_t done = 0;
        const uint32_t frames = input.GetNumFrames();
        while (done < frames) {
            const uint32_t take = std::min(frames - done, blockLength - filled);
            for (uint32_t c = 0; c < block.GetNumChannels(); ++c) {
                float* target = block.GetChannel(c) + filled;
                const float* source = c < input.GetNumChannels() ? input.GetSpan(c).data : nullptr;
                if (source != nullptr)
                    std::copy_n(source + done, take, target);
                else
                    std::fill_n(target, take, 0.0f);
            }
            filled += take;
            done += take;
            if (filled == blockLength) {
                onBlock(blockView);
                Advance();
            }
        }
    }
    /// Forgets the collected frames: the next block starts with the next pushed frame.
    void Reset() noexcept {
        block.Clear();
        filled = 0;
    }

    [[nodiscard]] uint32_t GetBlockLength() const noexcept { return blockLength; }
    [[nodiscard]] uint32_t GetHop() const noexcept { return hop; }
    [[nodiscard]] uint32_t GetNumChannels() const noexcept { return block.GetNumChannels(); }
    /// Frames collected towards the next block.
    [[nodiscard]] uint32_t GetFilled() const noexcept { return filled; }

private:
    // Keeps the overlap (the last blockLength - hop frames) at the front for the next block.
    void Advance() noexcept {
        const uint32_t keep = blockLength - hop;
        for (uint32_t c = 0; c < block.GetNumChannels(); ++c) {
            float* samples = block.GetChannel(c);
            std::copy(samples + hop, samples + blockLength, samples);
        }
        filled = keep;
    }

    uint32_t blockLength;
    uint32_t hop;
    MultichannelBuffer block;
    MultichannelBufferView<const float> blockView;
    uint32_t filled = 0;  // frames of the next block already there, below blockLength
};

}  // namespace DSP
