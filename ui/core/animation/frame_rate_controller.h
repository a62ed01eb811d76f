#pragma once

// Paces the UI thread's animation frame requests so that about 50 ms of frame sets stay queued: 20 % more
// while the queue is nearly empty, 20 % fewer while it is long. Render thread only.

#include <cstdint>

#include "vnbase/util/running_exp.h"

namespace Flarion {

class FrameRateController {
public:
    explicit FrameRateController(float refreshRate) noexcept;

    /// Back to the start: the smoothed length at the target and the output at the refresh rate.
    void Reset() noexcept;
    /// Once per displayed frame while animations exist; the first 61 calls leave the output at the rate.
    void Update(uint32_t queuedFrameSets) noexcept;

    [[nodiscard]] float GetOutput() const noexcept { return output; }
    [[nodiscard]] float GetSmoothedLength() const noexcept { return smoothedLength.GetValue(); }
    [[nodiscard]] float GetCoefficient() const noexcept { return smoothedLength.GetCoefficient(); }

private:
    float gain = 0.2f;
    float highStart = 1.2f;
    float highFull = 1.5f;
    float lowFull = 0.25f;
    float lowEnd = 0.5f;
    float rate;
    float window = 0.05f;
    RunningExp<float> smoothedLength;
    float output;
    uint32_t count = 0;
};

}  // namespace Flarion
