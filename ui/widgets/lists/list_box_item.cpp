/*
 * Draws one list row and works out where its parts sit. Draw reads the public fields afresh each
 * time and paints back to front: background fill, swatch, text, icon, divider, then the base
 * window. GetDisplayText composes the string and GetTextX finds its left edge, so the two must
 * follow the same fields Draw shows. The editors are child widgets made at most once each, placed
 * by EditorPosition, and the row keeps their controllers for as long as it lives.
 */
#include "ui/widgets/lists/list_box_item.h"

#include <cstdio>
#include <utility>

#include "controller/param_kinds.h"
#include "properties/checked_value.h"
#include "ui/core/window/canvas.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/image.h"
#include "ui/native/text/font.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/numeric/scrub_text.h"

namespace UI {

namespace {

// Both heights equal the 14 that EditorPosition centres by, so change them together. At a left
// margin of 4 the scrub text covers pixels 4 to 28, short of the text at 35.
constexpr Size kScrubTextSize{25, 14};
constexpr Size kCheckBoxSize{14, 14};

// Masking to the low byte lets callers pass a shifted colour as it is: 0x80102030 >> 16 is 0x8010,
// which prints as "10". The buffer holds two digits and the terminator.
String Hex2(unsigned byte) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02X", byte & 0xFFu);
    return String(buffer);
}

}  // namespace

ListBoxItem::ListBoxItem(Frame* frame, Window* parent, String name, String text, uint32_t fontId,
                         std::shared_ptr<Image> icon, int32_t cellHeight, const ListRowColours& colours,
                         int32_t cellMargin, std::optional<unsigned> elideMode)
    : Window(frame, parent, std::move(name)),
      colours(colours),
      text(std::move(text)),
      icon(std::move(icon)),
      fontId(fontId),
      cellMargin(cellMargin),
      elideMode(elideMode) {
    // The list's items vector owns the row; the scroll view only shows it.
    ownedByParent = false;
    SetSize(100, cellHeight);
}

ListBoxItem::~ListBoxItem() = default;

// An 18-high row gives y = (18 - 14) / 2 = 2. The attach methods read this once, so here a later
// change of height or margin does not move an editor.
Point ListBoxItem::EditorPosition() const { return {leftMargin, (Height() - 14) / 2}; }

// The widget gets a raw pointer, so the shared controller is stored first and kept by the row.
// Checking the widget as well as the controller refuses a second call even after a null
// controller.
void ListBoxItem::AttachScrubText(std::shared_ptr<Controller::FloatParam> controller) {
    if (scrubText != nullptr || floatController) return;
    floatController = std::move(controller);
    scrubText = new ScrubText(GetFrame(), this, "Scrub Text", floatController.get());
    const Point at = EditorPosition();
    scrubText->SetGeometry(at.x, at.y, kScrubTextSize.width, kScrubTextSize.height);
    (void)scrubText->SetProperty<checked_value<int>>("Decimal Precision", checked_value<int>(0));
    scrubText->underline = true;
    scrubText->Invalidate();
}

void ListBoxItem::AttachCheckBox(std::shared_ptr<Controller::BoolParam> controller) {
    if (checkBox != nullptr || boolController) return;
    boolController = std::move(controller);
    checkBox = new CheckBox(GetFrame(), this, "Checkbox", String(""), boolController.get());
    const Point at = EditorPosition();
    checkBox->SetGeometry(at.x, at.y, kCheckBoxSize.width, kCheckBoxSize.height);
}

int32_t ListBoxItem::GetIconWidth() const { return icon ? icon->GetSize().width : 0; }

int32_t ListBoxItem::GetTextX() const {
    // Later rules win: an accessory beats an editor, an icon on the left beats everything.
    int32_t x = leftMargin;
    if (swatchColour) x = kTextAfterAccessory;
    if (scrubText != nullptr || checkBox != nullptr) x = kTextAfterAccessory;
    if (accessory != nullptr) x = accessory->Width() + 2 * leftMargin;
    // The margin stands on both sides of the icon: a 10-pixel icon with margin 4 puts the text at
    // 18.
    if (iconOnLeft && icon) x = 2 * leftMargin + GetIconWidth();
    return x;
}

String ListBoxItem::GetDisplayText() const {
    String shown = text;
    if (number) shown += String(": ") + String::FromInt(*number);
    if (swatchColour && showColourText) {
        const Colour c = *swatchColour;
        shown += String(": 0x") + Hex2(c >> 16) + Hex2(c >> 8) + Hex2(c);
        if ((c >> 24) < 0xFFu) shown += String(" (alpha: 0x") + Hex2(c >> 24) + String(")");
    }
    return shown;
}

void ListBoxItem::Draw(DrawContext& dc) {
    const int32_t w = Width(), h = Height();
    const int32_t m = cellMargin, l = leftMargin;
    const uint8_t alpha = GetEffectiveAlpha();

    // FromEdges takes edges one past the last pixel: with no margin a 120 x 18 row gives {0, 119,
    // 0, 17}.
    Rect background = Rect::FromEdges(m, w - m, m, h - m);
    if (!highlightIcon && icon) {
        if (iconOnLeft) background.left += l + GetIconWidth();
        else background.right -= l + GetIconWidth();
    }
    std::optional<Colour> fill;
    uint8_t fillAlpha = 0;
    // A colour that is set brings its own alpha, a fallback gets the default one. The fill is then
    // drawn with an opaque colour and that alpha passed separately.
    const auto own = [&](std::optional<Colour> c, Colour fallback) {
        fill = c.value_or(fallback);
        fillAlpha = c ? uint8_t(*c >> 24) : kDefaultFillAlpha;
    };
    if (selected) own(colours.selectedBackground, kSelectedFill);
    else if (highlighted) own(colours.hoverBackground, kHoverFill);
    else if (colours.background) own(colours.background, 0);
    if (fill) {
        if (cornerRadius > 0) dc.DrawRect(background, cornerRadius, 1, *fill | 0xFF000000u, fillAlpha);
        else dc.FillRect(background, 1, *fill | 0xFF000000u, fillAlpha);
    }

    if (swatchColour) {
        // Both sides come to h - 4, so the swatch stays square: {4, 17, 2, 15} in an 18-high row
        // with margin 4.
        const Rect swatch{l, l + h - 5, 2, h - 3};
        dc.FillRect(swatch, 0, 0xFF000000u, alpha);
        dc.FillRect({swatch.left + 1, swatch.right - 1, swatch.top + 1, swatch.bottom - 1}, 1,
                    *swatchColour | 0xFF000000u, alpha);
    }

    Colour textColour = 0;
    // The order differs from the fill's: a hover text colour, when set, wins even on a selected
    // row, while the fill there stays the selected one.
    if (highlighted && colours.hoverText) textColour = *colours.hoverText;
    else if (selected) textColour = colours.selectedText.value_or(kSelectedText);
    else textColour = colours.text.value_or(kText);

    Canvas* canvas = GetCanvas();
    if (Font* font = canvas != nullptr ? canvas->GetFont(fontId) : nullptr) {
        const int32_t x = GetTextX();
        String shown = GetDisplayText();
        // The text's start is reserved on both sides: a 200-wide row with no cell margin and x = 4
        // leaves 192 pixels.
        if (elideMode) shown = Font::ElideText(*font, shown, w - 2 * m - 2 * x, int(*elideMode));
        dc.DrawText(*font, {x, (h - font->GetLineHeight()) / 2}, shown, textColour | 0xFF000000u, alpha);
    }

    if (icon) {
        const Size s = icon->GetSize();
        const int32_t y = m + (h - s.height - 2 * m) / 2;
        const int32_t x = iconOnLeft ? l : w - 2 * m - s.width - l;
        dc.DrawImage(*icon, {x, y}, alpha);
    }
    if (dividerColour) dc.FillRect(Rect::FromXYWH(0, h - 1, w, 1), 1, *dividerColour | 0xFF000000u, alpha);

    Window::Draw(dc);
}

}  // namespace UI
