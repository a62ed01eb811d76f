#pragma once

// A plain rectangle of the window's own "Color" and "Alpha": filled or a one-pixel outline, with square or
// rounded corners ("Rounded Corner Radius"), optionally following a palette colour, and optionally
// swallowing clicks ("Block Mouse Clicks") and wheel turns ("Block Mouse Wheel") so that the windows behind
// it do not get them. UI thread only.

#include <cstdint>
#include <optional>

#include "ui/core/window/window.h"

namespace UI {

class Box : public Window {
public:
    enum class Style : int { Filled = 0, Outline = 1 };
    /// The raw style of the int constructor: 0 fills, any other value outlines.
    [[nodiscard]] static constexpr Style ToStyle(int style) noexcept {
        return style == 0 ? Style::Filled : Style::Outline;
    }

    /// Without a rect the box keeps its position and is 100 x 100. A palette colour the palette has wins over
    /// `colour`; an unknown one leaves the colour as it was.
    Box(Frame* frame, Window* parent, String name, Style style, std::optional<Colour> colour = std::nullopt,
        std::optional<Rect> rect = std::nullopt, std::optional<String> paletteColorName = std::nullopt);
    Box(Frame* frame, Window* parent, String name, int style, std::optional<Colour> colour = std::nullopt,
        std::optional<Rect> rect = std::nullopt, std::optional<String> paletteColorName = std::nullopt)
        : Box(frame, parent, std::move(name), ToStyle(style), colour, rect, std::move(paletteColorName)) {}

    void Draw(DrawContext& dc) override;
    [[nodiscard]] String GetClassName() const override { return String("Box"); }
    void PaletteChanged() override;
    bool MouseDown(const Point&, unsigned) override { return BlocksClicks(); }
    bool MouseUp(const Point&, unsigned) override { return BlocksClicks(); }
    bool RightMouseDown(const Point&, unsigned) override { return BlocksClicks(); }
    bool RightMouseUp(const Point&, unsigned) override { return BlocksClicks(); }
    bool MouseMove(const Point&, unsigned) override { return BlocksClicks(); }
    bool MouseWheel(const Point&, int, unsigned) override;

    [[nodiscard]] bool IsFilled() const noexcept { return filled; }

private:
    [[nodiscard]] bool BlocksClicks() const;
    void TakePaletteColor();

    bool filled;
    std::optional<String> paletteColorName;
};

/// Gives a property a stylesheet-level value (it stays in place while code or a layout has set the
/// property). False without such a property or when the type differs.
bool AssignStyleValue(Util::PropertyHolder& holder, const String& name, std::any value);

}  // namespace UI
