#pragma once

// The frame's focus indicators: invisible marker windows without children whose place and visibility the
// frame manages through UI::FocusIndicatorBase (jump on a kind change or when immediate, otherwise a 125 ms
// glide). The plain one lives in the frame's background; the overlay one in a layer of its own, which the
// frame keeps above every other layer, for frames whose animation layer composes overlays over the
// background. The design tools' live picking skips both. UI thread only.

#include "ui/core/window/focus_indicator_base.h"
#include "ui/core/window/overlay_window.h"

namespace UI {

/// What live design mode's window picking skips.
inline constexpr int32_t kFocusIndicatorDesignSelectability = 4;

class FocusIndicator : public Window, public FocusIndicatorBase {
public:
    static constexpr int32_t kDesignSelectability = kFocusIndicatorDesignSelectability;

    FocusIndicator(Frame* frame, Window* parent);

    Window& GetIndicatorWindow() noexcept override { return *this; }
    [[nodiscard]] int32_t GetDesignSelectability() const noexcept { return kDesignSelectability; }
};

class FocusIndicatorOverlay : public OverlayWindow, public FocusIndicatorBase {
public:
    static constexpr int32_t kDesignSelectability = kFocusIndicatorDesignSelectability;

    explicit FocusIndicatorOverlay(Frame* frame);

    Window& GetIndicatorWindow() noexcept override { return *this; }
    [[nodiscard]] int32_t GetDesignSelectability() const noexcept { return kDesignSelectability; }
    /// Its children, as the plain indicator draws them (it has none).
    void DrawLayer(DrawContext& dc) override { Window::Draw(dc); }
};

/// The indicator slot 0 makes: the overlay kind in a frame with an animation layer, else the plain one.
[[nodiscard]] FocusIndicatorBase* MakeFocusIndicator(Frame* frame, Window* parent);

}  // namespace UI
