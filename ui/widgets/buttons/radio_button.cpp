/*
 * Shows whether a controller's unsigned value equals the button's own number, so buttons sharing
 * one controller act as a group. A click writes the number to the controller, and its changed
 * signal brings each connected button to UpdateState, which compares again and announces the
 * result. Looks and texts are properties whose handlers copy them into fields, so Draw works
 * mostly from those fields. The text is a sibling window, which the button must place, dim and
 * fade itself.
 */
#include "ui/widgets/buttons/radio_button.h"

#include <algorithm>
#include <any>
#include <utility>

#include "controller/value_range.h"
#include "ui/core/native/platform_support.h"
#include "ui/native/draw/draw_context.h"
#include "ui/widgets/basic/borders.h"
#include "ui/widgets/basic/box.h"
#include "ui/widgets/basic/text_template.h"

namespace UI {

namespace {

const char* const kButtonNumber = "ButtonNumber";
const char* const kButtonText = "ButtonText";
const char* const kIgnoreShift = "Ignore Shift Click";

// The property's own type is a checked value, so an invalid result means that no colour has been
// chosen, which differs from black.
checked_value<uint32_t> CheckedColour(const Window& w, const char* name) {
    return w.GetProperty<checked_value<uint32_t>>(name).value_or(checked_value<uint32_t>::Invalid(0));
}

Colour PaletteOr(const Window& w, const char* name, Colour fallback) {
    return FindPaletteColor(w, String(name)).value_or(fallback);
}

}  // namespace

RadioButton::RadioButton(Frame* frame, Window* parent, String name, String text)
    : Button(frame, parent, std::move(name)), ParamView<unsigned int>(this) {
    layoutSaveMode = LayoutSaveMode::Save;
    // Created before the handlers below are connected, since several of them use it without a null
    // check.
    label = std::make_unique<Text>(frame, parent, SubstituteArgs(String("RadioButton %1 Label Text"), {GetName()}),
                                   String(""));
    // The button holds the label in its own pointer, so the parent must not delete it too.
    label->ownedByParent = false;
    label->layoutSaveMode = LayoutSaveMode::Save;
    clickedSignal.Connect(*this, [this] { Clicked(); });
    altClickedSignal.Connect(*this, [this] { AltClicked(); });
    valueConnection = GetController()->GetChangedSignal().Connect(*this, [this](const uint32_t&) { UpdateState(); });
    UpdateState();

    const auto on = [this](const char* property, auto handler) {
        GetPropertyChangedSignal(property).Connect(*this, handler);
    };
    // Wrong-typed values leave each field as it was.
    (void)AddProperty<unsigned>(kButtonNumber, "UInt", 0u);
    on(kButtonNumber, [this] {
        if (const checked_value<uint32_t> n = GetProperty<uint32_t>(kButtonNumber); n.IsValid()) buttonNumber = n.Value();
        // A new number can check or uncheck the button while the controller stays put, so the
        // comparison is repeated here. Unlike UpdateState, this sends no stateChangedSignal.
        checked = GetController()->GetValue() == buttonNumber;
        Invalidate();
    });
    (void)AddProperty<String>(kButtonText, "String", String(""));
    on(kButtonText, [this] {
        (void)label->SetProperty<String>("Text", GetProperty<String>(kButtonText).value_or(String("")));
        // The new text may change the label's size, which both its position and the button's own
        // size depend on.
        UpdateLabelLayout();
    });
    (void)AddProperty<bool>(kIgnoreShift, "Bool", false);
    (void)AddProperty<String>("On Bits", "Image", String(""));
    on("On Bits", [this] { ImageChanged("On Bits", onImage); });
    (void)AddProperty<String>("Off Bits", "Image", String(""));
    on("Off Bits", [this] { ImageChanged("Off Bits", offImage); });
    // The pointer to member lets one handler serve every colour property. The stored handler
    // captures nothing by reference, so it can outlive these two local lambdas.
    const auto colour = [this, &on](const char* property, checked_value<uint32_t> RadioButton::* field) {
        (void)AddProperty<checked_value<uint32_t>>(property, "Checked Color", checked_value<uint32_t>::Invalid(0));
        on(property, [this, property, field] {
            this->*field = CheckedColour(*this, property);
            Invalidate();
        });
    };
    colour("Color Overlay Checked", &RadioButton::overlayChecked);
    colour("Color Overlay Unchecked", &RadioButton::overlayUnchecked);
    (void)AddProperty<bool>("Apply Color Overlays To Label", "Bool", false);
    on("Apply Color Overlays To Label", [this] {
        applyOverlaysToLabel = GetProperty<bool>("Apply Color Overlays To Label").value_or(applyOverlaysToLabel);
        Invalidate();
    });
    (void)AddProperty<bool>("Auto Set Label Geometry", "Bool", true);
    on("Auto Set Label Geometry", [this] {
        autoSetLabelGeometry = GetProperty<bool>("Auto Set Label Geometry").value_or(autoSetLabelGeometry);
        // Switching this on places the label at once; switching it off leaves the label where it
        // is for the owner to move.
        if (autoSetLabelGeometry) PlaceLabel();
        Invalidate();
    });
    (void)AddProperty<bool>("Auto-size Ourselves Based On Text", "Bool", true);
    on("Auto-size Ourselves Based On Text", [this] {
        autoSize = GetProperty<bool>("Auto-size Ourselves Based On Text").value_or(autoSize);
        if (autoSize) UpdateLabelLayout();
        Invalidate();
    });
    colour("Off State Hover Color", &RadioButton::offHoverColor);
    colour("On State Hover Color", &RadioButton::onHoverColor);
    (void)AddProperty<Point>("Bits Offset", "Point", Point{0, 0});
    on("Bits Offset", [this] {
        bitsOffset = GetProperty<Point>("Bits Offset").value_or(bitsOffset);
        Invalidate();
    });
    wantsAllMouseMoves = true;
    // Comes last because the text reaches the label through the ButtonText handler, which must
    // already be connected.
    if (!text.IsEmpty()) (void)AssignStyleValue(*this, kButtonText, std::any(text));
}

RadioButton::~RadioButton() = default;

void RadioButton::OnControllerChanged() {
    const Controller::value_range<uint32_t> range = GetController()->GetRange();
    // A range with its minimum above its maximum, such as 1 to 0, counts as having no controller,
    // and AltClicked then does nothing.
    if (range.min > range.max) {
        hasController = false;
        return;
    }
    hasController = true;
    valueConnection = GetController()->GetChangedSignal().Connect(*this, [this](const uint32_t&) { UpdateState(); });
    // The new controller may already hold another value, so the state is compared now and not at
    // its next change.
    checked = GetController()->GetValue() == buttonNumber;
    Invalidate();
}

// Runs on each controller change, even one that leaves this button as it was, so listeners must
// not take the signal as proof of a flip. The state is updated first, so they read the new one.
void RadioButton::UpdateState() {
    Invalidate();
    checked = GetController()->GetValue() == buttonNumber;
    stateChangedSignal.Emit();
}

// Changes only the shown state. The controller is not written, and its next change overrides what
// was set here.
void RadioButton::SetChecked(bool check) {
    checked = check;
    Invalidate();
}

void RadioButton::EmitUndoText() {
    const String prefix = GetUndoPrefix();
    if (prefix.IsNull() || prefix.IsEmpty()) return;
    // Reads the controller's current value, so Clicked has to change it before calling this.
    const String valueName = GetController()->GetValueName(GetController()->GetValue());
    // One pass: a "%2" in the prefix or the value name stays as it is.
    undoTextSignal.Emit(SubstituteArgs(String("%1: %2%3"), {prefix, valueName, GetUndoUnits()}));
}

// With buttons 0, 1 and 2 on a controller at 0, clicking button 2 writes 2; the comparison then
// fails for button 0 and holds for button 2. Clicking a checked button does nothing, so it can't
// be cleared this way.
void RadioButton::Clicked() {
    if (checked) return;
    GetController()->ChangeValue(buttonNumber);
    EmitUndoText();
    // Set before selectedSignal goes out, so its listeners find the button checked.
    checked = true;
    selectedSignal.Emit();
    Invalidate();
}

void RadioButton::AltClicked() {
    // The default may belong to another button of the group, which then becomes the checked one.
    if (hasController) GetController()->ChangeValue(GetController()->GetDefault());
}

void RadioButton::ImageChanged(const char* property, std::shared_ptr<Image>& field) {
    const std::optional<String> name = GetProperty<String>(property);
    if (!name) return;
    if (name->IsEmpty()) {
        field.reset();
    } else {
        field = Image::Create(*name);
        const Size size = field->GetSize();
        // The button only grows, so that it can hold the larger of its two images: at 20 by 20, a
        // 32 by 16 image makes it 32 by 20.
        SetGeometry(GetRect().left, GetRect().top, std::max(Width(), size.width), std::max(Height(), size.height));
    }
    Invalidate();
}

void RadioButton::PlaceLabel() {
    const Rect& r = GetRect();
    const int32_t H = Height();
    // Leaves a square as wide as the button is high for the box, then the gap. Vertically, a top
    // of 10, a height of 20 and a label 14 high give 10 + 1 + 10 - 7 = 14.
    label->SetPosition(r.left + H + kLabelGap, r.top + 1 + H / 2 - label->Height() / 2);
}

void RadioButton::Resized() {
    if (autoSetLabelGeometry) PlaceLabel();
}

void RadioButton::UpdateLabelLayout() {
    Resized();
    // Without auto-size, or with an empty text, the button keeps the size it was given.
    if (!autoSize || label->GetText().IsEmpty()) return;
    const int32_t w = Height() + kLabelGap + label->Width(), h = label->Height();
    if (w != Width() || h != Height()) SetFixedSize(w, h);
}

void RadioButton::Draw(DrawContext& dc) {
    // Both names set take the image path even when a file is missing: that image then draws nothing.
    if (onImage && offImage) {
        Image& image = checked ? *onImage : *offImage;
        const checked_value<uint32_t> overlay = checked ? overlayChecked : overlayUnchecked;
        const checked_value<uint32_t> hover = checked ? onHoverColor : offHoverColor;
        if (overlay.IsValid()) {
            // The hover colour replaces the overlay and does not stand alone: without a valid
            // overlay it is ignored.
            const uint32_t c = hovered && hover.IsValid() ? hover.Value() : overlay.Value();
            // The image is tinted with the RGB part only, while the label below gets the colour
            // with its top byte.
            image.SetTintColor(c & 0x00FFFFFFu);
            if (applyOverlaysToLabel) label->SetColor(c);
        }
        const Size s = image.GetSize();
        dc.DrawImageInRect(image, Rect::FromXYWH(0, 0, s.width, s.height), bitsOffset, GetEffectiveAlpha());
    } else {
        const int32_t H = Height();
        const Colour fill = PaletteOr(*this, "RadioButtonFillColor", 0xFF000000u);
        const Colour outline = PaletteOr(*this, "RadioButtonOutlineColor", 0xFFEEEEEEu);
        const Colour selected = PaletteOr(*this, "RadioButtonSelectedColor", 0xFFEEEEEEu);
        dc.FillRect(Rect::FromXYWH(0, 0, H, H), 1, fill, static_cast<uint8_t>(fill >> 24));
        dc.FillRect(Rect::FromXYWH(0, 0, H, H), 0, outline, static_cast<uint8_t>(outline >> 24));
        // Leaves 2 pixels free on each side: at a height of 20 the mark runs from 2 to 17 inside a
        // box from 0 to 19.
        if (checked) dc.FillRect({2, H - 3, 2, H - 3}, 1, selected, static_cast<uint8_t>(selected >> 24));
    }
    Window::Draw(dc);
}

void RadioButton::EnabledChanged(bool enabled) {
    Button::EnabledChanged(enabled);
    // Dimming uses the group alpha and AlphaChanged the label's own alpha, so neither overwrites
    // the other.
    label->SetGroupAlpha(enabled ? 255 : GetDisabledAlpha());
}

void RadioButton::AlphaChanged() {
    if (const checked_value<uint32_t> alpha = GetProperty<uint32_t>("Alpha"); alpha.IsValid())
        label->SetAlpha(static_cast<uint8_t>(alpha.Value()));
}

bool RadioButton::MouseDown(const Point& p, unsigned modifiers) {
    // Refuses the press before Button sees it, so no click can follow from it. The property is
    // looked up only while Shift is down.
    if (Native::Platform().IsShiftKeyDown() && GetProperty<bool>(kIgnoreShift).value_or(false)) return false;
    return Button::MouseDown(p, modifiers);
}

void RadioButton::OnMouseEnter(const Point&, unsigned) {
    // Draw picks the hover colour by this flag, so both entering and leaving need a redraw.
    hovered = true;
    Invalidate();
}

void RadioButton::OnMouseLeave(const Point&, unsigned) {
    hovered = false;
    Invalidate();
}

}  // namespace UI
