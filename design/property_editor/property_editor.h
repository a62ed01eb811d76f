#pragma once

// The property editor tool: the named properties of the windows selected in live design in two columns
// (stored and live values), their variable bindings, row tools and overrides, and the layout-file section of
// the selected window. The root window of its own host window's frame, made through the design aid's
// property-editor factory; its 96 rows of widgets are made once and filled on every rebuild. UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "design/property_editor/property_rows.h"
#include "design/property_editor/row_tools.h"
#include "ui/core/window/window.h"

namespace Tamsel {
class DesignInterface;
}

namespace UI {

namespace Native {
class HostWindowBase;
}
class ColorPicker;
class ComboBox;
class DesignAid;
class PushButton;
class ScrollView;
class SimpleEdit;
class SimplePushButton;
class Text;

class PropertyEditor : public Window {
public:
    static constexpr uint32_t kRowCount = PropertyRows::kMaxRows;

    /// One row's widgets, children of the properties scroll view.
    struct RowWidgets {
        SimpleEdit* label = nullptr;
        SimpleEdit* serializedEdit = nullptr;
        SimpleEdit* liveEdit = nullptr;
        ComboBox* serializedCombo = nullptr;
        ComboBox* liveCombo = nullptr;
        SimplePushButton* clear = nullptr;
        ComboBox* variableCombo = nullptr;
        PushButton* swatch = nullptr;
        SimplePushButton* keyPath = nullptr;
        SimplePushButton* valueReporter = nullptr;
        SimplePushButton* browse = nullptr;
    };

    PropertyEditor(Frame* frame, DesignAid& aid);
    /// Deletes the colour picker's host window; the window tree releases the rest.
    ~PropertyEditor() override;
    /// Lays the rows out again for the new width.
    void Resized() override;

    // ---- selection and rows ------------------------------------------------------------------------------
    /// Shows what the design aid has selected; colour picking ends; both columns are rebuilt.
    void UpdateSelection();
    /// One selected: that one; several: all, or the one picked in the combo box.
    [[nodiscard]] std::vector<Tamsel::DesignInterface*> GetEditedWindows() const;
    /// The serialized column, then the live one.
    void RefreshRows();
    void RebuildRows(PropertyRows::Column column);
    /// Places the first `count` rows (at most 96) and the column titles.
    void LayoutRows(uint32_t count);
    /// The 96 serialized edits, then the 96 live edits.
    void UpdateTabOrder();

    // ---- edits (none: the row's edit or combo box supplies the text) --------------------------------------
    void ApplySerializedValue(uint32_t row, std::optional<String> value);
    void ApplyLiveValue(uint32_t row, std::optional<String> value);
    void SetVariable(uint32_t row, std::optional<String> name);
    void ClearOverride(uint32_t row);
    void RememberEditedWindows();

    // ---- row tools ---------------------------------------------------------------------------------------
    void OpenColorPicker(uint32_t row);
    void OnColorChanged();
    void OnColorAccepted();
    void OnColorCancelled();
    void ShowKeyPathMenu(uint32_t row);
    void ShowValueReporterMenu(uint32_t row);
    void BrowseImage(uint32_t row);

    // ---- layout section ----------------------------------------------------------------------------------
    void UpdateLayoutSection();
    void UpdateSaveButton();
    void SetOverrideFolderPath(const String& path);
    void CommitLayoutKey();
    void BrowseLayoutFile();
    void LoadLayout();
    void SaveLayout();
    void SelectParent();
    void Reparent();

    // ---- the controls (owned by the window tree) ---------------------------------------------------------
    [[nodiscard]] const RowWidgets& Row(uint32_t row) const noexcept { return rows[row]; }
    [[nodiscard]] std::span<const String> RowNames() const noexcept { return rowNames; }
    [[nodiscard]] std::span<const String> RowTypes() const noexcept { return rowTypes; }
    [[nodiscard]] Text& SelectedWindowText() const noexcept { return *selectedWindowText; }
    [[nodiscard]] ComboBox& SelectedWindowsComboBox() const noexcept { return *selectedWindowsComboBox; }
    [[nodiscard]] Text& DynamicLayoutText() const noexcept { return *dynamicLayoutText; }
    [[nodiscard]] Text& NoPropertiesText() const noexcept { return *noPropertiesText; }
    [[nodiscard]] ScrollView& PropertiesScrollView() const noexcept { return *propertiesScrollView; }
    [[nodiscard]] Text& SerializedTitle() const noexcept { return *serializedTitle; }
    [[nodiscard]] Text& LiveTitle() const noexcept { return *liveTitle; }
    [[nodiscard]] SimpleEdit& LayoutKeyEdit() const noexcept { return *layoutKeyEdit; }
    [[nodiscard]] SimplePushButton& LayoutBrowseButton() const noexcept { return *layoutBrowseButton; }
    [[nodiscard]] SimplePushButton& LoadLayoutButton() const noexcept { return *loadLayoutButton; }
    [[nodiscard]] SimplePushButton& SaveLayoutButton() const noexcept { return *saveLayoutButton; }
    [[nodiscard]] SimplePushButton& ParentButton() const noexcept { return *parentButton; }
    [[nodiscard]] SimplePushButton& ReparentButton() const noexcept { return *reparentButton; }
    /// Null when the platform makes no host windows.
    [[nodiscard]] ColorPicker* GetColorPicker() const noexcept { return colorPicker; }
    [[nodiscard]] Native::HostWindowBase* GetColorPickerHost() const noexcept { return colorPickerHost.get(); }
    [[nodiscard]] bool IsColorPicking() const noexcept { return picking.IsPicking(); }
    [[nodiscard]] bool HasToolColumn() const noexcept { return hasToolColumn; }
    /// Whether the row widget is shown (it may still lie outside the scrolled view), and where it lies in
    /// the scroll content.
    [[nodiscard]] bool IsShownInRows(const Window& widget) const;
    [[nodiscard]] Point RowPosition(const Window& widget) const;

private:
    void BuildRow(uint32_t row);
    void ApplyValue(uint32_t row, std::optional<String> value, PropertyRows::Column column);
    /// Whether the last rebuild filled the row (so rowNames and rowTypes name its property).
    [[nodiscard]] bool RowIsShown(uint32_t row) const noexcept { return row < rowNames.size(); }
    [[nodiscard]] std::vector<Util::PropertyHolder*> EditedHolders() const;
    [[nodiscard]] std::vector<Util::PropertyHolder*> SelectedHolders() const;
    /// Live design's repaint of the windows' areas before and after a change, and the aid's notice.
    void RepaintEdited(const std::vector<Tamsel::DesignInterface*>& edited);
    [[nodiscard]] bool EditedWindowsChangedSinceEditStart() const;
    void ApplyPickedColour(uint32_t colour);
    void ShowRowMenu(uint32_t row, bool valueReporter);
    /// The absolute override folder with one trailing "/", empty when none is set.
    [[nodiscard]] String OverrideRoot() const;
    void Report(const String& message);
    /// Watches the live-design frame for windows that die while selected.
    void FollowDesignFrame();
    void DropRemovedWindow(Window* window);

    DesignAid& aid;
    Text* selectedWindowText = nullptr;
    Text* dynamicLayoutText = nullptr;
    Text* layoutKeyLabel = nullptr;
    SimpleEdit* layoutKeyEdit = nullptr;
    SimplePushButton* layoutBrowseButton = nullptr;
    SimplePushButton* loadLayoutButton = nullptr;
    SimplePushButton* saveLayoutButton = nullptr;
    SimplePushButton* reparentButton = nullptr;
    SimplePushButton* parentButton = nullptr;
    Text* noPropertiesText = nullptr;
    ComboBox* selectedWindowsComboBox = nullptr;
    ScrollView* propertiesScrollView = nullptr;
    Text* serializedTitle = nullptr;
    Text* liveTitle = nullptr;
    std::array<RowWidgets, kRowCount> rows{};
    bool hasToolColumn = false;
    std::vector<String> rowNames;
    std::vector<String> rowTypes;
    std::vector<Tamsel::DesignInterface*> editedWindowsAtEditStart;
    ColorPicker* colorPicker = nullptr;
    std::unique_ptr<Native::HostWindowBase> colorPickerHost;
    RowTools::ColorPickSession picking;
    /// Set while the editor itself moves the picker, so the picker's echo is not taken as a pick.
    bool movingPicker = false;
    bool overrideFolderSet = false;
    bool layoutKeySet = false;
    String saveLayoutTooltip;
    ScopedConnection removedConnection;
};

/// Sets the design aid's property-editor factory to make a PropertyEditor.
void InstallPropertyEditor();

}  // namespace UI
