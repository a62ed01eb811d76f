#pragma once

// The palette editor: a tool window over the canvas's palette in which a designer changes entries while the
// plug-in runs, finds entries by a colour on screen (Find), paints the selected ones with the colour under
// the pointer (Grab), resets them to their values when the window opened, and saves, clears, loads and
// exports the palette. Every edit writes the palette at once; the windows of all frames hear of it on the
// next 250 ms tick, a load at once. UI thread only.
//
// The entry list shows one row per entry that passes the search; selection is a row's, so an entry whose
// row is filtered out is not selected.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "controller/config_file.h"
#include "design/palette/palette_announcer.h"
#include "design/palette/palette_entries.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/window.h"
#include "ui/widgets/colour/colour_picker_window.h"

namespace UI {

class Box;
class CheckBox;
class ListBox;
class SimpleEdit;
class SimplePushButton;
class Text;

class PaletteEditor : public Window {
public:
    enum class EyedropperMode : int32_t { None = 0, Find = 1, Grab = 2 };
    static constexpr const char* kDefaultEnableName = "Palette/CustomPaletteEnable";
    static constexpr const char* kDefaultKeyPath = "Palette";
    static constexpr Colour kBackground = 0xFFBBBBBBu;

    /// frame: the editor's host window's; settings: where Save, Load and Reset all work (not owned, outlives
    /// the editor). Takes a copy of the canvas's palette as the defaults resets return to.
    PaletteEditor(Frame* frame, Util::ConfigFile& settings, std::optional<String> enableName = std::nullopt,
                  std::optional<String> keyPath = std::nullopt);
    ~PaletteEditor() override;

    void Draw(DrawContext& dc) override;
    void Resized() override;
    /// While Find or Grab runs (the editor holds the capture): samples the screen under the pointer.
    bool MouseMove(const Point& p, unsigned modifiers) override;
    /// Ends Find or Grab.
    bool MouseUp(const Point& p, unsigned modifiers) override;

    // ---- entries and selection --------------------------------------------------------------------------
    [[nodiscard]] const std::vector<PaletteEntry>& GetEntries() const noexcept { return entries; }
    /// Rows again from the entries and the search text, none selected.
    void RebuildList();
    [[nodiscard]] bool IsEntryShown(const String& name) const;
    [[nodiscard]] bool IsEntrySelected(const String& name) const;
    /// Selects the entry's row when it has one; the selection handlers do not run.
    void SetEntrySelected(const String& name, bool selected);
    /// After the user changed the selection: identical colours join it when the check box is ticked, the
    /// buttons follow, and the colours a cancelled picker restores are taken.
    void UpdateSelection();

    // ---- the colour picker ------------------------------------------------------------------------------
    /// Shows the picker (activated) at the colour of the first selected colour entry; nothing without one.
    void OpenColorPicker();
    /// The picker and its window; both null on a platform that makes no windows.
    [[nodiscard]] ColorPicker* GetColorPicker() const noexcept { return pickerWindow.picker; }
    [[nodiscard]] Native::HostWindowBase* GetColorPickerWindow() const noexcept { return pickerWindow.host.get(); }

    // ---- edits ------------------------------------------------------------------------------------------
    void ApplyColorToSelection(Colour colour);
    void RestorePreviousColors();
    void ForgetPreviousColors() { previousColors.clear(); }
    void OnEntryValueChanged(size_t index);
    /// Back to the values when the editor opened; every entry, or only the selected ones.
    void ResetEntries(bool selectedOnly);

    // ---- the palette buttons ----------------------------------------------------------------------------
    void OnResetAll();
    void OnSave();
    void OnLoad();
    /// The export text on the clipboard, while Ctrl, Shift and Alt are held.
    void CopyPaletteAsCode();

    // ---- eyedropper -------------------------------------------------------------------------------------
    /// Starts the gesture unless one runs or any window of the frame holds the capture.
    void OnFindColor() { StartEyedropper(EyedropperMode::Find); }
    void OnGrabColor() { StartEyedropper(EyedropperMode::Grab); }
    [[nodiscard]] EyedropperMode GetEyedropperMode() const noexcept { return eyedropperMode; }
    /// The screen's colour at a point, 0xAARRGGBB; reads the window system the platform runs on (black
    /// where it has none). Tests put their own screen here.
    std::function<Colour(Point)> screenPixel;

    // ---- announcing -------------------------------------------------------------------------------------
    /// The timer's tick: tells every frame about a change made since the last tick.
    void AnnounceChanges() { announcer.Tick(); }
    [[nodiscard]] bool HasPendingChange() const noexcept { return announcer.HasPendingChange(); }

private:
    void CreateControls();
    /// The row's swatch follows its colour entry.
    void RefreshSwatches();
    void CreateColorPicker();
    /// The picker's colour without its edit reaching the selection.
    void SetPickerColour(Colour colour);
    [[nodiscard]] bool IsPickerShown() const;
    [[nodiscard]] std::vector<bool> ShownFlags() const;
    [[nodiscard]] std::vector<bool> SelectedFlags() const;
    void SetSelectedFlags(const std::vector<bool>& selected);
    [[nodiscard]] std::optional<size_t> IndexOf(const String& name) const;
    void StartEyedropper(EyedropperMode mode);
    void ShowEyedropperColour(Colour colour);
    void SetButtonEnabled(SimplePushButton* button, bool enabled);
    SimplePushButton* MakeButton(const char* name, const char* caption, const char* toolTip);

    Util::ConfigFile* settings;
    String enableName;
    String keyPath;
    Palette defaults;
    PaletteAnnouncer announcer;
    std::vector<PaletteEntry> entries;
    std::vector<size_t> rowEntries;  // the entry of each list row, in entry order
    std::map<size_t, Colour> previousColors;
    EyedropperMode eyedropperMode = EyedropperMode::None;
    std::shared_ptr<Controller::BoolParamMemory> autoSelect = std::make_shared<Controller::BoolParamMemory>(true);
    std::unique_ptr<Native::Timer> timer;
    ColorPickerWindow pickerWindow;
    bool settingPickerColour = false;

    // Children, owned by the window tree.
    ListBox* list = nullptr;
    SimpleEdit* searchEdit = nullptr;
    Text* searchLabel = nullptr;
    SimplePushButton* setColorButton = nullptr;
    SimplePushButton* resetItemButton = nullptr;
    SimplePushButton* findColorButton = nullptr;
    SimplePushButton* grabColorButton = nullptr;
    Box* swatch = nullptr;
    Text* colorText = nullptr;
    Text* countLabel = nullptr;
    SimplePushButton* resetAllButton = nullptr;
    SimplePushButton* saveButton = nullptr;
    SimplePushButton* loadButton = nullptr;
    CheckBox* autoSelectCheckBox = nullptr;
};

}  // namespace UI
