/*
 * Implements a two-state button whose value lives in its controller, with a separate text window
 * as its label. Clicks on the box or the label go through Toggle or ResetToDefault, which write
 * the controller and then announce the user's change. Label text, box size and label position
 * depend on one another: a text change breaks the lines, sizes the box around them if its size
 * isn't fixed, then places the label. An optional shared timer blinks the label colour while the
 * box is checked and visible. A simpler variant replaces the drawing and the disabled look.
 */
#include "ui/widgets/buttons/check_box.h"

#include <algorithm>
#include <utility>

#include "properties/checked_value.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/widgets/basic/text_template.h"

namespace UI {

namespace {

const char* const kLabel = "Label";

// Pulse levels below this are the "on" phase.
constexpr uint8_t kPulseOnBelow = 128;

}  // namespace

CheckBox::CheckBox(Frame* frame, Window* parent, String name, String labelText, Controller::BoolParam* controller,
                   Options options)
    : Button(frame, parent, std::move(name)), ParamView<bool>(this, controller), labelPosition(options.labelPosition) {
    layoutSaveMode = LayoutSaveMode::Save;
    (void)AddProperty<String>(kLabel, "String", labelText);
    // Connected after the property is added, because the handler dereferences label, which doesn't
    // exist yet.
    GetPropertyChangedSignal(kLabel).Connect(*this, [this] { OnLabelChanged(); });
    label = std::make_unique<MultiText>(frame, parent, SubstituteArgs(String("CheckBox %1 Label Text"), {GetName()}),
                                        GetProperty<String>(kLabel).value_or(labelText),
                                        checked_value<uint32_t>::Invalid(0), /*sizeToText=*/true);
    // The label is created under the same parent as the box, making it a sibling, but the
    // unique_ptr here owns it; the parent must not own it too.
    label->ownedByParent = false;
    label->lineSpacing = -3;
    label->RebuildLines();
    label->layoutSaveMode = LayoutSaveMode::NoSave;
    label->SetHeightForLines();
    if (!label->IsEnabled()) label->SetEnabled(true);
    SetSize(100, 10);
    label->mouseDownSignal.Connect(*this, [this] { LabelClicked(); });
    label->doubleClickSignal.Connect(*this, [this] { LabelClicked(); });
    clickedSignal.Connect(*this, [this] { Toggle(); });
    if (!options.noResetOnAltClick) altClickedSignal.Connect(*this, [this] { ResetToDefault(); });
    RefreshFromController();
}

CheckBox::~CheckBox() {
    if (pulsing && GetPulseTimer() != nullptr) GetPulseTimer()->RemoveClient(this);
}

bool CheckBox::IsChecked() const { return GetController()->GetValue(); }

void CheckBox::SetChecked(bool checked) {
    // Setting the current value again neither writes the controller nor emits the signal.
    if (checked == IsChecked()) return;
    GetController()->SetValue(checked);
    checkedChangedSignal.Emit();
}

void CheckBox::Toggle() {
    SetChecked(!IsChecked());
    Invalidate();
    UserToggled();
}

void CheckBox::ResetToDefault() {
    const bool before = IsChecked();
    SetChecked(GetController()->GetDefault());
    // Compares the value read back, so resetting a box already at its default reports no user
    // change and adds no undo text.
    if (IsChecked() != before) UserToggled();
}

// Call after the new value is stored, since the undo text reads it back: prefix "Snap" on a box
// just checked gives "Snap: On". A null or empty prefix suppresses the undo text but not the
// toggle signal.
void CheckBox::UserToggled() {
    userToggledSignal.Emit();
    const String prefix = GetUndoPrefix();
    if (prefix.IsNull() || prefix.IsEmpty()) return;
    undoTextSignal.Emit(SubstituteArgs(String("%1: %2"), {prefix, String(IsChecked() ? "On" : "Off")}));
}

void CheckBox::LabelClicked() {
    if (!IsEnabled()) return;
    if (Native::Platform().IsAltKeyDown()) {
        ResetToDefault();
        return;
    }
    if (GetFrame() != nullptr) GetFrame()->SetFocus(this);
    Toggle();
}

void CheckBox::SetPulseTimer(PulseOverlayTimer* timer) {
    pulseTimer = timer;
    pulseTimerGone.Disconnect();
    // The timer may go first: forget it then (the client base drops a registration on its own).
    if (timer != nullptr) pulseTimerGone = timer->destroyedSignal.Connect(*this, [this] {
        pulseTimer = nullptr;
        pulsing = pulsePhaseOn = false;
    });
}

void CheckBox::OnLabelChanged() {
    label->SetText(GetProperty<String>(kLabel).value_or(String("")));
    FitToLabel();
}

// A fixed-size box wraps its label inside its own width; a box that sizes itself around its label keeps each
// line of the text whole. Breaking once at the label's start width of 100 and then fitting to the widest line
// would keep that wrap for good, and a later text would break at the narrower width.
void CheckBox::BreakLabel() {
    label->SetSizeToText(!fixedSize);
    // Remembers the width the lines were broken for; -1 means they were left whole. Resized
    // compares against this to decide whether to break again.
    labelBrokenForWidth = fixedSize ? Width() : -1;
    if (fixedSize) label->SetGeometry(label->GetRect().left, label->GetRect().top, Width(), label->Height());
    label->SizeWidthToText();
    label->SetHeightForLines();
}

void CheckBox::FitToLabel() {
    BreakLabel();
    if (!fixedSize) {
        int32_t w = Width(), h = Height();
        // Taken before the resize so that a box with its label above can grow upwards from an
        // unmoved bottom edge. Edges are inclusive: bottom 99 and height 30 put the top at 70.
        const int32_t bottom = GetRect().bottom;
        if (label->GetText().IsEmpty()) w = h;
        else if (!LabelAbove()) w = h + labelGapRight + label->Width();
        else h = w + labelGapAbove + label->Height();
        SetFixedSize(w, h);  // releases both locks for the change and sets them again
        if (LabelAbove()) SetPosition(GetRect().left, bottom - h + 1);
    }
    Resized();
}

void CheckBox::Resized() {
    const Rect& r = GetRect();
    const int32_t W = Width(), H = Height();
    // Breaks again if the box switched between fixed and self-sizing since the last break, or if a
    // fixed width changed. Must precede the reads of the label's size below.
    if (fixedSize != (labelBrokenForWidth >= 0) || (fixedSize && labelBrokenForWidth != W)) BreakLabel();
    const int32_t lw = label->Width(), lh = label->Height();
    int32_t x = label->GetRect().left, y = label->GetRect().top;
    if (!LabelAbove()) {
        y = r.top + 1 + (H / 2 - lh / 2) + labelYOffset;
        x = fixedSize ? r.left + (W - lw) / 2 + labelXOffset : r.left + H + labelGapRight + labelXOffset;
    } else {
        x = r.left + 1 + (W / 2 - lw / 2) + labelXOffset;
        // For a self-sizing box, bottom - (W - 1) is the top row of the square. With bottom 99, W
        // 10, gap 4 and label height 12, the square starts at 90 and the label at 74, before the
        // offset.
        y = fixedSize ? r.top + (H - lh) / 2 + labelYOffset
                      : r.bottom - (W - 1) - labelGapAbove - lh + labelYOffset;
    }
    label->SetPosition(x, y);
    BringToFront(label.get());
}

void CheckBox::Draw(DrawContext& dc) {
    const uint8_t alpha = IsEnabled() ? GetEffectiveAlpha() : kDisabledSquareAlpha;
    const int32_t W = Width(), H = Height();
    // Edges run left, right, top, bottom. With the label above, the square fills the lowest W
    // rows: a 10 by 30 box draws it from 20 to 30.
    const Rect square = LabelAbove() ? Rect::FromEdges(0, W, H - W, H) : Rect::FromXYWH(0, 0, H, H);
    dc.FillRect(square, 0, GetColor(), alpha);
    if (IsChecked())
        dc.FillRect({square.left + 2, square.right - 2, square.top + 2, square.bottom - 2}, 1, GetColor(), alpha);
    Window::Draw(dc);
}

Rect CheckBox::GetFocusRect() {
    Rect r = GetFrameRect();
    // A label of several lines can be taller than the box, so the focus rectangle takes its
    // vertical extent from the label, less 2 at each end.
    if (label->GetLines().size() > 1) {
        const Rect l = label->GetFrameRect();
        r.top = l.top + 2;
        r.bottom = l.bottom - 2;
    }
    return r;
}

// The label is a sibling, not a child, so visibility has to be passed on by hand.
void CheckBox::OnShow() { label->Show(); }
void CheckBox::OnHide() { label->Hide(); }

void CheckBox::EnabledChanged(bool enabled) {
    label->SetEnabled(enabled);
    UpdateLabelColor();
    Button::EnabledChanged(enabled);
}

void CheckBox::AlphaChanged() {
    if (const checked_value<uint32_t> alpha = GetProperty<uint32_t>("Alpha"); alpha.IsValid())
        label->SetAlpha(static_cast<uint8_t>(alpha.Value()));
}

// The checked colour applies while the box is checked and enabled; a pulse alternates it with the
// normal colour. Without a checked colour, or when unchecked or disabled, the label takes the
// normal colour.
void CheckBox::UpdateLabelColor() {
    if (!labelColorFollows) return;
    if (pulsing && checkedLabelColor) pulseColor = pulsePhaseOn ? *checkedLabelColor : GetColor();
    else pulseColor.reset();
    if (IsChecked() && IsEnabled() && checkedLabelColor) label->SetColor(pulseColor.value_or(*checkedLabelColor));
    else label->SetColor(GetColor());
}

void CheckBox::UpdatePulse() {
    if (pulseTimer == nullptr) return;
    bool shown = true;
    // A hidden ancestor hides the box too, so the whole parent chain must be visible for the pulse
    // to run.
    for (const Window* w = this; w != nullptr; w = w->GetParent()) shown = shown && w->IsVisible();
    const bool should = IsChecked() && checkedLabelColor && shown;
    if (pulsing && !should) {
        pulseTimer->RemoveClient(this);
        pulsing = pulsePhaseOn = false;
    } else if (!pulsing && should) {
        pulseTimer->AddClient(this, false);
        pulsing = true;
        // Picks up the timer's current phase at once instead of waiting for the next update.
        pulsePhaseOn = pulseTimer->GetLevelFor(this) < kPulseOnBelow;
    }
    UpdateLabelColor();
    PulseStateChanged();
    Invalidate();
}

void CheckBox::PulseOverlayUpdate(int32_t state, uint8_t level) {
    if (state == 0) return;
    const bool on = level < kPulseOnBelow;
    // Repaints when the level crosses the threshold, not on each tick: 100 to 127 changes nothing,
    // 127 to 128 switches the phase off. The first update while not pulsing gets through
    // regardless.
    if (pulsing && on == pulsePhaseOn) return;
    pulsePhaseOn = on;
    pulsing = true;
    UpdateLabelColor();
    PulseStateChanged();
    Invalidate();
}

void CheckBox::OnControllerValueChanged(bool) {
    UpdateLabelColor();
    UpdatePulse();
    Invalidate();
}

SimpleCheckBox::SimpleCheckBox(Frame* frame, Window* parent, String name, String labelText)
    : CheckBox(frame, parent, std::move(name), std::move(labelText)) {}

void SimpleCheckBox::Draw(DrawContext& dc) {
    const int32_t s = Height() - 1;
    const uint8_t a = GetEffectiveAlpha();
    // The sum is computed as int and capped before narrowing, so it can't wrap. An effective alpha
    // of 100 draws the square at 100 and the mark at 200 when enabled, or at 180 and 255 when
    // disabled.
    const auto d = static_cast<uint8_t>(std::min(255, a + (IsEnabled() ? 0 : 80)));
    dc.FillRect({0, s, 0, s}, 0, GetColor(), d);
    if (IsChecked()) dc.FillRect({1, s - 1, 1, s - 1}, 1, GetColor(), static_cast<uint8_t>(std::min(255, d + 100)));
    Window::Draw(dc);
}

void SimpleCheckBox::EnabledChanged(bool enabled) {
    SetGroupAlpha(enabled ? 255 : kDisabledGroupAlpha);
    Invalidate();
    CheckBox::EnabledChanged(enabled);
}

}  // namespace UI
