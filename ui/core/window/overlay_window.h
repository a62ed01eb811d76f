#pragma once

// A parentless window that draws into a layer of its own, which the animation layer composes above the
// background, so what it holds stays above the animated content. The frame gives it the layer while it has
// a frame; its own Draw paints nothing into the background, and DrawLayer draws its children into the layer.
// It reports its visibility through all its ancestors. UI thread only.

#include <optional>

#include "ui/core/window/effective_visibility_watcher.h"
#include "ui/core/window/window.h"

namespace UI {

class OverlayWindow : public Window {
public:
    OverlayWindow(Frame* frame, String name);
    ~OverlayWindow() override;

    /// The layer's content, in the window's own coordinates: its children.
    virtual void DrawLayer(DrawContext& dc) { Window::Draw(dc); }
    /// After the frame gave the overlay its layer on a change of frame, before the stored depth is sent.
    virtual void LayerCreated() {}
    /// The overlay is the layer its descendants draw into.
    Window* GetLayerWindow() override { return this; }
    /// Nothing goes into the background.
    void Draw(DrawContext&) override {}

    /// Stacking order in the animation layer (lower first); sent again when the window changes frames.
    void SetZOrder(float z);
    [[nodiscard]] const std::optional<float>& GetZOrder() const noexcept { return zOrder; }
    void StoreZOrder(float z) { zOrder = z; }

    /// Every change of the overlay's visibility through its ancestors.
    Signal<const bool&> EffectiveVisibilityChangedSignal;

private:
    EffectiveVisibilityWatcher watcher{this};
    std::optional<float> zOrder;
};

}  // namespace UI
