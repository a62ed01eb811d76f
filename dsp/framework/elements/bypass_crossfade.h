#pragma once

// Click-free switch between the processed and the dry (latency-aligned input) signal: a raised-cosine ramp
// of `length` samples, reversed from the current gain when the request changes mid-fade. The owner sets
// bypassRequested and jumpImmediately and calls UpdateState after changing the request. Construction and
// SetLength allocate; UpdateState and Process are audio-thread calls.

#include <cstdint>

#include "dsp/framework/buffers/sample_vector.h"

namespace DSP {

class BypassCrossfade {
public:
    enum State : int {
        kProcessed = 0,  // output untouched
        kFadingToDry = 1,
        kDry = 2,  // output replaced by the dry signal
        kFadingToProcessed = 3,
    };

    BypassCrossfade(uint32_t numChannels, uint32_t lengthSamples);

    /// Ramp length max(samples, 1); recomputes the ramp. Allocates when the ramp grows.
    void SetLength(uint32_t lengthSamples);

    // audio thread

    /// One step of the state machine after a change of the request or after a segment of samples.
    void UpdateState() noexcept;
    /// Blends `frames` samples of every channel of processed (in and out) towards dry as the state asks.
    void Process(uint32_t frames, float* const* dry, float* const* processed) noexcept;
    /// Straight into the requested end state, without a ramp, and with later changes jumping too.
    void Jump() noexcept;

    [[nodiscard]] uint32_t GetNumChannels() const noexcept { return numChannels; }
    [[nodiscard]] uint32_t GetLength() const noexcept { return length; }
    [[nodiscard]] State GetState() const noexcept { return state; }
    [[nodiscard]] uint32_t GetPosition() const noexcept { return position; }
    [[nodiscard]] bool IsRampActive() const noexcept { return rampActive; }
    [[nodiscard]] const SampleVector& GetRamp() const noexcept { return ramp; }

    bool bypassRequested = false;
    // Set at construction: the first request after construction or a reset takes effect at once.
    bool jumpImmediately = true;

private:
    uint32_t numChannels;
    uint32_t length = 1;
    State state = kProcessed;
    uint32_t position = 0;
    bool rampActive = false;
    SampleVector ramp;
};

}  // namespace DSP
