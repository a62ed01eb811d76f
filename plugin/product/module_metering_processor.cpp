/*
 * Gathers audio into fixed blocks and turns each full one into a result borrowed from the
 * delegate's free list. The constructor builds the feature graph and sizes its output buffer, so
 * the audio path writes only into memory that already exists. Push hands full blocks to
 * ProcessBlock, which fills a result and queues it on the produced list for delivery.
 */
#include "plugin/product/module_metering_processor.h"

#include <algorithm>

namespace DSP {

ModuleMeteringProcessor::ModuleMeteringProcessor(ElementImpl& element, const String& name, float sampleRate)
    : meterName(String("%1ModuleMFCC").Arg(name)), delegate(element, meterName) {
    featureProcessor.SetFormat({1, 1, sampleRate, kBlockFrames, kBlockFrames, true});
    featureProcessor.Configure();
    featureProcessor.AddFeature(mfcc);  // the graph becomes power spectrum -> MFCC
    features.assign(featureProcessor.GetResultSize(), 0.0f);
}

void ModuleMeteringProcessor::Push(uint32_t frames, const float* channel, uint64_t sampleOffset) noexcept {
    if (channel == nullptr) return;
    uint32_t done = 0;
    while (done < frames) {
        // With 100-frame pushes the third takes 56 frames to complete the block, then 44 to start
        // the next.
        const uint32_t take = std::min(frames - done, kBlockFrames - blockFill);
        std::copy_n(channel + done, take, block.begin() + blockFill);
        blockFill += take;
        done += take;
        if (blockFill == kBlockFrames) {
            blockFill = 0;
            ProcessBlock(block.data(), sampleOffset);
        }
    }
}

void ModuleMeteringProcessor::ProcessBlock(const float* samples, uint64_t sampleOffset) noexcept {
    // Push fills and empties blocks even when this returns, so block boundaries do not depend on
    // when a client subscribes.
    if (!delegate.IsAudioSideActive() || !delegate.IsEnabled() || delegate.GetSubscriberCount() == 0) return;
    if (!delegate.CountBlock()) return;
    auto& manager = delegate.GetManager();
    // Tested before the features are computed, so an exhausted pool costs no analysis.
    if (manager.freeList.empty() || manager.freeList.back() == nullptr) return;
    ModuleFeaturesResult& result = *manager.freeList.back();
    manager.freeList.pop_back();
    // Results are reused, and the stamp and tag below are conditional, so flags from the previous
    // use must be cleared.
    result.timeValid = false;
    result.tagValid = false;

    const float* const channels[] = {samples};
    featureProcessor.Process(channels, {features.data(), features.size()});
    // Coefficient 0 is left out by the calculator, coefficient 1 here: the values are coefficients 2 … 10.
    const size_t count = std::min(result.values.size(), features.size() - 1);
    // Of 12 features 11 remain after the skipped one, so the nine result slots set the count.
    std::copy_n(features.begin() + 1, count, result.values.begin());

    const ElementHost* host = result.source != nullptr ? result.source->GetElementHost() : nullptr;
    if (host != nullptr) {
        const std::optional<int64_t> transport = host->GetTransportSamplePosition();
        // A transport position of 0 counts as none, and the host's running position is used
        // instead.
        const int64_t position = transport && *transport != 0 ? *transport : host->GetSamplePosition();
        result.time = static_cast<uint64_t>(position) + sampleOffset + host->GetBlockOffset();
        result.timeValid = true;
    }
    if (const auto tag = delegate.GetTag()) {
        result.tag = *tag;
        result.tagValid = true;
    }
    manager.producedList.push_back(&result);  // capacity reserved to the pool size
}

}  // namespace DSP
