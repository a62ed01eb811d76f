#pragma once

// A thin bar the user drags between two windows. It never moves itself: it reports where its leading edge
// (left for orientation 0, top for orientation 1) would lie in its parent's coordinates, at every move with
// live update or once at the release without, and its owner resizes the neighbours. SimpleSplitter is the
// default look: 3 pixels thick, grey, with the sizing cursor of its direction. UI thread only.

#include <cstdint>

#include "ui/core/geometry/orientation.h"
#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"

namespace UI {

class Splitter : public Window {
public:
    /// orientation 0: a vertical bar moving along x; 1: a horizontal bar moving along y.
    Splitter(Frame* frame, Window* parent, String name, int32_t orientation, bool liveUpdate);

    [[nodiscard]] int32_t GetOrientation() const noexcept { return orientation; }
    [[nodiscard]] bool IsVertical() const noexcept {
        return ToOrientation(orientation) == Orientation::Vertical;
    }
    [[nodiscard]] bool IsLiveUpdate() const noexcept { return liveUpdate; }
    [[nodiscard]] bool IsDragging() const noexcept { return dragging; }

    /// Fills the window opaque white.
    void Draw(DrawContext& dc) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;

    Signal<Splitter*, int32_t> MovedSignal;
    /// Right after each MovedSignal.
    Signal<> MoveEndedSignal;

private:
    [[nodiscard]] bool HoldsCapture() const;
    [[nodiscard]] int32_t PositionFor(const Point& p) const noexcept;
    void Report(int32_t position);

    int32_t orientation;
    bool liveUpdate;
    int32_t grabOffset = 0;
    bool dragging = false;
};

class SimpleSplitter : public Splitter {
public:
    static constexpr int32_t kThickness = 3;
    static constexpr Colour kColour = 0xFFA0A0A0u;

    SimpleSplitter(Frame* frame, Window* parent, String name, int32_t orientation, bool liveUpdate);
    /// Fills the window grey; draws no children.
    void Draw(DrawContext& dc) override;
};

}  // namespace UI
