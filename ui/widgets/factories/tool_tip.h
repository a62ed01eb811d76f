#pragma once

// The tool-tip window: its text split into lines at line feeds, sized to them. SimpleToolTip is the default
// look, a pale yellow box with a black outline and the lines in the canvas's default font. UI thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/core/window/window.h"

namespace UI {

class ToolTip : public Window {
public:
    ToolTip(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {}

    /// Stores the text and its lines (an empty line is a null String), then UpdateSize and invalidates;
    /// nothing for the current text.
    void SetText(const String& text);
    /// Sizes the window to its lines; nothing without lines.
    virtual void UpdateSize() = 0;

    [[nodiscard]] const String& GetText() const noexcept { return text; }
    [[nodiscard]] const std::vector<String>& GetLines() const noexcept { return lines; }
    /// The canvas font the lines are measured in; none is font 0.
    std::optional<uint32_t> fontId;

protected:
    String text;
    std::vector<String> lines;
};

class SimpleToolTip : public ToolTip {
public:
    static constexpr Colour kOutline = 0xFF000000u;
    static constexpr Colour kFill = 0xFFFFFFE0u;
    static constexpr Colour kTextColour = 0xFF202020u;

    SimpleToolTip(Frame* frame, Window* parent);

    /// Widest line + 8 by (default font height + 2) x lines + 2, as a fixed size.
    void UpdateSize() override;
    void Draw(DrawContext& dc) override;
};

}  // namespace UI
