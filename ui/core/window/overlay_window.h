#pragma once

// A window that draws into a layer of its own, which the animation layer composes above the background.
// The frame gives it the layer while it has a frame; its own Draw paints nothing into the background.
// UI thread only.

#include <optional>

#include "ui/core/window/effective_visibility_watcher.h"
#include "ui/core/window/window.h"

namespace UI {

class OverlayWindow : public Window {
public:
    OverlayWindow(Frame* frame, Window* parent, String name);
    ~OverlayWindow() override;

    /// Draws the layer's content, in the window's own coordinates.
    virtual void DrawLayer(DrawContext& dc) = 0;
    /// The overlay is the layer its descendants draw into.
    Window* GetLayerWindow() override { return this; }
    /// Nothing goes into the background.
    void Draw(DrawContext&) override {}

    /// Stacking order in the animation layer (lower first); sent again when the window changes frames.
    void SetZOrder(float z);
    [[nodiscard]] const std::optional<float>& GetZOrder() const noexcept { return zOrder; }
    void StoreZOrder(float z) { zOrder = z; }
    [[nodiscard]] EffectiveVisibilityWatcher& GetVisibilityWatcher() noexcept { return watcher; }

private:
    EffectiveVisibilityWatcher watcher{this};
    std::optional<float> zOrder;
};

}  // namespace UI
