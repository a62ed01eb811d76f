#pragma once

// A horizontal or vertical scroll bar: an integer value in a range, a page, a thumb that is dragged, arrows
// and track presses that step and page with auto-repeat on canvas timers, and the wheel. ScrollBar is the
// behaviour and leaves the part rectangles to its look; SimpleScrollBar is the default look, rounded palette
// rectangles without arrows (or, set up by hand, eight bitmaps). UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "ui/core/geometry/orientation.h"
#include "ui/core/window/window.h"
#include "ui/native/draw/dib_bits.h"
#include "vnbase/util/signal.h"

namespace UI {

class ScrollBar : public Window {
public:
    enum class Part : int32_t { None = 0, Thumb = 1, Track = 2, Decrement = 3, Increment = 4 };
    struct Range {
        int32_t minimum = 0;
        int32_t maximum = 100;
        friend bool operator==(const Range&, const Range&) = default;
        /// Empty while maximum < minimum: no stepping, dragging or wheel.
        [[nodiscard]] bool IsEmpty() const noexcept { return maximum < minimum; }
    };

    /// orientation 0 is horizontal (the axis is x), anything else vertical.
    ScrollBar(Frame* frame, Window* parent, String name, int32_t orientation);
    ~ScrollBar() override;

    // ---- the look -----------------------------------------------------------------------------------------
    /// The track length the thumb gets: page / (range + page) of it, at least the minimum, at most the track.
    [[nodiscard]] virtual int32_t ComputeThumbLength();
    [[nodiscard]] virtual Rect GetDecrementArrowRect() = 0;
    [[nodiscard]] virtual Rect GetIncrementArrowRect() = 0;
    /// The area the thumb moves in, local coordinates.
    [[nodiscard]] virtual Rect GetTrackRect() = 0;
    [[nodiscard]] virtual int32_t GetMinimumThumbLength() = 0;
    [[nodiscard]] virtual int32_t GetRepeatDelay() { return 200; }
    [[nodiscard]] virtual int32_t GetRepeatInterval() { return 100; }

    // ---- values -------------------------------------------------------------------------------------------
    /// Stores range, value (clamped; 0 for an empty range) and page without emitting; nothing at all when
    /// value and page are unchanged and the range is equal (or empty before and after).
    void SetRange(Range newRange, int32_t newValue, int32_t newPageSize);
    /// Clamps into the range; a changed value updates the thumb and emits ValueChangedSignal.
    void SetValue(int32_t newValue);
    void Step(int32_t delta) { SetValue(value + delta); }
    /// The track's extent along the axis plus 1.
    [[nodiscard]] int32_t GetTrackLength();
    void UpdateThumb();

    [[nodiscard]] int32_t GetValue() const noexcept { return value; }
    [[nodiscard]] int32_t GetPageSize() const noexcept { return pageSize; }
    [[nodiscard]] Range GetRange() const noexcept { return range; }
    [[nodiscard]] int32_t GetOrientation() const noexcept { return orientation; }
    [[nodiscard]] bool IsVertical() const noexcept {
        return ToOrientation(orientation) == Orientation::Vertical;
    }
    [[nodiscard]] int32_t GetThumbPosition() const noexcept { return thumbPosition; }
    [[nodiscard]] int32_t GetThumbLength() const noexcept { return thumbLength; }
    [[nodiscard]] Part GetTrackingPart() const noexcept { return trackingPart; }
    /// Value units per wheel notch.
    float wheelStep = 40.0f;

    // ---- window hooks -------------------------------------------------------------------------------------
    void Resized() override { UpdateThumb(); }
    void TimerFired(uint32_t id) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool MouseWheel(const Point& p, int delta, unsigned modifiers) override;

    Signal<int32_t> ValueChangedSignal;
    /// An arrow was pressed at its end already, or on an empty range: false decrement, true increment.
    Signal<bool> EndReachedSignal;

private:
    struct Timer {
        uint32_t id = 0;
        bool active = false;
    };
    [[nodiscard]] int32_t Along(const Point& p) const noexcept { return IsVertical() ? p.y : p.x; }
    [[nodiscard]] int32_t Start(const Rect& r) const noexcept { return IsVertical() ? r.top : r.left; }
    [[nodiscard]] int32_t Extent(const Rect& r) const noexcept {
        return IsVertical() ? r.bottom - r.top : r.right - r.left;
    }
    [[nodiscard]] bool OnThumb(int32_t g) const noexcept;
    void BeginGesture(Part part);
    void StartTimer(Timer& timer, int32_t periodMs, bool oneShot);
    void StopTimer(Timer& timer);

    int32_t orientation;
    int32_t value = 0;
    int32_t pageSize = 100;
    Range range;
    int32_t thumbPosition = 0;
    int32_t thumbLength = 0;
    int32_t grabOffset = 0;
    Part trackingPart = Part::None;
    Timer delayTimer;
    Timer repeatTimer;
};

/// The default look. Style 1 (what the factory makes): a rounded track in the palette's "SliderColor" and a
/// rounded thumb in "SliderHandleColor", 12 pixels thick, no arrows. Style 0: eight bitmaps (arrow buttons,
/// track and thumb caps and middle slices). Any other style draws nothing and has no parts.
class SimpleScrollBar : public ScrollBar {
public:
    static constexpr int32_t kThickness = 12;
    static constexpr Colour kTrackColour = 0xFFD5D5D5u;
    static constexpr Colour kThumbColour = 0xFF7F7F7Fu;

    enum Bitmap : std::size_t {
        kDecrementButton, kIncrementButton, kTrackStart, kTrackEnd, kTrackMiddle, kThumbStart, kThumbEnd,
        kThumbMiddle, kBitmapCount
    };
    using Bitmaps = std::array<std::shared_ptr<DIBits>, kBitmapCount>;

    SimpleScrollBar(Frame* frame, Window* parent, String name, int32_t orientation);

    /// Style 0 needs all eight bitmaps; until then it has no parts and draws nothing.
    void SetStyle(int32_t newStyle, Bitmaps newBitmaps = {});
    [[nodiscard]] int32_t GetStyle() const noexcept { return style; }

    Rect GetDecrementArrowRect() override;
    Rect GetIncrementArrowRect() override;
    Rect GetTrackRect() override;
    int32_t GetMinimumThumbLength() override;
    void Draw(DrawContext& dc) override;

private:
    [[nodiscard]] bool HasBitmapLook() const noexcept;
    [[nodiscard]] Size BitmapSize(Bitmap which) const noexcept;
    void DrawVector(DrawContext& dc);
    void DrawBitmaps(DrawContext& dc);

    int32_t style = 1;
    Bitmaps bitmaps;
};

}  // namespace UI
