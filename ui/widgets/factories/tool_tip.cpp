/*
 * Sizes and paints the default tool-tip box. UpdateSize turns the lines into a fixed size and Draw
 * stacks the same lines inside it. Both step by the default font's line height plus 2, so a change
 * to the spacing in one needs the same change in the other.
 */
#include "ui/widgets/factories/tool_tip.h"

#include <algorithm>
#include <utility>

#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/text/font.h"

namespace UI {

SimpleToolTip::SimpleToolTip(Frame* frame, Window* parent) : ToolTip(frame, parent, "ToolTip") {}

void SimpleToolTip::UpdateSize() {
    Canvas* canvas = GetCanvas();
    // Without lines, a canvas or either font the previous size stays.
    if (lines.empty() || canvas == nullptr) return;
    Font* font = canvas->GetFont(fontId);
    Font* defaultFont = canvas->GetFont(std::nullopt);
    if (font == nullptr || defaultFont == nullptr) return;
    const float scale = GetFrame() != nullptr && GetFrame()->GetHostWindow() != nullptr
                            ? GetFrame()->GetHostWindow()->GetDisplayScale()
                            : 1.0f;
    int32_t widest = 0;
    for (const String& line : lines) widest = std::max(widest, font->GetStringWidth(line, scale));
    // With two lines, the widest 100 pixels, and a line height of 14, the box is 108 by (14 + 2) *
    // 2 + 2 = 34; Draw puts the text tops at 2 and 18.
    SetFixedSize(widest + 8, (defaultFont->GetLineHeight() + 2) * int32_t(lines.size()) + 2);
}

void SimpleToolTip::Draw(DrawContext& dc) {
    const int32_t w = Width(), h = Height();
    const uint8_t alpha = GetEffectiveAlpha();
    dc.FillRect(Rect::FromXYWH(0, 0, w, h), 0, kOutline, alpha);
    dc.FillRect({1, w - 2, 1, h - 2}, 1, kFill, alpha);
    Canvas* canvas = GetCanvas();
    Font* font = canvas != nullptr ? canvas->GetFont(std::nullopt) : nullptr;
    if (text.IsEmpty() || font == nullptr) return;
    const int32_t step = font->GetLineHeight() + 2;
    for (std::size_t i = 0; i < lines.size(); ++i)
        dc.DrawText(*font, {4, int32_t(i) * step + 2}, lines[i], kTextColour, alpha);
}

}  // namespace UI
