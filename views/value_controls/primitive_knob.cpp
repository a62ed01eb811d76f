/*
 * Turns mouse and wheel input into position requests and paints the sprite frame that belongs to
 * the shown position. Input ends in RequestValue, which either hands the clamped position to the
 * owner or, without callbacks, shows it directly; the owner answers through SetValue, which
 * repaints. Painting goes from position to frame index, to sheet rectangle, to a cut image that is
 * kept by index. A drag depends on the anchor and start position stored by the press, and focus
 * goes to the parent remembered when the view was attached.
 */
#include "views/value_controls/primitive_knob.h"

#include <cmath>
#include <utility>

#include "ui/core/window/frame.h"
#include "views/core/view_controls.h"
#include "views/draw/draw_context.h"
#include "views/value_controls/value_text.h"

namespace Plexa {

void FocusWhenShownAndEnabled(View& view) {
    Tamsel::BackingView& window = view.GetBackingWindow();
    if (!window.IsVisible() || !window.IsEnabled()) return;
    if (UI::Frame* frame = window.GetFrame()) frame->SetFocus(&window);
}

namespace Primitive {

Knob::Knob(const RectF& initialFrame) : View(initialFrame) {
    SetIntrinsicSize(initialFrame.size);
    GetBackingWindow().wantsAllMouseMoves = true;
}

Knob::~Knob() = default;

void Knob::SetCallbacks(Callbacks set) { callbacks = std::move(set); }

void Knob::SetValue(float shown) {
    position = ClampPosition(shown);
    Invalidate();
}

void Knob::RequestValue(float requested) {
    const float limited = ClampPosition(requested);
    if (!callbacks) {
        SetValue(limited);
        return;
    }
    // The shown position stays as it is here: the owner may round or refuse the request and then
    // calls SetValue. Without a valueChange callback the request is dropped.
    if (callbacks->valueChange) callbacks->valueChange(limited);
}

void Knob::SetSpriteSheet(const std::optional<SpriteSheet>& given) {
    // Cut frames are keyed by index alone, so frames of the previous sheet would be painted for
    // the new one if they stayed.
    frames.clear();
    uncachedFrame.reset();
    if (given) {
        frameCount = given->frameCount;
        frameWidth = given->frameWidth;
        frameHeight = given->frameHeight;
        sheet = given->image;
        SetIntrinsicSize({static_cast<float>(std::max(frameWidth, 0)), static_cast<float>(std::max(frameHeight, 0))});
    } else {
        sheet.reset();
        SetIntrinsicSize({kEmptySize, kEmptySize});
    }
    Invalidate();
}

int32_t Knob::FrameIndexAt(float shown) const noexcept {
    if (frameCount <= 1) return 0;
    // Rounds to the nearest frame: with 64 frames, position 0.5 gives 31.5, plus 0.5 is 32, so
    // frame 32 is shown.
    const double t = static_cast<double>(ClampPosition(shown)) * (frameCount - 1);
    return std::clamp(static_cast<int32_t>(t + 0.5), 0, frameCount - 1);
}

std::optional<Rect> Knob::FrameSource(int32_t index) const noexcept {
    if (!sheet || sheet->IsEmpty() || frameCount <= 0 || frameWidth <= 0 || frameHeight <= 0) return std::nullopt;
    const Size picture = sheet->GetSize();
    // The size checks above keep this division away from zero. With a picture 300 wide and frames
    // of 100 × 100 there are 3 columns, so index 4 lies at x 100, y 100. The 64-bit products
    // cannot overflow for large indices.
    const auto columns = static_cast<int64_t>(std::floor(picture.width / static_cast<float>(frameWidth)));
    if (columns < 1 || index < 0 || index >= frameCount) return std::nullopt;
    const int64_t x = int64_t{frameWidth} * (index % columns), y = int64_t{frameHeight} * (index / columns);
    // A count larger than the picture holds leaves the last frames outside it: they draw nothing.
    if (static_cast<float>(y + frameHeight) > picture.height) return std::nullopt;
    return Rect{{static_cast<float>(x), static_cast<float>(y)},
                {static_cast<float>(frameWidth), static_cast<float>(frameHeight)}};
}

void Knob::SetFrameCacheEnabled(bool enabled) {
    cacheFrames = enabled;
    frames.clear();
}

// The pointer stays owned by the dial: a cached frame lives until the cache is cleared, an
// uncached one until the next cut. A failed cut is not remembered, so the next paint tries again.
Image* Knob::CutFrame(int32_t index) {
    if (cacheFrames) {
        if (const auto found = frames.find(index); found != frames.end()) return &found->second;
    }
    const std::optional<Rect> source = FrameSource(index);
    if (!source) return nullptr;
    std::expected<Image, Image::Error> cut = Image::Cut(*sheet, *source);
    if (!cut) return nullptr;
    if (!cacheFrames) return &uncachedFrame.emplace(std::move(*cut));
    return &frames.insert_or_assign(index, std::move(*cut)).first->second;
}

void Knob::Draw(const RectF& bounds, DrawContext& dc) {
    if (!sheet) return;
    Image* frame = CutFrame(FrameIndexAt(position));
    if (frame == nullptr) return;
    const Size size = frame->GetSize();
    dc.DrawImage(*frame, Point{(bounds.size.width - size.width) / 2, (bounds.size.height - size.height) / 2});
}

void Knob::WillMoveToParent(const std::shared_ptr<View>& /*parent*/) { focusParent.reset(); }

void Knob::DidMoveToParent() {
    const std::shared_ptr<View> parent = GetParent().lock();
    // Held weakly, so the dial does not keep its parent alive; a parent that cannot take focus
    // leaves this empty and FocusParent does nothing.
    if (dynamic_cast<CanFocus*>(parent.get()) != nullptr) focusParent = parent;
}

void Knob::MouseDown(Event& event) {
    const auto* mouse = dynamic_cast<MouseEvent*>(&event);
    if (mouse == nullptr) return;
    if ((ModifiersOf(event) & ModifierBits::kAlt) != 0 || mouse->clickCount == 2) {
        if (!callbacks) {
            SetValue(0);
        } else if (callbacks->reset) {
            callbacks->reset();
        }
        // A reset press starts no drag, so moves before the release request nothing. The release
        // still calls gestureEnd, so the owner must accept an end without a begin.
        return;
    }
    dragAnchor = mouse->position;
    dragging = true;
    dragStartPosition = position;
    if (callbacks && callbacks->gestureBegin) callbacks->gestureBegin();
}

void Knob::MouseMove(Event& event) {
    const auto* mouse = dynamic_cast<MouseEvent*>(&event);
    if (!dragging || mouse == nullptr || mouse->button != 0 || !HasUsableSensitivity()) return;
    // Measured from the press point, so moving back below it lowers the request again.
    float d = (dragAnchor.y - mouse->position.y) * kDragFactor * sensitivity;
    // At sensitivity 0.4, 50 units upward give 50 × 0.01 × 0.4 = 0.2, or 0.02 with the fine
    // modifier.
    if ((ModifiersOf(event) & (ModifierBits::kFine)) != 0) d *= 0.1f;
    RequestValue(dragStartPosition + d);
}

void Knob::MouseUp(Event& /*event*/) {
    dragging = false;
    if (callbacks && callbacks->gestureEnd) callbacks->gestureEnd();
    FocusParent();
}

void Knob::Scroll(Event& event) {
    const auto* wheel = dynamic_cast<ScrollEvent*>(&event);
    if (wheel == nullptr) return;
    const uint32_t modifiers = ModifiersOf(event);
    const bool shift = (modifiers & ModifierBits::kShift) != 0;
    float d = wheel->deltaY;
    // Shift turns a mostly horizontal wheel movement into the step.
    if (shift && std::fabs(wheel->deltaX) > std::fabs(wheel->deltaY)) d = wheel->deltaX;
    // A notch of 120 counts as 12; touch-pad amounts are used as they come.
    if (std::fabs(d) > 60) d /= 10;
    if (HasUsableSensitivity() && std::isfinite(d)) {
        // At sensitivity 0.4 a notch of 120 becomes 12 and moves the position by 12 × 0.0005 / 0.4
        // = 0.015, or 0.03 with Shift. Unlike a drag, a wheel step starts from the position shown
        // now.
        float step = d * kWheelFactor / sensitivity;
        if (shift) step *= 2;
        if ((modifiers & (ModifierBits::kFine)) != 0) step *= 0.1f;
        RequestValue(position + step);
    }
    FocusParent();
}

void Knob::FocusParent() {
    if (const std::shared_ptr<View> parent = focusParent.lock()) FocusWhenShownAndEnabled(*parent);
}

}  // namespace Primitive
}  // namespace Plexa
