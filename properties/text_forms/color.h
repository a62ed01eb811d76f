#pragma once

// A colour of the view toolkit: red, green, blue and alpha, each nominally 0 to 1 (nothing clamps them).

namespace Plexa {

struct Color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace Plexa
