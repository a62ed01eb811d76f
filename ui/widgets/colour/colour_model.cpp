#include "ui/widgets/colour/colour_model.h"

#include <algorithm>
#include <cmath>

namespace UI {

HueSector SectorOf(double h) noexcept {
    // Wrapped before floor(6h) becomes an integer: a negative, huge or NaN hue would make that conversion
    // undefined.
    double hue = std::isfinite(h) ? h - std::floor(h) : 0.0;
    if (!(hue >= 0.0 && hue < 1.0)) hue = 0.0;
    const double scaled = 6.0 * hue;
    const auto i = static_cast<uint32_t>(std::floor(scaled));  // 0..6: 6h may round up to 6 for h just below 1
    return {i % 6, scaled - double(i)};
}

RGBValues HSVToRGB(double h, double s, double v) noexcept { return SectorToRGB(SectorOf(h), s, v); }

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

uint32_t TruncatedOpaqueColour(const RGBValues& rgb) noexcept {
    return 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
}

}  // namespace UI
