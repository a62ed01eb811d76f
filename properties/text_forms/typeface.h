#pragma once

// The font description of the view toolkit: an ordered list of families (a generic kind, a family name or
// the resource path of a font file), a size in points, a weight and a style. A plain value, copied whole.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Plexa {

/// The generic families. Other values can arrive through stored data; writers name them as unknown.
enum class FontType : int32_t { Serif = 0, SansSerif = 1, Monospace = 2 };

/// A family by name (UTF-8).
struct FontName {
    std::string name;
    friend bool operator==(const FontName&, const FontName&) = default;
};

/// A font file among the embedded resources ("UI/Roboto-Regular.ttf").
struct FontResource {
    std::string path;
    friend bool operator==(const FontResource&, const FontResource&) = default;
};

/// Index order matters to stored data: 0 generic kind, 1 name, 2 resource.
using FontFamily = std::variant<FontType, FontName, FontResource>;

enum class FontWeight : int32_t { Normal = 0, Bold = 1 };
enum class FontStyle : int32_t { Normal = 0, Italic = 1 };

/// The default is one generic sans-serif entry at 12 points, normal and upright.
struct Typeface {
    Typeface() = default;
    Typeface(FontFamily family, float sizePoints, FontWeight weight = FontWeight::Normal,
             FontStyle style = FontStyle::Normal)
        : families{std::move(family)}, size(sizePoints), weight(weight), style(style) {}
    /// Takes the list over.
    Typeface(std::vector<FontFamily> families, float sizePoints, FontWeight weight = FontWeight::Normal,
             FontStyle style = FontStyle::Normal)
        : families(std::move(families)), size(sizePoints), weight(weight), style(style) {}

    friend bool operator==(const Typeface&, const Typeface&) = default;

    std::vector<FontFamily> families{FontType::SansSerif};
    float size = 12.0f;  // points
    FontWeight weight = FontWeight::Normal;
    FontStyle style = FontStyle::Normal;
};

}  // namespace Plexa
