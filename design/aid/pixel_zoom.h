#pragma once

// The pixel zoom window at the top of the design aid: magnifies the pixels another frame has just painted
// around the pointer (or, frozen, around the picked pixel) and reads out the picked colour. Its settings
// (zoom, the two design grids' cell sizes and links, grid opacity, which grids show) are parameters kept in
// the canvas's settings store and edited by its own sliders and check boxes; the freeze switch lives in
// memory only. The frame to sample is offered from outside (a host window the pointer enters, the design
// aid's Show); a frame offered while frozen waits until the view thaws, and a destroyed frame is dropped at
// once. UI thread.

#include <array>
#include <memory>
#include <vector>

#include "controller/absolute_link_controller.h"
#include "controller/memory_params.h"
#include "design/aid/pixel_zoom_view.h"
#include "design/live/design_settings.h"
#include "ui/core/window/frame_watcher.h"
#include "ui/core/window/window.h"

namespace UI {

class CheckBox;
class SimpleSliderGroup;
class SimpleTimer;

class PixelZoom : public Window, public FrameWatcher {
public:
    static constexpr uint32_t kRefreshPeriodMs = 50;
    static constexpr const char* kFreezeToolTip =
        "When frozen, click in the zoom view to see colors and coordinates.\nClick and drag to measure.";

    /// Builds the zoom and its controls in `frame`; the settings live in the canvas's store. It watches the
    /// canvas's frames from here on (pointer entry, destruction).
    PixelZoom(Frame* frame, Window* parent);
    ~PixelZoom() override;
    /// The refresh timer's tick: repaints while on screen, so the view follows the pointer and the
    /// sampled frame's changes.
    void Refresh();

    // ---- the sampled frame ------------------------------------------------------------------------------
    void SetSourceFrame(Frame* source);
    void FrameDestroyed(const Frame* destroyed);
    /// Offers every frame of the canvas that has the pointer inside and whose live design is not suspended
    /// (so never the design aid's own frame); the design aid calls it when it is shown.
    void OfferFramesUnderPointer();
    void PointerEnteredFrame(Frame& frame) override;
    void FrameDestroyed(Frame& frame) override { FrameDestroyed(&frame); }

    // ---- freeze -----------------------------------------------------------------------------------------
    /// Through the freeze switch, so its box follows; thawing makes a frame offered meanwhile the source.
    void SetFrozen(bool on);
    void ToggleFreeze() { SetFrozen(!IsFrozen()); }
    [[nodiscard]] bool IsFrozen() const { return frozen.GetValue(); }

    // ---- queries ----------------------------------------------------------------------------------------
    [[nodiscard]] Frame* GetSourceFrame() const noexcept { return source.Current(); }
    /// The stored settings; null only without a canvas. The live-design overlay draws its grids from them.
    [[nodiscard]] DesignSettings::PixelZoomSettings* Parameters() const noexcept { return params.get(); }
    /// What the next paint uses, read from the parameters.
    [[nodiscard]] ZoomPaintSettings PaintSettings() const;
    [[nodiscard]] const PixelZoomView& View() const noexcept { return view; }
    /// What the last paint showed.
    [[nodiscard]] ZoomPainted LastPainted() const noexcept { return lastPainted; }
    [[nodiscard]] bool IsCircleMode() const noexcept { return circleMode; }
    /// The controls in keyboard order: zoom, the four cell sizes, opacity, freeze, pixel grid, the two
    /// design-grid boxes (the link boxes and the on-window box are left out).
    void AppendTabOrder(std::vector<Window*>& list) const;

    // ---- the controls (owned by the window tree) ---------------------------------------------------------
    [[nodiscard]] SimpleSliderGroup& ZoomSlider() const noexcept { return *zoomSlider; }
    /// [grid][axis], axis 0 horizontal.
    [[nodiscard]] SimpleSliderGroup& SizeSlider(int grid, int axis) const noexcept { return *sizeSliders[grid][axis]; }
    [[nodiscard]] SimpleSliderGroup& OpacitySlider() const noexcept { return *opacitySlider; }
    [[nodiscard]] CheckBox& LinkBox(int grid) const noexcept { return *linkBoxes[grid]; }
    [[nodiscard]] CheckBox& ShowGridBox(int grid) const noexcept { return *gridBoxes[grid]; }
    [[nodiscard]] CheckBox& PixelGridBox() const noexcept { return *pixelGridBox; }
    [[nodiscard]] CheckBox& OnWindowBox() const noexcept { return *onWindowBox; }
    [[nodiscard]] CheckBox& FreezeBox() const noexcept { return *freezeBox; }

    // ---- window hooks -----------------------------------------------------------------------------------
    void Draw(DrawContext& dc) override;
    /// Places the controls below the picture's area.
    void Resized() override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool MouseWheel(const Point& p, int delta, unsigned modifiers) override;
    /// On the readout row the colour menu; in the top-right corner outside the picture it switches between
    /// square cells and discs; in the picture the copy/save menu of the magnified area.
    bool RightMouseDown(const Point& p, unsigned modifiers) override;

private:
    [[nodiscard]] bool HoldsCapture() const noexcept;
    void BuildControls(Frame* frame);
    void ColourMenu();
    void ZoomAreaMenu();

    std::unique_ptr<SimpleTimer> refreshTimer;
    std::unique_ptr<DesignSettings::PixelZoomSettings> params;
    std::array<std::unique_ptr<Controller::AbsoluteLinkController<Controller::FloatParam>>, 2> links;
    Controller::BoolParamMemory frozen{false};
    SimpleSliderGroup* zoomSlider = nullptr;
    std::array<std::array<SimpleSliderGroup*, 2>, 2> sizeSliders{};
    std::array<CheckBox*, 2> linkBoxes{};
    std::array<CheckBox*, 2> gridBoxes{};
    SimpleSliderGroup* opacitySlider = nullptr;
    CheckBox* pixelGridBox = nullptr;
    CheckBox* onWindowBox = nullptr;
    CheckBox* freezeBox = nullptr;
    ZoomSource<Frame> source;
    PixelZoomView view;
    ZoomPainted lastPainted = ZoomPainted::Background;
    bool circleMode = false;
    ScopedFrameWatch frameWatch{GetCanvas(), this};  // last, so it goes first: a half-gone zoom is told nothing
};

}  // namespace UI
