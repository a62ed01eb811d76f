#pragma once

// The HSV colour model the colour picker and its gradients share. HSV components are doubles in [0, 1] (one
// full hue turn is 1.0); RGB components are doubles in [0, 255]. Plain functions: any thread.

#include <array>
#include <cstdint>

namespace UI {

using RGBValues = std::array<double, 3>;
using HSVValues = std::array<double, 3>;

/// A hue's sector of the colour wheel (0..5, sixths of a turn) and the fraction f within it.
struct HueSector {
    uint32_t sector = 0;
    double fraction = 0.0;
};

/// The hue taken modulo 1 (a hue that is not finite counts as 0), split into its sector.
[[nodiscard]] HueSector SectorOf(double h) noexcept;

/// (r, g, b) in [0, 255] for a hue given by its sector; a NaN component gives 0. Inline: the colour field
/// runs it once per device pixel.
[[nodiscard]] inline RGBValues SectorToRGB(HueSector hue, double s, double v) noexcept {
    const double f = hue.fraction;
    const double p = (1.0 - s) * v;
    const double q = (1.0 - f * s) * v;
    const double t = (1.0 - (1.0 - f) * s) * v;
    RGBValues rgb{};
    switch (hue.sector) {
    case 0: rgb = {v, t, p}; break;
    case 1: rgb = {q, v, p}; break;
    case 2: rgb = {p, v, t}; break;
    case 3: rgb = {p, q, v}; break;
    case 4: rgb = {t, p, v}; break;
    default: rgb = {v, p, q}; break;
    }
    for (double& c : rgb) c = c * 255.0 > 0.0 ? (c * 255.0 < 255.0 ? c * 255.0 : 255.0) : 0.0;  // NaN gives 0
    return rgb;
}

/// (r, g, b) in [0, 255], not rounded. The hue is taken modulo 1 (so 1.0 and 120.0 are hue 0); a hue that
/// is not finite counts as 0; a NaN component gives 0.
[[nodiscard]] RGBValues HSVToRGB(double h, double s, double v) noexcept;

/// (h, s, v) in [0, 1] from components in [0, 255] (integers passed as doubles). Grey gives hue 0; black
/// gives saturation 0.
[[nodiscard]] HSVValues RGBToHSV(double r, double g, double b) noexcept;

/// Opaque 0xFFRRGGBB from converted components, each rounded half away from zero (the field's rule).
/// Components are within [0, 255], so each stays within a byte.
[[nodiscard]] inline uint32_t RoundedOpaqueColour(const RGBValues& rgb) noexcept {
    return 0xFF000000u | uint32_t(rgb[0] + 0.5) << 16 | uint32_t(rgb[1] + 0.5) << 8 | uint32_t(rgb[2] + 0.5);
}
/// Opaque 0xFFRRGGBB from converted components, each truncated toward zero (the strip's rule).
[[nodiscard]] uint32_t TruncatedOpaqueColour(const RGBValues& rgb) noexcept;

}  // namespace UI
