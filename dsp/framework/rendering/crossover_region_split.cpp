/*
 * Narrows each block to the region's band for the element, then rebuilds the full signal from what
 * the element returns. Split leaves delayed copies of the source and of its middle band in member
 * buffers, and Rejoin reads them, so each Split needs its Rejoin, with the same frame count,
 * before the next Split. The buffers are sized in the constructor, so a call may carry at most
 * maxBlockSize frames.
 */
#include "dsp/framework/rendering/crossover_region_split.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace DSP {
namespace {

constexpr float kSharpness = 1.0f;
constexpr double kKaiserBeta = 15.0;

}  // namespace

CrossoverRegionSplit::Bands::Bands(std::uint32_t channels, std::uint32_t frames)
    : buffers{MultichannelSampleBuffer(channels, frames), MultichannelSampleBuffer(channels, frames),
              MultichannelSampleBuffer(channels, frames)} {}

std::array<float* const*, 3> CrossoverRegionSplit::Bands::Pointers() noexcept {
    return {buffers[0].GetPointers(), buffers[1].GetPointers(), buffers[2].GetPointers()};
}

CrossoverRegionSplit::CrossoverRegionSplit(const Settings& settings)
    : channels(settings.channels),
      sourceBands(settings.channels, settings.maxBlockSize),
      changeBands(settings.channels, settings.maxBlockSize),
      delayedBand(settings.channels, settings.maxBlockSize),
      delayedSource(settings.channels, settings.maxBlockSize) {
    const std::uint32_t filterLength = std::min(settings.filterLength, kMaxFilterLength);
    const std::array<float, 2> frequencies{settings.lowHz, settings.highHz};
    const auto rate = static_cast<int>(std::lround(settings.sampleRate));
    for (Crossover* crossover : {&sourceCrossover, &changeCrossover}) {
        crossover->Prepare(static_cast<int>(channels), rate, static_cast<int>(settings.maxBlockSize));
        (void)crossover->Configure(filterLength, frequencies, settings.sampleRate, kSharpness, kKaiserBeta);
    }
    const auto crossoverLatency = static_cast<std::uint32_t>(sourceCrossover.GetLatency());
    // Both crossovers are configured alike, so one latency stands for both. With 1024 taps each
    // lags 511 frames, giving 1022; an element latency of 100 makes the source delay 1122, while
    // GetLatency() still answers 1022.
    latency = 2 * crossoverLatency;
    bandDelays = MakeDelays(channels, settings.elementLatency);
    sourceDelays = MakeDelays(channels, latency + settings.elementLatency);
}

void CrossoverRegionSplit::Split(std::uint32_t frames, float* const* block) noexcept {
    sourceCrossover.ProcessInto(block, frames, sourceBands.Pointers(), 0);
    for (std::uint32_t c = 0; c < channels; ++c) {
        const float* band = sourceBands.buffers[1].GetChannel(c);
        // This has to read block before the copy below replaces the source with the band.
        sourceDelays[c].Process({block[c], frames}, {delayedSource.GetChannel(c), frames});
        bandDelays[c].Process({band, frames}, {delayedBand.GetChannel(c), frames});
        std::copy_n(band, frames, block[c]);
    }
}

void CrossoverRegionSplit::Rejoin(std::uint32_t frames, float* const* block) noexcept {
    for (std::uint32_t c = 0; c < channels; ++c) {
        // Where the band holds 0.8 and the element halves it, block becomes 0.4 − 0.8 = −0.4, and
        // a source of 0.8 plus that change ends at 0.4.
        const float* band = delayedBand.GetChannel(c);
        for (std::uint32_t i = 0; i < frames; ++i)
            block[c][i] -= band[i];
    }
    changeCrossover.ProcessInto(block, frames, changeBands.Pointers(), 0);
    for (std::uint32_t c = 0; c < channels; ++c) {
        const float* source = delayedSource.GetChannel(c);
        const float* change = changeBands.buffers[1].GetChannel(c);
        for (std::uint32_t i = 0; i < frames; ++i)
            block[c][i] = source[i] + change[i];
    }
}

}  // namespace DSP
