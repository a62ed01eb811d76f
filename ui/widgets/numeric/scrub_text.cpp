/*
 * Turns mouse, wheel, keyboard, typed and pasted input into changes of one float in the
 * controller, and draws that float as text. Drag, wheel and keys compute a delta and go through
 * ChangeValueBy, while typed text goes through CommitEditText. UpdateText builds displayText from
 * the controller, and drawing, the focus rectangle and the in-place editor's position all measure
 * that string. The optional remembered holds an earlier value for the Shift swap, and MouseUp also
 * compares against it to see whether a drag changed anything. Drags and held keys each pair
 * GrabController with ReleaseGrab, so both ends of a gesture must run.
 */
#include "ui/widgets/numeric/scrub_text.h"

#include <cmath>
#include <utility>

#include "ui/core/native/platform_support.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/text_template.h"
#include "ui/widgets/numeric/number_exchange.h"
#include "ui/widgets/numeric/text_popup_menu.h"
#include "vnbase/util/clipboard.h"

namespace UI {

namespace {

namespace Keys {
constexpr unsigned kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
                   kDown = 40, kF2 = 113, kKeypadEnter = 4096;
}

const char* const kWheelMultiplier = "Wheel Delta Multiplier";
const char* const kInlinePrecision = "Inline Edit Decimal Precision";
const char* const kDecimalPrecision = "Decimal Precision";
const char* const kRatioControl = "Ratio Control";
const char* const kRatioSuffix = "Ratio Suffix";
const char* const kReadoutY = "Readout Y Offset";
const char* const kJustification = "Text Justification";
const char* const kKeyboardDelta = "Keyboard delta";
const char* const kLeadingZeros = "Show Leading Zeros";

constexpr uint32_t kDefaultPrecision = 4294967295u;  // the formatter's own precision

}  // namespace

// Each property is added before its handler is connected, so a handler hears later changes only.
// That is why the ratio flag, the justification and a styled inline precision are also read once
// by hand here.
ScrubText::ScrubText(Frame* frame, Window* parent, String name, Controller::FloatParam* controller)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, controller) {
    clipboardFormat = Util::Clipboard::RegisterFormat(String(kClipboardFormatName));
    // A replaceable function rather than a fixed call: another editor can be assigned, and an
    // empty one makes BeginInlineEdit return without doing anything.
    inPlaceEditor = [](Frame& f, const Point& centre, String& text, int32_t width, const String& refused,
                       int32_t alignment) {
        return Native::Platform().EditTextInPlace(f, centre, text, width, refused, alignment);
    };
    const auto on = [this](const char* name, auto handler) { GetPropertyChangedSignal(name).Connect(*this, handler); };
    (void)AddProperty<float>(kWheelMultiplier, "Float", 1.0f);
    (void)AddProperty<unsigned>(kInlinePrecision, "UInt", 0u);
    // An invalid property value clears the optional, which sends GetEditText back to the displayed
    // text.
    const auto readInlinePrecision = [this] {
        const checked_value<uint32_t> v = GetProperty<uint32_t>(kInlinePrecision);
        inlineEditPrecision = v.IsValid() ? std::optional<uint32_t>(v.Value()) : std::nullopt;
    };
    on(kInlinePrecision, readInlinePrecision);
    // Only a value someone gave counts: the bare default 0 would start every edit from a whole number
    // ("0" for a shown 0.50) and lose the decimals the user sees.
    if (GetStyleSheetProperty(kInlinePrecision)) readInlinePrecision();
    (void)AddProperty<checked_value<int>>(kDecimalPrecision, "Checked Int", checked_value<int>::Invalid(0));
    on(kDecimalPrecision, [this] {
        UpdateText();
        Invalidate();
    });
    (void)AddProperty<bool>(kRatioControl, "Bool", false);
    on(kRatioControl, [this] { ratio = GetProperty<bool>(kRatioControl).value_or(false); });
    ratio = GetProperty<bool>(kRatioControl).value_or(false);
    (void)AddProperty<String>(kRatioSuffix, "String", String(""));
    (void)AddProperty<unsigned>(kReadoutY, "UInt", 0u);
    // The alignment type is registered before the property that uses it is added. Without a canvas
    // there is no serializer to register with, and the step is skipped.
    if (Canvas* canvas = GetCanvas()) RegisterThreeNameType<HAlignment>(canvas->GetSerializer(), kJustification);
    (void)AddProperty<HAlignment>(kJustification, kJustification, HAlignment::Left);
    on(kJustification, [this] { justification = GetProperty<HAlignment>(kJustification).value_or(HAlignment::Left); });
    justification = GetProperty<HAlignment>(kJustification).value_or(HAlignment::Left);
    (void)AddProperty<checked_value<float>>(kKeyboardDelta, "Checked Float", checked_value<float>::Invalid(0.0f));
    (void)AddProperty<bool>(kLeadingZeros, "Bool", true);
    on(kLeadingZeros, [this] { UpdateText(); });
    // Comes after the properties are in place, because UpdateText reads the precision, ratio
    // suffix and leading-zero settings.
    RefreshFromController();
    SetSize(30, 14);
    SetCursor(CursorSpec(Cursor::CursorShape::Hand), false);
}

ScrubText::~ScrubText() = default;

// ---- text ------------------------------------------------------------------------------------------------------

int32_t ScrubText::GetDecimalPrecision() const {
    // A valid explicit setting wins, even a negative one, which UpdateText and EmitUndoText raise
    // to 0. Otherwise the width of the range decides.
    if (const auto set = GetProperty<checked_value<int>>(kDecimalPrecision); set && set->IsValid()) return set->Value();
    const Controller::value_range<float> range = GetController()->GetRange();
    if (range.max < range.min) return 2;
    // The added 1 shifts the thresholds: a range of 0 to 1 gives span 2 and two decimals, 0 to 100
    // gives 101 and one decimal, and 0 to 999 gives 1000 and none. An inverted range has already
    // returned 2.
    const float span = range.max - range.min + 1.0f;
    if (span >= 1000.0f) return 0;
    if (span <= 20.0f) return 2;
    return 1;
}

// Removes a single zero and looks only at the start of the text, so brackets must be added after
// this call.
String ScrubText::StripLeadingZero(const String& text) const {
    if (text == "0" || text == "-0") return String("0");  // the only digit stays
    if (text.StartsWith("0")) return text.Mid(1);
    if (text.StartsWith("-0")) return String("-%1").Arg(text.Mid(2));
    return text;
}

void ScrubText::UpdateText() {
    const float v = GetController()->GetValue();
    // Ratio mode shows values below 1 as their reciprocal in brackets: with two decimals, 0.25
    // becomes 1 / 0.25 and reads "(4.00)", while 4 reads "4.00". The suffix goes outside the
    // brackets.
    const bool reciprocal = ratio && v < 1.0f;
    String text = String("%1").ArgFloat(reciprocal ? 1.0f / v : v, std::max(0, GetDecimalPrecision()), 'f');
    if (!GetProperty<bool>(kLeadingZeros).value_or(true)) text = StripLeadingZero(text);
    if (reciprocal) text = String("(%1)").Arg(text);
    if (ratio) {
        const String suffix = GetProperty<String>(kRatioSuffix).value_or(String(""));
        if (!suffix.IsNull() && !suffix.IsEmpty()) text = text + suffix;
    }
    displayText = text;
    // GetFocusRect depends on the width of the text, so a focused control has the indicator
    // updated whenever the text is rebuilt.
    if (IsFocused() && GetFrame() != nullptr) GetFrame()->UpdateFocusIndicator(false);
    Invalidate();
}

// Sets how far one pixel of drag or one wheel step moves the value. A range of 0 to 1 has span 2
// and gets 0.01, so a drag of 50 pixels covers 0.5; a range of 0 to 100 has span 101 and gets 1.
void ScrubText::OnControllerChanged() {
    const Controller::value_range<float> range = GetController()->GetRange();
    if (range.max < range.min) {
        sensitivity = 0.001f;
    } else {
        const float span = range.max - range.min + 1.0f;
        sensitivity = span >= 1000.0f ? 10.0f : span >= 50.0f ? 1.0f : span >= 5.0f ? 0.1f : span >= 0.5f ? 0.01f : 0.001f;
    }
    UpdateText();
}

String ScrubText::GetEditText() const {
    String text = displayText;
    // With an inline precision set, the text comes from the controller's value instead of
    // displayText, so it carries no ratio brackets or suffix. The largest unsigned value is turned
    // into -1 for the formatter.
    if (inlineEditPrecision) {
        const int precision = *inlineEditPrecision == kDefaultPrecision ? -1 : static_cast<int>(*inlineEditPrecision);
        text = String("%1").ArgFloat(GetController()->GetValue(), precision);
    }
    if (!GetProperty<bool>(kLeadingZeros).value_or(true)) text = StripLeadingZero(text);
    return text;
}

// ---- drawing ---------------------------------------------------------------------------------------------------

Font* ScrubText::GetTextFont() const { return GetCanvas() != nullptr ? GetCanvas()->GetFont(std::nullopt) : nullptr; }

// Shared by Draw, GetFocusRect and BeginInlineEdit so that they agree on the text's extent.
// Without a font the width is 0. Text wider than the control gives a negative left edge when
// centred or right-aligned: width 30 and text 40 give -10 on the right.
std::pair<int32_t, int32_t> ScrubText::TextSpan(float scale) const {
    Font* font = GetTextFont();
    const int32_t t = font != nullptr ? font->GetStringWidth(displayText, scale) : 0;
    switch (justification) {
        case HAlignment::Left: return {0, t};
        case HAlignment::Center: return {(Width() - t) / 2, t};
        case HAlignment::Right: return {Width() - t, t};
    }
    return {0, t};
}

void ScrubText::Draw(DrawContext& dc) {
    Font* font = GetTextFont();
    if (font == nullptr) return;
    const auto [x, t] = TextSpan(dc.GetScale());
    const int base = IsEnabled() ? 255 : kDisabledTextAlpha;
    // Scales the enabled or disabled alpha by the window's own: disabled text at an effective
    // alpha of 128 gives 136 * 128 / 255, rounded to 68. Dividing by 255.0 keeps the fraction for
    // the rounding.
    const auto alpha = static_cast<uint8_t>(std::lround(base * GetEffectiveAlpha() / 255.0));
    const auto y = static_cast<int32_t>(GetProperty<uint32_t>(kReadoutY).IsValid() ? GetProperty<uint32_t>(kReadoutY).Value() : 0u);
    if (!displayText.IsEmpty()) dc.DrawText(*font, {x, y}, displayText, GetColor(), alpha);
    // Below the ascent of the text where it is drawn, so that the offset moves the line with it.
    if (underline)
        for (int32_t px = x; px < x + t; px += 2) dc.DrawPixel({px, y + font->GetAscent() + 1}, GetColor(), alpha);
}

// Measured at scale 1 and shifted by the frame origin, whereas Draw works in local coordinates at
// the context's scale.
Rect ScrubText::GetFocusRect() {
    const auto [x, t] = TextSpan(1.0f);
    return Offset(Rect::FromEdges(x, x + t, 2, Height() - 2), GetFrameOrigin());
}

// ---- values ------------------------------------------------------------------------------------------------------

bool ScrubText::ChangeValueBy(float delta) {
    const float current = GetController()->GetValue();
    float next = current + delta;
    Controller::ClampToRange(GetController()->GetRange(), next);
    // The comparison follows the clamping, so a step against a limit the value already sits on
    // returns false and emits nothing. The finite check keeps NaN away from the controller.
    if (next == current || !std::isfinite(next)) return false;
    GetController()->ChangeValue(next);
    valueChangedByUser.Emit();
    return true;
}

// Leaves remembered and the undo text to the caller, as RunMenuCommand shows.
void ScrubText::SetValue(float value) {
    GetController()->ChangeValue(value);
    valueChangedByUser.Emit();
}

void ScrubText::ResetToDefault() {
    // Stored before the change, so that a later Shift+click can bring back the value the reset
    // replaced.
    remembered = GetController()->GetValue();
    GetController()->ChangeValue(GetController()->GetDefault());
    valueChangedByUser.Emit();
}

// Reads the controller at the time of the call, so callers change the value first. A null or empty
// prefix turns undo texts off for this control.
void ScrubText::EmitUndoText() {
    const String prefix = GetUndoPrefix();
    if (prefix.IsNull() || prefix.IsEmpty()) return;
    const String units = GetUndoUnits();
    undoTextSignal.Emit(SubstituteArgs(String("%1: %2%3"),
                                       {prefix, String("%1").ArgFloat(GetController()->GetValue(), std::max(0, GetDecimalPrecision())),
                                        units.IsNull() ? String("") : units}));
}

// Needs a remembered value; both callers check for one first. With 0.8 current and 0.3 remembered,
// the call leaves 0.3 current and 0.8 remembered, so a second call swaps them back. The result is
// false when the value did not move, and MouseDown then emits no undo text.
bool ScrubText::SwapWithRemembered(bool withTouch) {
    const float current = GetController()->GetValue();
    if (withTouch) touched.Emit();
    GetController()->ChangeValue(*remembered);
    valueChangedByUser.Emit();
    remembered = current;
    return GetController()->GetValue() != current;
}

void ScrubText::CommitEditText(const String& typed) {
    String text = typed.Simplify();
    float multiplier = 1.0f;
    // "hz" has to go before "k" is tested: "2khz" becomes "2k", then "2" with a multiplier of
    // 1000, giving 2000. Empty or unparsable text leaves the value and remembered untouched.
    if (text.EndsWith(String("hz"))) text = text.Left(text.Length() - 2);
    if (text.EndsWith(String("k"))) {
        text = text.Left(text.Length() - 1);
        multiplier = 1000.0f;
    }
    if (text.IsEmpty()) return;
    const std::optional<double> number = NumberExchange::ParseDecimal(text);
    if (!number) return;
    float value = static_cast<float>(*number * multiplier);
    if (!std::isfinite(value)) return;
    const float current = GetController()->GetValue();
    // Set before clamping and comparing, so typing the current value again still updates
    // remembered although no signal follows.
    remembered = current;
    Controller::ClampToRange(GetController()->GetRange(), value);
    if (value == current) return;
    GetController()->ChangeValue(value);
    valueChangedByUser.Emit();
    EmitUndoText();
}

void ScrubText::BeginInlineEdit() {
    Frame* frame = GetFrame();
    if (frame == nullptr || !inPlaceEditor) return;
    const auto [x, t] = TextSpan(1.0f);
    (void)x;
    String text = GetEditText();
    // The editor works on text in place, and only a confirmed edit is committed.
    if (inPlaceEditor(*frame, Point{t / 2, Height() / 2 - 1} + GetFrameOrigin(), text, Width() + 10, String(""), 1))
        CommitEditText(text);
}

// ---- mouse and keys ----------------------------------------------------------------------------------------------

void ScrubText::SetIdleCursor() { SetCursor(CursorSpec(Cursor::CursorShape::Hand), false); }
void ScrubText::SetDragCursor() { SetCursor(CursorSpec(Cursor::CursorShape::Hand), false); }

bool ScrubText::MouseDown(const Point& p, unsigned modifiers) {
    auto& platform = Native::Platform();
    const bool alt = platform.IsAltKeyDown(), shift = platform.IsShiftKeyDown(), ctrl = platform.IsControlKeyDown();
    // Alt alone or with Ctrl resets, and so do Alt, Shift and Ctrl together. Alt+Shift without
    // Ctrl falls through to the swap below.
    if ((alt && !shift) || (alt && shift && ctrl)) {
        touched.Emit();
        ResetToDefault();
        EmitUndoText();
        return true;
    }
    // Without a remembered value a Shift+click starts an ordinary drag.
    if (Modifiers::FromBits(modifiers).Has(ModifierFlag::Shift) && remembered) {
        if (SwapWithRemembered(true)) EmitUndoText();
        return true;
    }
    touched.Emit();
    Frame* frame = GetFrame();
    if (frame != nullptr) frame->SetFocus(this);
    dragBegan.Emit();
    if (frame != nullptr) frame->CaptureMouse(this);
    lastPointer = p;
    SetDragCursor();
    // The starting value of the drag, which MouseUp compares with the final one.
    remembered = GetController()->GetValue();
    GrabController();
    return true;
}

bool ScrubText::MouseMove(const Point& p, unsigned modifiers) {
    if (GetFrame() == nullptr || GetFrame()->GetCaptureWindow() != this) return false;
    if (lastPointer && *lastPointer == p) return true;
    const Point last = lastPointer.value_or(p);
    // Screen y grows downwards, so the vertical difference is reversed to make upward movement
    // positive. At sensitivity 0.01, 3 pixels right and 2 up give 0.05, or 0.5 with Shift; Shift
    // and Ctrl together cancel out.
    float d = CombineDragDelta(static_cast<float>(p.x - last.x) * sensitivity, static_cast<float>(last.y - p.y) * sensitivity);
    const Modifiers held = Modifiers::FromBits(modifiers);
    if (held.Has(ModifierFlag::Shift)) d *= 10.0f;
    if (held.Has(ModifierFlag::Ctrl)) d *= 0.1f;
    // Advances even when the value is stuck at a limit, so dragging back acts at once instead of
    // first undoing the overshoot.
    lastPointer = p;
    (void)ChangeValueBy(d);
    return true;
}

bool ScrubText::MouseUp(const Point&, unsigned) {
    // Reset and swap clicks return from MouseDown before capturing the mouse, so their release
    // normally ends here.
    if (GetFrame() == nullptr || GetFrame()->GetCaptureWindow() != this) return false;
    GetFrame()->ReleaseMouse();
    lastPointer.reset();
    SetIdleCursor();
    ReleaseGrab();
    released.Emit();
    // A plain click, or a drag that returns to its starting value, produces no undo text.
    if (!(remembered && *remembered == GetController()->GetValue())) EmitUndoText();
    return true;
}

bool ScrubText::MouseDoubleClick(const Point&, unsigned modifiers) {
    if (Modifiers::FromBits(modifiers).Has(ModifierFlag::Shift) && remembered)
        (void)SwapWithRemembered(false);
    else
        BeginInlineEdit();
    return true;
}

bool ScrubText::MouseWheel(const Point&, int delta, unsigned modifiers) {
    touched.Emit();
    const float multiplier = GetProperty<float>(kWheelMultiplier).value_or(1.0f);
    // A delta of 120 with multiplier 1 is one step of sensitivity; 240 with multiplier 0.5 gives
    // the same. The wheel leaves remembered alone.
    float d = static_cast<float>(delta) * multiplier / 120.0f * sensitivity;
    const Modifiers held = Modifiers::FromBits(modifiers);
    if (held.Has(ModifierFlag::Shift)) d *= 10.0f;
    if (held.Has(ModifierFlag::Ctrl)) d *= 0.1f;
    const float before = GetController()->GetValue();
    if (ChangeValueBy(d)) wheelChanged.Emit();
    if (GetController()->GetValue() != before) EmitUndoText();
    return true;
}

bool ScrubText::KeyDown(unsigned key, unsigned modifiers, bool) {
    if (Native::Platform().IsAltKeyDown()) return false;
    if (key == Keys::kF2 || key == Keys::kKeypadEnter) {
        BeginInlineEdit();
        return true;
    }
    float step = 0;
    switch (key) {
        case Keys::kPageUp: step = 10; break;
        case Keys::kPageDown: step = -10; break;
        // End and Home use a huge step and rely on the clamping in ChangeValueBy to land on the
        // limit.
        case Keys::kEnd: step = 100000; break;
        case Keys::kHome: step = -100000; break;
        case Keys::kLeft:
        case Keys::kDown: step = -1; break;
        case Keys::kUp:
        case Keys::kRight: step = 1; break;
        default: return false;
    }
    const Modifiers held = Modifiers::FromBits(modifiers);
    if (held.Has(ModifierFlag::Shift)) step *= 10.0f;
    if (held.Has(ModifierFlag::Ctrl)) step *= 0.1f;
    const auto keyDelta = GetProperty<checked_value<float>>(kKeyboardDelta);
    // Keys use the keyboard delta in place of sensitivity: with a delta of 0.5, Shift+Up gives 1 *
    // 10 * 0.5 = 5. An invalid delta falls back to a factor of 1.
    step *= keyDelta && keyDelta->IsValid() ? keyDelta->Value() : fallbackKeyFactor;
    (void)ChangeValueBy(step);
    // Repeated key-downs while a key is held belong to one gesture, so the controller is grabbed
    // once and KeyUp releases it with a single undo text.
    if (!keyGestureRunning) {
        keyGestureRunning = true;
        GrabController();
    }
    return true;
}

bool ScrubText::KeyUp(unsigned, unsigned) {
    if (keyGestureRunning) {
        keyGestureRunning = false;
        EmitUndoText();
        ReleaseGrab();
        keyGestureEnded.Emit();
    }
    return true;
}

// ---- menu and clipboard ------------------------------------------------------------------------------------------

bool ScrubText::RightMouseDown(const Point& p, unsigned) {
    Frame* frame = GetFrame();
    if (frame == nullptr) return false;
    // While some window holds the mouse capture, the click is consumed without opening a menu.
    if (frame->GetCaptureWindow() != nullptr) return true;
    TextPopupMenu* menu = TextPopupMenu::ForFrame(frame);
    if (menu == nullptr) return false;
    menu->Clear();
    menu->AddTextItem(String("Copy")).Connect(*this, [this] { RunMenuCommand(0); });
    // Reading the clipboard here only tests for a usable number; without one the Paste entry is
    // left out.
    if (NumberExchange::Paste(NumberExchange::ClipboardOwner(*this), clipboardFormat, &NumberExchange::ParseDecimal))
        menu->AddTextItem(String("Paste")).Connect(*this, [this] { RunMenuCommand(1); });
    menu->ShowAt(p + GetFrameOrigin());
    return true;
}

void ScrubText::RunMenuCommand(int command) {
    if (command == 0) {
        NumberExchange::Copy(NumberExchange::ClipboardOwner(*this), clipboardFormat, GetController()->GetValue());
    } else if (command == 1) {
        // Read again because the clipboard may have changed while the menu was open.
        const std::optional<float> value =
            NumberExchange::Paste(NumberExchange::ClipboardOwner(*this), clipboardFormat, &NumberExchange::ParseDecimal);
        if (!value || *value == GetController()->GetValue()) return;
        remembered = GetController()->GetValue();
        SetValue(*value);
        EmitUndoText();
    }
}

}  // namespace UI
