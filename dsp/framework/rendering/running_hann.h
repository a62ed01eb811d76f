#pragma once

// A moving average with Hann weights over 2n + 1 samples, in constant time per sample: a running sum and a
// rotating complex sum give the cosine term of the weights. Offline rendering smooths its per-bin masks
// over time with it. Init allocates; Reset and Process do not.

#include <complex>
#include <cstdint>
#include <vector>

namespace DSP {

class RunningHann {
public:
    /// Half-width n: the window holds L = 2n + 1 samples, all `initialValue` after the reset. n = 0 passes
    /// the input through.
    void Init(uint32_t halfWidth, float initialValue);
    /// Back to the initial value, as if it had been the input of the last L samples.
    void Reset();
    /// (1/L) Σ_{k<L} (1 − cos(2π(k + ½)/L)) x[t − k]; a constant input comes out unchanged.
    [[nodiscard]] float Process(float x) noexcept;

private:
    uint32_t length = 1;
    double normaliser = 1.0;
    std::complex<double> rotation{0.0, 0.0};  // e^{2πi/L}, once per sample
    std::complex<double> halfStep{0.0, 0.0};  // e^{iπ/L}, the weight phase of the newest sample
    float initialValue = 0.0f;
    std::vector<float> delay;
    uint32_t oldest = 0;
    double sum = 0.0;
    std::complex<double> rotating{0.0, 0.0};  // Σ x[t − k] e^{2πi(k + ½)/L}
    bool isReset = false;
};

}  // namespace DSP
