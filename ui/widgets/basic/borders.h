#pragma once

// A frame drawn around a rectangle of its owner window in one of six styles, fading with the owner's
// effective alpha: a small drawing object owned by a widget (scroll views, simple push buttons and edit
// fields), not a window. The first borders of a canvas register the "Border Style" property type with the
// canvas's serializer. UI thread only.

#include <cstdint>
#include <optional>

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

class DrawContext;
class Window;

class Borders {
public:
    enum class BorderStyle : int32_t {
        None = 0,
        Outline = 1,
        ShadowFromTop = 2,
        ShadowFromTopLeft = 3,
        RoundedRect = 4,
        RoundedRectShadowBottomRight = 5,
    };

    /// The rectangle defaults to {0, 99, 0, 99}. A palette name the palette has supplies the colour.
    Borders(Window* owner, BorderStyle style, std::optional<Colour> colour = std::nullopt,
            std::optional<Rect> rect = std::nullopt, std::optional<String> paletteColorName = std::nullopt);
    virtual ~Borders() = default;
    Borders(const Borders&) = delete;
    Borders& operator=(const Borders&) = delete;

    /// Nothing while the colour is unset or the style is None. In the owner's local coordinates.
    virtual void Draw(DrawContext& dc);
    /// Takes the palette entry's colour again, when there is a palette name and the entry exists.
    virtual void UpdatePaletteColor();

    /// The text form of a style ("Shadow From Top"); a null String outside the table.
    [[nodiscard]] static String StyleName(BorderStyle style);
    /// Byte-exact (case-sensitive) match of a style's name.
    [[nodiscard]] static std::optional<BorderStyle> ParseStyle(const String& text);
    static constexpr const char* kTypeName = "Border Style";

    // Owners set these directly and keep the rectangle up to date when they are resized.
    Rect rect{0, 99, 0, 99};
    std::optional<Colour> colour;
    BorderStyle style;

private:
    Window* owner;
    std::optional<String> paletteColorName;
};

/// The colour of a palette entry of the window's canvas, or none (no canvas, no such entry).
[[nodiscard]] std::optional<Colour> FindPaletteColor(const Window& window, const String& name);

}  // namespace UI
