/*
 * Runs a one-line field whose stored text, number and child display have to stay in step. Typed
 * text goes from BeginEdit through the in-place editor to Commit, while code goes through SetText;
 * both validate first, then refresh the display and place it. Property changes reach cached
 * members and the virtual hooks through signal handlers, and the simple variant uses those hooks
 * to keep its border and background current before it draws.
 */
#include "ui/widgets/basic/edit.h"

#include <algorithm>
#include <utility>

#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/saved_clip_and_origin.h"
#include "ui/widgets/basic/box.h"

namespace UI {

namespace {

constexpr unsigned kAltModifier = 0x40;
constexpr unsigned kKeypadEnter = 4096;
constexpr unsigned kF2 = 113;

std::optional<Colour> ColourProperty(const Window& w, const char* name) {
    const checked_value<uint32_t> v = w.GetProperty<uint32_t>(name);
    return v.IsValid() ? std::optional<Colour>(v.Value()) : std::nullopt;
}

}  // namespace

Edit::InPlaceEditor Edit::PlatformInPlaceEditor() {
    return [](Frame& f, const Point& centre, String& edited, int32_t width, const String& excluded,
              int32_t alignment) { return Native::Platform().EditTextInPlace(f, centre, edited, width, excluded, alignment); };
}

// The initial text is stored and shown as given: no range is set yet, so the number stays unset
// until a later SetText, commit or default.
Edit::Edit(Frame* frame, Window* parent, String name, String initialText, checked_value<uint32_t> displayColor)
    : Window(frame, parent, std::move(name)), text(std::move(initialText)) {
    display = std::make_unique<Text>(frame, this, "Edit Text", text, checked_value<uint32_t>::Invalid(0),
                                     std::nullopt, displayColor);
    // The unique_ptr owns the display although this window is its parent; the parent must not
    // delete it as well.
    display->ownedByParent = false;
    display->ClearSaveSize();
    SetCursor(CursorSpec(Cursor::CursorShape::IBeam), false);
    inPlaceEditor = PlatformInPlaceEditor();
    // Handlers are connected after their property is added and call the virtual hooks at change
    // time, so a subclass's overrides run once its own constructor body is reached.
    const auto onChange = [this](const char* property, auto handler) {
        GetPropertyChangedSignal(property).Connect(*this, handler);
    };
    (void)AddProperty<bool>("Draw Border", "Bool", true);
    onChange("Draw Border", [this] {
        drawBorder = GetProperty<bool>("Draw Border").value_or(true);
        Invalidate();
    });
    (void)AddProperty<Colour>("Text Color", "Color", 0u);
    onChange("Text Color", [this] {
        textColor = ColourProperty(*this, "Text Color").value_or(0u);
        display->SetColor(*textColor);
    });
    (void)AddProperty<Colour>("Background Color", "Color", 0u);
    onChange("Background Color", [this] {
        const std::optional<Colour> value = ColourProperty(*this, "Background Color");
        // An invalid value keeps the previous background, whereas the text and border colours fall
        // back to 0.
        if (!value) return;
        backgroundColor = value;
        BackgroundColorChanged();
        Invalidate();
    });
    (void)AddProperty<Colour>("Border Color", "Color", 0u);
    onChange("Border Color", [this] {
        borderColor = ColourProperty(*this, "Border Color").value_or(0u);
        BorderColorChanged();
    });
    (void)AddProperty<int32_t>("Border Type", "Int", 1);
    onChange("Border Type", [this] { BorderTypeChanged(); });
    (void)AddProperty<bool>("Draw Fill", "Bool", false);
    onChange("Draw Fill", [this] {
        drawFill = GetProperty<bool>("Draw Fill").value_or(false);
        Invalidate();
    });
    SetSize(100, 20);
}

// Frees the child while the edit's other members still exist, rather than partway through their
// destruction.
Edit::~Edit() { display.reset(); }

void Edit::SetText(const String& newText) {
    String validated = newText;
    // The number is stored before the early return: "50.0" set over an initial "50.0" in the range
    // [0, 100] emits nothing but still gives the field its number 50.
    number = ValidateNumericText(numberFormat, validated);
    if (validated.Utf8() == text.Utf8() && validated.IsNull() == text.IsNull()) return;
    text = validated;
    UpdateDisplayText();
    Resized();
    textChangedSignal.Emit();
}

void Edit::UpdateDisplayText() {
    String shown = text;
    const bool wasElided = elided;
    if (elideToFit) {
        shown = display->ElideToWidth(text, Width() - 2 * textMargin);
        elided = shown.Utf8() != text.Utf8();
        // The owner's tooltip is saved only on the step into eliding; later the tooltip is the
        // full text and must not be taken for the owner's.
        if (elided && !wasElided && !savedToolTip) {
            const std::optional<String> tip = GetProperty<String>("ToolTip");
            if (tip && !tip->IsEmpty()) savedToolTip = *tip;
        }
        SetToolTip(elided ? text : savedToolTip.value_or(String("")));
    } else {
        elided = false;
        if (savedToolTip) {
            SetToolTip(*savedToolTip);
            savedToolTip.reset();
        }
    }
    display->SetText(shown);
}

void Edit::Resized() {
    const int32_t w = Width();
    // Measures what the display shows, so callers that change the text run UpdateDisplayText
    // first. With width 100, margin 3 and 40 of text, x is 3, 30 or 57 for left, centred and
    // right.
    const int32_t textWidth = display->MeasureString(display->GetText());
    int32_t x = textMargin;
    if (textAlignment == 1) x = (w - textWidth) / 2;
    else if (textAlignment == 2) x = w - textMargin - textWidth;
    display->SetGeometry(x, Height() / 2 - display->Height() / 2, display->Width(), display->Height());
    UpdateDisplayText();
}

void Edit::BeginEdit() {
    if (!editable || editing || GetFrame() == nullptr) return;
    // Emitted before the text is copied, so a handler can still change what the editor opens with.
    editBeganSignal.Emit();
    editing = true;
    Invalidate();
    const Rect r = GetFrameRect();
    String edited = text;
    const String excluded(std::string(excludedCharacters.begin(), excludedCharacters.end()));
    // The editor works on a copy, so a cancel, or an empty inPlaceEditor, leaves the text alone.
    const bool committed = inPlaceEditor && inPlaceEditor(*GetFrame(), {r.left + Width() / 2, r.top + Height() / 2},
                                                          edited, Width(), excluded, textAlignment);
    // Cleared before Commit, so handlers of textEditedSignal see the edit as closed and may open
    // it again.
    editing = false;
    Invalidate();
    if (committed) Commit(std::move(edited));
}

void Edit::SetTextByUser(const String& typed) { Commit(typed); }

void Edit::Commit(String edited) {
    number = ValidateNumericText(numberFormat, edited);
    std::string kept = edited.Utf8();
    // Compares single bytes of UTF-8. An ASCII exclusion cannot cut into a multi-byte character,
    // whose bytes are all 0x80 or above.
    std::erase_if(kept, [this](char c) {
        return std::find(excludedCharacters.begin(), excludedCharacters.end(), c) != excludedCharacters.end();
    });
    // A text that validation cleared stays null instead of turning into an empty string.
    text = edited.IsNull() ? String() : String(std::move(kept));
    UpdateDisplayText();
    Resized();
    // Emitted even if the text came out unchanged; textChangedSignal belongs to SetText alone.
    textEditedSignal.Emit();
}

bool Edit::MouseDown(const Point&, unsigned modifiers) {
    if (editing) return true;
    if ((modifiers & kAltModifier) != 0) {
        if (altClickOnlySignals) {
            altClickSignal.Emit();
            return true;
        }
        // Without a default number, an Alt click carries on as a plain click and tries to open the
        // editor.
        if (defaultNumber) {
            number = defaultNumber;
            text = FormatNumber(numberFormat, number);
            UpdateDisplayText();
            Resized();
            textEditedSignal.Emit();
            return true;
        }
    }
    if (GetFrame() != nullptr && IsVisibleOnScreen() && IsEnabled()) GetFrame()->SetFocus(this);
    BeginEdit();
    return true;
}

bool Edit::KeyDown(unsigned key, unsigned, bool) {
    if (key != kKeypadEnter && key != kF2) return false;
    BeginEdit();
    return true;
}

void Edit::EnabledChanged(bool enabled) {
    if (!dimsWhenDisabled) return;
    const uint8_t alpha = enabled ? 255 : 120;
    if (alpha == GetOwnAlpha()) return;
    SetOwnAlpha(alpha);
    Invalidate();
}

void Edit::ColorChanged() { display->SetColor(GetColor()); }

void Edit::AlphaChanged() { display->SetAlpha(static_cast<uint8_t>(GetOwnAlpha())); }

// ---- the simple edit

SimpleEdit::SimpleEdit(Frame* frame, Window* parent, String name, String initialText)
    : Edit(frame, parent, std::move(name), std::move(initialText)),
      borders(this, Borders::BorderStyle::Outline, borderColor, GetLocalRect()) {
    (void)SetProperty<Colour>("Border Color", 0xFF000000u);
    (void)SetProperty<Colour>("Background Color", 0xFFFFFFFFu);
    GetPropertyChangedSignal("Color").Connect(*this, [this] { Invalidate(); });
    (void)AssignStyleValue(*this, "Background Color", std::any(Colour{0xFFFFFFFFu}));
    (void)AssignStyleValue(*this, "Border Type", std::any(int32_t{1}));
    (void)AssignStyleValue(*this, "Border Color", std::any(Colour{0xFF000000u}));
    (void)AssignStyleValue(*this, "Color", std::any(Colour{0xFF000000u}));
}

void SimpleEdit::UpdateInset() {
    borderInset = borderColor && borders.style == Borders::BorderStyle::ShadowFromTop ? 2 : 0;
}

void SimpleEdit::BorderColorChanged() {
    borders.colour = borderColor;
    UpdateInset();
    Invalidate();
}

void SimpleEdit::BorderTypeChanged() {
    // The style has to be stored before UpdateInset reads it.
    borders.style = static_cast<Borders::BorderStyle>(GetProperty<int32_t>("Border Type").value_or(0));
    UpdateInset();
    Invalidate();
}

void SimpleEdit::BackgroundColorChanged() {
    if (backgroundColor) GetDisplay().SetBackgroundColor(*backgroundColor);
}

void SimpleEdit::Draw(DrawContext& dc) {
    if (IsEditing()) return;
    const Rect local = GetLocalRect();
    if (backgroundColor) dc.FillRect(local, 1, *backgroundColor, static_cast<uint8_t>(*backgroundColor >> 24));
    const bool framed = borderColor && borders.style != Borders::BorderStyle::None;
    {
        const SavedClipAndOrigin saved(dc);
        if (framed) {
            const Rect kept = saved.Clip();
            const Point origin = GetFrameOrigin();
            const Point offset = GetFrame() != nullptr ? GetFrame()->drawingOffset : Point{};
            const int32_t l = origin.x + offset.x + borderInset;
            const int32_t t = origin.y + offset.y + borderInset;
            // Edges are inclusive: at width 30 and inset 2, with l at 2, r is 2 + 29 - 4 = 27,
            // which leaves 26 columns.
            const int32_t r = l + (local.right - local.left) - 2 * borderInset;
            const int32_t b = t + (local.bottom - local.top) - 2 * borderInset;
            Rect clip;
            clip.left = std::max(kept.left, l);
            clip.top = std::max(kept.top, t);
            // When nothing overlaps, the right edge stops one below the left, an empty span: left
            // 20 against a kept right of 10 gives 19.
            clip.right = std::max(std::min(kept.right, r), clip.left - 1);
            clip.bottom = std::max(std::min(kept.bottom, b), clip.top - 1);
            dc.SetClipRect(clip);
        }
        Window::Draw(dc);
    }
    // The border was built with the size at construction, so it takes the current rectangle on
    // each draw.
    borders.rect = local;
    if (framed) borders.Draw(dc);
}

}  // namespace UI
