#include "ui/widgets/colour/rgba_slider.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/core/geometry/geometry.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/native/draw/agg_render_helper.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/memory_draw_context.h"

namespace UI {

namespace {

constexpr const char* kChannelLetters[] = {"R", "G", "B", "A"};
constexpr int32_t kCell = 5;
constexpr int32_t kRampInset = 3;  ///< the ramp and the checkerboard leave 3 rows above and below

/// The ramp colour of one channel value: the display colour with the channel replaced; red, green and blue
/// ramps are opaque, the alpha ramp keeps the colour's red, green and blue.
Colour RampColour(Colour c, int channel, uint32_t v) {
    const int shift = channel == 3 ? 24 : 16 - 8 * channel;
    Colour out = (c & ~(0xFFu << shift)) | (v << shift);
    if (channel != 3) out |= 0xFF000000u;
    return out;
}

}  // namespace

RGBASlider::RGBASlider(Frame* frame, Window* parent, String name, int channel)
    : Slider(frame, parent, std::move(name), 0), channel(std::clamp(channel, 0, 3)) {
    GetReadout().SetColor(0xFFFFFFFFu);
    GetReadout().SetEnabled(true);
    // A double click on the readout opens the in-place editor, which the slider does for a double click
    // inside the readout rectangle.
    GetReadout().doubleClickSignal.Connect(*this, [this] { (void)MouseDoubleClick(ReadoutCentre(), 0); });
}

RGBASlider::~RGBASlider() = default;

Point RGBASlider::ReadoutCentre() const {
    const Rect r = GetHorizontalReadoutRect();
    return {r.left + UI::Width(r) / 2, r.top + UI::Height(r) / 2};
}

void RGBASlider::SetReadoutWidth(checked_value<unsigned> width) {
    readoutWidth = width;
    Slider::SetReadoutWidth(width);
}

void RGBASlider::GetInlineEditGeometry(int32_t& width, Point& centre) const {
    width = readoutWidth.IsValid() ? int32_t(readoutWidth.Value()) : IsVertical() ? 30 : 50;
    centre = ReadoutCentre();
}

void RGBASlider::Draw(DrawContext& dc) {
    const int32_t W = Width(), H = Height();
    if (channel == 3) {
        bool dark = true;
        for (int32_t x = 0; x < W; x += kCell) {
            bool cell = dark;
            for (int32_t y = kRampInset; y < H - kRampInset; y += kCell) {
                dc.FillRect(Rect::FromXYWH(x, y, kCell, kCell), 1, cell ? kCheckerDark : kCheckerLight, 255);
                dark = cell;  // the next column starts with this column's last cell
                cell = !cell;
            }
        }
    }
    for (int32_t i = 0; i < W; ++i) {
        const auto v = uint32_t(RoundHalfAway(float(i) / float(W) * 255.0f));
        const Colour c = RampColour(displayColour, channel, v);
        dc.DrawLine({i, kRampInset}, {i, H - kRampInset}, c, false, uint8_t(c >> 24), 1.0f);
    }
    DrawMarker(dc);
    Window::Draw(dc);
}

void RGBASlider::DrawMarker(DrawContext& dc) const {
    auto* memory = dynamic_cast<BaseMemoryDrawContext*>(&dc);
    if (memory == nullptr) return;
    AGGRenderScope scope{String("RGBASlider Renderer"), nullptr, false};
    AGGRenderHelperRGBA::ForDrawContext(scope, *memory);
    if (!scope.helper) return;
    const auto x = float(GetPosition());
    const float fillXs[3] = {x - 5.5f, x + 0.5f, x + 6.5f}, fillYs[3] = {0.0f, 6.0f, 0.0f};
    scope.helper->AddTriangle(fillXs, fillYs);
    scope.helper->Render({255, 255, 255, 255});
    const float strokeYs[3] = {0.5f, 6.5f, 0.5f};
    scope.helper->AddStrokedPolyline(fillXs, strokeYs, 1.0f, scope.helper->GetGamma());
    scope.helper->Render({0, 0, 0, 255});
}

// ---- group ------------------------------------------------------------------------------------------------

RGBASliderGroup::RGBASliderGroup(Frame* frame, Window* parent, String name, int channel,
                                 Controller::FloatParam* controller)
    : SliderGroup(frame, parent, std::move(name), 0, controller) {
    slider = new RGBASlider(frame, this, GetName() + String(" Slider"), channel);
    ConnectSlider();
    // Whole numbers: set directly, so the "Num Readout Decimals" property keeps its value.
    maxAutoDecimals = 0;
    readoutDecimals = 0;
    UpdateReadout();
    label = std::make_unique<Text>(frame, GetParent(), GetName() + String(" Label"),
                                   String(kChannelLetters[std::clamp(channel, 0, 3)]));
    label->ownedByParent = false;
    label->toolTipSource = this;
    label->layoutSaveMode = LayoutSaveMode::NoSave;
    label->SetEnabled(true);
    label->mouseDownSignal.Connect(*this, [this] { FocusSlider(); });
    UpdateReadout();
    SyncSliderToValue();
}

RGBASliderGroup::~RGBASliderGroup() = default;

String RGBASliderGroup::GetLabel() const { return label ? label->GetText() : String(""); }

void RGBASliderGroup::Resized() {
    if (slider == nullptr || !label) return;
    const Rect& r = GetRect();
    slider->SetGeometry(0, 0, Width(), Height());
    label->SetPosition(r.left - 15, r.top + (Height() - label->Height()) / 2);
    SyncSliderToValue();
}

}  // namespace UI
