/*
 * Turns mouse, key and timer input on an integer track into signals, and draws the track with its
 * handle. A press captures the mouse and records a drag state and offset; moves then jump the
 * handle or report a relative distance, and the release clears that state. SetHandlePosition
 * clamps and announces a new position, while a resize rescales it silently. The readout text sits
 * beside the slider as another window's child, so resizing and reparenting place it again.
 * Listeners such as the slider group may move the handle from inside a signal.
 */
#include "ui/widgets/numeric/slider.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/text/font.h"
#include "ui/widgets/numeric/slider_group.h"
#include "vnbase/util/utf16.h"

namespace UI {

namespace {

namespace Keys {
constexpr unsigned kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
                   kDown = 40, kF2 = 113, kKeypadEnter = 4096;
}

constexpr Colour kTrackColour = 0xFF888888u, kHandleColour = 0xFFAAAAAAu, kOutlineColour = 0xFF000000u;
constexpr Colour kReadoutColour = 0xFF000000u;

const char* const kAlignmentName = "Readout Horizontal Alignment";
const char* const kSensitivityName = "Sensitivity";

// The cast truncates toward zero, so adding or subtracting a half first sends ties away from it:
// 2.5 becomes 3 and -2.5 becomes -3. The rounded value must fit in 32 bits.
int32_t RoundHalfAwayDouble(double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); }

// The Unicode general category classes of U+0000-U+00FE that the in-place entry refuses: Zs and the
// white-space controls, letters (L*), punctuation (P*) and symbols (S*). Built from the UnicodeData table
// for Latin-1; digits (Nd), other numbers (No: the superscripts and fractions), the other controls and the
// soft hyphen (Cf) are not in it.
bool IsRefusedLatin1(char32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;  // TAB, LF, VT, FF, CR
    if (c == 0x20 || c == 0xA0) return true;  // blank, no-break space
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD) return false;
    if (c >= '0' && c <= '9') return false;
    if (c == 0xB2 || c == 0xB3 || c == 0xB9 || (c >= 0xBC && c <= 0xBE)) return false;
    if (c == ',' || c == '-' || c == '.') return false;  // a number's own punctuation
    return c <= 0xFE;  // every other printable Latin-1 code is a letter, punctuation or a symbol
}

}  // namespace

String RefusedCharactersText(const std::vector<char32_t>& characters) {
    // Latin-1 code points are single UTF-16 units.
    std::u16string units;
    for (const char32_t c : characters) units.push_back(static_cast<char16_t>(c));
    return String(Util::Utf16ToUtf8(units));
}

Slider::Slider(Frame* frame, Window* parent, String name, int32_t orientation)
    : Window(frame, parent, std::move(name)), orientation(orientation) {
    layoutRect = Rect::FromXYWH(GetRect().left, GetRect().top, kHandleLength, kHandleLength);
    readout = std::make_unique<Text>(frame, this, GetName() + String(" Readout Text"), String(""),
                                     checked_value<uint32_t>::Invalid(0), std::nullopt, kReadoutColour);
    // The unique_ptr keeps ownership even though the text becomes a child of another window; if
    // that parent deleted it too, it would be freed twice.
    readout->ownedByParent = false;
    AttachReadout();
    // A slider that moves to another parent or frame has to take its readout along, because the
    // text is not in its subtree.
    parentChangedSignal.Connect(*this, [this] { AttachReadout(); });
    frameChangedSignal.Connect(*this, [this] { AttachReadout(); });
    inPlaceEditor = [](Frame& f, const Point& centre, String& text, int32_t width, const String& refused,
                       int32_t alignment) {
        return Native::Platform().EditTextInPlace(f, centre, text, width, refused, alignment);
    };

    if (Canvas* canvas = GetCanvas()) RegisterThreeNameType<HAlignment>(canvas->GetSerializer(), "HAlignment");
    (void)AddProperty<HAlignment>(kAlignmentName, "HAlignment", HAlignment::Left);
    GetPropertyChangedSignal(kAlignmentName).Connect(*this, [this] { PlaceReadoutHorizontal(); });
    (void)AddProperty<Colour>("Readout Text Color", "Color", readout->GetColor());
    GetPropertyChangedSignal("Readout Text Color").Connect(*this, [this] {
        if (const checked_value<uint32_t> c = GetProperty<Colour>("Readout Text Color"); c.IsValid())
            readout->SetColor(c.Value());
    });
    (void)AddProperty<bool>("Readout Visible", "Bool", true);
    GetPropertyChangedSignal("Readout Visible").Connect(*this, [this] {
        if (GetProperty<bool>("Readout Visible").value_or(true)) readout->Show();
        else readout->Hide();
    });
    (void)AddProperty<checked_value<float>>(kSensitivityName, "Checked Float", checked_value<float>::Invalid(0.0f));
}

Slider::~Slider() {
    // The timer is removed and the text destroyed here, while the window base that GetCanvas
    // depends on is still whole.
    StopStepTimer();
    readout.reset();
}

void Slider::AttachReadout() {
    // Beside the slider: in its parent, or in the group's parent when it belongs to a group.
    Window* target = nullptr;
    if (Window* p = GetParent()) target = dynamic_cast<SliderGroup*>(p) != nullptr ? p->GetParent() : p;
    if (readout->GetParent() == target && readout->GetFrame() == GetFrame()) return;
    readout->SetParent(target, GetFrame());
    PlaceReadout();
}

// True also proves that GetFrame() is not null, which TimerFired and MouseUp rely on when they
// dereference it.
bool Slider::HoldsCapture() const { return GetFrame() != nullptr && GetFrame()->GetCaptureWindow() == this; }

// ---- position and track ------------------------------------------------------------------------------------

void Slider::SetPositionByUser(uint32_t value) {
    SetHandlePosition(value);
    positionMovedByUser.Emit(value);
}

Connection Slider::ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) {
    return positionMovedByUser.Connect(tracker, [changed = std::move(changed)](unsigned) { changed(); });
}

void Slider::SetHandlePosition(unsigned p) {
    // The comparison is unsigned, so a huge p lands at the track's end rather than turning into a
    // negative position. With a track length of 85, both 90 and 4000000000 give 85.
    const int32_t clamped = static_cast<int32_t>(std::min<unsigned>(p, static_cast<unsigned>(std::max(trackLength, 0))));
    const int32_t before = position;
    position = clamped;
    PlaceReadout();
    if (position == before) return;
    positionChanged.Emit(static_cast<unsigned>(position));
    Invalidate();
}

void Slider::SetReadoutWidth(checked_value<unsigned> width) {
    const bool same = width.IsValid() == readoutWidth.IsValid() && (!width.IsValid() || width.Value() == readoutWidth.Value());
    if (same) return;
    readoutWidth = width;
    Resized();
}

// Keeps the handle at the same fraction of the track: position 40 on a length of 85, grown to 185,
// becomes 40 * 185 / 85 = 87.06, so 87. The position is written without emitting positionChanged,
// so a resize does not count as a change of value.
void Slider::UpdateTrackLength() {
    if (Width() < 3 || Height() < 3) return;
    const int32_t length = std::max((IsVertical() ? Height() : Width()) - GetHandleLength(), 0);
    if (length == trackLength) return;
    position = trackLength == 0 ? 0 : RoundHalfAwayDouble(double(position) * double(length) / double(trackLength));
    trackLength = length;
}

// Maps a pointer to the position whose handle has its far edge, right or top, under it. On a
// horizontal track starting at 0, x = 50 gives 50 - 15 + 1 = 36, and that handle covers 36 to 50.
// Vertical positions count up from the bottom. Without clamping the result can be negative or
// beyond the track, which hit tests and drag offsets need.
int32_t Slider::PointToPosition(const Point& p, bool clamp) const {
    const Rect track = GetTrackRect();
    const int32_t raw = IsVertical() ? track.bottom - p.y - GetHandleLength() + 1 : p.x - track.left - GetHandleLength() + 1;
    return clamp ? std::clamp(raw, 0, std::max(trackLength, 0)) : raw;
}

// Signed distance from the start position, counted upward on a vertical track and not limited to
// the track. With the track at 0 and start 36, x = 60 gives 60 - 36 - 1 = 23.
int32_t Slider::PixelDelta(const Point& p, unsigned start) const {
    const Rect track = GetTrackRect();
    const auto s = static_cast<int32_t>(start);
    return IsVertical() ? track.bottom - p.y - s - 1 : p.x - track.left - s - 1;
}

bool Slider::IsOnHandle(const Point& p) const {
    int32_t before = 0, after = 0;
    GetHandleExtents(before, after);
    const int32_t at = PointToPosition(p, false);
    return at >= position - before && at <= position + after && AcceptsHandlePoint(p);
}

void Slider::JumpToPoint(const Point& p) {
    const int32_t before = position;
    const int32_t target = PointToPosition(p, true);
    SetHandlePosition(static_cast<unsigned>(target));
    // The test uses the requested target, but the signal reports position, which a listener of
    // positionChanged may already have moved on to a snapped place.
    if (target != before) positionMovedByUser.Emit(static_cast<unsigned>(position));
}

// ---- drawing and layout ------------------------------------------------------------------------------------

void Slider::Draw(DrawContext& dc) {
    // The effective alpha (255 while enabled): drawn opaque, a disabled slider would look enabled, since
    // the drawing context applies no window's alpha by itself.
    const uint8_t alpha = GetEffectiveAlpha();
    const Rect local = GetLocalRect();
    dc.FillRect(local, 1, kTrackColour, alpha);
    dc.FillRect(local, 0, kOutlineColour, alpha);
    // Both edges of a Rect are inclusive, hence the - 1 here and below. In a vertical slider 100
    // high, position 0 draws the handle over rows 85 to 99.
    const int32_t last = position + GetHandleLength() - 1;
    const Rect handle = IsVertical() ? Rect{0, Width() - 1, Height() - 1 - last, Height() - 1 - position}
                                     : Rect{position, last, 0, Height() - 1};
    dc.FillRect(handle, 1, kHandleColour, alpha);
    dc.FillRect(handle, 0, kOutlineColour, alpha);
    Window::Draw(dc);
}

Rect Slider::GetFocusRect() {
    if (const auto override = GetProperty<checked_value<Rect>>("Focus Rect Override"); override && override->IsValid())
        return Window::GetFocusRect();
    return Offset(GetTrackRect(), GetFrameOrigin());
}

void Slider::EnabledChanged(bool enabled) {
    SetGroupAlpha(enabled ? 255 : GetDisabledAlpha());
    // The readout lives beside the slider, outside its subtree: it dims with it explicitly.
    readout->SetGroupAlpha(enabled ? 255 : GetDisabledAlpha());
}

// The readout's box is refreshed before the text is placed, because the vertical placement is
// computed from that box.
void Slider::Resized() {
    UpdateTrackLength();
    if (IsVertical()) {
        readoutBoxWidth = readoutWidth.IsValid() ? static_cast<int32_t>(readoutWidth.Value()) : 30;
        readoutBoxHeight = readout->Height();
    } else {
        readoutBoxWidth = readoutWidth.IsValid() ? static_cast<int32_t>(readoutWidth.Value()) : 50;
        readoutBoxHeight = readout->Height() - 2;
    }
    PlaceReadout();
}

Rect Slider::GetHorizontalReadoutRect() const {
    if (IsVertical()) return {0, -1, 0, -1};
    const int32_t left = Width() + readoutXOffset;
    const int32_t top = readoutYOffset + Height() / 2 - readoutBoxHeight / 2;
    return Rect::FromXYWH(left, top, readoutBoxWidth, readoutBoxHeight);
}

Rect Slider::GetVerticalReadoutRect() const {
    if (!IsVertical()) return {0, -1, 0, -1};
    const int32_t left = Width() / 2 + readoutXOffset - readoutBoxWidth / 2;
    const int32_t top = Height() + readoutYOffset;
    return Rect::FromXYWH(left, top, readoutBoxWidth, readoutBoxHeight);
}

namespace {
// A frame point in the coordinates of `window`'s parent (frame coordinates for a top-level window).
Point FrameToParent(const Window& window, Point p) {
    if (const Window* parent = window.GetParent()) return p - parent->GetFrameOrigin();
    return p;
}
}  // namespace

// The offset point is an anchor for the text's own size, not for the box. With the anchor at 105
// and a text 40 wide, Left starts at 105, Center at 85 and Right at 66, so that its last pixel
// falls on 105.
void Slider::PlaceReadoutHorizontal() {
    if (IsVertical()) return;
    const Point anchor = FrameToParent(*readout, GetFrameOrigin() + Point{Width() + readoutXOffset, Height() / 2 + readoutYOffset});
    const int32_t tw = readout->Width();
    int32_t x = anchor.x;
    switch (GetProperty<HAlignment>(kAlignmentName).value_or(HAlignment::Left)) {
        case HAlignment::Left: break;
        case HAlignment::Center: x = anchor.x - tw / 2; break;
        case HAlignment::Right: x = anchor.x - tw + 1; break;
    }
    readout->SetPosition(x, anchor.y - readout->Height() / 2);
}

void Slider::PlaceReadoutVertical() {
    const Rect r = GetVerticalReadoutRect();
    // Centres the text in the box, 2 pixels to the left. In a box 30 wide starting at 0, a text 20
    // wide begins at 5 - 2 = 3; one 28 wide would begin at -1 and is held at 0.
    int32_t x = r.left + (UI::Width(r) - readout->Width()) / 2 - 2;
    if (x <= 0) x = 0;
    const int32_t y = r.top + (UI::Height(r) - readout->Height()) / 2;
    const Point p = FrameToParent(*readout, GetFrameOrigin() + Point{x, y});
    readout->SetPosition(p.x, p.y);
}

void Slider::PlaceReadout() {
    if (IsVertical()) PlaceReadoutVertical();
    else PlaceReadoutHorizontal();
}

void Slider::SetReadoutText(const String& text) {
    readout->SetText(text);
    PlaceReadout();
}

// ---- mouse ---------------------------------------------------------------------------------------------------

bool Slider::MouseDown(const Point& p, unsigned modifiers) {
    if (ignoreShiftClicks && Native::Platform().IsShiftKeyDown()) return false;
    return HandleMouseDown(p, modifiers);
}

bool Slider::HandleMouseDown(const Point& p, unsigned) {
    auto& platform = Native::Platform();
    const bool alt = platform.IsAltKeyDown(), shift = platform.IsShiftKeyDown(), ctrl = platform.IsControlKeyDown();
    Frame* frame = GetFrame();
    // Alt resets, with or without Ctrl; adding Shift blocks that unless Ctrl is held as well, so
    // Alt+Shift alone continues as a normal press.
    if ((alt && !shift) || (alt && shift && ctrl)) {
        resetRequested.Emit();
        mousePressed.Emit();
        interaction.Emit();
        return true;
    }
    // A press on the horizontal readout takes focus but starts no drag. The vertical readout,
    // tested below, drags the handle as if the handle itself had been pressed.
    if (!IsVertical() && Contains(GetHorizontalReadoutRect(), p)) {
        if (frame != nullptr) frame->SetFocus(this);
        mousePressed.Emit();
        interaction.Emit();
        return true;
    }
    const bool readoutPress = IsVertical() && Contains(GetVerticalReadoutRect(), p);
    const bool onHandle = IsOnHandle(p);
    if (Contains(GetHitRect(), p) || onHandle || readoutPress) {
        Point at = p;
        if (!onHandle && !readoutPress) {
            const Rect track = GetTrackRect();
            // A press in the hit area but off the track is pulled onto the track. The inner max
            // keeps the bounds in order for an empty track, since std::clamp is undefined when
            // they are inverted.
            at = {std::clamp(p.x, track.left, std::max(track.left, track.right)),
                  std::clamp(p.y, track.top, std::max(track.top, track.bottom))};
        }
        if (frame != nullptr) {
            frame->CaptureMouse(this);
            frame->SetFocus(this);
        }
        // Both signals leave before the handle moves: the slider group stores the value at
        // mousePressed and compares against it on release, so a later emission would hide the
        // jump.
        gestureBegan.Emit();
        mousePressed.Emit();
        if (onHandle || readoutPress) {
            // Keeps the handle from jumping to the pointer. With position 36, a press at x = 45
            // maps to 31, so the offset is -5; a move to 46 is then read as 51, which gives
            // position 37.
            dragOffset = PointToPosition(at, false) - position;
        } else {
            JumpToPoint(at);
            dragOffset = 0;
        }
        dragState = DragState::Handle;
        dragStart = position;
        Invalidate();
        interaction.Emit();
        return true;
    }
    const bool inDecrement = Contains(GetDecrementRect(), p), inIncrement = Contains(GetIncrementRect(), p);
    if (inDecrement || inIncrement) {
        dragState = DragState::StepPending;
        StopStepTimer();
        if (Canvas* canvas = GetCanvas()) stepTimer = canvas->AddTimer(this, kStepDelayMs, true);
        stepAreaStep.Emit(inIncrement, PointToPosition(p, true), false);
        if (frame != nullptr) {
            frame->CaptureMouse(this);
            frame->SetFocus(this);
        }
        gestureBegan.Emit();
        mousePressed.Emit();
        interaction.Emit();
        return true;
    }
    mousePressed.Emit();
    interaction.Emit();
    return true;
}

void Slider::StopStepTimer() {
    if (!stepTimer) return;
    if (Canvas* canvas = GetCanvas()) canvas->RemoveTimer(*stepTimer);
    stepTimer.reset();
}

void Slider::TimerFired(uint32_t id) {
    if (!stepTimer || id != *stepTimer) return;
    // Without the capture no step is sent, and the check also guards the frame dereferenced below.
    if (!HoldsCapture()) return;
    if (dragState == DragState::StepPending) {
        // The one-shot timer is gone after this call; the repeat takes over.
        dragState = DragState::StepRepeating;
        if (Canvas* canvas = GetCanvas()) stepTimer = canvas->AddTimer(this, kStepRepeatMs, false);
    }
    const Point cursor = Native::Platform().GetCursorPosInFrame(*GetFrame()) - GetFrameOrigin();
    // Read afresh on each tick and unclamped, so the direction reverses once the handle has passed
    // the cursor.
    const int32_t p = PointToPosition(cursor, false);
    stepAreaStep.Emit(position < p, p, true);
}

bool Slider::MouseMove(const Point& p, unsigned modifiers) {
    if (!HoldsCapture()) return false;
    interaction.Emit();
    if (dragState != DragState::Handle) return true;
    // The offset is subtracted from x but added to y, because vertical positions grow as y falls.
    const int32_t o = dragOffset;
    // Relative drags report the whole distance from this start, not the part since the last move,
    // so a listener can compute from the start value without adding up errors.
    const auto s = static_cast<unsigned>(dragStart.value_or(position));
    const checked_value<float> sensitivity =
        GetProperty<checked_value<float>>(kSensitivityName).value_or(checked_value<float>::Invalid(0.0f));
    if (Modifiers::FromBits(modifiers).Has(ModifierFlag::Ctrl)) {
        // 15: each handle extent, so that the fine drag starts from the handle's near edge.
        relativeDrag.Emit(s, PixelDelta({p.x - o - kHandleLength, p.y + o - kHandleLength}, s));
    } else if (sensitivity.IsValid() && sensitivity.Value() != 0.0f) {
        // Truncation drops partial counts toward zero: 7 pixels at 0.25 give 1.75 and so 1, and -7
        // pixels give -1.
        const float d = static_cast<float>(PixelDelta({p.x - o, p.y + o}, s)) * sensitivity.Value();
        relativeDrag.Emit(s, static_cast<int>(std::trunc(d)));
    } else {
        JumpToPoint({p.x - o, p.y + o});
        // Moves the start along, so pressing Ctrl in mid-drag continues from the current position.
        dragStart = position;
    }
    return true;
}

bool Slider::MouseUp(const Point&, unsigned) {
    // Without the capture there is no gesture to end. The drag state is cleared before the
    // signals, so a listener asking IsDragging gets false.
    if (HoldsCapture()) {
        GetFrame()->ReleaseMouse();
        dragOffset = 0;
        dragState = DragState::Idle;
        StopStepTimer();
        dragStart.reset();
        dragEnded.Emit();
        gestureEnded.Emit();
        Invalidate();
    }
    return true;
}

bool Slider::MouseDoubleClick(const Point& p, unsigned modifiers) {
    if (ignoreShiftClicks && Native::Platform().IsShiftKeyDown()) return false;
    const bool inSteps = Contains(GetDecrementRect(), p) || Contains(GetIncrementRect(), p);
    // The second click of a fast pair counts as one more press, so rapid clicking in a step area
    // loses no steps.
    if (inSteps) return HandleMouseDown(p, modifiers);
    if (Contains(ReadoutRectForOrientation(), p)) BeginInlineEdit();
    else doubleClicked.Emit();
    return true;
}

bool Slider::RightMouseDown(const Point&, unsigned) {
    rightMousePressed.Emit();
    return false;
}

// ---- keys ------------------------------------------------------------------------------------------------------

bool Slider::KeyDown(unsigned key, unsigned modifiers, bool repeat) {
    const bool alt = Native::Platform().IsAltKeyDown();
    const Modifiers held = Modifiers::FromBits(modifiers);
    const bool ctrl = held.Has(ModifierFlag::Ctrl), shift = held.Has(ModifierFlag::Shift);
    if ((key == Keys::kF2 || key == Keys::kKeypadEnter) && !ctrl && !shift && !alt) {
        if (!IsValid(ReadoutRectForOrientation())) editRequested.Emit();
        else BeginInlineEdit();
        return true;
    }
    // A plain key gives size 1, Shift 2, Ctrl 0 and Ctrl+Shift 1; the page keys add one more. Alt
    // cancels the effect of Shift. The size is at least 1 before the subtraction, so it cannot
    // wrap.
    unsigned size = (shift && !alt) ? 2 : 1;
    if (ctrl) size -= 1;
    const auto toEnd = checked_value<unsigned>::Invalid(0);
    switch (key) {
        case Keys::kPageUp: keyStep.Emit(true, size + 1, repeat); return true;
        case Keys::kPageDown: keyStep.Emit(false, size + 1, repeat); return true;
        case Keys::kUp:
        case Keys::kRight: keyStep.Emit(true, size, repeat); return true;
        case Keys::kLeft:
        case Keys::kDown: keyStep.Emit(false, size, repeat); return true;
        // Home goes to the left or top end. In a vertical slider the top is the highest position,
        // so the direction flips; End mirrors this.
        case Keys::kHome: keyStep.Emit(IsVertical(), toEnd, repeat); return true;
        case Keys::kEnd: keyStep.Emit(!IsVertical(), toEnd, repeat); return true;
        default: return false;
    }
}

// ---- inline edit -------------------------------------------------------------------------------------------

std::vector<char32_t> Slider::GetInlineEditRefusedCharacters() const {
    std::vector<char32_t> refused;
    for (char32_t c = 0; c <= 254; ++c)
        if (IsRefusedLatin1(c)) refused.push_back(c);
    return refused;
}

// The centre is in the slider's own coordinates and the caller adds the frame origin. The width is
// measured when an inline text is set and the font is found; otherwise it comes from the readout
// box, for example 50 - 14 + 2 = 38 for a horizontal box of 50 by 14.
void Slider::GetInlineEditGeometry(int32_t& width, Point& centre) const {
    const float scale = GetFrame() != nullptr ? GetFrame()->GetDisplayScale() : 1.0f;
    Font* font = GetCanvas() != nullptr ? GetCanvas()->GetFont(4u) : nullptr;
    const bool measured = inlineEditText && font != nullptr;
    const int32_t w = Width(), h = Height(), rw = readoutBoxWidth, rh = readoutBoxHeight;
    if (!IsVertical()) {
        width = measured ? font->GetStringWidth(*inlineEditText, scale) : rw - rh + 2;
        centre = {readoutXOffset + (w - 1) + rh - rw - 1 + width / 2, readoutYOffset + (h - 1) - rh + 1 + rh / 2};
    } else {
        const Rect r = GetVerticalReadoutRect();
        width = measured ? font->GetStringWidth(*inlineEditText, scale) : UI::Width(r);
        centre = {r.left - 1 + width / 2, r.top - 1 + UI::Height(r) / 2};
    }
}

void Slider::BeginInlineEdit() {
    Frame* frame = GetFrame();
    if (frame == nullptr || !inPlaceEditor) return;
    int32_t width = 0;
    Point centre;
    GetInlineEditGeometry(width, centre);
    // Edits a copy: a preset inline text takes precedence over the shown one, and a cancelled edit
    // leaves the readout as it was.
    String text = inlineEditText ? *inlineEditText : readout->GetText();
    if (inPlaceEditor(*frame, centre + GetFrameOrigin(), text, width,
                      RefusedCharactersText(GetInlineEditRefusedCharacters()), 0))
        readoutTextEntered.Emit(text);
    // Asked again, because the slider may have left its frame while the editor ran or a listener
    // handled the text.
    if (GetFrame() != nullptr) GetFrame()->SetFocus(this);
}

}  // namespace UI
