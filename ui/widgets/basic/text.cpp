/*
 * Implements a one-line text window whose size follows its content and whose look is driven by
 * properties. Changed signals connected in the constructor copy property values into fields, which
 * measuring and drawing read. UpdateSize fixes the window's size from font, text and shadow, and
 * TextOrigin places the text inside it for both ways of drawing: straight to the context, or
 * through a cached bitmap that RebuildBitmap makes and DropBitmap throws away.
 */
#include "ui/widgets/basic/text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/draw/pixel_blend.h"
#include "ui/native/text/font.h"
#include "ui/native/text/text_layout.h"
#include "ui/widgets/basic/borders.h"
#include "ui/widgets/basic/box.h"

namespace UI {

namespace {

std::optional<uint32_t> AsOptional(const checked_value<uint32_t>& v) {
    return v.IsValid() ? std::optional<uint32_t>(v.Value()) : std::nullopt;
}

}  // namespace

Text::Text(Frame* frame, Window* parent, String name, String initialText, checked_value<uint32_t> font,
           std::optional<Point> position, checked_value<uint32_t> color, std::optional<String> paletteName)
    : Window(frame, parent, std::move(name)),
      paletteColorName(std::move(paletteName)),
      text(std::move(initialText)),
      fontId(font) {
    // Auxiliary, as a box is: layout files name it only.
    layoutSaveMode = LayoutSaveMode::NoSave;
    SetEnabled(false);
    AddClass("CanvasText");
    // The colour comes from the argument, else the frame's default, else opaque white; a palette
    // name, applied below, overrides them all.
    const Colour textColour = color.IsValid() ? color.Value() : frame != nullptr ? frame->defaultColors[6] : 0xFFFFFFFFu;
    (void)AssignStyleValue(*this, "Color", std::any(textColour));
    ClearSaveSize();
    // The top byte is the alpha: 0x80FF0000 gives 128. Without a valid colour argument this step
    // leaves the alpha alone.
    if (color.IsValid()) SetAlpha(static_cast<uint8_t>(color.Value() >> 24));
    if (paletteColorName) TakePaletteColor();

    (void)AddProperty<String>("Text", "String", text);
    // The field is the copy that measuring and drawing use, so it has to change before UpdateSize
    // reads it.
    GetPropertyChangedSignal("Text").Connect(*this, [this] {
        const String value = GetText();
        if (value.Utf8() == text.Utf8()) return;  // null and empty are the same characters
        text = value;
        UpdateSize(false);
        DropBitmap();
    });
    // The field is captured by reference, which holds because it is a member of this window. It is
    // filled only when the property changes, so the initial 0 given to AddProperty leaves it
    // invalid: no background and no shadow until a colour is set.
    const auto colourReader = [this](const char* property, checked_value<uint32_t>& field) {
        GetPropertyChangedSignal(property).Connect(*this, [this, property, &field] {
            field = GetProperty<uint32_t>(property);
            Invalidate();
        });
    };
    (void)AddProperty<Colour>("Background Color", "Color", 0u);
    colourReader("Background Color", backgroundColor);
    (void)AddProperty<bool>("Drop Shadow Enabled", "Bool", true);
    dropShadowEnabled = GetProperty<bool>("Drop Shadow Enabled").value_or(true);
    GetPropertyChangedSignal("Drop Shadow Enabled").Connect(*this, [this] {
        dropShadowEnabled = GetProperty<bool>("Drop Shadow Enabled").value_or(true);
        Invalidate();
    });
    (void)AddProperty<Colour>("Drop Shadow Color", "Color", 0u);
    colourReader("Drop Shadow Color", dropShadowColor);
    (void)AddProperty<unsigned>("Font", "UInt", 0u);
    GetPropertyChangedSignal("Font").Connect(*this, [this] { SetFont(GetProperty<uint32_t>("Font")); });

    if (Canvas* canvas = GetCanvas()) RegisterThreeNameType<HAlignment>(canvas->GetSerializer(), kAlignmentTypeName);
    (void)AddProperty<HAlignment>("HAlignment", kAlignmentTypeName, HAlignment::Left);
    const auto readAlignment = [this] { alignment = GetProperty<HAlignment>("HAlignment").value_or(HAlignment::Left); };
    GetPropertyChangedSignal("HAlignment").Connect(*this, readAlignment);
    readAlignment();

    if (position) SetGeometry(position->x, position->y, Width(), Height());
    // With empty text only the height is fixed here, and the width is left as it is.
    UpdateSize(text.IsEmpty());
}

String Text::GetText() const { return GetProperty<String>("Text").value_or(String()); }

// Only the property is written; the handler connected in the constructor updates the field, the
// size and the bitmap.
void Text::SetText(const String& value) { (void)SetProperty<String>("Text", value); }

// Validity is compared first, so Value() is read only from valid ids. The signal goes out last,
// when the window already has its new size.
void Text::SetFont(checked_value<uint32_t> font) {
    const bool same = font.IsValid() == fontId.IsValid() && (!font.IsValid() || font.Value() == fontId.Value());
    if (same) return;
    fontId = font;
    UpdateSize(false);
    DropBitmap();
    fontChangedSignal.Emit();
}

void Text::SetBackgroundColor(checked_value<uint32_t> colour) {
    if (colour.IsValid()) (void)SetProperty<Colour>("Background Color", colour.Value());
    else backgroundColor = colour;
    Invalidate();
}

Font* Text::GetFontObject() const {
    Canvas* canvas = GetCanvas();
    return canvas != nullptr ? canvas->GetFont(AsOptional(fontId)) : nullptr;
}

float Text::DisplayScale() const { return GetFrame() != nullptr ? GetFrame()->GetDisplayScale() : 1.0f; }

int32_t Text::MeasureString(const String& value) const {
    Font* font = GetFontObject();
    return font != nullptr ? font->GetStringWidth(value, DisplayScale()) : 0;
}

String Text::ElideToWidth(const String& value, int32_t maxWidth) const {
    String ellipsis("\xE2\x80\xA6");
    return ElideText([this](const String& s) { return MeasureString(s); }, value, maxWidth, 0, &ellipsis);
}

void Text::UpdateSize(bool heightOnly) {
    const int32_t oldWidth = Width();
    Font* font = GetFontObject();
    int32_t newWidth = text.IsEmpty() || font == nullptr ? 0 : font->GetStringWidth(text, DisplayScale());
    int32_t height = font != nullptr ? font->GetLineHeight() : 0;
    // The shadow adds the size of its offset whatever the sign: (-2, 3) makes the window 2 wider
    // and 3 higher. Empty text gets no extra width.
    if (IsShadowOn()) {
        if (!text.IsEmpty()) newWidth += std::abs(shadowOffset.x);
        height += std::abs(shadowOffset.y);
    }
    if (heightOnly) {
        SetFixedHeight(height);
        return;
    }
    SetFixedSize(newWidth, height);
    if (newWidth == oldWidth) return;
    const Rect r = GetRect();
    int32_t left = r.left;
    // The left edge moves so that the aligned edge stays put. Growing from 40 to 60 at left 100,
    // Center gives 100 - 20 / 2 = 90 and Right gives 100 + 40 - 60 = 80, which keeps the right
    // edge at 140.
    switch (alignment) {
        case HAlignment::Left: break;
        case HAlignment::Center: left = r.left - (newWidth - oldWidth) / 2; break;
        case HAlignment::Right: left = r.left + oldWidth - newWidth; break;
    }
    SetGeometry(left, r.top, newWidth, height);
}

void Text::SetPreRendered(bool on) {
    if (on == preRendered) return;
    preRendered = on;
    DropBitmap();
}

void Text::DropBitmap() {
    preRenderedBitmap.reset();
    Invalidate();
}

// A shadow to the left or above would start at a negative coordinate, so the text moves over
// instead: with Left alignment and an x offset of -2 the text starts at 2 and its shadow at 0.
Point Text::TextOrigin(int32_t textWidth) const {
    const bool shadow = IsShadowOn();
    const int32_t gx = shadow && shadowOffset.x < 0 ? -shadowOffset.x : 0;
    const int32_t gy = shadow && shadowOffset.y < 0 ? -shadowOffset.y : 0;
    int32_t x0 = 0;
    switch (alignment) {
        case HAlignment::Left: break;
        case HAlignment::Center: x0 = (Width() - textWidth) / 2; break;
        case HAlignment::Right: x0 = Width() - textWidth; break;
    }
    return {gx + x0, gy + textOffsetY};
}

// Draws text and shadow separately as coverage masks, then colours and blends them pixel by pixel,
// so that the result carries its own alpha and can lie over any background.
void Text::RebuildBitmap(float scale) {
    const Size size{Width(), Height()};
    // Coverage of the text drawn opaque white over opaque black, read from the red channel.
    const auto coverage = [&](Font* font, Point at) {
        OffscreenMemoryDrawContext context("Pre-rendered Text");
        context.SetSize(size, scale);
        if (font != nullptr) context.DrawText(*font, at, text, 0xFFFFFFFFu, 255);
        return context.Snapshot();
    };
    Font* font = GetFontObject();
    const int32_t tw = font != nullptr ? font->GetStringWidth(text, DisplayScale()) : 0;
    const Point at = TextOrigin(tw);
    std::shared_ptr<DIBits> bitmap = coverage(font, at);
    // Without pixels no bitmap is kept, and Draw falls back to drawing the text directly.
    if (!bitmap || !bitmap->HasPixels()) {
        preRenderedBitmap.reset();
        return;
    }
    const std::size_t count = std::size_t(bitmap->size.width) * std::size_t(bitmap->size.height);
    // The window's alpha is left out here, because Draw applies it to the whole bitmap.
    const Colour textColour = GetColor() & 0xFFFFFFu;
    std::shared_ptr<DIBits> shadow;
    if (IsShadowOn()) shadow = coverage(font, {at.x + shadowOffset.x, at.y + shadowOffset.y});
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t textCoverage = (bitmap->pixels[i] >> 16) & 0xFFu;
        // Coverage becomes the alpha: 128 with red text gives 0x80FF0000.
        uint32_t pixel = (textCoverage << 24) | textColour;
        if (shadow) {
            // The shadow at three quarters of its coverage, the text over it.
            const uint32_t shadowCoverage = ((shadow->pixels[i] >> 16) & 0xFFu) * 3 / 4;
            const uint32_t under = (shadowCoverage << 24) | (dropShadowColor.Value() & 0xFFFFFFu);
            pixel = BlendOver(under, pixel);
        }
        bitmap->pixels[i] = pixel;
    }
    bitmap->transparent = true;
    // Draw compares this with the context's scale to tell when the bitmap is out of date.
    bitmap->scale = scale;
    preRenderedBitmap = std::move(bitmap);
}

void Text::Draw(DrawContext& dc) {
    const int32_t w = Width();
    const int32_t h = Height();
    if (preRendered && (!preRenderedBitmap || preRenderedBitmap->scale != dc.GetScale())) {
        if (text.IsEmpty()) preRenderedBitmap.reset();
        else RebuildBitmap(dc.GetScale());
    }
    if (backgroundColor.IsValid()) {
        const Colour c = backgroundColor.Value();
        // The background uses the alpha in its own top byte, not the window's.
        dc.FillRect(Rect::FromXYWH(0, 0, w, h), 1, c, static_cast<uint8_t>(c >> 24));
    }
    const uint8_t a = GetEffectiveAlpha();
    if (preRenderedBitmap) {
        dc.DrawBitmap(*preRenderedBitmap, Rect::FromXYWH(0, 0, w, h), {0, 0}, a);
        return;
    }
    Font* font = GetFontObject();
    if (text.IsEmpty() || font == nullptr) return;
    const Point at = TextOrigin(font->GetStringWidth(text, DisplayScale()));
    if (IsShadowOn()) {
        // Three quarters of the text's alpha, as in the bitmap: 255 gives 765 / 4 = 191. The
        // product is computed as int, so it does not overflow the byte.
        dc.DrawText(*font, {at.x + shadowOffset.x, at.y + shadowOffset.y}, text, dropShadowColor.Value(),
                    static_cast<uint8_t>(3 * a / 4));
    }
    dc.DrawText(*font, at, text, GetColor(), a);
}

void Text::TakePaletteColor() {
    // A missing entry reads as colour 0: text colour and alpha both 0.
    const Colour c = FindPaletteColor(*this, *paletteColorName).value_or(0u);
    SetColor(c);
    SetAlpha(static_cast<uint8_t>(c >> 24));
}

void Text::PaletteChanged() {
    if (paletteColorName) TakePaletteColor();
}

bool Text::MouseDown(const Point&, unsigned) {
    mouseDownSignal.Emit();
    return true;
}

// Returns false, without a signal, unless an owner has set emitMouseUp.
bool Text::MouseUp(const Point&, unsigned) {
    if (!emitMouseUp) return false;
    mouseUpSignal.Emit();
    return true;
}

bool Text::MouseDoubleClick(const Point&, unsigned) {
    doubleClickSignal.Emit();
    return true;
}

// The signal carries a position in frame coordinates: (5, 3) in a window whose origin is (100, 50)
// goes out as (105, 53).
bool Text::RightMouseDown(const Point& p, unsigned modifiers) {
    const Point origin = GetFrameOrigin();
    rightClickSignal.Emit(Point{p.x + origin.x, p.y + origin.y}, static_cast<int>(modifiers));
    return true;
}

}  // namespace UI
