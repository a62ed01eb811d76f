#pragma once

// What the pitch engine's tests and benchmarks drive it with: a delegate with fixed per-voice settings that
// records the detected pitch of every sample into preallocated room, and a runner that feeds a signal
// through the element in blocks.

#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

#include "dsp/engines/pitch/orvane.h"

namespace DSP::Orvane::Testing {

class FixedVoices final : public CorrectionAmountDelegate {
public:
    static constexpr unsigned kVoices = Orvane::kVoiceCount;

    explicit FixedVoices(std::size_t recordCapacity = 0) { detected.reserve(recordCapacity); }

    void SetDetectedPitch(float hz, float) noexcept override {
        if (detected.size() < detected.capacity()) detected.push_back(hz);
    }
    float GetVoiceRatio(unsigned v) noexcept override { return ratio[Checked(v)]; }
    float GetVoiceFormant(unsigned v) noexcept override { return formant[Checked(v)]; }
    float GetVoiceDelay(unsigned v) noexcept override { return delay[Checked(v)]; }
    bool IsVoiceEnabled(unsigned v) noexcept override { return enabled[Checked(v)]; }
    void Reset() noexcept override { ++resets; }

    std::array<float, kVoices> ratio = Filled(1.0f);
    std::array<float, kVoices> formant = Filled(1.0f);
    std::array<float, kVoices> delay = Filled(0.0f);
    std::array<bool, kVoices> enabled{};
    std::vector<float> detected;
    int resets = 0;

private:
    static unsigned Checked(unsigned v) noexcept {
        assert(v < kVoices);
        return v;
    }
    static std::array<float, kVoices> Filled(float v) {
        std::array<float, kVoices> a;
        a.fill(v);
        return a;
    }
};

/// Mono `input` through `element` in calls of `block` frames; answers the output.
inline std::vector<float> RunMono(Orvane& element, const std::vector<float>& input, std::uint32_t block) {
    std::vector<float> out(input);
    for (std::size_t start = 0; start < out.size(); start += block) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, out.size() - start));
        float* channel = out.data() + start;
        element.Process(frames, &channel);
    }
    return out;
}

}  // namespace DSP::Orvane::Testing
