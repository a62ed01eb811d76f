#pragma once

// Bit-pattern approximations of ln, exp and pow for the per-sample voice path: the exponent field of an
// IEEE single read as a number is a piecewise-linear log2. FastExp inverts FastLog almost exactly, so a
// ratio taken through both comes back within a few ulps; each alone is off by up to about 6 % (1 semitone).

#include <bit>
#include <cmath>
#include <cstdint>

namespace DSP::AutoHarmonize {

namespace Detail {
constexpr float kLogOffset = 1065292800.0f;  // the bits of 1.0f less the mean error of the linear log2
}  // namespace Detail

/// 2^23 / ln 2: FastExp's scale of y into the exponent field.
inline constexpr float kFastExpScale = 12102203.0f;

/// ≈ ln(x) for x > 0.
[[nodiscard]] inline float FastLog(float x) noexcept {
    return (static_cast<float>(std::bit_cast<int32_t>(x)) - Detail::kLogOffset) * 8.262958e-8f;
}

/// ≈ e^y, for |y| up to about 88.
[[nodiscard]] inline float FastExp(float y) noexcept {
    return std::bit_cast<float>(static_cast<int32_t>(y * kFastExpScale + Detail::kLogOffset));
}

/// ≈ x^c for x > 0.
[[nodiscard]] inline float FastPow(float x, float c) noexcept {
    return std::bit_cast<float>(static_cast<int32_t>(
        (static_cast<float>(std::bit_cast<int32_t>(x)) - Detail::kLogOffset) * c + Detail::kLogOffset));
}

/// std::nearbyint in the default rounding mode (halves to even), without its library call: from 2^23 on a
/// float has no fraction bits, so adding 2^23 rounds and taking it off again is exact.
[[nodiscard]] inline float NearestEven(float x) noexcept {
    constexpr float kNoFraction = 8388608.0f;
    const float magnitude = std::fabs(x);
    if (!(magnitude < kNoFraction)) return x;  // whole already, or NaN
    return std::copysign((magnitude + kNoFraction) - kNoFraction, x);
}

/// std::ldexp(x, n) without its library call: 2^n is a normal float for n of −126 … 127, and one product
/// by it rounds x · 2^n once, as ldexp does. Other n go to ldexp.
[[nodiscard]] inline float ScaleByPowerOfTwo(float x, int32_t n) noexcept {
    if (n < -126 || n > 127) return std::ldexp(x, n);
    return x * std::bit_cast<float>(static_cast<uint32_t>(n + 127) << 23);
}

}  // namespace DSP::AutoHarmonize
