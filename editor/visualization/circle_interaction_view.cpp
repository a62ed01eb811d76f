/*
 * Turns mouse gestures on the pad into WIDTH and HUMANIZE edits and places the node child from the
 * same two values. Control runs in a loop: a drag writes the parameters, their changed signals
 * refresh the cached width and angle, and LayoutNodes moves the node, so a change made elsewhere
 * arrives by the same route. MouseDown starts a drag on an enabled node, MouseMove acts only
 * during one, and MouseUp ends it.
 */
#include "editor/visualization/circle_interaction_view.h"

#include "controller/key_value_coding.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"

namespace UI {
namespace {

constexpr const char* kElement = "Tessaly";
constexpr const char* kModule = "Harmonizer";

// Looks up a key path such as dsp.Tessaly.WIDTH from the frame's canvas. The result is null
// without a frame or canvas, and the constructor treats null as a reason to stop.
Controller::FloatParam* FindParam(Frame* frame, const char* key) {
    Canvas* canvas = frame != nullptr ? frame->GetCanvas() : nullptr;
    if (canvas == nullptr) return nullptr;
    return Controller::KeyValueCoding::GetObjectForKeyPath<Controller::FloatParam>(
        *canvas, String("dsp.") + kElement + "." + key);
}

bool Holds(const Rect& r, const Point& p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

CircleInteractionView::CircleNode::CircleNode(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)), ParamView<float>(this) {
    SetFixedSize(24, 24);
    wantsAllMouseMoves = true;
}

void CircleInteractionView::CircleNode::OnMouseEnter(const Point&, unsigned) {
    hoverStateSignal.Emit(true);
}

void CircleInteractionView::CircleNode::OnMouseLeave(const Point&, unsigned) {
    // Leaving a pressed node is not reported, since the drag goes on; MouseUp works out the hover
    // state again.
    if (!pressed) hoverStateSignal.Emit(false);
}

void CircleInteractionView::CircleNode::OnControllerChanged() {
    OnControllerValueChanged(GetController()->GetValue());
}

void CircleInteractionView::CircleNode::OnControllerValueChanged(float value) {
    valueSignal.Emit(value);
    Invalidate();
}

CircleInteractionView::CircleInteractionView(Frame* frame, String name) : Window(frame, nullptr, std::move(name)) {
    wantsAllMouseMoves = true;
    widthParam = FindParam(frame, "WIDTH");
    // Stopping here or at the HUMANIZE check leaves the node list empty, so the loops over it do
    // nothing.
    if (widthParam == nullptr) return;
    width = widthParam->GetValue();
    widthParam->GetChangedSignal().Connect(*this, [this](const float& value) {
        width = value;
        LayoutNodes();
    });
    humanizeParam = FindParam(frame, "HUMANIZE");
    if (humanizeParam == nullptr) return;
    // 0 … 100 becomes 0 … 180 degrees: 50 gives 90, which puts the node level with the centre on
    // the right.
    angle = humanizeParam->GetValue() * 180 / 100;
    humanizeParam->GetChangedSignal().Connect(*this, [this](const float& value) {
        angle = value * 180 / 100;
        LayoutNodes();
    });
    LayoutNodes();
    auto* node = new CircleNode(frame, this, String(kModule) + "_Node");
    // Taken before push_back, so it is the position the node is about to get, and the hover
    // handler keeps it to name the node.
    const auto index = static_cast<uint32_t>(nodes.size());
    nodes.push_back(node);
    // The node's own value is ignored: it only prompts a new layout, and the position comes from
    // width and angle.
    node->valueSignal.Connect(*this, [this](float) { LayoutNodes(); });
    node->hoverStateSignal.Connect(*this, [this, index](bool hovered) { NodeHoverChanged(index, hovered); });
    LayoutNodes();
    Invalidate();
}

CircleInteractionView::~CircleInteractionView() = default;

void CircleInteractionView::LayoutNodes() {
    for (CircleNode* node : nodes) {
        const Circle::PixelPoint at =
            Circle::PadNodeTopLeft(width, angle, Width(), Height(), node->Width(), node->Height(), radii);
        node->SetGeometry(at.x, node->GetRect().top, node->Width(), node->Height());
        // Reads the rect again to keep the x that the call above has just set.
        node->SetGeometry(node->GetRect().left, at.y, node->Width(), node->Height());
    }
    Invalidate();
}

void CircleInteractionView::Resized() {
    LayoutNodes();
    Invalidate();
}

bool CircleInteractionView::MouseDown(const Point& p, unsigned modifiers) {
    Frame* frame = GetFrame();
    if (frame != nullptr) frame->SetFocus(this);
    // An Alt-press takes the reset path and returns before a drag or a capture begins.
    if (const auto held = Modifiers::FromBits(modifiers); held.Has(ModifierFlag::Alt))
        return MouseDoubleClick(p, held.Without(ModifierFlag::Alt).Bits());
    dragging = false;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        CircleNode* node = nodes[i];
        if (!node->IsEnabled() || !Holds(node->GetRect(), p)) continue;
        dragging = true;
        draggedIndex = i;
        node->pressed = true;
        node->BringToFront();
        dragSignal.Emit(i);
    }
    // Capture is taken for a press beside the node too, which is why MouseUp releases it before
    // looking at dragging.
    if (frame != nullptr) frame->CaptureMouse(this);
    if (!dragging) return false;
    Invalidate();
    return true;
}

bool CircleInteractionView::MouseUp(const Point& p, unsigned) {
    Frame* frame = GetFrame();
    if (frame != nullptr && frame->GetCaptureWindow() != nullptr) frame->ReleaseMouse();
    if (!dragging) return false;
    dragging = false;
    // NodeHoverChanged drops hover changes during a drag, so the state is found afresh from the
    // release point; it stays empty when the pointer ended up off the node.
    std::optional<uint32_t> under;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->pressed = false;
        if (Holds(nodes[i]->GetRect(), p)) under = i;
    }
    hoverSignal.Emit(under);
    dragSignal.Emit(std::nullopt);
    Invalidate();
    return true;
}

bool CircleInteractionView::MouseDoubleClick(const Point& p, unsigned) {
    for (CircleNode* node : nodes) {
        if (!node->IsEnabled() || !Holds(node->GetRect(), p)) continue;
        // Neither pointer needs a null check here: a node exists only if the constructor found
        // both parameters.
        widthParam->ResetToDefault();
        humanizeParam->ResetToDefault();
    }
    return true;
}

bool CircleInteractionView::MouseMove(const Point& p, unsigned) {
    if (!dragging || widthParam == nullptr || humanizeParam == nullptr) return false;
    const Circle::PixelPoint pointer{p.x, p.y};
    const auto range = widthParam->GetRange();
    // Each write is its own edit, so the host sees one whole gesture per parameter and move.
    widthParam->SetValue(Circle::PadWidthForPoint(pointer, Centre(), radii, range.min, range.max));
    // The present value goes in because it is also the result wherever the pointer does not
    // determine an angle.
    humanizeParam->SetValue(Circle::PadHumanizeForPoint(pointer, Centre(), radii, humanizeParam->GetValue()));
    return true;
}

void CircleInteractionView::NodeHoverChanged(uint32_t index, bool hovered) {
    if (dragging) return;
    if (hovered) {
        nodes[index]->BringToFront();
        hoverSignal.Emit(index);
    } else {
        hoverSignal.Emit(std::nullopt);
    }
}

}  // namespace UI
