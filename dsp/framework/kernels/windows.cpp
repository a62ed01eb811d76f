#include "dsp/framework/kernels/windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include <immintrin.h>  // _mm256_zeroupper, only in the AVX2 build

#include "dsp/framework/kernels/instruction_set.h"

namespace DSP {

double BesselI0(double x) noexcept {
    if (std::isnan(x)) return x;
    if (std::isinf(x)) return std::numeric_limits<double>::infinity();
    // Power series Σ ((x/2)^k / k!)²: every term is positive, so nothing cancels and the sum is accurate to
    // a few units in the last place over the whole range the windows use (|x| up to a few hundred).
    const double quarterSquare = 0.25 * x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 1000; ++k) {
        term *= quarterSquare / (static_cast<double>(k) * static_cast<double>(k));
        sum += term;
        if (term <= sum * std::numeric_limits<double>::epsilon() * 0.5) break;
    }
    return sum;
}

namespace {

using Double4 = double [[gnu::vector_size(32)]];
using Mask4 = long long [[gnu::vector_size(32)]];

// Four series side by side in one vector: each lane takes exactly BesselI0's steps, and a lane that has
// stopped keeps its sum while the others go on, so the four divisions of a step are one instruction where
// the vector units allow. Only for finite arguments.
[[gnu::always_inline]] inline void BesselI0FourBody(const double* x, double* out) noexcept {
    Double4 arguments;
    std::memcpy(&arguments, x, sizeof arguments);
    const Double4 quarterSquare = 0.25 * arguments * arguments;
    Double4 term = {1.0, 1.0, 1.0, 1.0};
    Double4 sum = term;
    Mask4 going = {-1, -1, -1, -1};
    constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
    for (int k = 1; k < 1000; ++k) {
        const double square = static_cast<double>(k) * static_cast<double>(k);
        const Double4 nextTerm = term * (quarterSquare / square);
        const Double4 nextSum = sum + nextTerm;
        term = going ? nextTerm : term;
        sum = going ? nextSum : sum;
        going &= ~(nextTerm <= nextSum * kEpsilon * 0.5);
        if (!(going[0] | going[1] | going[2] | going[3])) break;
    }
    std::memcpy(out, &sum, sizeof sum);
}

void BesselI0FourBaseline(const double* x, double* out) noexcept {
    BesselI0FourBody(x, out);
}

// The same source compiled for AVX2: one four-lane division a step; without FMA in the target nothing fuses.
[[gnu::target("avx2")]] void BesselI0FourAvx2(const double* x, double* out) noexcept {
    BesselI0FourBody(x, out);
    _mm256_zeroupper();  // clean upper halves for the SSE code after: GCC adds this only from -O2 on
}

void BesselI0Four(const double* x, double* out, bool wide) noexcept {
    if (!std::all_of(x, x + 4, [](double v) { return std::isfinite(v); })) {
        for (int l = 0; l < 4; ++l)
            out[l] = BesselI0(x[l]);
        return;
    }
    if (wide) {
        BesselI0FourAvx2(x, out);
    } else {
        BesselI0FourBaseline(x, out);
    }
}

// The n values of the window, of which `values` holds the first values.size(): n of them, or the first half
// of a mirrored buffer, whose second half takes the first's products (the same input by the same weight).
void ApplyKaiser(std::span<float> values, std::size_t n, double beta, bool normaliseMean) noexcept {
    if (n == 0) return;
    const double centre = static_cast<double>(n - 1) / 2.0;
    const double denominator = BesselI0(beta);
    const auto argumentAt = [&](std::size_t i) {
        const double r = (static_cast<double>(i) - centre) / centre;
        return beta * std::sqrt(std::max(0.0, 1.0 - r * r));
    };
    const auto weightAt = [&](std::size_t i) {
        // c = 0 for a single value: that value is the centre, weight 1, where the formula would divide 0 by
        // 0.
        if (!(centre > 0.0)) return 1.0;
        return BesselI0(argumentAt(i)) / denominator;
    };
    // i − c and (N − 1 − i) − c are exact and opposite, so w(N − 1 − i) = w(i) bit for bit: the second
    // half reuses the first half's weights (the Bessel series is the cost) when there is room to keep them.
    std::vector<double> firstHalf;
    try {
        firstHalf.resize((n + 1) / 2);
    } catch (...) {
        firstHalf.clear();
    }
    const bool mirrored = !firstHalf.empty();
    std::size_t ready = 0;  // first-half weights computed ahead, four at a time
    const bool wide = FastestInstructionSet() == InstructionSet::kAvx2;
    if (mirrored && centre > 0.0) {
        for (; ready + 4 <= firstHalf.size(); ready += 4) {
            double arguments[4], bessel[4];
            for (std::size_t l = 0; l < 4; ++l)
                arguments[l] = argumentAt(ready + l);
            BesselI0Four(arguments, bessel, wide);
            for (std::size_t l = 0; l < 4; ++l)
                firstHalf[ready + l] = bessel[l] / denominator;
        }
    }
    double weightSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double weight = 0.0;
        if (!mirrored) {
            weight = weightAt(i);
        } else if (i < ready) {
            weight = firstHalf[i];
        } else if (i < firstHalf.size()) {
            weight = firstHalf[i] = weightAt(i);
        } else {
            weight = firstHalf[n - 1 - i];
        }
        weightSum += weight;
        if (i < values.size()) values[i] = static_cast<float>(values[i] * weight);
    }
    if (!normaliseMean || weightSum == 0.0) return;
    const double scale = static_cast<double>(n) / weightSum;
    for (float& value : values)
        value = static_cast<float>(value * scale);
}

}  // namespace

void KaiserWindow(std::span<float> values, double beta, bool normaliseMean) noexcept {
    ApplyKaiser(values, values.size(), beta, normaliseMean);
}

void KaiserWindowSymmetric(std::span<float> firstHalf, std::size_t count, double beta,
                           bool normaliseMean) noexcept {
    ApplyKaiser(firstHalf.first(std::min(firstHalf.size(), (count + 1) / 2)), count, beta, normaliseMean);
}

void KaiserBesselDerivedWindow(std::span<double> window, double alpha) noexcept {
    const std::size_t n = window.size();
    if (n == 0 || n % 2 != 0) return;
    const std::size_t half = n / 2;
    // The running sums of v(0 … i) are kept in the window's own first half; v(N/2) only enters the total.
    const double piAlpha = std::numbers::pi * alpha;
    double running = 0.0;
    for (std::size_t j = 0; j < half; ++j) {
        const double r = 4.0 * static_cast<double>(j) / static_cast<double>(n) - 1.0;
        running += BesselI0(piAlpha * std::sqrt(std::max(0.0, 1.0 - r * r)));
        window[j] = running;
    }
    const double total = running + BesselI0(0.0);  // j = N/2: 4j/N − 1 = 1
    for (std::size_t i = 0; i < half; ++i) {
        const double w = std::sqrt(window[i] / total);
        window[i] = w;
        window[n - 1 - i] = w;
    }
}

}  // namespace DSP
