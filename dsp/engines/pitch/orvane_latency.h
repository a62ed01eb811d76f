#pragma once

// The pitch engine's sizes and latency, from its rate alone: decimation, hop, history length and the
// look-ahead the analysis can afford under a latency limit. Kept apart from the element so that the
// numbers can be checked for every rate without building one. All arithmetic is single precision and
// integer, as the element reports it; lengths are summed in 64 bits and saturate, so that no rate, however
// absurd, wraps a size or loops for ever.

#include <cstdint>

namespace DSP::Orvane {

struct LatencyLimit {
    std::uint32_t samples = 0;
    bool enabled = false;

    bool operator==(const LatencyLimit&) const = default;
};

/// Lowest and highest pitch (Hz) of "Bass", "Tenor/Alto", "Soprano".
inline constexpr float kLowestPitch[3] = {45.0f, 100.0f, 170.0f};
inline constexpr float kHighestPitch[3] = {650.0f, 900.0f, 1200.0f};
inline constexpr std::uint32_t kMaxLookaheadHops = 64;

struct EngineSizes {
    std::uint32_t decimation = 1;  // 4 above 22050 Hz
    std::uint32_t hop = 8;         // N: input samples per analysis frame
    std::uint32_t historyLength = 0;
    float maxVoiceDelay = 0.0f;
};

/// round(x) with halves away from zero, in single precision; NaN gives 0, the range's ends saturate.
[[nodiscard]] std::int32_t RoundToNearestInt(float x) noexcept;
/// trunc(x) as an unsigned count: 0 for NaN and below 0, the largest value above the range.
[[nodiscard]] std::uint32_t SaturatingUnsigned(float x) noexcept;

/// The sizes for `sampleRate` and a largest voice delay (samples).
[[nodiscard]] EngineSizes ComputeEngineSizes(float sampleRate, float maxVoiceDelay) noexcept;
/// (100 + 100) ms × 1.05 in samples: the harmony generator's largest voice delay.
[[nodiscard]] float DefaultMaxVoiceDelay(float sampleRate) noexcept;

/// A = (d >> 1) × trunc(trunc(round(rate / lowest) / d) × 1.8): half the analysis frame, in input samples.
[[nodiscard]] std::uint32_t AnalysisLatency(float sampleRate, float lowestHz,
                                            std::uint32_t decimation) noexcept;
/// Hops of look-ahead under `limit`: 64 without a limit.
[[nodiscard]] std::uint32_t LookaheadHops(LatencyLimit limit, std::uint32_t maxHops, float sampleRate,
                                          std::uint32_t vocalRange, std::uint32_t hop,
                                          std::uint32_t decimation) noexcept;
/// N × hops + A, or the limit when it is enabled and not above that.
[[nodiscard]] std::uint32_t LatencyForLimit(LatencyLimit limit, float sampleRate, std::uint32_t vocalRange,
                                            std::uint32_t hop, std::uint32_t decimation) noexcept;
/// The largest latency at `sampleRate`, whatever the parameters: the "Bass" range without a limit.
[[nodiscard]] std::uint32_t MaxLatency(float sampleRate, std::uint32_t hop,
                                       std::uint32_t decimation) noexcept;

}  // namespace DSP::Orvane
