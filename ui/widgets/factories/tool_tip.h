#pragma once

// The default look of the canvas's tool-tip: a pale yellow box with a black outline and the lines in the
// canvas's default font. UI thread only.

#include "ui/core/window/tool_tip.h"

namespace UI {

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
