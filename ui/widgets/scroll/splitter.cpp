/*
 * Turns a mouse drag into reported positions. The press takes the frame's mouse capture and notes
 * where in the bar it landed; moves and the release are reported only while this window still
 * holds that capture. Each report emits the position first and the end signal right after it.
 */
#include "ui/widgets/scroll/splitter.h"

#include <utility>

#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"

namespace UI {

Splitter::Splitter(Frame* frame, Window* parent, String name, int32_t orientation, bool liveUpdate)
    : Window(frame, parent, std::move(name)), orientation(orientation), liveUpdate(liveUpdate) {}

void Splitter::Draw(DrawContext& dc) { dc.FillRect(GetLocalRect(), 1, 0xFFFFFFFFu, GetEffectiveAlpha()); }

bool Splitter::HoldsCapture() const { return GetFrame() != nullptr && GetFrame()->GetCaptureWindow() == this; }

// The pointer comes in local coordinates, so the bar's own origin is added and the grab point
// taken off: left 100, grabbed at 2, pointer at 12 gives 110.
int32_t Splitter::PositionFor(const Point& p) const noexcept {
    return IsVertical() ? GetRect().top + p.y - grabOffset : GetRect().left + p.x - grabOffset;
}

void Splitter::Report(int32_t position) {
    MovedSignal.Emit(this, position);
    MoveEndedSignal.Emit();
}

bool Splitter::MouseDown(const Point& p, unsigned) {
    if (GetFrame() != nullptr) GetFrame()->CaptureMouse(this);
    grabOffset = IsVertical() ? p.y : p.x;
    dragging = true;
    return true;
}

bool Splitter::MouseMove(const Point& p, unsigned) {
    if (!HoldsCapture() || !dragging) return false;
    if (liveUpdate) Report(PositionFor(p));
    return true;
}

bool Splitter::MouseUp(const Point& p, unsigned) {
    if (!HoldsCapture()) return true;
    GetFrame()->ReleaseMouse();
    // Has to be worked out before grabOffset is cleared, or the result would be off by the grab
    // distance.
    const int32_t position = PositionFor(p);
    grabOffset = 0;
    dragging = false;
    if (!liveUpdate) Report(position);
    return true;
}

SimpleSplitter::SimpleSplitter(Frame* frame, Window* parent, String name, int32_t orientation, bool liveUpdate)
    : Splitter(frame, parent, std::move(name), orientation, liveUpdate) {
    SetCursor(CursorSpec(IsVertical() ? Cursor::CursorShape::ArrowNS : Cursor::CursorShape::ArrowWE), false);
    if (IsVertical()) SetFixedHeight(kThickness);
    else SetFixedWidth(kThickness);
}

void SimpleSplitter::Draw(DrawContext& dc) { dc.FillRect(GetLocalRect(), 1, kColour, GetEffectiveAlpha()); }

}  // namespace UI
