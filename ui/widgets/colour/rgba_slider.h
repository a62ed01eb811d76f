#pragma once

// The colour picker's channel sliders. RGBASlider draws the picker's current colour with its own channel
// (0 red, 1 green, 2 blue, 3 alpha) running from 0 at the left to 255 at the right, a checkerboard under the
// alpha ramp, and a small triangle at the handle; its track is the whole width, so position p sits under
// column p. RGBASliderGroup binds one channel's float parameter (0 to 255) with a one-letter label 15 pixels
// left of it and a whole-number readout; everything else is the slider group's. UI thread only.

#include <cstdint>

#include "ui/widgets/numeric/slider_group.h"

namespace UI {

class RGBASlider : public Slider {
public:
    static constexpr Colour kCheckerDark = 0xFF646464u;
    static constexpr Colour kCheckerLight = 0xFF969696u;

    RGBASlider(Frame* frame, Window* parent, String name, int channel);
    ~RGBASlider() override;

    [[nodiscard]] int GetChannel() const noexcept { return channel; }
    /// The picker's current colour (0xAARRGGBB); the caller invalidates.
    Colour displayColour = 0xFF000000u;

    /// A one-pixel handle: the track is width - 1 long, a point maps to its own column and the handle
    /// reaches one pixel either side of the position.
    [[nodiscard]] int32_t GetHandleLength() const override { return 1; }
    /// The readout width when set (not measured), else 50; centred on the readout.
    void GetInlineEditGeometry(int32_t& width, Point& centre) const override;
    void SetReadoutWidth(checked_value<unsigned> width) override;
    void Draw(DrawContext& dc) override;

private:
    [[nodiscard]] Point ReadoutCentre() const;
    void DrawMarker(DrawContext& dc) const;

    int channel;
    checked_value<unsigned> readoutWidth;
};

class RGBASliderGroup : public SliderGroup {
public:
    /// controller: the channel's shared parameter, range [0, 255].
    RGBASliderGroup(Frame* frame, Window* parent, String name, int channel, Controller::FloatParam* controller);
    ~RGBASliderGroup() override;

    [[nodiscard]] String GetLabel() const override;
    [[nodiscard]] RGBASlider& GetRGBASlider() const noexcept { return *static_cast<RGBASlider*>(slider); }
    void Resized() override;
};

}  // namespace UI
