#pragma once

// Plexa::Primitive::Knob, the dial of the toolkit's knob: a leaf view showing one frame of a sprite sheet
// chosen by a position 0..1, exactly one frame large in the layout. Vertical drags and the wheel request
// new positions, a double press or an Alt press a reset. With callbacks set (the styled knob always sets
// them) every change is a request to the owner and the shown position moves only when the owner sets it;
// without them the dial moves itself. A drag or a wheel turn gives the keyboard focus to a focusable
// parent. UI thread only.
//
// Frames are packed left to right, then top to bottom, from the sheet's top-left corner; frame 0 belongs to
// position 0 and the last frame to position 1. A sheet that makes no sense (no frames, a frame without
// area or wider than the picture, a frame beyond the picture) draws nothing. Each frame is cut out of the
// sheet once and kept (every scale variant of it), so painting allocates nothing once a frame was shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "properties/text_forms/image_text.h"
#include "views/core/flex.h"
#include "views/core/view.h"
#include "views/core/view_events.h"
#include "views/draw/draw_context.h"

namespace Plexa {

/// Gives the view's backing window the keyboard focus when it is visible and enabled and in a frame.
void FocusWhenShownAndEnabled(View& view);

namespace Primitive {

class Knob : public View,
             public ViewHierarchyListener,
             public MouseListener,
             public ScrollListener,
             public HasIntrinsicSize<Knob> {
public:
    struct Callbacks {
        std::function<void()> gestureBegin;
        /// The requested position, already within 0..1.
        std::function<void(float)> valueChange;
        std::function<void()> reset;
        std::function<void()> gestureEnd;
    };

    /// Drag: position change per unit of upward movement, times the sensitivity.
    static constexpr float kDragFactor = 0.01f;
    /// Wheel: position change per wheel unit, divided by the sensitivity.
    static constexpr float kWheelFactor = 0.0005f;
    /// Without a sheet the dial is this large.
    static constexpr float kEmptySize = 10;

    /// The intrinsic size starts as the frame's size.
    explicit Knob(const RectF& initialFrame = {});
    ~Knob() override;

    /// Replaces earlier callbacks.
    void SetCallbacks(Callbacks callbacks);
    /// Shows a position: held to 0..1 (NaN shows 0) and repainted.
    void SetValue(float position);
    /// Held to 0..1, then to the owner's value-change callback when callbacks are set, else shown.
    void RequestValue(float position);
    /// Copies the sheet's layout and picture; none drops the picture and keeps the layout. The natural size
    /// becomes one frame (10 × 10 without a sheet).
    void SetSpriteSheet(const std::optional<SpriteSheet>& sheet);
    /// Read at every drag and wheel event; 0.4 at construction. At or below 0 (or NaN) drags and wheel
    /// turns request nothing.
    float sensitivity = 0.4f;

    [[nodiscard]] float GetValue() const noexcept { return position; }
    /// The frame a position shows, held to 0 .. count − 1.
    [[nodiscard]] int32_t FrameIndexAt(float position) const noexcept;
    /// The sheet rectangle (points) of a frame; none when the sheet makes no sense or the frame lies
    /// outside the picture.
    [[nodiscard]] std::optional<Rect> FrameSource(int32_t index) const noexcept;
    /// Off: every paint cuts its frame anew (for comparison in the benchmarks).
    void SetFrameCacheEnabled(bool enabled);

    void Draw(const RectF& bounds, DrawContext& dc) override;
    void WillMoveToParent(const std::shared_ptr<View>& parent) override;
    void DidMoveToParent() override;
    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    void MouseMove(Event& event) override;
    void Scroll(Event& event) override;

private:
    [[nodiscard]] bool HasUsableSensitivity() const noexcept { return sensitivity > 0; }
    void FocusParent();
    /// The cut frame, from the cache or made now; null when it cannot be cut.
    [[nodiscard]] Image* CutFrame(int32_t index);

    float position = 0;
    float dragStartPosition = 0;
    int32_t frameCount = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    std::optional<Image> sheet;
    std::optional<Callbacks> callbacks;
    PointF dragAnchor{};
    bool dragging = false;
    std::weak_ptr<View> focusParent;
    bool cacheFrames = true;
    std::unordered_map<int32_t, Image> frames;
    std::optional<Image> uncachedFrame;
};

}  // namespace Primitive
}  // namespace Plexa
