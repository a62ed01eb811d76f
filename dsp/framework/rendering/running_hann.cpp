#include "dsp/framework/rendering/running_hann.h"

#include <algorithm>
#include <numbers>

namespace DSP {

void RunningHann::Init(uint32_t halfWidth, float value) {
    length = 2 * halfWidth + 1;
    normaliser = 1.0 / length;
    initialValue = value;
    if (halfWidth == 0) {
        // One sample: the stated weight 1 − cos π would double the input; the window passes it through.
        rotation = halfStep = {0.0, 0.0};
    } else {
        const double step = 2.0 * std::numbers::pi / length;
        rotation = std::polar(1.0, step);
        halfStep = std::polar(1.0, step / 2.0);
    }
    delay.assign(length, value);
    isReset = false;
    Reset();
}

void RunningHann::Reset() {
    if (isReset) return;
    std::fill(delay.begin(), delay.end(), initialValue);
    oldest = 0;
    sum = static_cast<double>(initialValue) * length;
    // The L rotated weights of a constant sum to zero (and are absent for L = 1).
    rotating = {0.0, 0.0};
    isReset = true;
}

float RunningHann::Process(float x) noexcept {
    isReset = false;
    const float old = delay[oldest];
    delay[oldest] = x;
    oldest = oldest + 1 == length ? 0 : oldest + 1;
    const double difference = static_cast<double>(x) - old;
    sum += difference;
    // Every sample moves one weight step further; the new one enters at phase ½ step, where the one
    // leaving sat after its last rotation (e^{2πi(L − ½)/L} · e^{2πi/L} = e^{iπ/L}).
    rotating = rotating * rotation + difference * halfStep;
    return static_cast<float>((sum - rotating.real()) * normaliser);
}

}  // namespace DSP
