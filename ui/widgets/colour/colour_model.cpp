#include "ui/widgets/colour/colour_model.h"

#include <algorithm>
#include <cmath>

namespace UI {

RGBValues HSVToRGB(double h, double s, double v) noexcept {
    // Wrapped before floor(6h) becomes an integer: a negative, huge or NaN hue would make that conversion
    // undefined.
    double hue = std::isfinite(h) ? h - std::floor(h) : 0.0;
    if (!(hue >= 0.0 && hue < 1.0)) hue = 0.0;
    const double scaled = 6.0 * hue;
    const auto i = static_cast<uint32_t>(std::floor(scaled));  // 0..6: 6h may round up to 6 for h just below 1
    const double f = scaled - double(i);
    const double p = (1.0 - s) * v;
    const double q = (1.0 - f * s) * v;
    const double t = (1.0 - (1.0 - f) * s) * v;
    RGBValues rgb{};
    switch (i % 6) {
    case 0: rgb = {v, t, p}; break;
    case 1: rgb = {q, v, p}; break;
    case 2: rgb = {p, v, t}; break;
    case 3: rgb = {p, q, v}; break;
    case 4: rgb = {t, p, v}; break;
    default: rgb = {v, p, q}; break;
    }
    for (double& c : rgb) c = c * 255.0 > 0.0 ? std::min(c * 255.0, 255.0) : 0.0;  // NaN gives 0
    return rgb;
}

HSVValues RGBToHSV(double r, double g, double b) noexcept {
    r /= 255.0;
    g /= 255.0;
    b /= 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double v = max;
    const double s = max == 0.0 ? 0.0 : (max - min) / max;
    double h = 0.0;
    if (max != min) {
        const double d = max - min;
        if (max == r) h = (g - b) / d + (b > g ? 6.0 : 0.0);
        else if (max == g) h = (b - r) / d + 2.0;
        else h = (r - g) / d + 4.0;
        h /= 6.0;
    }
    return {h, s, v};
}

namespace {
template <class Convert>
uint32_t Pack(const RGBValues& rgb, Convert convert) noexcept {
    uint32_t colour = 0xFF000000u;
    for (int k = 0; k < 3; ++k) colour |= uint32_t(convert(rgb[std::size_t(k)])) << (16 - 8 * k);
    return colour;
}
}  // namespace

// Components are already clamped to [0, 255], so both conversions stay within a byte.
uint32_t RoundedOpaqueColour(const RGBValues& rgb) noexcept {
    return Pack(rgb, [](double c) { return uint32_t(c + 0.5); });
}

uint32_t TruncatedOpaqueColour(const RGBValues& rgb) noexcept {
    return Pack(rgb, [](double c) { return uint32_t(c); });
}

}  // namespace UI
