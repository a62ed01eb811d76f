#pragma once

// The HSV colour model the colour picker and its gradients share. HSV components are doubles in [0, 1] (one
// full hue turn is 1.0); RGB components are doubles in [0, 255]. Plain functions: any thread.

#include <array>
#include <cstdint>

namespace UI {

using RGBValues = std::array<double, 3>;
using HSVValues = std::array<double, 3>;

/// (r, g, b) in [0, 255], not rounded. The hue is taken modulo 1 (so 1.0 and 120.0 are hue 0); a hue that
/// is not finite counts as 0; a NaN component gives 0.
[[nodiscard]] RGBValues HSVToRGB(double h, double s, double v) noexcept;

/// (h, s, v) in [0, 1] from components in [0, 255] (integers passed as doubles). Grey gives hue 0; black
/// gives saturation 0.
[[nodiscard]] HSVValues RGBToHSV(double r, double g, double b) noexcept;

/// Opaque 0xFFRRGGBB from converted components, each rounded half away from zero (the field's rule).
[[nodiscard]] uint32_t RoundedOpaqueColour(const RGBValues& rgb) noexcept;
/// Opaque 0xFFRRGGBB from converted components, each truncated toward zero (the strip's rule).
[[nodiscard]] uint32_t TruncatedOpaqueColour(const RGBValues& rgb) noexcept;

}  // namespace UI
