#pragma once

// The frame's window layers and its animation renderer. Kept out of frame.h, so that code using windows
// does not compile the memory drawing contexts the layers hold; the frame's own sources include it.

#include <memory>
#include <vector>

#include "ui/core/flarion/flarion_interface.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/memory_draw_context.h"

namespace UI {

class OverlayWindow;

/// A one-pole smoother whose first sample is taken as it is.
struct ExponentialSmoother {
    bool first = true;
    float value = 0;
    float coefficient = 1.0f;
    float Step(float x);
};

/// How many frames of a cycle go by per frame that renders new content: ceil(rate x seconds / 0.3), from 1
/// to 6, so rendering that takes more than 30 % of a frame period skips frames.
[[nodiscard]] int32_t RenderPatternLength(float frameRate, float renderSeconds);

struct Frame::WindowLayer : Trackable {
    WindowLayer(const String& windowName)
        : overlayContext(windowName + " Overlay DrawContext"), animationContext(windowName + " Animation DrawContext") {}
    ~WindowLayer() {
        // Handles go first (they remove themselves from the animation layer), the contexts after them.
        animation.reset();
        overlay.reset();
    }
    OffscreenMemoryDrawContext overlayContext;
    OffscreenMemoryDrawContext animationContext;
    std::unique_ptr<Flarion::FlarionInterface::OverlayInterface> overlay;
    std::unique_ptr<Flarion::FlarionInterface::AnimationInterface> animation;
    bool animationResetPending = false;
    bool dirty = true;
    bool showPending = false;
    bool overlayHasImage = false;
    std::vector<Connection> connections;
};

class Frame::SmoothAnimationRenderer : public Flarion::FlarionInterface::AnimationRenderer {
public:
    explicit SmoothAnimationRenderer(Frame* frame) : frame(frame) {}
    Flarion::FrameSet Render(float dt) override;

    float frameRate = 60.0f;
    [[nodiscard]] const std::vector<bool>& GetPattern() const noexcept { return pattern; }

private:
    Frame* frame;
    ExponentialSmoother renderTime{true, 0, 0.0082987f};  // 1 - e^(-1/120): two seconds at 60 frames a second
    int32_t countdown = 0;
    std::vector<bool> pattern{true};
    int32_t frameIndex = 0;
};

/// The pixels under a device rect of a section (clipped to it), as a buffer of their own.
[[nodiscard]] Flarion::PixelBuffer CopyPixels(const Native::DIBSection& section, const Rect& deviceRect);

}  // namespace UI
