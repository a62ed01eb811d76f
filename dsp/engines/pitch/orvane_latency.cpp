#include "dsp/engines/pitch/orvane_latency.h"

#include <algorithm>
#include <cmath>

namespace DSP::Orvane {

std::int32_t RoundToNearestInt(float x) noexcept {
    return static_cast<std::int32_t>(x < 0.0f ? x - 0.5f : x + 0.5f);
}

float DefaultMaxVoiceDelay(float sampleRate) noexcept {
    return (100.0f + 100.0f) * 0.001f * sampleRate * 1.05f;
}

EngineSizes ComputeEngineSizes(float sampleRate, float maxVoiceDelay) noexcept {
    EngineSizes s;
    s.decimation = sampleRate > 22050.0f ? 4 : 1;
    s.maxVoiceDelay = maxVoiceDelay;
    const float hopSeconds = 0.00056f * sampleRate;
    if (hopSeconds > 8.0f) {
        while (static_cast<float>(s.hop) < hopSeconds)
            s.hop *= 2;
    }
    const std::int32_t base = RoundToNearestInt(0.8f * sampleRate + std::ceil(maxVoiceDelay));
    const std::uint32_t length = static_cast<std::uint32_t>(std::max(0, base)) + kMaxLookaheadHops * s.hop;
    s.historyLength = length / s.hop * s.hop;
    return s;
}

std::uint32_t AnalysisLatency(float sampleRate, float lowestHz, std::uint32_t decimation) noexcept {
    const auto maxLag = static_cast<std::uint32_t>(std::max(0, RoundToNearestInt(sampleRate / lowestHz)));
    const std::uint32_t decimated = maxLag / decimation;
    return (decimation >> 1) * static_cast<std::uint32_t>(static_cast<float>(decimated) * 1.8f);
}

std::uint32_t LookaheadHops(LatencyLimit limit, std::uint32_t maxHops, float sampleRate,
                            std::uint32_t vocalRange, std::uint32_t hop, std::uint32_t decimation) noexcept {
    if (!limit.enabled) return maxHops;
    const std::uint32_t a = AnalysisLatency(sampleRate, kLowestPitch[std::min(vocalRange, 2u)], decimation);
    if (maxHops * hop + a <= limit.samples) return maxHops;
    if (a < limit.samples) return (limit.samples - a) / hop;
    return 0;
}

std::uint32_t LatencyForLimit(LatencyLimit limit, float sampleRate, std::uint32_t vocalRange,
                              std::uint32_t hop, std::uint32_t decimation) noexcept {
    const std::uint32_t a = AnalysisLatency(sampleRate, kLowestPitch[std::min(vocalRange, 2u)], decimation);
    const std::uint32_t sum =
        hop * LookaheadHops(limit, kMaxLookaheadHops, sampleRate, vocalRange, hop, decimation) + a;
    return limit.enabled && limit.samples <= sum ? limit.samples : sum;
}

std::uint32_t MaxLatency(float sampleRate, std::uint32_t hop, std::uint32_t decimation) noexcept {
    return hop * kMaxLookaheadHops + AnalysisLatency(sampleRate, kLowestPitch[0], decimation);
}

}  // namespace DSP::Orvane
