// The property editor's row tools (colour picker, key-path menus, image browse) and its layout section.

#include <algorithm>
#include <memory>
#include <utility>

#include "design/aid/design_aid.h"
#include "design/live/live_design.h"
#include "design/property_editor/layout_section.h"
#include "design/property_editor/property_editor.h"
#include "properties/classic_value_types.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/frame.h"
#include "ui/native/dialogs/file_dialogs.h"
#include "ui/native/host/host_window_base.h"
#include "ui/native/menus/popup_menu.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/colour/colour_picker.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/file_path.h"

namespace UI {
namespace {

// The canvas gives no media folder for this product.
const String kNoMediaFolder("");

// Null while the window sits in no frame. The dialogs and menus below pass the result on as their
// owner without checking it.
Native::NativeWindow OwnerOf(const Window& window) {
    return window.GetFrame() != nullptr ? window.GetFrame()->GetNativeWindow() : nullptr;
}

/// The chosen file's absolute path without a trailing "/", empty when the dialog was cancelled.
String ChooseFile(const String& root, const char* title, const char* filterName, const char* pattern,
                  Native::NativeWindow owner) {
    Native::OpenFileDialogOptions options;
    // With an empty root the initial folder keeps the default the options were built with.
    if (!root.IsEmpty()) options.initialFolder = FilePath::WithTrailingSeparator(FilePath(root));
    options.title = String(title);
    options.filterNames = String(filterName);
    options.filterPatterns = String(pattern);
    options.owner = owner;
    const FilePath chosen = Native::ShowOpenFilesDialog(options);
    // A cancelled dialog returns here, before the path steps below, so callers need to test only
    // for an empty string.
    if (chosen.IsEmpty()) return String();
    return FilePath::ToDirectory(FilePath::MakeAbsolute(chosen));
}

// The entries as menu items (and submenus) that apply their text to the row.
void FillMenu(Native::PresentedPopupMenu& menu, const std::vector<RowTools::MenuEntry>& entries,
              Native::PlatformSupportFactoryImpl& platform, PropertyEditor& editor, uint32_t row) {
    for (const RowTools::MenuEntry& entry : entries) {
        Native::PresentedPopupMenu::ItemOptions options;
        // An entry with children gets a menu of its own, filled by recursion, so nesting follows
        // the depth of the entry tree. If the platform's menu is not a PresentedPopupMenu the cast
        // gives null, and the entry is appended without its children.
        if (!entry.submenu.empty()) {
            std::shared_ptr<Native::PopupMenu> made = platform.CreatePopupMenu();
            options.submenu = std::dynamic_pointer_cast<Native::PresentedPopupMenu>(made);
            if (options.submenu) FillMenu(*options.submenu, entry.submenu, platform, editor, row);
        }
        // The handler captures row and text by value, so it does not depend on the entry list,
        // which is a local of ShowRowMenu. The editor is captured by reference.
        const String text = entry.text;
        menu.AppendItem(entry.title, options)->Connect(editor, [&editor, row, text] {
            editor.ApplySerializedValue(row, text);
        });
    }
}

}  // namespace

void PropertyEditor::Report(const String& message) {
    aid.SetStatusText(message);
}

// ---- colour picker --------------------------------------------------------------------------------------

void PropertyEditor::OpenColorPicker(uint32_t row) {
    // RowIsShown must come first, because row indexes rows, rowNames and rowTypes below.
    if (!RowIsShown(row) || colorPicker == nullptr || colorPickerHost == nullptr) return;
    const Colour before = rows[row].swatch->GetFillColor();
    // The picker's echo of its new colour is no pick: the session opens once the picker holds the colour.
    movingPicker = true;
    colorPicker->SetColor(before);
    movingPicker = false;
    // The session keeps the property's name and type along with the row number, so that a later
    // pick can tell whether the row still stands for the same property. The colour from before is
    // kept for OnColorCancelled to write back.
    picking.Open(row, rowNames[row], rowTypes[row], before);
    colorPickerHost->Show(true);
    colorPickerHost->BringToFront(true, true);
}

// Shared by change, accept and cancel. The target row is looked up afresh each time from the
// current names and types; if there is none, the session ends and the colour is dropped. Otherwise
// the swatch and the edit are brought into line first, then the same text is applied to the
// property.
void PropertyEditor::ApplyPickedColour(uint32_t colour) {
    const std::optional<uint32_t> row = picking.Target(rowNames, rowTypes);
    if (!row) {  // the row names another property now
        picking.End();
        return;
    }
    (void)rows[*row].swatch->SetProperty<Colour>("Fill Color", colour);
    const String text = RowTools::ColorText(colour);
    rows[*row].serializedEdit->SetText(text);
    ApplySerializedValue(*row, text);
}

// Applies each change at once, while the picker is still open, which is why cancelling has to
// write the old colour back. Changes that arrive while movingPicker is set come from
// OpenColorPicker and are ignored.
void PropertyEditor::OnColorChanged() {
    if (!picking.IsPicking() || movingPicker || colorPicker == nullptr) return;
    ApplyPickedColour(colorPicker->GetColor());
}

void PropertyEditor::OnColorAccepted() {
    if (!picking.IsPicking() || colorPicker == nullptr) return;
    // The session must still be open here, since ApplyPickedColour finds its row through it. That
    // call may itself end the session when the row is gone; End then simply runs again.
    ApplyPickedColour(colorPicker->GetColor());
    picking.End();
}

void PropertyEditor::OnColorCancelled() {
    if (!picking.IsPicking()) return;
    // The old colour goes through the same row lookup as a pick, so a row that now names another
    // property is left untouched.
    ApplyPickedColour(picking.ColourBefore());
    picking.End();
}

// ---- key-path menus -------------------------------------------------------------------------------------

void PropertyEditor::ShowKeyPathMenu(uint32_t row) {
    ShowRowMenu(row, false);
}

void PropertyEditor::ShowValueReporterMenu(uint32_t row) {
    ShowRowMenu(row, true);
}

// The two menus differ only in which values they offer and in the text a choice applies. Building,
// filling and showing are common to both.
void PropertyEditor::ShowRowMenu(uint32_t row, bool valueReporter) {
    Canvas* canvas = GetCanvas();
    auto* platform = Native::PlatformSupportFactoryImpl::Instance();
    if (!RowIsShown(row) || canvas == nullptr || platform == nullptr) return;
    const String name = rowNames[row];
    const std::vector<Util::PropertyHolder*> holders = SelectedHolders();
    const std::vector<const Util::PropertyHolder*> constHolders(holders.begin(), holders.end());
    const Util::PropertySerializer& serializer = canvas->GetSerializer();
    RowTools::ValueFilter filter;
    RowTools::PathText text;
    if (valueReporter) {
        // The reporter test takes the whole selection in one call, whereas the key-path test below
        // asks holder by holder. Both filters capture locals by reference, so they must not
        // outlive this call.
        filter = [&](const std::any& value) {
            return RowTools::CanBindValueReporter(constHolders, name, serializer, value);
        };
        text = [](const String& path) { return RowTools::ReactText(path); };
    } else {
        filter = [&](const std::any& value) {
            // A path is offered only if every selected holder accepts its value. With no holders
            // all_of is true, so nothing is filtered out.
            return std::ranges::all_of(constHolders, [&](const Util::PropertyHolder* holder) {
                return RowTools::AcceptsKeyPathValue(holder, name, serializer, value);
            });
        };
        text = [](const String& path) { return path; };
    }
    const std::vector<RowTools::MenuEntry> entries = RowTools::BuildKeyPathMenu(canvas, String(), filter, text);

    std::unique_ptr<Native::PopupMenu> made = platform->CreatePopupMenu();
    // The menu pointer only borrows from made, which must stay in scope until Track has returned.
    // Without a cursor position the menu is shown at 0,0.
    auto* menu = dynamic_cast<Native::PresentedPopupMenu*>(made.get());
    if (menu == nullptr) return;
    FillMenu(*menu, entries, *platform, *this, row);
    (void)menu->Track(OwnerOf(*this), platform->GetCursorScreenPos().value_or(Point{0, 0}));
}

// ---- image browse ---------------------------------------------------------------------------------------

String PropertyEditor::OverrideRoot() const {
    Canvas* canvas = GetCanvas();
    if (!overrideFolderSet || canvas == nullptr) return String();
    const FilePath folder = canvas->GetResources().GetOverrideFolder();
    if (folder.IsEmpty()) return String();
    return FilePath::WithTrailingSlash(FilePath::MakeAbsolute(folder));
}

void PropertyEditor::BrowseImage(uint32_t row) {
    if (!RowIsShown(row)) return;
    const String chosen = ChooseFile(OverrideRoot(), "Select an image file", "Images", "*.png", OwnerOf(*this));
    // The row is checked again after the dialog because rows is indexed with it below.
    if (chosen.IsEmpty() || !RowIsShown(row)) return;
    const String path = RowTools::RelativeToOverride(chosen, OverrideRoot(), kNoMediaFolder).path;
    rows[row].serializedEdit->SetText(path);
    ApplySerializedValue(row, path);
}

// ---- layout section -------------------------------------------------------------------------------------

void PropertyEditor::UpdateLayoutSection() {
    const std::vector<Tamsel::DesignInterface*> edited = GetEditedWindows();
    const LayoutSection::State s = LayoutSection::Describe(edited);
    parentButton->SetCaptionText(s.parentCaption);
    // The button only ever grows: at 80 wide, a caption of 90 makes it 100, and a later caption of
    // 50 leaves it at 100.
    if (!edited.empty())
        parentButton->SetWidth(std::max(parentButton->GetCaptionTextWidth() + 10, parentButton->Width()));
    parentButton->SetEnabled(s.parentEnabled);
    layoutKeyEdit->SetText(s.keyText);
    layoutKeyEdit->SetEnabled(s.keyEnabled);
    loadLayoutButton->SetEnabled(s.loadEnabled);
    // These two members are the input of UpdateSaveButton, so they must be set before it is
    // called.
    layoutKeySet = s.layoutKeySet;
    saveLayoutTooltip = s.saveTooltip;
    UpdateSaveButton();
    dynamicLayoutText->SetText(s.originText);
    if (!s.originTooltip.IsEmpty()) dynamicLayoutText->SetToolTip(s.originTooltip);
    if (s.reparentShown) {
        reparentButton->Show();
        reparentButton->SetEnabled(s.reparentEnabled);
        reparentButton->SetToolTip(s.reparentTooltip);
    } else {
        reparentButton->Hide();
    }
}

// Combines the override folder's state with the layout key's. Whoever changes either has to call
// this afterwards, as the section update, SetOverrideFolderPath and CommitLayoutKey do.
void PropertyEditor::UpdateSaveButton() {
    const LayoutSection::SaveButton s =
        LayoutSection::DescribeSaveButton(overrideFolderSet, layoutKeySet, saveLayoutTooltip);
    saveLayoutButton->SetEnabled(s.enabled);
    saveLayoutButton->SetToolTip(s.tooltip);
}

void PropertyEditor::SetOverrideFolderPath(const String& path) {
    // Only whether a path was given is kept; OverrideRoot reads the folder itself from the canvas.
    overrideFolderSet = !path.IsEmpty();
    UpdateSaveButton();
}

void PropertyEditor::CommitLayoutKey() {
    if (EditedWindowsChangedSinceEditStart()) {  // typed, or chosen, for another window
        RefreshRows();
        return;
    }
    const std::vector<Tamsel::DesignInterface*> edited = GetEditedWindows();
    // A key is committed for exactly one window; with none or several selected the typed text goes
    // nowhere.
    if (edited.size() != 1 || edited.front() == nullptr) return;
    const String key = layoutKeyEdit->GetText();
    if (auto committed = LayoutSection::CommitKey(*edited.front(), key); !committed) {
        Report(committed.error());
        UpdateLayoutSection();  // the edit shows the key the window kept
        return;
    }
    // After a successful commit only the controls that depend on the key are updated. An empty key
    // disables loading and switches the save tooltip to the hint about setting a key.
    loadLayoutButton->SetEnabled(!key.IsEmpty());
    layoutKeySet = !key.IsEmpty();
    saveLayoutTooltip = key.IsEmpty() ? "Set Layout Key to save layout file" : "Save Layout File";
    UpdateSaveButton();
}

void PropertyEditor::BrowseLayoutFile() {
    const String root = OverrideRoot();
    // Must run before the dialog opens: CommitLayoutKey compares against this record and refuses
    // the chosen key if the edited windows have changed since.
    RememberEditedWindows();
    const String chosen = ChooseFile(root, "Select a layout file", "Layout Files", "*.layout", OwnerOf(*this));
    if (chosen.IsEmpty()) return;
    Canvas* canvas = GetCanvas();
    // Without a canvas the key is worked out against the fixed folder "UI/Layout".
    const String layouts = canvas != nullptr ? canvas->GetLayoutFolder() : String("UI/Layout");
    layoutKeyEdit->SetText(LayoutSection::KeyFromChosenFile(chosen, root, kNoMediaFolder, layouts));
    CommitLayoutKey();
}

void PropertyEditor::LoadLayout() {
    const auto loaded = LayoutSection::LoadLayout(GetEditedWindows());
    if (!loaded) Report(loaded.error());
    // Listeners are told only when the outcome is Done. An error fails this comparison and has
    // been reported above; any other outcome passes without a message.
    if (loaded == LayoutSection::FileOutcome::Done) aid.LayoutChanged.Emit();
}

void PropertyEditor::SaveLayout() {
    const auto saved = LayoutSection::SaveLayout(GetEditedWindows());
    if (!saved) Report(saved.error());
    // Saving emits the same signal as loading, under the same condition.
    if (saved == LayoutSection::FileOutcome::Done) aid.LayoutChanged.Emit();
}

void PropertyEditor::SelectParent() {
    const std::vector<Tamsel::DesignInterface*> edited = GetEditedWindows();
    Frame* designFrame = aid.GetDesignFrame();
    auto* design = designFrame != nullptr ? dynamic_cast<LiveDesign*>(&designFrame->GetDesign()) : nullptr;
    if (edited.empty() || edited.front() == nullptr || design == nullptr) return;
    // With several windows selected, the first one decides whose parent is taken.
    Tamsel::DesignInterface* parent = edited.front()->GetParent();
    if (parent == nullptr) return;
    design->InvalidateSelection();
    design->ClearSelection();
    design->AddToSelection(parent, false);
    // Called last, when the old selection has been cleared and the parent added.
    design->SelectionChanged();
}

void PropertyEditor::Reparent() {
    const std::vector<Tamsel::DesignInterface*> edited = GetEditedWindows();
    Frame* designFrame = aid.GetDesignFrame();
    auto* design = designFrame != nullptr ? dynamic_cast<LiveDesign*>(&designFrame->GetDesign()) : nullptr;
    if (edited.empty() || design == nullptr) return;
    // Hands over all the edited windows, not just the first, and only starts the prompt; the new
    // parent is not chosen here.
    design->BeginReparentPrompt(edited);
}

}  // namespace UI
