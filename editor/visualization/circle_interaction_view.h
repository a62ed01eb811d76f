#pragma once

// The transparent pad over the circle visualization. Its one node follows WIDTH (distance from the centre,
// 25 … 70 px) and HUMANIZE (clockwise angle from the top, 0 … 180 degrees); dragging the node sets both,
// each move one complete edit per parameter, WIDTH first. A double click or an Alt-click on an enabled node
// resets both. The node draws nothing: the visualization draws it from the same values. The pad tells
// which node is hovered and which is dragged through its two signals.
//
// UI thread only. Without WIDTH or HUMANIZE under "dsp.Tessaly" the pad has no node.

#include <cstdint>
#include <optional>
#include <vector>

#include "editor/visualization/circle_geometry.h"
#include "controller/param_kinds.h"
#include "ui/core/window/window.h"
#include "ui/widgets/basic/param_view.h"
#include "vnbase/util/signal.h"

namespace UI {

class CircleInteractionView : public Window {
public:
    class CircleNode : public Window, public ParamView<float> {
    public:
        /// 24 × 24, with a default controller.
        CircleNode(Frame* frame, Window* parent, String name);

        void OnMouseEnter(const Point& p, unsigned modifiers) override;
        void OnMouseLeave(const Point& p, unsigned modifiers) override;

        Signal<float> valueSignal;
        Signal<bool> hoverStateSignal;
        bool pressed = false;

    protected:
        void OnControllerChanged() override;
        void OnControllerValueChanged(float value) override;
    };

    CircleInteractionView(Frame* frame, String name);
    ~CircleInteractionView() override;

    /// Places every node from the current width and angle.
    void LayoutNodes();

    void Resized() override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseDoubleClick(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;

    [[nodiscard]] const std::vector<CircleNode*>& GetNodes() const noexcept { return nodes; }

    Signal<std::optional<uint32_t>> hoverSignal;
    Signal<std::optional<uint32_t>> dragSignal;

private:
    void NodeHoverChanged(uint32_t index, bool hovered);
    [[nodiscard]] Circle::PixelPoint Centre() const { return {Width() / 2, Height() / 2}; }

    std::vector<CircleNode*> nodes;  // children, owned through the tree
    bool dragging = false;
    uint32_t draggedIndex = 0;
    Circle::PadRadii radii;
    float width = 0;
    float angle = 0;
    Controller::FloatParam* widthParam = nullptr;
    Controller::FloatParam* humanizeParam = nullptr;
};

}  // namespace UI
