/*
 * Draws the two gradients and turns mouse positions into normalised component values. A click or
 * drag flips y so that 0 is the bottom row, SetMarkerPosition clamps and stores the marker in
 * pixels, and markerMoved reports the value worked out from that pixel. SetMarkerValue and
 * SetMarkerValues go the same way with notify off. Because the marker is kept only as a pixel, a
 * value set from outside is reported back in steps of one pixel.
 */
#include "ui/widgets/colour/colour_gradients.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/widgets/colour/colour_model.h"

namespace UI {

namespace {

constexpr Colour kWhite = 0xFFFFFFFFu;
constexpr Colour kBlack = 0xFF000000u;

/// The three HSV inputs for an axis from the axis component and the two others.
HSVValues Arrange(int axis, double onAxis, double first, double second) noexcept {
    // The other two components keep their HSV order: axis 2 with 0.7 on it and 0.1 and 0.9 beside
    // it gives hue 0.1, saturation 0.9, value 0.7.
    switch (axis) {
    case 1: return {first, onAxis, second};
    case 2: return {first, second, onAxis};
    default: return {onAxis, first, second};
    }
}

/// numerator / denominator, 0 for an empty denominator (a one-pixel extent).
double Quotient(double numerator, int32_t denominator) noexcept {
    return denominator == 0 ? 0.0 : numerator / double(denominator);
}

// With the capture held, moves and the release reach the window even after the pointer has left
// it, so a drag can run past the edge.
void Capture(Window& w) {
    if (w.GetFrame() != nullptr) w.GetFrame()->CaptureMouse(&w);
}

}  // namespace

void ReleaseFrameCapture(Window& window) {
    Frame* frame = window.GetFrame();
    if (frame != nullptr && frame->GetCaptureWindow() != nullptr) frame->ReleaseMouse();
}

// ---- strip ------------------------------------------------------------------------------------------------

ColorPickerGradient1D::ColorPickerGradient1D(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {}

ColorPickerGradient1D::~ColorPickerGradient1D() = default;

double ColorPickerGradient1D::RowValue(int32_t row) const noexcept {
    return std::clamp(Quotient(row, Height() - 1), 0.0, 1.0);
}

void ColorPickerGradient1D::SetMarkerValue(double value) {
    // At height 4 a value of 0.5 gives 3 x 0.5 = 1.5 and so row 1, which markerMoved then reports
    // as 1/3.
    const double row = double(Height() - 1) * value;
    // Clamped before the conversion: a NaN or huge value must not reach the integer.
    SetMarkerPosition(row > 0.0 ? int32_t(std::min(row, double(Height() - 1))) : 0, false);
    Invalidate();
}

void ColorPickerGradient1D::SetMarkerPosition(int32_t row, bool notify) {
    // Kept at 0 or more for a window without height, since std::clamp needs an upper bound that is
    // not below the lower one.
    const int32_t top = std::max(Height() - 1, 0);
    row = std::clamp(row, 0, top);
    // Both ends of the hue strip are the same hue: a drag past one end must not jump to the other.
    if (axis == 0 && top > 0 && ((row == 0 && position == top) || (row == top && position == 0))) return;
    position = row;
    Invalidate();
    // Emitted with notify off too; the flag travels along so that a listener can tell the two
    // cases apart.
    markerMoved.Emit(RowValue(position), notify);
}

void ColorPickerGradient1D::Draw(DrawContext& dc) {
    const int32_t W = Width(), H = Height();
    const uint8_t alpha = GetEffectiveAlpha();
    for (int32_t i = 0; i < H; ++i) {
        const double t = RowValue(i);
        // The hue strip leaves out the other components, so its colours stay the same whatever
        // colour is picked.
        const HSVValues hsv = axis == 0 ? HSVValues{t, 1.0, 0.5} : Arrange(axis, t, otherComponent1, otherComponent2);
        const uint32_t colour = TruncatedOpaqueColour(HSVToRGB(hsv[0], hsv[1], hsv[2]));
        // Three columns stay free on each side, so the full-width marker line sticks out of the
        // gradient: at width 9 the bars cover columns 3 to 5.
        dc.DrawLine({3, H - 1 - i}, {W - 4, H - 1 - i}, colour, true, alpha, 1.0f);
    }
    dc.DrawLine({0, H - 1 - position}, {W - 1, H - 1 - position}, kWhite, false, 255, 1.0f);
}

bool ColorPickerGradient1D::MouseDown(const Point& p, unsigned) {
    Capture(*this);
    SetMarkerPosition(Height() - 1 - p.y, true);
    return true;
}

bool ColorPickerGradient1D::MouseMove(const Point& p, unsigned) {
    SetMarkerPosition(Height() - 1 - p.y, true);
    return true;
}

bool ColorPickerGradient1D::MouseUp(const Point&, unsigned) {
    ReleaseFrameCapture(*this);
    return true;
}

// ---- field ------------------------------------------------------------------------------------------------

ColorPickerGradient2D::ColorPickerGradient2D(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)) {}

ColorPickerGradient2D::~ColorPickerGradient2D() = default;

void ColorPickerGradient2D::SetMarkerValues(double a, double b) {
    // Rounded half away from zero; limited first so that NaN or a huge value never reaches the integer.
    const auto place = [](double extent, double v) {
        // At width 4 a value of 0.5 gives 1.5 and so column 2, where the strip's truncation would
        // give 1. NaN fails the comparison below and lands on 0.
        const double p = extent * v;
        return p > 0.0 ? int32_t(std::lround(std::min(p, extent))) : 0;
    };
    SetMarkerPosition({place(Width() - 1, a), place(Height() - 1, b)}, false);
    Invalidate();
}

void ColorPickerGradient2D::SetMarkerPosition(Point point, bool notify) {
    position = {std::clamp(point.x, 0, std::max(Width() - 1, 0)), std::clamp(point.y, 0, std::max(Height() - 1, 0))};
    Invalidate();
    markerMoved.Emit(Quotient(position.x, Width() - 1), Quotient(position.y, Height() - 1), notify);
}

void ColorPickerGradient2D::DrawPlane(DrawContext& dc) const {
    auto* memory = dynamic_cast<BaseMemoryDrawContext*>(&dc);
    if (memory == nullptr) return;
    const auto bitmap = memory->GetBitmap();
    if (!bitmap || bitmap->Bits() == nullptr) return;
    const int32_t d = std::max(RoundHalfAway(dc.GetScale()), 1);
    const Point origin{dc.GetOrigin().x * d, dc.GetOrigin().y * d};
    const Size buffer = bitmap->GetSize();
    const int32_t fieldRows = d * Height(), fieldCols = d * Width();
    // The colour of each device pixel follows from these counts, as the plane is defined.
    const int32_t rows = std::min(buffer.height - origin.y, fieldRows);
    const int32_t cols = std::min(buffer.width - origin.x, fieldCols);
    // Pixels are written only inside the buffer and the clip; a negative origin starts inside the field.
    const Rect clip = dc.GetClipRect().Scale(float(d));
    // Indices count device pixels from the field's top left. With origin -5 at scale 1, a field
    // and buffer 10 high and a clip covering the buffer, rows 5 to 9 are drawn, into buffer rows 0
    // to 4.
    const int32_t firstRow = std::max({0, -origin.y, clip.top - origin.y});
    // The clip's bottom and right edges are inclusive, hence the + 1 for an exclusive end.
    const int32_t endRow = std::min({rows, buffer.height - origin.y, clip.bottom + 1 - origin.y});
    const int32_t firstCol = std::max({0, -origin.x, clip.left - origin.x});
    const int32_t endCol = std::min({cols, buffer.width - origin.x, clip.right + 1 - origin.x});
    // Must come before the vector: a negative column count would turn into a huge size.
    if (firstRow >= endRow || firstCol >= endCol) return;
    // On every axis the hue is either the fixed component or x, so its sector is found once per column.
    std::vector<HueSector> hues(std::size_t(endCol - firstCol));
    for (int32_t j = firstCol; j < endCol; ++j)
        hues[std::size_t(j - firstCol)] = SectorOf(axis == 0 ? fixedComponent : Quotient(double(j), cols - 1));
    uint32_t* pixels = bitmap->Bits();
    const std::ptrdiff_t stride = bitmap->Stride();
    for (int32_t i = firstRow; i < endRow; ++i) {
        const double y = Quotient(double(fieldRows - i - 1), rows - 1);
        uint32_t* row = pixels + std::ptrdiff_t(origin.y + i) * stride + origin.x;
        for (int32_t j = firstCol; j < endCol; ++j) {
            const double x = Quotient(double(j), cols - 1);
            const HueSector hue = hues[std::size_t(j - firstCol)];
            // On axes 1 and 2 x has already gone into the hue, so y and the fixed component are
            // left for saturation and value.
            const RGBValues rgb = axis == 1   ? SectorToRGB(hue, fixedComponent, y)
                                  : axis == 2 ? SectorToRGB(hue, y, fixedComponent)
                                              : SectorToRGB(hue, x, y);
            row[j] = RoundedOpaqueColour(rgb);
        }
    }
}

void ColorPickerGradient2D::Draw(DrawContext& dc) {
    DrawPlane(dc);
    const int32_t x = position.x, yy = Height() - 1 - position.y;
    // The shadow is the cross moved by (1, 1) and is drawn first, so the white arms cover it where
    // they overlap.
    dc.DrawLine({x - 4, yy + 1}, {x + 6, yy + 1}, kBlack, false, 255, 1.0f);
    dc.DrawLine({x + 1, yy - 4}, {x + 1, yy + 6}, kBlack, false, 255, 1.0f);
    dc.DrawLine({x - 5, yy}, {x + 5, yy}, kWhite, false, 255, 1.0f);
    dc.DrawLine({x, yy - 5}, {x, yy + 5}, kWhite, false, 255, 1.0f);
}

bool ColorPickerGradient2D::MouseDown(const Point& p, unsigned) {
    Capture(*this);
    SetMarkerPosition({p.x, Height() - 1 - p.y}, true);
    return true;
}

bool ColorPickerGradient2D::MouseMove(const Point& p, unsigned) {
    // A drag above the window is clamped: at height 100, y -20 gives 119 and then 99.
    SetMarkerPosition({p.x, Height() - 1 - p.y}, true);
    return true;
}

bool ColorPickerGradient2D::MouseUp(const Point&, unsigned) {
    ReleaseFrameCapture(*this);
    return true;
}

}  // namespace UI
