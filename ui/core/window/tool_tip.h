#pragma once

// The tool-tip window the canvas shows below the pointer: its text split into lines at line feeds, sized to
// them by the look that derives from it. UI thread only.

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

}  // namespace UI
