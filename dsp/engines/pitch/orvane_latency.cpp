/*
 * Turns a sample rate into the engine's buffer sizes and a latency that is look-ahead hops plus
 * half an analysis frame. The hop and decimation from ComputeEngineSizes feed the latency
 * functions, which keep no state. LatencyForLimit builds on LookaheadHops, and both take the fixed
 * part from AnalysisLatency.
 */
#include "dsp/engines/pitch/orvane_latency.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace DSP::Orvane {

namespace {

// A hop past a second at the highest rate a host offers is no engine anyone runs: the bound keeps the
// doubling loop finite whatever the rate.
constexpr std::uint64_t kMaxHop = std::uint64_t{1} << 20;

std::uint32_t ToUint32(std::uint64_t value) noexcept {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

}  // namespace

std::int32_t RoundToNearestInt(float x) noexcept {
    // Saturates: NaN is 0 and a value beyond the 32-bit range is its nearest end.
    const float rounded = x < 0.0f ? x - 0.5f : x + 0.5f;
    // Must precede the cast: NaN fails both range comparisons below, and converting it to an
    // integer is undefined.
    if (!(rounded == rounded)) return 0;
    // Compares with 2^31 because a float cannot hold INT32_MAX exactly.
    if (rounded >= 2147483648.0f) return INT32_MAX;
    if (rounded <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(rounded);
}

std::uint32_t SaturatingUnsigned(float x) noexcept {
    if (!(x > 0.0f)) return 0;  // NaN too
    if (x >= 4294967296.0f) return UINT32_MAX;
    return static_cast<std::uint32_t>(x);
}

float DefaultMaxVoiceDelay(float sampleRate) noexcept {
    return (100.0f + 100.0f) * 0.001f * sampleRate * 1.05f;
}

EngineSizes ComputeEngineSizes(float sampleRate, float maxVoiceDelay) noexcept {
    EngineSizes s;
    s.decimation = sampleRate > 22050.0f ? 4 : 1;
    s.maxVoiceDelay = maxVoiceDelay;
    // Counted in samples, despite the name: 26.88 at 48000 Hz, so the hop doubles from 8 through
    // 16 to 32.
    const float hopSeconds = 0.00056f * sampleRate;
    std::uint64_t hop = s.hop;
    if (hopSeconds > 8.0f) {
        while (hop < kMaxHop && static_cast<float>(hop) < hopSeconds)
            hop *= 2;
    }
    s.hop = static_cast<std::uint32_t>(hop);
    const std::int32_t base = RoundToNearestInt(0.8f * sampleRate + std::ceil(maxVoiceDelay));
    // A negative base is clamped before widening, otherwise it would become a huge unsigned
    // length.
    const std::uint64_t length = static_cast<std::uint64_t>(std::max(0, base)) + kMaxLookaheadHops * hop;
    // A whole number of hops, also where the 32-bit length saturates.
    s.historyLength = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, UINT32_MAX) / hop * hop);
    return s;
}

// At 48000 Hz, 45 Hz and decimation 4, the lag 1067 becomes 266, the frame 478 and the result 2 ×
// 478 = 956. With decimation 1 the shift gives 0, so there is no analysis latency.
std::uint32_t AnalysisLatency(float sampleRate, float lowestHz, std::uint32_t decimation) noexcept {
    const auto maxLag = static_cast<std::uint32_t>(std::max(0, RoundToNearestInt(sampleRate / lowestHz)));
    const std::uint32_t decimated = maxLag / std::max(1u, decimation);
    const std::uint64_t frame = SaturatingUnsigned(static_cast<float>(decimated) * 1.8f);
    return ToUint32(std::uint64_t{decimation >> 1} * frame);
}

std::uint32_t LookaheadHops(LatencyLimit limit, std::uint32_t maxHops, float sampleRate,
                            std::uint32_t vocalRange, std::uint32_t hop, std::uint32_t decimation) noexcept {
    if (!limit.enabled) return maxHops;
    // Range indices above 2 use the last entry.
    const std::uint32_t a = AnalysisLatency(sampleRate, kLowestPitch[std::min(vocalRange, 2u)], decimation);
    if (std::uint64_t{maxHops} * hop + a <= limit.samples) return maxHops;
    // Whole hops that fit after the analysis part: with a limit of 2000, hop 32 and a = 956, 1044
    // / 32 gives 32. The hop must not be zero.
    if (a < limit.samples) return (limit.samples - a) / hop;
    return 0;
}

std::uint32_t LatencyForLimit(LatencyLimit limit, float sampleRate, std::uint32_t vocalRange,
                              std::uint32_t hop, std::uint32_t decimation) noexcept {
    const std::uint32_t a = AnalysisLatency(sampleRate, kLowestPitch[std::min(vocalRange, 2u)], decimation);
    const std::uint32_t sum = ToUint32(
        std::uint64_t{hop} * LookaheadHops(limit, kMaxLookaheadHops, sampleRate, vocalRange, hop, decimation) + a);
    // Hops round down, so a limit of 2000 reports 32 × 32 + 956 = 1980. A limit of 500 leaves no
    // hops and is itself returned, below the 956.
    return limit.enabled && limit.samples <= sum ? limit.samples : sum;
}

std::uint32_t MaxLatency(float sampleRate, std::uint32_t hop, std::uint32_t decimation) noexcept {
    // The lowest pitch has the longest lag, so entry 0 bounds the other ranges.
    return ToUint32(std::uint64_t{hop} * kMaxLookaheadHops + AnalysisLatency(sampleRate, kLowestPitch[0], decimation));
}

}  // namespace DSP::Orvane
