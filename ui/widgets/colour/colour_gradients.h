#pragma once

// The two HSV gradient windows of the colour picker. The strip shows one component (the axis: 0 hue,
// 1 saturation, 2 value) from 0 at the bottom row to 1 at the top; the field shows the other two, one along
// x and one along y (axis 0: S and V; 1: H and V; 2: H and S), at the strip's value. Clicks and drags move
// the marker and report the new normalised value(s); the picker joins the two windows. UI thread only.

#include <cstdint>

#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"

namespace UI {

/// The two HSV indices the field shows along x and y for an axis.
struct FieldComponents {
    int x;
    int y;
};
[[nodiscard]] constexpr FieldComponents FieldComponentsForAxis(int axis) noexcept {
    return {axis == 0 ? 1 : 0, axis == 2 ? 1 : 2};
}

class ColorPickerGradient1D : public Window {
public:
    ColorPickerGradient1D(Frame* frame, Window* parent, String name);
    ~ColorPickerGradient1D() override;

    /// Row (H - 1) x value truncated, without notification.
    void SetMarkerValue(double value);
    /// Clamps the row and reports it, changed or not; on the hue axis a jump between the two ends (the same
    /// hue) is ignored entirely.
    void SetMarkerPosition(int32_t row, bool notify);
    [[nodiscard]] int32_t GetMarkerPosition() const noexcept { return position; }

    void Draw(DrawContext& dc) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;

    /// (value in [0, 1], notify).
    Signal<double, bool> markerMoved;

    // Written by the picker, each followed by Invalidate.
    int axis = 0;
    double otherComponent1 = 0.0;  ///< the field's x value
    double otherComponent2 = 0.0;  ///< the field's y value

private:
    /// Row over (H - 1) within [0, 1]; 0 for a strip one pixel high.
    [[nodiscard]] double RowValue(int32_t row) const noexcept;

    int32_t position = 0;  ///< from the bottom row (0) up
};

class ColorPickerGradient2D : public Window {
public:
    ColorPickerGradient2D(Frame* frame, Window* parent, String name);
    ~ColorPickerGradient2D() override;

    /// Position ((W - 1) a, (H - 1) b) rounded half away from zero, without notification.
    void SetMarkerValues(double a, double b);
    /// Clamps the point (y from the bottom) and reports it, changed or not.
    void SetMarkerPosition(Point point, bool notify);
    [[nodiscard]] Point GetMarkerPosition() const noexcept { return position; }

    /// Writes the plane pixel by pixel into a memory context's buffer (opaque, at device resolution, only
    /// inside the buffer and the clip); any other context gets only the marker.
    void Draw(DrawContext& dc) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;

    /// (x in [0, 1], y in [0, 1], notify).
    Signal<double, double, bool> markerMoved;

    // Written by the picker, each followed by Invalidate.
    int axis = 0;
    /// The strip's value; 120.0 until the picker sets it, which draws the plane of hue 0.
    double fixedComponent = 120.0;

private:
    void DrawPlane(DrawContext& dc) const;

    Point position;  ///< x from the left column, y from the bottom row
};

/// The frame's mouse capture ends (the gradients' MouseUp).
void ReleaseFrameCapture(Window& window);

}  // namespace UI
