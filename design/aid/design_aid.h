#pragma once

// The design aid: the floating tool window of live design. DesignAid is the root window of its own host
// window's frame; it follows the frame live design is on in, keeps the design settings (snap to guides,
// force design, property editor shown, guide image opacity), shows the controller's status line and opens
// the window tree, window maker and property editor, each in a host window of its own. Those three tools
// live elsewhere and are made through the factories below; until one is set its button or key opens
// nothing. DesignAidHost is what the canvas's live design talks to (DesignAidLink): it owns the design aid's
// host window. UI thread only.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "controller/config_file_params.h"
#include "ui/core/window/design_aid_link.h"
#include "ui/core/window/frame_watcher.h"
#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"

namespace UI {

namespace Native {
class HostWindowBase;
}

class CheckBox;
class ComboBox;
class DesignAid;
class LiveDesign;
class PixelZoom;
class SimpleEdit;
class SimplePushButton;
class SimpleSliderGroup;
class Text;

/// Makes one design tool as the root window of `frame` (the tool's own host window's frame), working on
/// `aid` for its whole life; the frame owns the window. Null: the tool is not made.
using DesignToolFactory = std::function<Window*(Frame& frame, DesignAid& aid)>;

/// Process-wide; an empty function removes the factory. Tools already made stay.
void SetWindowTreeFactory(DesignToolFactory factory);
void SetWindowMakerFactory(DesignToolFactory factory);
void SetPropertyEditorFactory(DesignToolFactory factory);

/// What the options menu and live design's +, -, 9 and 0 ask of the window tree. The tree's factory sets
/// them on the design aid when it makes the tree; empty ones do nothing.
struct WindowTreeCommands {
    std::function<void(bool show)> showChildrenOfSelected;
    std::function<void(bool next)> select;
};

class DesignAid : public Window, public FrameWatcher {
public:
    /// Host-window names; the design aid's placement is saved under "Design Aid".
    static constexpr const char* kWindowTreeHost = "Window Tree Host Window";
    static constexpr const char* kWindowMakerHost = "Window Maker Host Window";
    static constexpr const char* kPropertyEditorHost = "Property Editor Host Window";

    /// Builds into `frame` (the design aid host window's frame) and becomes its root window.
    explicit DesignAid(Frame* frame);
    ~DesignAid() override;
    /// Lays the controls out below the pixel zoom's area, whose height never goes below 0.
    void Resized() override;
    /// Keyboard traversal: the address and geometry fields, the check boxes, the two file rows and the six
    /// buttons.
    void UpdateTabOrder();
    /// The frame's own focus indicator, once it has one, is drawn in black.
    void ColourFocusIndicator();
    /// The height left for the pixel zoom at the top.
    [[nodiscard]] int32_t PixelZoomHeight() const noexcept { return zoomHeight; }
    /// The magnifier at the top-left, as wide as the design aid and PixelZoomHeight high.
    [[nodiscard]] PixelZoom& GetPixelZoomWindow() const noexcept { return *pixelZoom; }

    // ---- following live design ------------------------------------------------------------------------
    /// The current frame changes: the selection empties (no SelectionChanged), FrameChanged is emitted.
    void SetFrame(Frame* frame);
    /// The current frame's destructor leaves the design aid on no frame.
    void FrameDestroyed(Frame& frame) override;
    /// A non-empty list first switches to its first object's frame.
    void SetSelection(const std::vector<Tamsel::DesignInterface*>& selection);
    [[nodiscard]] Frame* GetDesignFrame() const noexcept { return designFrame; }
    [[nodiscard]] const std::vector<Tamsel::DesignInterface*>& GetSelection() const noexcept {
        return selection;
    }
    void SetStatusText(const String& text);
    [[nodiscard]] String GetStatusText() const;
    /// Refreshes the name text, address fields, geometry fields and hide check box from the selection (or
    /// the selected guides).
    void UpdateSelectionInfo();
    /// As a commit of the geometry fields' texts (x, y, w, h).
    void CommitGeometryEdits(const std::array<String, 4>& texts);

    // ---- the panel's controls (owned by the window tree) ------------------------------------------------
    [[nodiscard]] Text& NameText() const noexcept { return *nameText; }
    [[nodiscard]] SimpleEdit& PointerField() const noexcept { return *pointerField; }
    [[nodiscard]] SimpleEdit& PropertyPointerField() const noexcept { return *propertyPointerField; }
    [[nodiscard]] SimpleEdit& GeometryField(int index) const noexcept { return *geometryFields[index]; }
    [[nodiscard]] CheckBox& HideCheckBox() const noexcept { return *hideCheckBox; }
    [[nodiscard]] SimpleEdit& ResourcePathField() const noexcept { return *resourceField; }
    [[nodiscard]] SimpleEdit& GuideImageField() const noexcept { return *guideField; }
    /// Bound to the guide image opacity, in percent.
    [[nodiscard]] SimpleSliderGroup& OpacitySlider() const noexcept { return *opacitySlider; }
    /// The process-wide hotdraw mode's four choices.
    [[nodiscard]] ComboBox& HotdrawComboBox() const noexcept { return *hotdrawCombo; }
    /// FPS display, explode layers, hotdraw: the animation layer's debug switches.
    [[nodiscard]] CheckBox& AnimationCheckBox(int index) const noexcept { return *animationBoxes[index]; }
    /// The six command buttons, in HandleButton's order.
    [[nodiscard]] SimplePushButton& Button(int index) const noexcept { return *buttons[index]; }

    // ---- commands ----------------------------------------------------------------------------------------
    /// 0 property editor, 1 save all layouts, 2 save the current one, 3 reload the style sheet, 4 show or
    /// hide the design aid, 5 more options; nothing without a frame.
    void HandleButton(int index);
    /// The folder browser; a chosen folder becomes the override folder.
    void BrowseResourceFolder();
    /// Sets the override folder exactly as given (the browser hands an absolute one with one trailing "/");
    /// a folder that does not exist is refused with a message box and the earlier setting stays. Empty or
    /// blank clears it.
    void SetResourceFolder(const String& folder);
    /// Enables the save-all button and sets both save buttons' tooltips from the override folder.
    void UpdateLayoutSaveButtons();
    void BrowseGuideImage();
    /// Empty clears the image; a missing or broken file shows a message box and keeps the image shown.
    void LoadGuideImage(const String& path);
    /// The "More options..." popup at the cursor: live design's commands, each run when chosen; nothing
    /// without a frame.
    void ShowOptionsMenu();

    // ---- switches --------------------------------------------------------------------------------------
    [[nodiscard]] bool IsSnapToGuides() const;
    void SetSnapToGuides(bool on);
    void ToggleSnapToGuides() { SetSnapToGuides(!IsSnapToGuides()); }
    [[nodiscard]] bool IsForceDesign() const;
    void SetForceDesign(bool on);
    void ToggleForceDesign() { SetForceDesign(!IsForceDesign()); }
    [[nodiscard]] float GetGuideImageOpacity() const { return opacitySetting->GetValue(); }
    [[nodiscard]] bool IsPropertyEditorSetVisible() const { return propertyEditorSetting->GetValue(); }

    // ---- tools -----------------------------------------------------------------------------------------
    void ShowWindowMaker();
    void ShowWindowTree();
    /// Nothing unless the current frame's live design is on.
    void ShowPropertyEditor();
    void TogglePropertyEditor();
    /// Shows or hides the property editor as its setting says.
    void UpdatePropertyEditorVisibility();
    /// Hides the three tool host windows that exist.
    void HideTools();
    void SetWindowTreeCommands(WindowTreeCommands commands);
    /// Nothing until the window tree has been made.
    void ShowChildrenInWindowTree(bool show);
    void SelectInWindowTree(bool next);
    /// The tool's host window; null until first shown.
    [[nodiscard]] Native::HostWindowBase* GetWindowTreeHost() const noexcept { return windowTree.host.get(); }
    [[nodiscard]] Native::HostWindowBase* GetWindowMakerHost() const noexcept {
        return windowMaker.host.get();
    }
    [[nodiscard]] Native::HostWindowBase* GetPropertyEditorHost() const noexcept {
        return propertyEditor.host.get();
    }
    /// The tool window itself; null until made.
    [[nodiscard]] Window* GetWindowTree() const noexcept { return windowTree.window; }
    [[nodiscard]] Window* GetWindowMaker() const noexcept { return windowMaker.window; }
    [[nodiscard]] Window* GetPropertyEditor() const noexcept { return propertyEditor.window; }

    // ---- signals ---------------------------------------------------------------------------------------
    Signal<> SelectionChanged;
    Signal<> PlacementEnded;
    Signal<> HierarchyChanged;
    Signal<> LayoutChanged;
    Signal<Window*> WindowRemoved;
    Signal<> FrameChanged;
    Signal<> PropertiesChanged;

private:
    struct Tool {
        std::unique_ptr<Native::HostWindowBase> host;
        Window* window = nullptr;  // owned by the host window's frame
    };
    /// Makes the tool on first use (nothing without a factory), then brings it to the front and shows it.
    void ShowTool(Tool& tool, const char* hostName, const DesignToolFactory& factory, bool isPropertyEditor);
    [[nodiscard]] bool IsDesignOn() const;
    /// The current frame's live design, when it is on.
    [[nodiscard]] LiveDesign* LiveDesignOn() const;
    void RestorePointerTexts();
    void HideSelected(bool hide);
    void ApplyGuideImageOpacity();
    void BuildFileRows(Frame* frame);
    /// The six buttons, the hotdraw combo box and the animation switches.
    void BuildButtons(Frame* frame);
    void PlacePointerRow();
    /// The animation switches follow the current frame's animation layer: disabled and unchecked without one.
    void UpdateAnimationSwitches();
    void ApplyAnimationSwitch(int index);

    Frame* designFrame = nullptr;
    PixelZoom* pixelZoom = nullptr;
    Text* statusText = nullptr;
    Text* nameText = nullptr;
    String fullName;  // what the name text shows when the row has room
    SimpleEdit* pointerField = nullptr;
    SimpleEdit* propertyPointerField = nullptr;
    std::array<SimpleEdit*, 4> geometryFields{};
    CheckBox* hideCheckBox = nullptr;
    SimpleEdit* resourceField = nullptr;
    SimpleEdit* guideField = nullptr;
    std::array<SimplePushButton*, 6> buttons{};
    Text* pointerLabel = nullptr;
    Text* propertyPointerLabel = nullptr;
    Text* resourceLabel = nullptr;
    Text* guideLabel = nullptr;
    std::array<SimplePushButton*, 2> resourceButtons{}, guideButtons{};
    SimpleSliderGroup* opacitySlider = nullptr;
    ComboBox* hotdrawCombo = nullptr;
    std::array<CheckBox*, 3> animationBoxes{};
    int32_t zoomHeight = 0;
    CheckBox* snapCheckBox = nullptr;
    CheckBox* forceCheckBox = nullptr;
    Tool propertyEditor, windowMaker, windowTree;
    WindowTreeCommands windowTreeCommands;
    std::shared_ptr<Controller::BoolParamConfigFile> snapSetting;
    std::shared_ptr<Controller::BoolParamConfigFile> propertyEditorSetting;
    std::shared_ptr<Controller::FloatParamConfigFile> opacitySetting;
    std::vector<Tamsel::DesignInterface*> selection;
    ScopedConnection windowRemovedConnection;  // to the current frame's
    ScopedFrameWatch frameWatch{GetCanvas(), this};
};

/// The canvas's design aid as live design sees it: owns the "Design Aid Host Window" and the DesignAid in
/// it, made on the first call that needs it.
class DesignAidHost final : public DesignAidLink, public Trackable {
public:
    static constexpr int32_t kMinimumWidth = 220;

    explicit DesignAidHost(Canvas& canvas);
    ~DesignAidHost() override;
    DesignAidHost(const DesignAidHost&) = delete;
    DesignAidHost& operator=(const DesignAidHost&) = delete;

    /// The design aid; made with its host window on first use (null when no host window can be made).
    [[nodiscard]] DesignAid* Aid();
    [[nodiscard]] Native::HostWindowBase* HostWindow() const noexcept { return host.get(); }

    void SetStatusText(const String& text) override;
    void SetFrame(Frame* frame) override;
    void SetSelection(const std::vector<Tamsel::DesignInterface*>& selection) override;
    void RefreshSelectionInfo() override;
    [[nodiscard]] bool IsShown() const override;
    /// The first show opens the window at its saved placement, else 250 × 550 client pixels at (200, 200).
    /// Every show offers the pixel zoom the designed frame under the pointer and refreshes the panel.
    void Show() override;
    void Hide() override;
    void HideTools() override;
    [[nodiscard]] bool ForceDesign() const override;
    void SetForceDesign(bool on) override;
    [[nodiscard]] bool SnapToGuides() const override;
    void SetSnapToGuides(bool on) override;
    void TogglePixelZoomFreeze() override;
    [[nodiscard]] DesignSettings::PixelZoomSettings* GetPixelZoom() const override;
    void TogglePropertyEditor() override;
    void ShowWindowMaker() override;
    void ShowWindowTree() override;
    [[nodiscard]] bool HasWindowTree() const override;
    void SelectInWindowTree(bool next) override;
    void ShowChildrenInWindowTree(bool show) override;
    void PlacementEnded() override;
    void HierarchyChanged() override;
    void LayoutReloaded() override;

private:
    Canvas& canvas;
    std::unique_ptr<Native::HostWindowBase> host;
    DesignAid* aid = nullptr;  // owned by the host window's frame
    bool placed = false;
};

/// The guide image's alpha for an opacity in percent (clamped to 0 to 100, NaN as 0).
[[nodiscard]] uint8_t GuideImageAlpha(float opacityPercent);

/// The console's "designaid": turns the canvas's live-design toggle on (never off) and lets every frame
/// re-evaluate, so a frame where the mode may run turns it on and opens the design aid.
void SwitchOnLiveDesign(Canvas& canvas);

/// Installs live design on the canvas with this design aid, whose window Canvas::ShowDesignAid makes on
/// first use. The caller keeps the result (and lets it go before the canvas).
[[nodiscard]] std::shared_ptr<DesignAidHost> InstallDesignAid(Canvas& canvas);

}  // namespace UI
