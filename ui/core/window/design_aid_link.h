#pragma once

// What live design and the frames ask of the design aid tool window: its status line, its copy of the
// selection, its switches (force design, snap to guides, the pixel zoom's freeze) and the tools it opens. The
// design aid implements it; until one exists the controller has none and its status texts are dropped. UI
// thread only.

#include <functional>
#include <memory>
#include <vector>

#include "vnbase/util/string.h"

namespace Tamsel {
class DesignInterface;
}

namespace UI {

class Canvas;
class Frame;

namespace DesignSettings {
struct PixelZoomSettings;
}

class DesignAidLink {
public:
    virtual ~DesignAidLink() = default;

    /// One line of status text.
    virtual void SetStatusText(const String& text) = 0;
    virtual void SetFrame(Frame* /*frame*/) {}
    virtual void SetSelection(const std::vector<Tamsel::DesignInterface*>& /*selection*/) {}
    virtual void RefreshSelectionInfo() {}

    // ---- its own window ---------------------------------------------------------------------------------
    [[nodiscard]] virtual bool IsShown() const { return false; }
    virtual void Show() {}
    /// Hides its host window and unchecks the force-design check box.
    virtual void Hide() {}
    /// Hides the host windows of the property editor, window maker and window tree.
    virtual void HideTools() {}

    // ---- switches ---------------------------------------------------------------------------------------
    /// The force-design check box: the mode stays on while it is checked.
    [[nodiscard]] virtual bool ForceDesign() const { return false; }
    virtual void SetForceDesign(bool /*on*/) {}
    [[nodiscard]] virtual bool SnapToGuides() const { return false; }
    virtual void SetSnapToGuides(bool /*on*/) {}
    virtual void TogglePixelZoomFreeze() {}
    /// The pixel zoom's settings, which the overlay's design grids follow (a change repaints the frame); null:
    /// the controller reads the registry when the mode turns on.
    [[nodiscard]] virtual DesignSettings::PixelZoomSettings* GetPixelZoom() const { return nullptr; }
    virtual void TogglePropertyEditor() {}

    // ---- tools ------------------------------------------------------------------------------------------
    /// False until the window tree has been opened once.
    [[nodiscard]] virtual bool HasWindowTree() const { return false; }
    virtual void SelectInWindowTree(bool /*next*/) {}
    virtual void ShowChildrenInWindowTree(bool /*show*/) {}
    virtual void ShowWindowMaker() {}
    virtual void ShowWindowTree() {}

    // ---- notices ----------------------------------------------------------------------------------------
    virtual void PlacementEnded() {}
    virtual void HierarchyChanged() {}
    virtual void LayoutReloaded() {}
};

/// Creates and shows the canvas's design aid on first use; null when there is none.
using DesignAidProvider = std::function<std::shared_ptr<DesignAidLink>(Canvas& canvas)>;

}  // namespace UI
