#pragma once

// The focus indicator of a frame: a top-level window the frame moves over the focused window. The indicator
// moves only through this interface: the frame hands it the target rect and asks for a move with a style.
// The plain kind draws into the frame's background; the overlay kind is an overlay window, whose layer the
// frame keeps above every other. UI thread only.

#include <cstdint>
#include <optional>

#include "ui/core/geometry/geometry.h"

namespace UI {

class Window;

class FocusIndicatorBase {
public:
    static constexpr uint32_t kGlideMs = 125;

    virtual ~FocusIndicatorBase() = default;

    /// The window the indicator is (the same object).
    [[nodiscard]] virtual Window& GetIndicatorWindow() noexcept = 0;

    /// The rect of the window the indicator marks, in frame coordinates.
    virtual void SetFocusRect(const Rect& target) { targetRect = target; }
    /// Ends a running glide, then jumps to rect when the style changes, when immediate, or when the
    /// frame's animator has focus animation off; otherwise glides there in 125 ms.
    virtual void MoveFocusIndicator(const Rect& rect, int32_t newStyle, bool immediate);

    [[nodiscard]] int32_t GetStyle() const noexcept { return style; }
    void SetStyle(int32_t newStyle) noexcept { style = newStyle; }
    [[nodiscard]] std::optional<uint32_t> GetAnimationId() const noexcept { return animationId; }
    [[nodiscard]] const Rect& GetTargetRect() const noexcept { return targetRect; }
    /// Ends the running glide, if any, leaving the indicator where it is.
    void EndAnimation();

private:
    int32_t style = 0;
    std::optional<uint32_t> animationId;
    Rect targetRect;
};

}  // namespace UI
