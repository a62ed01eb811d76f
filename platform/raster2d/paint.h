#pragma once

// How a shape, an image or a text is drawn: a plain value built on the stack for each call.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/raster2d/color.h"
#include "platform/raster2d/geometry.h"

namespace Raster2D {

class Typeface;

/// A linear gradient in local coordinates: the colours evenly spaced from start to end, the end colours
/// continued beyond them. No colours: no gradient (the paint's colour fills).
struct LinearGradient {
    Point start;
    Point end;
    std::vector<Color> colors;
};

/// A colour matrix that scales red, green and blue and keeps alpha.
struct ColorTint {
    float red = 1;
    float green = 1;
    float blue = 1;
};

enum class Sampling { Nearest, Medium };  // Medium: bilinear
enum class TextAlign { Left, Center, Right };

struct Paint {
    enum class Style { Fill, Stroke };

    bool antiAlias = false;
    /// Not premultiplied. With a gradient only its alpha counts, modulating the gradient's.
    Color color = 0xFF000000;
    Style style = Style::Fill;
    /// In local units; 0 strokes a hairline one device pixel wide.
    float strokeWidth = 0;
    std::optional<LinearGradient> gradient;
    std::optional<ColorTint> tint;
    Sampling sampling = Sampling::Nearest;
    float textSize = 12;
    /// None: the default face (ProcessFontList's "Arial").
    std::shared_ptr<const Typeface> typeface;
    TextAlign textAlign = TextAlign::Left;
};

}  // namespace Raster2D
