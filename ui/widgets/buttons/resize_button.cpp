/*
 * Turns a press, drag and release on an image into a bool parameter and a stream of offsets.
 * MouseDown records the press point, MouseMove emits the position relative to it, and MouseUp
 * clears the state; each of the three first lets Button decide whether the event counts. The
 * offsets are totals since the press, not steps since the last move.
 */
#include "ui/widgets/buttons/resize_button.h"

#include <algorithm>
#include <utility>

#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/draw_context.h"

namespace UI {

ResizeButton::ResizeButton(Frame* frame, Window* parent, String name, const String& imageName,
                           const String& secondImageName, Image::Source source)
    : Button(frame, parent, std::move(name)),
      image(Image::Create(imageName, source)),
      secondImage(Image::Create(secondImageName, source)) {
    layoutSaveMode = LayoutSaveMode::NoSave;
    // The first image alone sets the size, even when showSecondImage picks the other one for
    // drawing.
    const Size size = image != nullptr ? image->GetSize() : Size{-1, -1};
    SetSize(std::max(0, size.width), std::max(0, size.height));
}

void ResizeButton::Draw(DrawContext& dc) {
    if (image == nullptr || secondImage == nullptr) return;
    const Image& shown = showSecondImage ? *secondImage : *image;
    if (shown.GetSize().width <= 0 || shown.GetSize().height <= 0) return;
    dc.DrawImage(shown, {0, 0}, GetEffectiveAlpha());
}

bool ResizeButton::MouseDown(const Point& p, unsigned modifiers) {
    if (!Button::MouseDown(p, modifiers)) return false;
    // Only a press that took the capture has a release to end the drag (not an Alt press).
    if (!HoldsCapture() || dragging) return true;
    pressPoint = p;
    // Set before the parameter changes, so code that reacts to resizing at once already finds
    // IsDragging() true.
    dragging = true;
    resizing.SetValue(true);
    return true;
}

bool ResizeButton::MouseMove(const Point& p, unsigned modifiers) {
    if (!Button::MouseMove(p, modifiers)) return false;
    // Pressed at (3, 4) and now at (10, 6) gives (7, 2).
    draggedSignal.Emit(Point{p.x - pressPoint.x, p.y - pressPoint.y});
    return true;
}

bool ResizeButton::MouseUp(const Point& p, unsigned modifiers) {
    if (!Button::MouseUp(p, modifiers)) return false;
    dragging = false;
    pressPoint = {0, 0};
    resizing.SetValue(false);
    return true;
}

Tamsel::CanFocus* ResizeButton::GetFocusRedirect(int direction) {
    Tamsel::CanFocus* next = FindNextFocusTarget(direction, this);
    // The search found no target or came back round to this button, so there is nothing to hand
    // the focus to.
    if (next == nullptr || next == this) return nullptr;
    Tamsel::CanFocus* further = next->GetFocusRedirect(direction);
    return further != nullptr ? further : next;
}

}  // namespace UI
