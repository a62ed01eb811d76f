#pragma once

// The pixel zoom window at the top of the design aid: magnifies the pixels another frame has just painted
// around the pointer (or, frozen, around the picked pixel) and reads out the picked colour. The frame to
// sample is offered from outside; a frame offered while frozen waits until the view thaws, and a destroyed
// frame is dropped at once. UI thread.

#include <memory>

#include "design/aid/pixel_zoom_view.h"
#include "ui/core/window/window.h"

namespace UI {

class SimpleTimer;

class PixelZoom : public Window {
public:
    static constexpr uint32_t kRefreshPeriodMs = 50;

    PixelZoom(Frame* frame, Window* parent);
    ~PixelZoom() override;
    /// The refresh timer's tick: repaints while on screen, so the view follows the pointer and the
    /// sampled frame's changes.
    void Refresh();

    void SetSourceFrame(Frame* source);
    void FrameDestroyed(const Frame* destroyed);
    void SetFrozen(bool on);
    void ToggleFreeze() { SetFrozen(!view.IsFrozen()); }
    [[nodiscard]] bool IsFrozen() const noexcept { return view.IsFrozen(); }
    [[nodiscard]] Frame* GetSourceFrame() const noexcept { return source.Current(); }
    [[nodiscard]] ZoomPaintSettings& Settings() noexcept { return settings; }
    [[nodiscard]] const PixelZoomView& View() const noexcept { return view; }
    /// What the last paint showed.
    [[nodiscard]] ZoomPainted LastPainted() const noexcept { return lastPainted; }

    void Draw(DrawContext& dc) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool MouseWheel(const Point& p, int delta, unsigned modifiers) override;
    /// On the readout row: the colour menu, whose choice replaces the clipboard with that text form.
    bool RightMouseDown(const Point& p, unsigned modifiers) override;

private:
    [[nodiscard]] bool HoldsCapture() const noexcept;

    std::unique_ptr<SimpleTimer> refreshTimer;
    ZoomSource<Frame> source;
    PixelZoomView view;
    ZoomPaintSettings settings;
    ZoomPainted lastPainted = ZoomPainted::Background;
};

}  // namespace UI
