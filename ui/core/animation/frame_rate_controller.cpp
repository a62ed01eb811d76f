/*
 * Smooths the queue length sampled once per displayed frame and turns it, through two linear
 * ramps, into a request rate within 20 % of the refresh rate.
 */
#include "ui/core/animation/frame_rate_controller.h"

#include <algorithm>

namespace Flarion {

FrameRateController::FrameRateController(float refreshRate) noexcept : rate(refreshRate), output(refreshRate) {
    // Time constant 240 steps at one step per second: a coefficient of 1 - e^(-1/240) per frame.
    smoothedLength.Init(240.0f, 1.0f, rate * window);
}

void FrameRateController::Reset() noexcept {
    smoothedLength.Reset();
    output = rate;
    count = 0;
}

void FrameRateController::Update(uint32_t queuedFrameSets) noexcept {
    if (count > 60) {
        const float s = smoothedLength.Step(static_cast<float>(queuedFrameSets));
        const float f = rate * window;
        const auto ramp = [s](float from, float to) { return std::clamp((s - from) / (to - from), 0.0f, 1.0f); };
        const float low = ramp(lowFull * f, lowEnd * f);
        const float high = ramp(highStart * f, highFull * f);
        // At a rate of 60, f is 3: length 0 gives low = 0 and 60 * 1.2 = 72, length 30 gives high
        // = 1 and 60 * 0.8 = 48.
        output = rate * (1.0f - gain * high + gain * (1.0f - low));
    }
    ++count;
}

}  // namespace Flarion
