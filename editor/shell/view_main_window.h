#pragma once

// The main plug-in window whose content is a flex view tree: the shell plus a view-toolkit window over the
// shell's frame (the product window sets its root view), the toolkit's property types in the canvas's
// serializer, and the resize handle in the bottom-right corner, whose drags ask the host for another editor
// size. The size is kept in "Global UI.PluginWidth" and "Global UI.PluginHeight" when the canvas has them
// (nothing registers them in this product). UI thread only.

#include <memory>

#include "editor/shell/main_plugin_window.h"
#include "views/core/view_window.h"

namespace UI {
class OverlayWindow;
class ResizeButton;
}  // namespace UI

namespace Plexa {

class MainPluginWindow : public UI::MainPluginWindow {
public:
    MainPluginWindow(const std::shared_ptr<UI::Canvas>& canvas, UI::Native::NativeWindow parent,
                     const UI::Point& position, UI::EditorHost* plugin, HostWindowSlot slot);
    /// Stores the last size, then lets the view tree go before the shell deletes the frame.
    ~MainPluginWindow() override;

    void OnPulse() override;
    void OnEditorResized(const UI::Size& size) override;

    /// Asks the host for the size and records what the frame took.
    void ApplyEditorSize(float width, float height);
    /// Into the size parameters, clamped to their ranges; nothing without both.
    void StoreEditorSize(int32_t width, int32_t height);

    [[nodiscard]] const std::shared_ptr<Window>& GetViewWindow() const noexcept { return viewWindow; }
    [[nodiscard]] UI::ResizeButton* GetResizeIndicator() const noexcept { return resizeIndicator; }
    [[nodiscard]] UI::OverlayWindow* GetResizeOverlay() const noexcept { return resizeOverlay; }
    [[nodiscard]] Geometry::SizeType<float> GetPendingSize() const noexcept { return pendingSize; }

private:
    void PlaceOverlay();
    void OnFrameResized();
    void OnResizeDrag(const UI::Point& delta);

    std::shared_ptr<Window> viewWindow;
    bool resizePending = false;
    Geometry::SizeType<float> pendingSize{0, 0};
    UI::ResizeButton* resizeIndicator = nullptr;  // owned by the overlay
    UI::OverlayWindow* resizeOverlay = nullptr;   // owned by the frame
};

}  // namespace Plexa
