/*
 * Draws and runs a picture button, a text label, a value readout and a sprite knob. Clicks and
 * drags set the bound parameter, and the parameter's changed signal then brings the redraw or the
 * new text, so a change made elsewhere shows in the same way. The readout and the knob pass their
 * mouse events to a VerticalDrag, which works from the value and pointer height saved at the
 * press. Labels are measured and drawn with a face resolved from the same typeface, so the
 * intrinsic size fits the text.
 */
#include "editor/main/control_seams.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/raster2d/font.h"
#include "views/draw/typeface_resolution.h"

namespace UI::Seams {

Plexa::Typeface EditorTypeface(float size) {
    return Plexa::Typeface{std::vector<Plexa::FontFamily>{Plexa::FontName{"Roboto"}, Plexa::FontName{"Arial"}}, size};
}

Plexa::Size MeasureLine(const Plexa::Typeface& font, const std::string& text) {
    // Ascent is negative (above the baseline) and descent positive, so the line height is their
    // difference: -11.2 and 2.9 give 14.1, rounded up to 15.
    const Raster2D::Font face(Plexa::ResolveTypeface(font), font.size);
    const Raster2D::FontMetrics metrics = face.Metrics();
    return {std::ceil(face.Measure(text).advance), std::ceil(metrics.descent - metrics.ascent)};
}

namespace {

// Null when the event is not a mouse event, so callers test the result before reading a position.
const Plexa::MouseEvent* Mouse(Plexa::Event& event) { return dynamic_cast<Plexa::MouseEvent*>(&event); }

}  // namespace

// ---- VerticalDrag --------------------------------------------------------------------------------------------

void VerticalDrag::Press(Controller::FloatParam* dragged, Plexa::Event& event) {
    param = dragged;
    if (param == nullptr || Mouse(event) == nullptr) return;
    // Drag does nothing while this is empty, so moves without a press leave the parameter alone.
    from = Mouse(event)->position.y;
    valueAtPress = param->GetValue();
}

void VerticalDrag::Drag(Plexa::Event& event) {
    if (!from || param == nullptr || Mouse(event) == nullptr) return;
    const auto range = param->GetRange();
    // Each move counts from the value at the press, not from the current one, so clamping loses
    // nothing when the pointer comes back. Window y grows downwards: a press at 200 moved to 180
    // turns 50 into 70, or into 60 if that is the maximum.
    param->SetValue(std::clamp(valueAtPress + (*from - Mouse(event)->position.y), range.min, range.max));
}

// ---- ImageButton ---------------------------------------------------------------------------------------------

void ImageButton::BindToggle(Controller::BoolParam* param) {
    toggle = param;
    if (toggle != nullptr) toggle->GetChangedSignal().Connect(*this, [this](const bool&) { Invalidate(); });
}

void ImageButton::Draw(const Plexa::RectF& bounds, Plexa::DrawContext& dc) {
    // Hovered and inactive is 2 * 2 + 1 = 5; pressed, hovered and active is 3 * 2 + 0 = 6.
    auto& picture = pictures[static_cast<std::size_t>(GetMode() * 2 + (IsActive() ? 0 : 1))];
    if (!picture) return;
    const auto size = picture->GetSize();
    // A picture larger than the view gets negative offsets and overhangs equally on both sides.
    dc.DrawImage(*picture, Plexa::Point{(bounds.size.width - size.width) * 0.5f,
                                        (bounds.size.height - size.height) * 0.5f});
}

void ImageButton::MouseDown(Plexa::Event&) {
    pressed = true;
    Invalidate();
}

void ImageButton::MouseUp(Plexa::Event& event) {
    if (!pressed) return;
    // Cleared before the position test, so a release outside restores the picture without
    // triggering the action.
    pressed = false;
    Invalidate();
    const Plexa::MouseEvent* mouse = Mouse(event);
    const Plexa::PointF origin = GetPositionInRoot();
    // The pointer is compared in root coordinates, with the far edges excluded: a button at x 100,
    // 50 wide, takes 100 up to but not including 150. A release that is no mouse event counts as
    // inside.
    const bool inside = mouse == nullptr ||
                        (mouse->position.x >= origin.x && mouse->position.x < origin.x + frame.size.width &&
                         mouse->position.y >= origin.y && mouse->position.y < origin.y + frame.size.height);
    if (!inside) return;
    // A bound parameter takes precedence; the push action runs only without one.
    if (toggle != nullptr) toggle->SetValue(!toggle->GetValue());
    else if (push) push();
}

void ImageButton::MouseEnter(Plexa::Event&) {
    hovered = true;
    Invalidate();
}

void ImageButton::MouseLeave(Plexa::Event&) {
    hovered = false;
    Invalidate();
}

// ---- TextLabel -------------------------------------------------------------------------------------------

TextLabel::TextLabel(std::string text, Plexa::Typeface font, Plexa::Color colour)
    : text(std::move(text)), font(std::move(font)), colour(colour) {
    // The members are named through this-> because the parameters of the same names have already
    // been moved from.
    SetIntrinsicSize(MeasureLine(this->font, this->text));
}

void TextLabel::SetText(std::string value) {
    // Saves measuring and repainting when the text stays the same, as when a readout moves from
    // 49.8 to 50.2 and shows "50 %" both times.
    if (value == text) return;
    text = std::move(value);
    SetIntrinsicSize(MeasureLine(font, text));
    Invalidate();
}

void TextLabel::Draw(const Plexa::RectF&, Plexa::DrawContext& dc) {
    const Raster2D::Font face(Plexa::ResolveTypeface(font), font.size);
    dc.strokeColor = colour;
    // The text is placed by its baseline, so moving it down by the ascent puts the top of the line
    // at 0.
    dc.DrawText(font, text, Plexa::Point{0, -face.Metrics().ascent}, Plexa::TextAlignment::Left);
}

// ---- ValueReadout ----------------------------------------------------------------------------------------

void ValueReadout::Bind(Controller::FloatParam* bound) {
    param = bound;
    if (param != nullptr) param->GetChangedSignal().Connect(*this, [this](const float&) { Show(); });
    // The signal reports only later changes, so the current value is shown at once.
    Show();
}

void ValueReadout::Show() {
    if (param == nullptr) return;
    // Halves round away from zero: 49.5 shows as "50 %".
    SetText(std::to_string(static_cast<int64_t>(std::lround(param->GetValue()))) + " %");
}

void ValueReadout::MouseDown(Plexa::Event& event) { drag.Press(param, event); }
void ValueReadout::MouseMove(Plexa::Event& event) { drag.Drag(event); }
void ValueReadout::MouseUp(Plexa::Event&) { drag.Release(); }

// ---- SpriteKnob ------------------------------------------------------------------------------------------

SpriteKnob::SpriteKnob(std::optional<Plexa::Image> sheet, std::string caption, Plexa::Typeface captionFont,
                       Plexa::Color colour)
    : sheet(std::move(sheet)), caption(std::move(caption)), font(std::move(captionFont)), colour(colour) {}

void SpriteKnob::Bind(Controller::FloatParam* bound) {
    param = bound;
    if (param != nullptr) param->GetChangedSignal().Connect(*this, [this](const float&) { Invalidate(); });
}

int32_t SpriteKnob::GetFrameIndex() const {
    if (param == nullptr) return 0;
    const auto range = param->GetRange();
    // Also keeps the division below from dividing by zero when both ends are equal.
    if (!(range.max > range.min)) return 0;
    const float t = std::clamp((param->GetValue() - range.min) / (range.max - range.min), 0.0f, 1.0f);
    // The last frame stands for the maximum, hence kFrames - 1: 50 in a range of 0 to 100 gives
    // 0.5 * 128 = frame 64.
    return static_cast<int32_t>(std::lround(t * (kFrames - 1)));
}

void SpriteKnob::Draw(const Plexa::RectF& bounds, Plexa::DrawContext& dc) {
    const Raster2D::Font face(Plexa::ResolveTypeface(font), font.size);
    const float line = std::ceil(face.Metrics().descent - face.Metrics().ascent);
    const float centre = bounds.size.width * 0.5f;
    dc.strokeColor = colour;
    dc.DrawText(font, caption, Plexa::Point{centre, -face.Metrics().ascent}, Plexa::TextAlignment::Center);
    // Without a sheet the caption still shows.
    if (!sheet) return;
    const int32_t index = GetFrameIndex();
    // Frames run along the rows of the sheet: frame 64 is column 9, row 5, so its cell starts at
    // (387, 215).
    const Plexa::RectF cell{{static_cast<float>(index % kColumns) * kCell, static_cast<float>(index / kColumns) * kCell},
                            {kCell, kCell}};
    // The dial is drawn at its own size, centred, 2 pixels below the caption line.
    dc.DrawImage(*sheet, cell, Plexa::RectF{{centre - kCell * 0.5f, line + 2}, {kCell, kCell}});
}

void SpriteKnob::MouseDown(Plexa::Event& event) { drag.Press(param, event); }
void SpriteKnob::MouseMove(Plexa::Event& event) { drag.Drag(event); }
void SpriteKnob::MouseUp(Plexa::Event&) { drag.Release(); }

}  // namespace UI::Seams
