/*
 * Lays out, paints and hit-tests a row of coloured swatches with text labels. AddItem appends an
 * item and its on/off parameter, then Layout computes the swatch rectangles, label positions and
 * natural width that Draw and MouseDown rely on. A change to a parameter only repaints, while a
 * change to one of the two properties runs Layout again.
 */
#include "ui/widgets/lists/legend.h"

#include <algorithm>

#include "controller/memory_params.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/window/canvas.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/basic/text_template.h"

namespace UI {

namespace {

const char* const kPlaceTextOnLeft = "Place Text on Left";
const char* const kTextYOffset = "Text Labels Y Offset";
constexpr int32_t kStart = 14;
constexpr int32_t kItemGap = 12;
// A click this far right of an item's right edge still counts for it.
constexpr int32_t kClickSlack = 6;

}  // namespace

Legend::Legend(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
    SetCursor(CursorSpec(Cursor::CursorShape::Hand), false);
    SetEnabled(false);
    ClearSaveSize();
    (void)AddProperty<bool>(kPlaceTextOnLeft, "Bool", true);
    GetPropertyChangedSignal(kPlaceTextOnLeft).Connect(*this, [this] { Layout(); });
    (void)AddProperty<int32_t>(kTextYOffset, "Int", 0);
    GetPropertyChangedSignal(kTextYOffset).Connect(*this, [this] { Layout(); });
}

Legend::~Legend() = default;

bool Legend::TextOnLeft() const { return GetProperty<bool>(kPlaceTextOnLeft).value_or(true); }

void Legend::AddItem(Colour colour, const String& text, std::optional<Colour> textColour) {
    // Draw reads parameters[i] for every item, so the list must reach the new index before the
    // item is added. A parameter left over from earlier is reused and switched back on below.
    while (parameters.size() <= items.size()) {
        auto parameter = std::make_shared<Controller::BoolParamMemory>(true);
        parameter->GetChangedSignal().Connect(*this, [this](const bool&) { Invalidate(); });
        parameters.push_back(std::move(parameter));
    }
    parameters[items.size()]->SetValue(true);
    auto* label = new Text(GetFrame(), this, SubstituteArgs("Legend Item %1", {String::FromInt(int32_t(items.size()))}), text);
    label->SetColor(textColour.value_or(kDefaultTextColour));
    label->SetPreRendered(true);
    // The item goes in before Layout runs, because Layout measures and places only what is in
    // items.
    items.push_back({colour, label, {}});
    Layout();
    Invalidate();
}

void Legend::Layout() {
    const int32_t h = Height();
    Canvas* canvas = GetCanvas();
    const Font* font = canvas != nullptr ? canvas->GetFont(std::nullopt) : nullptr;
    const int32_t fontHeight = font != nullptr ? font->GetLineHeight() : 0;

    // An item takes its label's width + 15 + 8 with the default swatch and gap, plus 12 between
    // items. Labels 40 and 60 wide give 14 + 63 + 95 + 1 = 173.
    int32_t natural = kStart;
    for (std::size_t k = 0; k < items.size(); ++k)
        natural += (k == 0 ? 1 : 13) + items[k].text->Width() - 1 + swatchWidth + gap;
    if (!items.empty()) natural += 1;

    // Right-aligned, a legend 300 wide with a natural width of 173 starts at 299 - 173 - 13 = 113.
    // The lower bound of 0 keeps the first item inside a narrow one.
    int32_t x = rightAligned ? std::max(0, (Width() - 1) - natural - 13) : kStart;
    const bool textOnLeft = TextOnLeft();
    const int32_t textY = (h - fontHeight) / 2 + GetProperty<int32_t>(kTextYOffset).value_or(0);
    const auto placeText = [&](Text& text) {
        text.SetPosition(x, textY);
        x += text.Width();
    };
    const auto placeSwatch = [&](Item& item, int32_t left) {
        const int32_t top = (h - swatchHeight) / 2;
        item.swatch = Rect::FromXYWH(left, top, swatchWidth, swatchHeight);
    };
    // Either order advances x by label, gap and swatch, so the natural width holds for both. The
    // swatch's right edge is inclusive, hence the + 1.
    for (Item& item : items) {
        if (textOnLeft) {
            placeText(*item.text);
            placeSwatch(item, x + gap);
            x = item.swatch.right + 1;
        } else {
            placeSwatch(item, x);
            x = item.swatch.right + 1 + gap;
            placeText(*item.text);
        }
        x += kItemGap;
    }
    naturalWidth = natural;
    SetFixedSize(natural, std::max(fontHeight, swatchHeight + 8) + 6);
}

void Legend::Draw(DrawContext& dc) {
    const uint8_t alpha = GetEffectiveAlpha();
    // The background uses the top byte of its own colour as alpha, not the window's: 0x80202020
    // paints 0xFF202020 at 0x80, and the default 0 paints at alpha 0.
    dc.FillRect(GetLocalRect(), 1, backgroundColour | 0xFF000000u, uint8_t(backgroundColour >> 24));
    if (Width() >= naturalWidth)
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Rect& s = items[i].swatch;
            if (parameters[i]->GetValue()) {
                // The black frame lies one pixel outside the swatch, so a 15 by 4 swatch covers 17
                // by 6 when switched on.
                dc.FillRect({s.left - 1, s.right + 1, s.top - 1, s.bottom + 1}, 0, 0xFF000000u, alpha);
                dc.FillRect(s, 1, items[i].colour | 0xFF000000u, alpha);
            } else {
                dc.FillRect(s, 0, 0xFFFFFFFFu, alpha);
            }
        }
    Window::Draw(dc);
}

bool Legend::MouseDown(const Point& p, unsigned) {
    // When too narrow for its items the legend draws no swatches, and a click is consumed without
    // being reported.
    if (Width() < naturalWidth) return true;
    const bool textOnLeft = TextOnLeft();
    for (std::size_t i = 0; i < items.size(); ++i) {
        int32_t right = items[i].text->GetRect().right + 1;
        if (textOnLeft) right += gap + swatchWidth;
        // The first item whose right edge plus slack reaches p.x wins, so the space to the left of
        // an item belongs to it. A label ending at 53 with the text on the left gives 54 + 8 + 15
        // + 6 = 83 as the last x for that item. The y position plays no part.
        if (right + kClickSlack >= p.x) {
            ItemClicked.Emit(unsigned(i));
            return true;
        }
    }
    return false;
}

}  // namespace UI
