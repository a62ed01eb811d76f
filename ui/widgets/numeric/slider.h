#pragma once

// The bare track-and-handle window of the classic widgets: an integer handle position from 0 to a track
// length that follows the size (the handle is 15 pixels long), a grey track with a lighter handle, and a
// value readout (a UI::Text placed beside the slider, next to it in the slider's parent, or in the group's
// parent when the slider belongs to a slider group). It knows no values: presses, drags, double clicks,
// keys and typed readout text leave as signals, which the slider group turns into values. UI thread only.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "properties/checked_value.h"
#include "ui/core/geometry/orientation.h"
#include "ui/core/window/window.h"
#include "ui/native/a11y/accessible_widget.h"
#include "ui/widgets/basic/text.h"
#include "vnbase/util/signal.h"

namespace UI {

class Slider : public Window, public Native::AccessibleWidget {
public:
    static constexpr int32_t kHandleLength = 15;
    static constexpr uint8_t kDisabledAlpha = 120;
    static constexpr uint32_t kStepDelayMs = 500, kStepRepeatMs = 100;

    /// Live design selects it as a whole, never one of its inner windows.
    [[nodiscard]] bool IsDesignable() const override { return true; }

    /// Opens an in-place editor at a frame point over `text`; true when the user confirmed. The default
    /// runs the platform's (Native::Platform().EditTextInPlace).
    using InPlaceEditor = std::function<bool(Frame& frame, const Point& centre, String& text, int32_t width,
                                             const String& refused, int32_t alignment)>;

    /// orientation 0 horizontal, anything else vertical.
    Slider(Frame* frame, Window* parent, String name, int32_t orientation);
    ~Slider() override;

    // ---- operations -----------------------------------------------------------------------------------
    /// Clamped to the track; emits PositionChanged and invalidates when the position changed.
    virtual void SetHandlePosition(unsigned position);
    virtual void SetReadoutWidth(checked_value<unsigned> width);
    [[nodiscard]] virtual bool GetIgnoreShiftClicks() const { return ignoreShiftClicks; }
    virtual void SetIgnoreShiftClicks(bool ignore) { ignoreShiftClicks = ignore; }
    virtual void BeginInlineEdit();
    virtual void UpdateTrackLength();
    virtual bool HandleMouseDown(const Point& p, unsigned modifiers);
    virtual void OrientationChanged() {}
    [[nodiscard]] virtual Rect GetTrackRect() const { return Rect::FromXYWH(0, 0, Width(), Height()); }
    [[nodiscard]] virtual Rect GetHitRect() const { return GetTrackRect(); }
    virtual void GetHandleExtents(int32_t& before, int32_t& after) const { before = after = GetHandleLength(); }
    [[nodiscard]] virtual bool IsOnHandle(const Point& p) const;
    [[nodiscard]] virtual bool AcceptsHandlePoint(const Point&) const { return true; }
    /// The step areas; the base has none.
    [[nodiscard]] virtual Rect GetDecrementRect() const { return {0, -1, 0, -1}; }
    [[nodiscard]] virtual Rect GetIncrementRect() const { return {0, -1, 0, -1}; }
    [[nodiscard]] virtual Rect GetHorizontalReadoutRect() const;
    [[nodiscard]] virtual Rect GetVerticalReadoutRect() const;
    virtual void GetInlineEditGeometry(int32_t& width, Point& centre) const;
    [[nodiscard]] virtual int32_t GetHandleLength() const { return kHandleLength; }
    [[nodiscard]] virtual int32_t PointToPosition(const Point& p, bool clamp) const;
    virtual void PlaceReadoutVertical();
    virtual void PlaceReadoutHorizontal();
    virtual void PlaceReadout();
    [[nodiscard]] virtual uint8_t GetDisabledAlpha() const { return kDisabledAlpha; }
    /// Latin-1 code points the in-place edit refuses: white space, letters and every punctuation or symbol
    /// except ',', '-' and '.'; digits, superscripts, fractions and controls pass.
    [[nodiscard]] virtual std::vector<char32_t> GetInlineEditRefusedCharacters() const;

    void JumpToPoint(const Point& p);
    [[nodiscard]] int32_t PixelDelta(const Point& p, unsigned start) const;
    void SetReadoutText(const String& text);

    // ---- queries ----------------------------------------------------------------------------------------
    [[nodiscard]] int32_t GetPosition() const noexcept { return position; }
    [[nodiscard]] int32_t GetTrackLength() const noexcept { return trackLength; }
    [[nodiscard]] bool IsVertical() const noexcept {
        return ToOrientation(orientation) == Orientation::Vertical;
    }
    [[nodiscard]] Text& GetReadout() const noexcept { return *readout; }
    [[nodiscard]] bool IsDragging() const noexcept { return dragState != DragState::Idle; }

    // ---- accessibility: the handle position from 0 to the track length ---------------------------------
    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override { return Native::AccessibleKind::Slider; }
    [[nodiscard]] uint32_t GetAccessiblePosition() const override { return unsigned(std::max(position, 0)); }
    [[nodiscard]] uint32_t GetAccessiblePositionCount() const override { return unsigned(std::max(trackLength, 0)); }
    /// The handle goes there, then positionMovedByUser as after a drag.
    void SetPositionByUser(uint32_t value) override;
    Connection ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) override;

    // ---- window hooks -----------------------------------------------------------------------------------
    void Draw(DrawContext& dc) override;
    [[nodiscard]] Rect GetFocusRect() override;
    [[nodiscard]] String GetClassName() const override { return String("Slider"); }
    void EnabledChanged(bool enabled) override;
    void Resized() override;
    void AlphaChanged() override { readout->SetOwnAlpha(GetOwnAlpha()); }
    void FocusGained() override { gainedFocus.Emit(); }
    void FocusLost() override { lostFocus.Emit(); }
    void TimerFired(uint32_t id) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseDoubleClick(const Point& p, unsigned modifiers) override;
    bool RightMouseDown(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool KeyDown(unsigned key, unsigned modifiers, bool repeat) override;
    bool KeyUp(unsigned, unsigned) override {
        keyReleased.Emit();
        return true;
    }

    // ---- signals ----------------------------------------------------------------------------------------
    Signal<unsigned> positionChanged;
    Signal<unsigned> positionMovedByUser;
    Signal<unsigned, int> relativeDrag;
    Signal<> dragEnded;
    Signal<> editRequested;
    Signal<String> readoutTextEntered;
    Signal<> gestureBegan;
    Signal<> gestureEnded;
    Signal<> rightMousePressed;
    Signal<bool, int, bool> stepAreaStep;
    Signal<bool, int, bool> pageStep;  ///< reserved; never emitted
    Signal<bool, checked_value<unsigned>, bool> keyStep;
    Signal<> keyReleased;
    Signal<> doubleClicked;
    Signal<> resetRequested;
    Signal<> clickedWithoutFocus;  ///< reserved; never emitted
    Signal<> gainedFocus;
    Signal<> lostFocus;
    Signal<> mousePressed;
    Signal<> interaction;

    // ---- fields the slider group writes -------------------------------------------------------------------
    int32_t orientation;
    int32_t readoutXOffset = 5;
    int32_t readoutYOffset = 0;
    checked_value<unsigned> defaultMarker;  ///< written by the group; the slider does not read it
    std::optional<String> inlineEditText;
    InPlaceEditor inPlaceEditor;

protected:
    enum class DragState { Idle, Handle, StepPending, StepRepeating };

    [[nodiscard]] Rect ReadoutRectForOrientation() const {
        return IsVertical() ? GetVerticalReadoutRect() : GetHorizontalReadoutRect();
    }
    [[nodiscard]] bool HoldsCapture() const;

private:
    void AttachReadout();
    void StopStepTimer();

    std::unique_ptr<Text> readout;
    int32_t readoutBoxWidth = 1, readoutBoxHeight = 1;
    checked_value<unsigned> readoutWidth;
    DragState dragState = DragState::Idle;
    int32_t dragOffset = 0;
    int32_t position = 0;
    int32_t trackLength = 0;
    std::optional<int32_t> dragStart;
    bool ignoreShiftClicks = false;
    std::optional<uint32_t> stepTimer;
};

/// The refused characters as UTF-8 text, the form the platform's in-place entry takes.
[[nodiscard]] String RefusedCharactersText(const std::vector<char32_t>& characters);

}  // namespace UI
