/*
 * Draws a caption in a filled, outlined box and keeps a sibling text window just above it, with
 * the settings held as window properties. Property change signals drive the updates: text and
 * offset changes run through TextPropertyChanged, while colour changes are copied into members
 * that the drawing code reads. The caption is drawn either as text or from an alpha bitmap, which
 * is built by the first draw that needs it and dropped when its text, colour or scale changes.
 * Since the label is not a child, show, hide, enable and move events are passed on to it by hand.
 * SimplePushButton reuses this state but paints its own face, frame and caption.
 */
#include "ui/widgets/buttons/push_button.h"

#include <any>
#include <cmath>
#include <utility>

#include "properties/checked_value.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/box.h"
#include "ui/widgets/basic/text_template.h"

namespace UI {

namespace {

const char* const kCaptionText = "Caption Text";
const char* const kLabelText = "Label Text";
const char* const kCaptionOffset = "Caption Offset";
const char* const kLabelOffset = "Label Offset";
const char* const kPreRendered = "Enable Pre-rendered Caption Text";
const char* const kFillColor = "Fill Color";
const char* const kCaptionColor = "Caption Color";
const char* const kLabelColor = "Label Color";
const char* const kBorderColor = "Border Color";

// Space between the label's bottom edge and the button's top edge.
constexpr int32_t kLabelGap = 3;

// The colour a "Color" property holds; a wrong-typed value reads as none.
std::optional<Colour> ColourOf(const Window& w, const char* name) {
    const checked_value<uint32_t> v = w.GetProperty<uint32_t>(name);
    return v.IsValid() ? std::optional<Colour>(v.Value()) : std::nullopt;
}

String StringOf(const Window& w, const char* name) { return w.GetProperty<String>(name).value_or(String()); }

}  // namespace

PushButton::PushButton(Frame* frame, Window* parent, String name, std::optional<String> caption,
                       std::optional<String> labelText, std::optional<Colour> border, std::optional<Colour> fill)
    : Button(frame, parent, std::move(name)),
      borderColour(border.value_or(0xFFFFFFFFu)),
      fillColour(fill.value_or(0xFF000000u)) {
    layoutSaveMode = LayoutSaveMode::Save;
    // Runs before the properties and their handlers exist, so the constructor's text goes straight
    // to MakeLabel and not through TextPropertyChanged. Without a text the label stays null, which
    // the other methods check for.
    if (labelText && !labelText->IsEmpty()) MakeLabel(*labelText);
    (void)AddProperty<String>(kCaptionText, "String", caption.value_or(String("")));
    (void)AddProperty<String>(kLabelText, "String", labelText.value_or(String("")));
    (void)AddProperty<Point>(kCaptionOffset, "Point", Point{0, 0});
    (void)AddProperty<Point>(kLabelOffset, "Point", Point{0, 0});
    (void)AddProperty<bool>(kPreRendered, "Bool", false);
    (void)AddProperty<Colour>(kFillColor, "Color", fillColour);
    (void)AddProperty<Colour>(kCaptionColor, "Color", 0xFFFFFFFFu);
    (void)AddProperty<Colour>(kLabelColor, "Color", 0xFFFFFFFFu);
    (void)AddProperty<Colour>(kBorderColor, "Color", borderColour);
    // Connected after the AddProperty calls, so adding the initial values does not run the
    // handlers. The lambda keeps the bare name pointer; that works because the names are string
    // literals, which live as long as the program.
    for (const char* property : {kCaptionText, kLabelText, kCaptionOffset, kLabelOffset, kPreRendered})
        GetPropertyChangedSignal(property).Connect(*this, [this, property] { TextPropertyChanged(property); });
    // Each colour member follows its property's changes; a wrong-typed value is ignored.
    const auto follow = [this](const char* property, Colour PushButton::* member, bool toLabel) {
        GetPropertyChangedSignal(property).Connect(*this, [this, property, member, toLabel] {
            const std::optional<Colour> value = ColourOf(*this, property);
            // An unchanged colour stops here, so it costs neither a redraw nor the pre-rendered
            // caption.
            if (!value || *value == this->*member) return;
            this->*member = *value;
            if (toLabel && label) label->SetColor(*value);
            // The caption colour is baked into the bitmap's pixels; the other colours are not, so
            // they leave it alone.
            if (member == &PushButton::captionColour) DropPreRenderedCaption();
            Invalidate();
        });
    };
    follow(kFillColor, &PushButton::fillColour, false);
    follow(kCaptionColor, &PushButton::captionColour, false);
    follow(kLabelColor, &PushButton::labelColour, true);
    follow(kBorderColor, &PushButton::borderColour, false);
    pressReleaseSignals = true;
    releasedSignal.Connect(*this, [this] { PostUndoText(); });
    SetSize(100, 20);
}

PushButton::~PushButton() = default;

String PushButton::GetCaptionText() const { return StringOf(*this, kCaptionText); }
String PushButton::GetLabelText() const { return StringOf(*this, kLabelText); }
Point PushButton::GetCaptionOffset() const { return GetProperty<Point>(kCaptionOffset).value_or(Point{0, 0}); }
Point PushButton::GetLabelOffset() const { return GetProperty<Point>(kLabelOffset).value_or(Point{0, 0}); }

// Null without a canvas. Callers must check: measuring then gives 0 and drawing skips the caption.
Font* PushButton::CaptionFont() const {
    Canvas* canvas = GetCanvas();
    return canvas != nullptr ? canvas->GetFont(0u) : nullptr;
}

float PushButton::DisplayScale() const { return GetFrame() != nullptr ? GetFrame()->GetDisplayScale() : 1.0f; }

int32_t PushButton::GetCaptionTextWidth() const {
    Font* font = CaptionFont();
    return font != nullptr ? font->GetStringWidth(GetCaptionText(), DisplayScale()) : 0;
}

bool PushButton::IsPreRenderedCaptionEnabled() const { return GetProperty<bool>(kPreRendered).value_or(false); }

// Leaves preRendered null when there is no caption or font; DrawCaption then draws nothing, and
// the next Draw tries again.
void PushButton::BuildPreRenderedCaption() {
    Font* font = CaptionFont();
    const String caption = GetCaptionText();
    const float s = DisplayScale();
    if (caption.IsEmpty() || font == nullptr) {
        preRendered.reset();
        return;
    }
    OffscreenMemoryDrawContext context("Pre-rendered Caption");
    const int32_t w = font->GetStringWidth(caption, s), h = font->GetLineHeight();
    context.ResizeBuffer({w, h}, s);
    context.SetClipRect(Rect::FromXYWH(0, 0, w, h));
    // The black ground matters: with white text on it, each pixel's red value equals how much of
    // the pixel the glyph covers.
    context.FillRect(Rect::FromXYWH(0, 0, w, h), 1, 0xFF000000u, 255);
    context.DrawText(*font, {0, 0}, caption, 0xFFFFFFFFu, 255);
    preRendered = std::make_shared<DIBits>();
    context.Snapshot()->CopyTo(*preRendered);
    preRendered->transparent = true;
    // Only the RGB part is kept, because the top byte of every pixel is about to hold the glyph
    // coverage.
    const uint32_t rgb = captionColour & 0x00FFFFFFu;
    for (int32_t y = 0; y < preRendered->size.height; ++y) {
        // The stride counts pixels here, not bytes, since it is added to a uint32_t pointer.
        // Stepping by it and not by the width keeps rows aligned if the two differ.
        uint32_t* row = preRendered->pixels.get() + std::size_t(y) * std::size_t(preRendered->stride);
        // Moves red into the alpha byte and puts the caption colour below it. With a caption
        // colour of 0xFFFF8000, a half-covered pixel 0xFF808080 becomes 0x80FF8000 and the black
        // ground 0xFF000000 becomes 0x00FF8000, fully transparent.
        for (int32_t x = 0; x < preRendered->size.width; ++x) row[x] = ((row[x] >> 16) & 0xFFu) << 24 | rgb;
    }
}

void PushButton::ScaleChanged() {
    // The bitmap was rendered for the old scale, so the next Draw has to build it again.
    DropPreRenderedCaption();
    Invalidate();
}

// Only writes the property; the connected handler drops the old bitmap and asks for the redraw.
void PushButton::SetCaptionText(const String& text) { (void)SetProperty<String>(kCaptionText, text); }

void PushButton::MakeLabel(const String& text) {
    label = std::make_unique<MultiText>(GetFrame(), GetParent(), SubstituteArgs(String("%1 Label Text"), {GetName()}),
                                        text);
    // The unique_ptr owns the label, so the parent must not delete it as well.
    label->ownedByParent = false;
    label->layoutSaveMode = LayoutSaveMode::NoSave;
}

// Sorts the changes by what they touch: the label's text, the label's position, or the button's
// own picture.
void PushButton::TextPropertyChanged(const char* property) {
    const String name(property);
    if (name == String(kLabelText)) {
        const String text = GetLabelText();
        // The label is created by the first text that is not empty. Once made it stays, and a
        // later empty text only blanks it.
        if (!label && text.IsEmpty()) return;
        if (label) {
            label->SetText(text);
        } else {
            MakeLabel(text);
            // MakeLabel sets no colour, so a label created here takes labelColour through this
            // call.
            PaletteChanged();
        }
        label->SizeWidthToText();
        label->SetHeightForLines();
        // Has to follow the sizing, because the label's top is computed from its height.
        Resized();
    } else if (name == String(kLabelOffset)) {
        Resized();
    } else {
        // The caption offset is not part of the bitmap, so moving the caption keeps it. A new text
        // or a flip of the pre-render switch drops it.
        if (name != String(kCaptionOffset)) DropPreRenderedCaption();
        Invalidate();
    }
}

void PushButton::Resized() {
    if (!label) return;
    const Rect& r = GetRect();
    const Point offset = GetLabelOffset();
    // Both rectangles are in the parent's coordinates. With the button's top at 50, a label 12
    // high and no offset, the label's top is 50 - 3 - 12 = 35, so it grows upwards as lines are
    // added.
    label->SetPosition(r.left + 1 + offset.x, r.top - kLabelGap - label->Height() + offset.y);
}

void PushButton::PostUndoText() {
    const String prefix = GetUndoPrefix();
    // A button without an undo prefix posts nothing.
    if (prefix.IsNull() || prefix.IsEmpty()) return;
    // One pass: a prefix holding "%2" stays as it is.
    undoTextSignal.Emit(SubstituteArgs(String("%1: %2%3"), {prefix, GetUndoValueText(), GetUndoUnits()}));
}

void PushButton::Draw(DrawContext& dc) {
    // Must come before DrawCaption, which only reads the bitmap and never builds it.
    if (IsPreRenderedCaptionEnabled() && !preRendered) BuildPreRenderedCaption();
    const Rect local = Rect::FromXYWH(0, 0, Width(), Height());
    dc.FillRect(local, 1, fillColour, static_cast<uint8_t>(fillColour >> 24));
    // Drawn after the fill, which covers the same rectangle and would otherwise paint over the
    // border.
    dc.FillRect(local, 0, borderColour, static_cast<uint8_t>(borderColour >> 24));
    DrawCaption(dc);
    Window::Draw(dc);
}

void PushButton::DrawCaption(DrawContext& dc) {
    if (IsPreRenderedCaptionEnabled()) {
        // Centred on its logical size; the caption offset does not apply.
        if (!preRendered) return;
        const float s = preRendered->scale;
        const int32_t pw = preRendered->size.width, ph = preRendered->size.height;
        // The bitmap is in device pixels and the window in logical ones. At scale 2 a 120 by 32
        // bitmap is 60 by 16 logical, so in a 100 by 20 button it lands at x = 50 - 30 = 20 and y
        // = 10 - 8 = 2.
        const auto lw = static_cast<int32_t>(pw / s), lh = static_cast<int32_t>(ph / s);
        dc.DrawBitmap(*preRendered, Rect::FromXYWH(0, 0, lw, lh),
                      {Width() / 2 - static_cast<int32_t>(pw / s * 0.5f),
                       Height() / 2 - static_cast<int32_t>(ph / s * 0.5f)},
                      GetEffectiveAlpha());
        return;
    }
    const String caption = GetCaptionText();
    Font* font = CaptionFont();
    if (caption.IsEmpty() || font == nullptr) return;
    const int32_t tw = font->GetStringWidth(caption, dc.GetScale());
    const Point offset = GetCaptionOffset();
    const Point at{offset.x + (Width() - tw) / 2, offset.y + (Height() - font->GetLineHeight()) / 2};
    // Multiplies the colour's own alpha by the window's: 128 and 128 give 128 * 128 / 255, rounded
    // to 64.
    const auto alpha =
        static_cast<uint8_t>(std::lround(double(captionColour >> 24) * (GetEffectiveAlpha() / 255.0)));
    dc.DrawText(*font, at, caption, captionColour, alpha);
}

void PushButton::OnShow() {
    if (label) label->Show();
}

void PushButton::OnHide() {
    if (label) label->Hide();
}

void PushButton::EnabledChanged(bool enabled) {
    // The label gets its own dimming, as the base class call below concerns the button.
    if (label) label->SetAlpha(enabled ? 255 : kDisabledLabelAlpha);
    Button::EnabledChanged(enabled);
}

void PushButton::PaletteChanged() {
    DropPreRenderedCaption();
    Invalidate();
    if (label) label->SetColor(labelColour);
}

SimplePushButton::SimplePushButton(Frame* frame, Window* parent, String name, std::optional<String> caption,
                                   std::optional<String> labelText)
    : PushButton(frame, parent, std::move(name), std::move(caption), std::move(labelText)),
      border(this, Borders::BorderStyle::RoundedRectShadowBottomRight, 0xFF000000u) {
    AddClass(String("SimplePushButton"));
    // The style is replaced at every draw, so "Border Type" is kept but shows nothing.
    (void)AddProperty<int32_t>("Border Type", "Int", 5);
    GetPropertyChangedSignal("Border Type").Connect(*this, [this] { Invalidate(); });
    (void)AddProperty<Colour>("Color Fill On", "Color", 0xFF888888u);
    (void)AddProperty<Colour>("Color Fill Off", "Color", 0xFF888888u);
    // Draw reads both fill properties afresh each time, so a redraw is all a change needs.
    GetPropertyChangedSignal("Color Fill On").Connect(*this, [this] { Invalidate(); });
    GetPropertyChangedSignal("Color Fill Off").Connect(*this, [this] { Invalidate(); });
    (void)AssignStyleValue(*this, kFillColor, std::any(Colour{0xFF888888u}));
    (void)AssignStyleValue(*this, kCaptionColor, std::any(Colour{0xFF000000u}));
    (void)AssignStyleValue(*this, kBorderColor, std::any(Colour{0xFF000000u}));
}

// In the toggle-on-press mode the look follows IsPressed alone, even while the mouse is still
// held.
bool SimplePushButton::LooksDown() const { return IsPressed() || (HoldsCapture() && mode != MODE_TOGGLEONMOUSEPRESS); }

void SimplePushButton::Draw(DrawContext& dc) {
    const int32_t w = Width(), h = Height();
    const uint8_t a = GetEffectiveAlpha();
    const bool down = LooksDown();
    const Colour fill = ColourOf(*this, down ? "Color Fill On" : "Color Fill Off").value_or(0xFF888888u);
    // Edges are inclusive and in the order left, right, top, bottom. At 100 by 20 the face covers
    // 1 to 96 and 1 to 16, just inside a frame running from 0 to 97 and 0 to 17.
    dc.DrawRect({1, w - 4, 1, h - 4}, 2, 1, fill, a);
    // Up, the border gets the whole window, shadow included. Down, it gives up the 2 pixels at the
    // right and bottom that the shadow used.
    border.rect = down ? Rect::FromXYWH(0, 0, w - 2, h - 2) : Rect::FromXYWH(0, 0, w, h);
    border.style = down ? Borders::BorderStyle::RoundedRect : Borders::BorderStyle::RoundedRectShadowBottomRight;
    border.Draw(dc);
    const String caption = GetCaptionText();
    Font* font = CaptionFont();
    if (caption.IsEmpty() || font == nullptr) return;
    const int32_t tw = font->GetStringWidth(caption, dc.GetScale());
    // Centred without those 2 shadow pixels, so the caption sits in the middle of the face and
    // does not move on a press.
    dc.DrawText(*font, {(w - 2 - tw) / 2, (h - 2 - font->GetLineHeight()) / 2}, caption, GetCaptionColor(), a);
}

}  // namespace UI
