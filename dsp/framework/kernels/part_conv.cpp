/*
 * Convolves by multiplying block spectra with the spectra of response partitions and
 * overlap-adding the results. Plan cuts the response into a chain of stages, each with twice the
 * block of the one before, and sizes every buffer, so that processing only reuses them. Process
 * cuts a call at block ends and ProcessChunk does the work: it transforms the block so far, adds
 * the older blocks' products, outputs, and mixes in the tail that the next stage computed earlier.
 * Once two blocks are collected they go to that next stage. The chain head also drives the last
 * stage's pending products through Advance.
 */
#include "dsp/framework/kernels/part_conv.h"

#include <algorithm>
#include <bit>

#include "platform/sigkit/complex.h"
#include "platform/sigkit/fft.h"
#include "platform/sigkit/vector.h"

PartConv::PartConv() {
    maxBlockSize = kDefaultBlockSize;
}

PartConv::~PartConv() = default;

void PartConv::Prepare(int channelCount, int rate, int maxBlock) {
    // An unplanned convolver goes on to plan even when the values are unchanged.
    if (channelCount == channels && rate == sampleRate && maxBlock == maxBlockSize && planned) {
        Reset();
        return;
    }
    AudioProcessor::Prepare(channelCount, rate, maxBlock);
    Plan();
}

// The arguments are checked before anything is stored, so a refusal keeps the old responses. True
// means the copies were taken, not that a plan exists: without channels Plan returns early, and
// the responses wait for Prepare.
bool PartConv::SetImpulseResponse(const float* const* irs, std::uint32_t length, std::uint32_t count) {
    if (irs == nullptr || length == 0 || count == 0) return false;
    if (std::any_of(irs, irs + count, [](const float* ir) { return ir == nullptr; })) return false;
    responses.resize(count);
    for (std::uint32_t r = 0; r < count; ++r)
        responses[r].assign(irs[r], irs[r] + length);
    irLength = length;
    Plan();
    return true;
}

// Passed down the chain because a sharer's later stages read from the matching later stages here.
void PartConv::KeepInputSpectra(bool keep) noexcept {
    keepSpectra = keep;
    if (next) next->KeepInputSpectra(keep);
}

int PartConv::GetStageCount() const noexcept {
    if (!planned) return 0;
    return 1 + (next ? next->GetStageCount() : 0);
}

void PartConv::Plan() {
    // Cleared first, so that each early return below leaves a stage that outputs silence.
    planned = false;
    next.reset();
    fft.reset();
    partitionSize = partitionCount = fftSize = 0;
    if (channels <= 0 || maxBlockSize <= 0 || irLength == 0) return;
    block = static_cast<std::uint32_t>(maxBlockSize);
    const std::uint64_t b = block;
    headLength = irLength;
    // A later stage sees its input only in whole blocks of twice this one: from two blocks in, its
    // output is due no earlier than the collection it waits for completes.
    if (4 * b <= kHeadLimit && irLength > 4 * b) {
        auto stage = std::make_unique<PartConv>();
        // Must be set before the stage plans: it decides whether pending is sized and keeps the
        // stage from looking for a last stage of its own.
        stage->chainHead = false;
        // This only stores the format, as the stage has no response yet. SetImpulseResponse below
        // does the planning, which may split off a further stage in the same way. With a block of
        // 1024 and 10000 taps, this stage keeps 2048 taps; the next, with block 2048, gets 7952
        // and does not split, since that is not above 8192.
        stage->Prepare(channels, sampleRate, static_cast<int>(2 * block));
        std::vector<const float*> rest;
        for (const Buffer& ir : responses)
            rest.push_back(ir.data() + 2 * block);
        (void)stage->SetImpulseResponse(rest.data(), irLength - 2 * block,
                                        static_cast<std::uint32_t>(rest.size()));
        stage->keepSpectra = keepSpectra;
        next = std::move(stage);
        headLength = 2 * block;
    }
    // A partition is shorter than the block only when the whole response is, and then there is
    // just one. With several partitions, their spacing therefore equals the block, which the delay
    // line relies on. A block and partition of 480 need 960 samples, so N becomes 1024.
    partitionSize = std::min(block, headLength);
    const std::uint64_t n = std::bit_ceil(b + partitionSize);
    if (n > (std::uint64_t{1} << SigKit::kMaxFftOrder)) {
        next.reset();
        partitionSize = 0;
        return;
    }
    partitionCount = (headLength + partitionSize - 1) / partitionSize;
    fftSize = static_cast<std::uint32_t>(n);
    fft = std::make_unique<IPP::FFTImpl<IPP::FFTState_Float, float>>(fftSize);

    const std::size_t spectrumLength = fftSize + 2;
    time.assign(fftSize, 0.0f);
    product.assign(spectrumLength, 0.0f);
    partitionSpectra.resize(responses.size());
    for (std::size_t r = 0; r < responses.size(); ++r) {
        partitionSpectra[r].assign(partitionCount * spectrumLength, 0.0f);
        for (std::uint32_t j = 0; j < partitionCount; ++j) {
            const std::uint32_t start = j * partitionSize;
            // The last partition may be partly filled: 1000 taps in partitions of 480 give 480,
            // 480 and 40, with zeros up to N.
            const std::uint32_t taps = std::min(partitionSize, headLength - start);
            SigKit::Copy(responses[r].data() + start, time.data(), taps);
            SigKit::Zero(time.data() + taps, fftSize - taps);
            fft->Forward(time.data(), partitionSpectra[r].data() + j * spectrumLength);
        }
    }
    const auto c = static_cast<std::size_t>(channels);
    auto size = [c](std::vector<Buffer>& buffers, std::size_t length) {
        buffers.resize(c);
        for (Buffer& buffer : buffers)
            buffer.assign(length, 0.0f);
    };
    size(blockInputs, block);
    size(spectra, spectrumLength);
    size(delayLines, partitionCount * spectrumLength);
    size(overlaps, fftSize);
    size(pending, chainHead ? 0 : spectrumLength);
    size(collectors, next ? 2 * b : 0);
    size(tails, next ? 2 * b : 0);
    collectorPointers.resize(c);
    tailPointers.resize(c);
    // These pointers stay valid until the next Plan, the only place that resizes the buffers.
    for (std::size_t ch = 0; ch < c; ++ch) {
        collectorPointers[ch] = collectors[ch].data();
        tailPointers[ch] = tails[ch].data();
    }
    lastStage = nullptr;
    // The chain was rebuilt above, so the head has to find its last stage again.
    if (chainHead && next) {
        lastStage = next.get();
        while (lastStage->next)
            lastStage = lastStage->next.get();
    }
    planned = true;
    Reset();
}

// The whole chain restarts together, which keeps headFrames aligned with the last stage's block.
// Progress restarts at 1 because partition 0 belongs to the current block, not to an older one.
// The scratch buffers are left alone, as they are written before each use.
void PartConv::Reset() noexcept {
    for (auto* buffers : {&blockInputs, &spectra, &delayLines, &overlaps, &collectors, &tails, &pending})
        for (Buffer& buffer : *buffers)
            SigKit::Zero(buffer.data(), buffer.size());
    position = 0;
    collected = 0;
    delayPosition = 0;
    chunkCount = 0;
    headFrames = 0;
    progress = 1;
    olderBlocksAdded = false;
    if (next) next->Reset();
}

void PartConv::Process(float** inputs, unsigned frames, float** outputs) noexcept {
    float** out = outputs != nullptr ? outputs : inputs;
    if (!planned) {
        for (int ch = 0; ch < channels; ++ch)
            SigKit::Zero(out[ch], frames);
        return;
    }
    for (std::uint32_t done = 0; done < frames;) {
        // With a block of 512, position 500 and 600 frames, the chunks are 12, 512 and 76.
        const std::uint32_t chunk = std::min(frames - done, block - position);
        ProcessChunk(inputs, done, chunk, out);
        done += chunk;
    }
}

const float* PartConv::SharedSpectrum(std::uint32_t channel) const noexcept {
    const PartConv* keeper = sharedFrom;
    // The keeper ran the whole call first: its spectrum is this chunk's only when this is its last chunk.
    if (keeper == nullptr || !keeper->keepSpectra || !keeper->planned || keeper->block != block ||
        keeper->fftSize != fftSize || channel >= keeper->spectra.size() ||
        keeper->chunkCount != chunkCount + 1)
        return nullptr;
    return keeper->spectra[channel].data();
}

// Runs at most once per block, when a chunk first ends inside it. The older blocks are already
// whole, so their full N-sample result can go into the overlap at once and later chunks of the
// block just read it.
void PartConv::AddOlderBlocks() noexcept {
    if (partitionCount < 2) return;
    const std::size_t spectrumLength = fftSize + 2;
    const std::uint32_t bins = fftSize / 2 + 1;
    for (std::size_t ch = 0; ch < blockInputs.size(); ++ch) {
        const float* ir = partitionSpectra[std::min(ch, partitionSpectra.size() - 1)].data();
        const float* delayLine = delayLines[ch].data();
        SigKit::Zero(product.data(), spectrumLength);
        // Block −j times partition j starts at this block's first sample (P equals the block here).
        for (std::uint32_t j = 1; j < partitionCount; ++j)
            SigKit::ComplexAddProduct(ir + j * spectrumLength,
                                      delayLine + (delayPosition + j) % partitionCount * spectrumLength,
                                      product.data(), bins);
        fft->Inverse(product.data(), time.data());
        SigKit::AddInPlace(time.data(), overlaps[ch].data(), fftSize);
    }
}

// Progress carries over between calls, so each product is added once per block, and a target
// already reached does nothing. The delay line must not move while a block's products are being
// gathered.
void PartConv::Advance(std::uint32_t target) noexcept {
    const std::size_t spectrumLength = fftSize + 2;
    const std::uint32_t bins = fftSize / 2 + 1;
    for (; progress < std::min(target, partitionCount); ++progress)
        for (std::size_t ch = 0; ch < pending.size(); ++ch)
            SigKit::ComplexAddProduct(
                partitionSpectra[std::min(ch, partitionSpectra.size() - 1)].data() +
                    progress * spectrumLength,
                delayLines[ch].data() + (delayPosition + progress) % partitionCount * spectrumLength,
                pending[ch].data(), bins);
}

void PartConv::ProcessChunk(float* const* inputs, std::uint32_t offset, std::uint32_t frames,
                            float* const* outputs) noexcept {
    const std::size_t spectrumLength = fftSize + 2;
    const std::uint32_t bins = fftSize / 2 + 1;
    const bool completes = position + frames == block;
    // Outputs inside a block need the older blocks before the block is whole; a whole block in one
    // chunk takes them in the same inverse transform.
    if (!completes && !olderBlocksAdded) {
        AddOlderBlocks();
        olderBlocksAdded = true;
    }
    // A stage the chain made gets whole blocks only: what its head has not spread yet is done now.
    const bool spread = !chainHead;
    // The last stage has usually done part of this already. Stages between the head and the last
    // are not advanced from outside, but they hold two partitions, so one older product is left
    // for here.
    if (spread) Advance(partitionCount);
    for (std::size_t ch = 0; ch < blockInputs.size(); ++ch) {
        float* blockInput = blockInputs[ch].data();
        // Copied before anything is written: the output may be the input.
        SigKit::Copy(inputs[ch] + offset, blockInput + position, frames);
        if (next) SigKit::Copy(inputs[ch] + offset, collectors[ch].data() + collected, frames);
        const float* spectrum = SharedSpectrum(static_cast<std::uint32_t>(ch));
        if (spectrum == nullptr) {
            // Samples not yet received are zero in blockInput, so this transforms the block so
            // far, padded to N.
            SigKit::Copy(blockInput, time.data(), block);
            SigKit::Zero(time.data() + block, fftSize - block);
            fft->Forward(time.data(), spectra[ch].data());
            spectrum = spectra[ch].data();
        }
        const float* ir = partitionSpectra[std::min(ch, partitionSpectra.size() - 1)].data();
        float* delayLine = delayLines[ch].data();
        SigKit::ComplexMul(ir, spectrum, product.data(), bins);
        // Pending now holds all the older products, so one inverse transform covers them and the
        // current block. It is cleared for the next block's products.
        if (spread) {
            SigKit::AddInPlace(pending[ch].data(), product.data(), spectrumLength);
            SigKit::Zero(pending[ch].data(), spectrumLength);
        } else if (completes && !olderBlocksAdded)
            for (std::uint32_t j = 1; j < partitionCount; ++j)
                SigKit::ComplexAddProduct(ir + j * spectrumLength,
                                          delayLine + (delayPosition + j) % partitionCount * spectrumLength,
                                          product.data(), bins);
        fft->Inverse(product.data(), time.data());
        float* overlap = overlaps[ch].data();
        float* out = outputs[ch] + offset;
        // Only a whole block may enter the overlap and the delay line. Samples before position
        // were output by earlier chunks and drop out with the shift. The spectrum is copied
        // because its buffer, own or the keeper's, is overwritten by the next transform.
        if (completes) {
            SigKit::AddInPlace(time.data(), overlap, fftSize);
            SigKit::Copy(overlap + position, out, frames);
            SigKit::Copy(spectrum, delayLine + delayPosition * spectrumLength, spectrumLength);
            SigKit::Move(overlap + block, overlap, fftSize - block);
            SigKit::Zero(overlap + fftSize - block, block);
            SigKit::Zero(blockInput, block);
        } else {
            // The block so far is causal: its product is exact up to the chunk's end.
            SigKit::Add(overlap + position, time.data() + position, out, frames);
        }
        // The tail was computed when the previous two blocks were complete, so it is ready for the
        // samples being output now.
        if (next) SigKit::AddInPlace(tails[ch].data() + collected, out, frames);
    }
    ++chunkCount;
    position += frames;
    if (completes) {
        position = 0;
        progress = 1;
        olderBlocksAdded = false;
        // Stepping back one slot turns the block just stored into block −1: with 4 partitions, a
        // block stored in slot 0 moves the position to 3, and (3 + 1) % 4 finds it again.
        delayPosition = (delayPosition + partitionCount - 1) % partitionCount;
    }
    if (next) {
        collected += frames;
        // With a block of 256, inputs 0 to 511 are now collected. The next stage's response starts
        // at tap 512, so its first output is due at sample 512. The old tail has been fully read
        // and can be overwritten.
        if (collected == 2 * block) {
            // The next stage's input block is complete; its output is due from the next sample on.
            next->sharedFrom = sharedFrom != nullptr ? sharedFrom->next.get() : nullptr;
            next->Process(collectorPointers.data(), 2 * block, tailPointers.data());
            collected = 0;
        }
    }
    if (lastStage != nullptr) {
        // The last stage's older products, in proportion to the frames of its block that have passed.
        const std::uint32_t lastBlock = lastStage->block;
        // Runs after the hand-over above, so that at a block end the last stage has already taken
        // its products and restarted.
        headFrames = (headFrames + frames) % lastBlock;
        const std::uint64_t older = lastStage->partitionCount - 1;
        // With 4 partitions and a block of 2048, 1024 frames give 1 + 3 · 1024 / 2048 = 2, so
        // partition 1 is done. As headFrames stays below the block, the oldest partition is always
        // left for the block end.
        lastStage->Advance(static_cast<std::uint32_t>(1 + older * headFrames / lastBlock));
    }
}
