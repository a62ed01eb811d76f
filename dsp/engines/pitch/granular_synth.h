#pragma once

// The pitch engine's re-synthesis interface. A synthesizer reads the engine's input ring (C channels of N
// frames, written one frame per input sample), is driven one input sample at a time by Analyze and
// renders a whole block of every voice with Synthesize. Fractional reads go through linear interpolation
// (quality 0) or one of two shared polyphase resamplers (half-widths 3 and 8 input samples).
//
// Construction allocates; every other operation runs on the processing thread and allocates nothing.

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/engines/pitch/resampler.h"

namespace DSP::Orvane {

/// The engine's input ring as the synthesizers see it; the channel arrays belong to the engine.
struct InputRing {
    float* const* channels = nullptr;
    std::uint32_t channelCount = 0;
    std::uint32_t frames = 0;
};

/// Per voice, per channel, a block of output samples.
using VoiceOutputs = float* const* const*;

using SharedResamplers = std::array<std::shared_ptr<const Resampler>, 2>;

/// The shared banks' phases and half-widths in input samples, in SharedResamplers order.
inline constexpr std::int32_t kSharedBankPhases = 4096;
inline constexpr std::array<float, 2> kSharedBankHalfWidths{3.0f, 8.0f};

/// The two banks every synthesizer reads through: 4096 phases, half-widths 3 and 8. Shared by every caller
/// while any holds them (designed, and so allocating, only when none does). Any thread but the audio thread.
[[nodiscard]] SharedResamplers MakeResamplers();

class GranularSynth {
public:
    GranularSynth(InputRing input, std::uint32_t voiceCount, std::uint32_t minPeriod, std::uint32_t maxPeriod,
                  SharedResamplers resamplers);
    GranularSynth(const GranularSynth&) = delete;
    GranularSynth& operator=(const GranularSynth&) = delete;
    virtual ~GranularSynth() = default;

    // processing thread; voice indices must be below the voice count

    virtual void SetPeriodRange(std::uint32_t minPeriod, std::uint32_t maxPeriod) noexcept = 0;
    /// One input sample: `writeIndex` is the ring index to analyse (the engine's read position).
    virtual void Analyze(std::uint32_t writeIndex) noexcept = 0;
    /// Renders `frames` (the Analyze calls since the last Synthesize) into outputs[voice][channel].
    virtual void Synthesize(std::uint32_t frames, VoiceOutputs outputs) noexcept = 0;
    virtual void SetPeriod(float period) noexcept = 0;
    virtual void SetVoicing(float voicing) noexcept = 0;
    virtual void SetVoiceGain(std::uint32_t voice, float gain) noexcept = 0;
    virtual void SetVoiceEnabled(std::uint32_t voice, bool enabled) noexcept = 0;
    virtual void SetVoiceRatio(std::uint32_t voice, float ratio) noexcept = 0;
    [[nodiscard]] virtual float GetVoiceRatio(std::uint32_t voice) const noexcept = 0;
    virtual void SetVoiceDelay(std::uint32_t voice, float delay) noexcept = 0;
    [[nodiscard]] virtual float GetVoiceDelay(std::uint32_t voice) const noexcept = 0;
    virtual void Reset() noexcept = 0;

    /// 0 linear interpolation, 1 the short bank, 2 the long bank (values above 2 read as 2).
    void SetQuality(std::uint32_t value) noexcept { quality = value > 2 ? 2 : value; }
    [[nodiscard]] std::uint32_t GetQuality() const noexcept { return quality; }
    [[nodiscard]] const SharedResamplers& GetResamplers() const noexcept { return resamplers; }

    /// `count` samples of every input channel at start + (firstIndex + k) × speed into destination[channel].
    void ReadResampled(std::uint32_t count, float* const* destination, double start, float speed,
                       std::uint64_t firstIndex = 0) const noexcept;
    /// One sample of `channel` at `position` in [0, N).
    [[nodiscard]] float ReadInterpolated(float position, std::uint32_t channel) const noexcept;
    /// How far past a read position the current reading reaches: 1 for linear, taps/2 + 2 for a bank.
    [[nodiscard]] std::uint32_t ResamplerMargin() const noexcept;

protected:
    InputRing input;
    std::uint32_t voiceCount;
    std::uint32_t minPeriod;
    std::uint32_t maxPeriod;
    SharedResamplers resamplers;
    std::uint32_t quality = 2;
};

}  // namespace DSP::Orvane
