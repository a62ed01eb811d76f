#pragma once

// The drag handle the editor is resized by: draws an image, reports the pointer's offset from the press
// point while it is dragged, holds a bool parameter true from press to release, and passes the keyboard
// focus on to its neighbours. An image that does not load leaves it without area, so it cannot be pressed.
// UI thread only.

#include <memory>

#include "controller/memory_params.h"
#include "ui/native/draw/image.h"
#include "ui/widgets/buttons/button.h"

namespace UI {

class ResizeButton : public Button {
public:
    ResizeButton(Frame* frame, Window* parent, String name, const String& imageName, const String& secondImageName,
                 Image::Source source = {});

    void Draw(DrawContext& dc) override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseMove(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    /// The next window in the traversal direction (0 forward), or the one that window hands on to.
    [[nodiscard]] Tamsel::CanFocus* GetFocusRedirect(int direction) override;

    [[nodiscard]] bool IsDragging() const noexcept { return dragging; }

    Signal<Point> draggedSignal;
    Controller::BoolParamMemory resizing{false};
    bool showSecondImage = false;

private:
    std::shared_ptr<Image> image, secondImage;
    Point pressPoint{0, 0};
    bool dragging = false;
};

}  // namespace UI
