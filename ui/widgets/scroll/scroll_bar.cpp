/*
 * Turns presses, drags, wheel turns and timer ticks into one clamped value, and that value into a
 * thumb inside the track. Input ends in SetValue, which moves the thumb and then emits, while
 * SetRange stores silently. A press on a part captures the mouse, a delay timer hands over to a
 * repeat timer, and the release ends both. Thumb positions count from the start of the track. The
 * simple look supplies the rectangles and draws from the same thumb numbers, so a change of
 * rectangles must be followed by UpdateThumb.
 */
#include "ui/widgets/scroll/scroll_bar.h"

#include <algorithm>
#include <utility>

#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/widgets/basic/borders.h"

namespace UI {

namespace {

// All four edges are inclusive: a rectangle from 0 to 9 contains 9 but not 10.
bool Inside(const Rect& r, const Point& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

ScrollBar::ScrollBar(Frame* frame, Window* parent, String name, int32_t orientation)
    : Window(frame, parent, std::move(name)), orientation(orientation) {}

ScrollBar::~ScrollBar() {
    // The canvas holds timers registered with this object, so they are removed before it goes
    // away.
    StopTimer(delayTimer);
    StopTimer(repeatTimer);
}

int32_t ScrollBar::ComputeThumbLength() {
    const int32_t track = GetTrackLength();
    if (range.IsEmpty() || pageSize <= 0) return track;
    // In double: maximum + page can pass the 32-bit range.
    const double span = double(range.maximum) + pageSize - range.minimum + 1;
    // Track 180, range 0..100 and page 100 give 180 x 100 / 201 = 89.55, rounded to 90.
    const int32_t length = RoundHalfAway(float(double(track) * pageSize / span));
    const int32_t minimum = GetMinimumThumbLength();
    // The minimum is tested first, so a minimum longer than the track is returned as it is; only
    // the computed length is cut to the track.
    return length < minimum ? minimum : std::min(length, track);
}

void ScrollBar::SetRange(Range newRange, int32_t newValue, int32_t newPageSize) {
    // Two empty ranges count as equal whatever their bounds, since both lead to value 0 and no
    // thumb.
    const bool sameRange = (range.IsEmpty() && newRange.IsEmpty()) || range == newRange;
    if (newValue == value && newPageSize == pageSize && sameRange) return;
    range = newRange;
    // std::clamp needs minimum <= maximum, which the test for an empty range ensures.
    value = range.IsEmpty() ? 0 : std::clamp(newValue, range.minimum, range.maximum);
    pageSize = newPageSize;
    UpdateThumb();
}

void ScrollBar::SetValue(int32_t newValue) {
    const int32_t clamped = newValue < range.minimum ? range.minimum : std::min(range.maximum, newValue);
    // An unchanged value returns without emitting, so a handler that sets the same value again
    // does not start a loop.
    if (clamped == value) return;
    value = clamped;
    UpdateThumb();
    // Emitted last, so handlers already see the new value and thumb.
    ValueChangedSignal.Emit(value);
}

int32_t ScrollBar::GetTrackLength() { return Extent(GetTrackRect()) + 1; }

void ScrollBar::UpdateThumb() {
    if (range.IsEmpty()) {
        thumbPosition = thumbLength = 0;
    } else {
        thumbLength = ComputeThumbLength();
        const int32_t span = Extent(GetTrackRect());
        // The thumb can travel over track length minus thumb length. With a track of 180 and a
        // thumb of 16 that is 164 pixels, so value 600 of 0..1000 maps to 98.4 and lands on 98.
        // MouseMove inverts this with the same travel.
        thumbPosition = MapRangeRounded(value, range.minimum, range.maximum, 0, span - thumbLength + 1);
    }
    Invalidate(GetTrackRect());
}

bool ScrollBar::OnThumb(int32_t g) const noexcept {
    const int32_t a = thumbPosition;
    // The last pixel is included: position 98 and length 16 cover 98 to 113.
    const int32_t b = thumbPosition + thumbLength - 1;
    return g >= std::min(a, b) && g <= std::max(a, b);
}

void ScrollBar::BeginGesture(Part part) {
    trackingPart = part;
    // With the capture, moves and the release reach the bar even when the pointer has left it.
    // MouseUp gives it back.
    if (GetFrame() != nullptr) GetFrame()->CaptureMouse(this);
    Invalidate();
}

bool ScrollBar::MouseDown(const Point& p, unsigned) {
    const Rect decrement = GetDecrementArrowRect();
    const Rect increment = GetIncrementArrowRect();
    if (range.IsEmpty()) {
        // An empty range reports the end without starting a gesture, so there is no capture or
        // timer to undo at the release.
        if (Inside(decrement, p)) EndReachedSignal.Emit(false);
        else if (Inside(increment, p)) EndReachedSignal.Emit(true);
        return true;
    }
    // Integer division truncates toward zero: page 100 steps by 10, while pages 5 and -5 give 0
    // and the arrows then leave the value alone.
    const int32_t arrowStep = pageSize / 10;
    if (Inside(decrement, p)) {
        BeginGesture(Part::Decrement);
        if (value > range.minimum) Step(-arrowStep);
        else EndReachedSignal.Emit(false);
        // Started even when the value is at its end or the step is 0; the repeats then change
        // nothing and emit nothing.
        StartTimer(delayTimer, GetRepeatDelay(), true);
    } else if (Inside(increment, p)) {
        BeginGesture(Part::Increment);
        if (value < range.maximum) Step(arrowStep);
        else EndReachedSignal.Emit(true);
        StartTimer(delayTimer, GetRepeatDelay(), true);
    } else if (const Rect track = GetTrackRect(); Inside(track, p)) {
        const int32_t g = Along(p) - Start(track);
        if (OnThumb(g)) {
            // Remembers where the thumb was gripped, so that it does not jump to put its start
            // under the pointer on the first move.
            grabOffset = g - thumbPosition;
            BeginGesture(Part::Thumb);
        } else {
            BeginGesture(Part::Track);
            Step(g < thumbPosition ? -pageSize : pageSize);
            StartTimer(delayTimer, GetRepeatDelay(), true);
        }
    }
    return true;
}

void ScrollBar::TimerFired(uint32_t id) {
    if (delayTimer.active && id == delayTimer.id) {
        delayTimer.active = false;  // the one-shot timer is gone from the canvas already
        // The repeat timer is periodic and its first step comes one interval later, so the default
        // timing is about 300 ms after the press.
        StartTimer(repeatTimer, GetRepeatInterval(), false);
        return;
    }
    if (!repeatTimer.active || id != repeatTimer.id || GetFrame() == nullptr) return;
    // A timer call carries no pointer position, so it is asked for here in frame coordinates and
    // then made local to the bar.
    const Point cursor = Native::PlatformSupportFactoryImpl::Instance()->GetCursorPosInFrame(*GetFrame());
    const Point origin = GetFrameOrigin();
    const Point p{cursor.x - origin.x, cursor.y - origin.y};
    const int32_t arrowStep = pageSize / 10;
    // Each repeat checks that the pointer is still on the pressed part. Off the part it skips the
    // step but leaves the timer running, so stepping resumes when the pointer returns.
    switch (trackingPart) {
        case Part::Decrement:
            if (Inside(GetDecrementArrowRect(), p)) Step(-arrowStep);
            break;
        case Part::Increment:
            if (Inside(GetIncrementArrowRect(), p)) Step(arrowStep);
            break;
        case Part::Track:
            if (const Rect track = GetTrackRect(); Inside(track, p)) {
                const int32_t g = Along(p) - Start(track);
                // The side is worked out anew on each repeat. Paging pauses once the thumb lies
                // under the pointer, and turns round if the pointer moves to the other side.
                if (g < thumbPosition) Step(-pageSize);
                else if (g >= thumbPosition + thumbLength) Step(pageSize);
            }
            break;
        case Part::None:
        case Part::Thumb:
            break;
    }
}

bool ScrollBar::MouseMove(const Point& p, unsigned) {
    // A range with a single value has nothing to drag to, so it is turned away together with the
    // empty one.
    if (range.minimum >= range.maximum || trackingPart != Part::Thumb) return true;
    const int32_t a = Along(p) - Start(GetTrackRect());
    const int32_t free = GetTrackLength() - thumbLength;
    // With 90 free pixels over 0..100, a pointer 50 pixels into the track and a grip of 5 give 45,
    // hence value 50. SetValue clamps results from a pointer beyond the track. A thumb that fills
    // the track leaves no travel to map.
    if (free > 0) SetValue(MapRangeRounded(a - grabOffset, 0, free, range.minimum, range.maximum));
    return true;
}

bool ScrollBar::MouseUp(const Point&, unsigned) {
    // Even when the range emptied during the gesture, the release must end the capture and the repeat, or
    // the bar keeps the mouse and the timers tick on; the value stays as it is.
    if (GetFrame() != nullptr && GetFrame()->GetCaptureWindow() == this) GetFrame()->ReleaseMouse();
    // Must come before the part is reset, as the part tells whether a gesture was under way.
    if (trackingPart != Part::None) Invalidate();
    trackingPart = Part::None;
    grabOffset = 0;
    // The release can come during the delay or during the repeat, so both are stopped; stopping an
    // inactive timer does nothing.
    StopTimer(delayTimer);
    StopTimer(repeatTimer);
    return true;
}

bool ScrollBar::MouseWheel(const Point&, int delta, unsigned modifiers) {
    if (range.IsEmpty()) return true;
    // One notch is 120 and a positive delta lowers the value: 120 gives -40 with the default step,
    // and 60 gives -20.
    float change = float(delta) / -120.0f * wheelStep;
    const Modifiers held = Modifiers::FromBits(modifiers);
    if (held.Has(ModifierFlag::Shift)) change *= 10.0f;
    if (held.Has(ModifierFlag::Ctrl)) change /= 3.0f;
    // The sum is made in 64 bits, so a value near the 32-bit limit cannot wrap before SetValue
    // clamps it into the range.
    SetValue(int32_t(std::clamp<int64_t>(int64_t(value) + RoundHalfAway(change), INT32_MIN, INT32_MAX)));
    return true;
}

void ScrollBar::StartTimer(Timer& timer, int32_t periodMs, bool oneShot) {
    // Removes a timer that still runs, as its id is about to be overwritten and it could not be
    // stopped afterwards.
    StopTimer(timer);
    Canvas* canvas = GetCanvas();
    if (canvas == nullptr) return;
    // A negative period would turn into a huge unsigned one, so it is raised to 0.
    timer.id = canvas->AddTimer(this, uint32_t(std::max(periodMs, 0)), oneShot);
    timer.active = true;
}

void ScrollBar::StopTimer(Timer& timer) {
    if (timer.active)
        if (Canvas* canvas = GetCanvas()) canvas->RemoveTimer(timer.id);
    timer.active = false;
}

// ---- SimpleScrollBar ---------------------------------------------------------------------------------------

SimpleScrollBar::SimpleScrollBar(Frame* frame, Window* parent, String name, int32_t orientation)
    : ScrollBar(frame, parent, std::move(name), orientation) {
    if (IsVertical()) SetFixedWidth(kThickness);
    else SetFixedHeight(kThickness);
}

void SimpleScrollBar::SetStyle(int32_t newStyle, Bitmaps newBitmaps) {
    style = newStyle;
    bitmaps = std::move(newBitmaps);
    // Track and minimum thumb depend on style and bitmaps, so this follows both assignments. It
    // invalidates just the track, hence the full Invalidate after it.
    UpdateThumb();
    Invalidate();
}

bool SimpleScrollBar::HasBitmapLook() const noexcept {
    // DrawBitmaps dereferences the bitmaps without checks and relies on this test having passed.
    return style == 0 && std::all_of(bitmaps.begin(), bitmaps.end(), [](const auto& b) { return b != nullptr; });
}

Size SimpleScrollBar::BitmapSize(Bitmap which) const noexcept {
    return bitmaps[which] != nullptr ? bitmaps[which]->size : Size{};
}

Rect SimpleScrollBar::GetDecrementArrowRect() {
    if (!HasBitmapLook()) return {};
    const Size d = BitmapSize(kDecrementButton);
    return Rect::FromXYWH(0, 0, d.width, d.height);
}

Rect SimpleScrollBar::GetIncrementArrowRect() {
    if (!HasBitmapLook()) return {};
    const Size i = BitmapSize(kIncrementButton);
    const int32_t w = Width(), h = Height();
    // FromEdges takes the far edges as exclusive: a 12 x 4 button in a 12 x 40 bar gives {0, 11,
    // 36, 39}.
    return IsVertical() ? Rect::FromEdges(0, i.width, h - i.height, h)
                        : Rect::FromEdges(w - i.width, w, 0, i.height);
}

Rect SimpleScrollBar::GetTrackRect() {
    const int32_t w = Width(), h = Height();
    if (style == 1) return IsVertical() ? Rect{3, w - 4, 2, h - 3} : Rect{2, w - 3, 3, h - 4};
    if (!HasBitmapLook()) return {};
    const Size d = BitmapSize(kDecrementButton);
    const Size i = BitmapSize(kIncrementButton);
    // Four pixels stay free next to each button; with 4-pixel buttons in a bar 40 high the track
    // runs from 8 to 31.
    return IsVertical() ? Rect::FromEdges(0, w, d.height + 4, h - i.height - 4)
                        : Rect::FromEdges(d.width + 4, w - i.width - 4, 0, h);
}

int32_t SimpleScrollBar::GetMinimumThumbLength() {
    if (style == 1) return 12;
    if (!HasBitmapLook()) return 0;
    const Size s = BitmapSize(kThumbStart);
    const Size e = BitmapSize(kThumbEnd);
    // Leaves room for both caps, so they do not overlap in the shortest thumb.
    return IsVertical() ? s.height + e.height : s.width + e.width;
}

void SimpleScrollBar::Draw(DrawContext& dc) {
    if (style == 1) DrawVector(dc);
    else if (HasBitmapLook()) DrawBitmaps(dc);
}

void SimpleScrollBar::DrawVector(DrawContext& dc) {
    // Looked up on every draw, so a palette change shows on the next redraw.
    const Colour track = FindPaletteColor(*this, "SliderColor").value_or(kTrackColour);
    const Colour thumb = FindPaletteColor(*this, "SliderHandleColor").value_or(kThumbColour);
    const uint8_t alpha = GetEffectiveAlpha();
    dc.DrawRect(GetTrackRect(), 3, 1, track, alpha);
    if (GetRange().IsEmpty() || GetThumbLength() <= 0) return;
    const int32_t p = GetThumbPosition(), len = GetThumbLength();
    const int32_t w = Width(), h = Height();
    // The track begins at 2, hence the shift. Position 12 and length 12 cover pixels 14 to 25.
    const Rect r = IsVertical() ? Rect{3, w - 4, p + 2, p + len + 1} : Rect{p + 2, p + len + 1, 3, h - 4};
    dc.DrawRect(r, 3, 1, thumb, alpha);
}

void SimpleScrollBar::DrawBitmaps(DrawContext& dc) {
    const uint8_t alpha = GetEffectiveAlpha();
    const uint8_t thumbAlpha = uint8_t(std::min(255, alpha + 30));
    const bool vertical = IsVertical();
    const auto whole = [](const DIBits& b) { return Rect::FromXYWH(0, 0, b.size.width, b.size.height); };
    const auto draw = [&](Bitmap which, Point at, uint8_t a) {
        dc.DrawBitmap(*bitmaps[which], whole(*bitmaps[which]), at, a);
    };
    // Caps at both ends and the one-pixel middle slice repeated between them; the end cap's bottom right
    // corner sits on the run's bottom right corner.
    const auto run = [&](Rect r, Bitmap start, Bitmap middle, Bitmap end, int32_t crossOffset, uint8_t a) {
        const Size s = BitmapSize(start), e = BitmapSize(end);
        draw(start, {r.left, r.top}, a);
        const int32_t from = (vertical ? r.top + s.height : r.left + s.width);
        const int32_t to = (vertical ? r.bottom - e.height : r.right - e.width);
        // A run from 5 to 34 with 2-pixel caps gets slices from 7 to 32. If the caps already fill
        // the run, the loop draws nothing.
        for (int32_t v = from; v <= to; ++v) draw(middle, vertical ? Point{crossOffset, v} : Point{v, crossOffset}, a);
        draw(end, {r.right - e.width + 1, r.bottom - e.height + 1}, a);
    };

    const Size i = BitmapSize(kIncrementButton);
    draw(kDecrementButton, {0, 0}, alpha);
    draw(kIncrementButton, vertical ? Point{0, Height() - i.height} : Point{Width() - i.width, 0}, alpha);
    Rect track = GetTrackRect();
    // The drawn track reaches 3 pixels into the 4-pixel gap at each end, leaving one pixel free
    // beside the button. The thumb still moves in the unextended track.
    if (vertical) track.top -= 3, track.bottom += 3;
    else track.left -= 3, track.right += 3;
    run(track, kTrackStart, kTrackMiddle, kTrackEnd, 0, alpha);

    if (GetRange().IsEmpty() || GetThumbLength() <= 0) return;
    const int32_t p = GetThumbPosition(), len = GetThumbLength();
    const Rect t = GetTrackRect();
    Rect thumb =
        vertical ? Rect::FromEdges(2, Width() - 2, p, p + len) : Rect::FromEdges(p, p + len, 2, Height() - 2);
    // The thumb was built relative to the track and is moved into window coordinates here.
    thumb = {thumb.left + t.left, thumb.right + t.left, thumb.top + t.top, thumb.bottom + t.top};
    run(thumb, kThumbStart, kThumbMiddle, kThumbEnd, 2, thumbAlpha);
}

}  // namespace UI
