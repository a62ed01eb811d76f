/*
 * Edits a canvas's palette through a searchable list with multiple selection. Two index spaces run
 * through the code: entries holds the palette entries, and rowEntries maps each listed row to its
 * entry, so selection flags are converted between rows and entries at each use. Picker,
 * eyedropper, row controllers and resets write to the canvas's palette at once and mark the
 * announcer, whose timer tells the windows later. UpdateSelection ties the parts together: it
 * records the colours that a cancelled pick restores, moves the picker and enables the buttons.
 * The settings store is touched by save, load and reset all.
 */
#include "design/palette/palette_editor.h"

#include "design/palette/palette_export.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/host/host_window_support.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/widgets/basic/box.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/colour/colour_picker.h"
#include "ui/widgets/lists/list_box.h"
#include "ui/widgets/lists/list_box_item.h"

namespace UI {

namespace {

// Serves as opaque black and also as an alpha mask: a screen pixel ORed with it becomes opaque.
constexpr Colour kBlack = 0xFF000000u;
constexpr int32_t kButtonWidth = 70, kButtonHeight = 20;
constexpr int32_t kSwatchSize = 25;
constexpr int32_t kColourTextWidth = 70;

// The window system under the installed platform layer; none on a platform without windows.
Colour ReadScreen(Point screen) {
    auto* layer = dynamic_cast<Native::PlatformSupportFactoryLayer*>(&Native::Platform());
    if (layer == nullptr) return kBlack;
    return Native::GetScreenPixelColor(layer->System(), {screen.x, screen.y});
}

}  // namespace

// The defaults are set up from the palette before the entries exist, so no edit made here can
// reach them first; ResetEntries takes colours from them. A missing name or path falls back to its
// default, while an empty one that was passed in is kept.
PaletteEditor::PaletteEditor(Frame* frame, Util::ConfigFile& settings, std::optional<String> enableName,
                             std::optional<String> keyPath)
    : Window(frame, nullptr, "PaletteEditor"),
      screenPixel(ReadScreen),
      settings(&settings),
      enableName(enableName.value_or(String(kDefaultEnableName))),
      keyPath(keyPath.value_or(String(kDefaultKeyPath))),
      defaults(GetCanvas()->GetPalette()),
      announcer(*GetCanvas()) {
    defaults.CopiedAsDefaults();
    // The controls come before the entries are listed, because RebuildList reads the search box
    // and fills the list.
    CreateControls();

    // The handlers below capture an index into this vector, so its order and size must not change
    // while they are connected.
    entries = BuildPaletteEntries(GetCanvas()->GetPalette());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].valueController)
            entries[i].valueController->GetChangedSignal().Connect(*this, [this, i](const float&) { OnEntryValueChanged(i); });
        if (entries[i].boolController)
            entries[i].boolController->GetChangedSignal().Connect(*this, [this, i](const bool&) { OnEntryValueChanged(i); });
    }
    RebuildList();
    // Comes after the entries, whose colours supply the picker's swatches.
    CreateColorPicker();

    timer = Native::Platform().CreateTimer([this] { AnnounceChanges(); }, PaletteAnnouncer::kPeriodMs, false,
                                           GetCanvas()->ownerToken, 0, std::nullopt);
    // Gives the buttons and the count label their starting state.
    UpdateSelection();
}

// The timer goes first, so no tick reaches a half-destroyed editor.
PaletteEditor::~PaletteEditor() { timer.reset(); }

void PaletteEditor::CreateColorPicker() {
    pickerWindow = UI::CreateColorPicker(*GetCanvas(), SwatchColoursByUse(entries));
    // Without a picker there is nothing to connect. SetPickerColour, IsPickerShown and
    // OpenColorPicker check for null, so the rest of the editor still works.
    if (pickerWindow.picker == nullptr) return;
    // Edits reach the palette while the dialog is open. Accepting therefore only forgets the
    // earlier colours, rejecting writes them back, and closing the window counts as accepting.
    pickerWindow.picker->colorEdited.Connect(*this, [this](unsigned colour) {
        if (!settingPickerColour) ApplyColorToSelection(colour);
    });
    pickerWindow.picker->accepted.Connect(*this, [this] { ForgetPreviousColors(); });
    pickerWindow.picker->rejected.Connect(*this, [this] { RestorePreviousColors(); });
    pickerWindow.host->closeRequestedSignal.Connect(*this, [this] { ForgetPreviousColors(); });
}

// Without the flag, showing a colour would apply it to the whole selection: with a red and a blue
// entry selected, moving the picker to blue would turn the red entry blue.
void PaletteEditor::SetPickerColour(Colour colour) {
    if (pickerWindow.picker == nullptr) return;
    // The picker reports its own channel changes as edits; these are not the user's.
    settingPickerColour = true;
    pickerWindow.picker->SetColor(colour);
    settingPickerColour = false;
}

bool PaletteEditor::IsPickerShown() const { return pickerWindow.host != nullptr && pickerWindow.host->IsShown(); }

// Starts at the first selected entry that has a colour and then stops; if there is none, the
// picker neither moves nor opens. A picker already on screen just takes the colour, which
// ResetEntries relies on.
void PaletteEditor::OpenColorPicker() {
    const std::vector<bool> selected = SelectedFlags();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!selected[i] || !entries[i].hasColor) continue;
        SetPickerColour(entries[i].color);
        if (pickerWindow.host != nullptr && !pickerWindow.host->IsShown()) pickerWindow.host->Show(true);
        return;
    }
}

SimplePushButton* PaletteEditor::MakeButton(const char* name, const char* caption, const char* toolTip) {
    auto* button = new SimplePushButton(GetFrame(), this, String(name), String(caption));
    button->SetToolTip(String(toolTip));
    button->SetSize(kButtonWidth, kButtonHeight);
    return button;
}

void PaletteEditor::CreateControls() {
    // Black text on white; selected and hovered rows share the editor's grey.
    list = new ListBox(GetFrame(), this, "Color ListBox", kBlack, kBlack, kBackground, kBackground, std::nullopt,
                       std::nullopt, std::nullopt, kBlack);
    list->SetColor(0xFFFFFFFFu);
    list->multipleSelection = true;
    list->wheelSignal = true;  // Ctrl+Shift+wheel goes to the rows, which take nothing from it
    list->SelectionChanged.Connect(*this, [this](const checked_value<unsigned>&) { UpdateSelection(); });
    list->ItemDoubleClicked.Connect(*this, [this](unsigned) { OpenColorPicker(); });
    searchEdit = new SimpleEdit(GetFrame(), this, "Search Edit", String(""));
    searchEdit->SetSize(108, 20);
    // Each change of the search text rebuilds the rows, which also drops the selection.
    searchEdit->textEditedSignal.Connect(*this, [this] { RebuildList(); });
    searchLabel = new Text(GetFrame(), this, "Search Label", "Show palette entries containing:",
                           checked_value<uint32_t>::Invalid(0), std::nullopt, checked_value<uint32_t>(kBlack));

    setColorButton = MakeButton("Color Set PushButton", "Set color",
                                "Shows a dialog for setting selected palette entries");
    setColorButton->clickedSignal.Connect(*this, [this] { OpenColorPicker(); });
    resetItemButton = MakeButton("Color Reset PushButton", "Reset item",
                                 "Resets selected palette entries to their default colors");
    resetItemButton->clickedSignal.Connect(*this, [this] { ResetEntries(true); });
    findColorButton = MakeButton("Color Find PushButton", "Find color",
                                 "Click on this button and drag over the screen, to select palette entries matching "
                                 "the color under the cursor");
    grabColorButton = MakeButton("Color Grab PushButton", "Grab color",
                                 "Click on this button and drag over the screen, to set selected palette entries to "
                                 "the color under the cursor");
    // Both fire at the press and leave the capture to the editor.
    for (SimplePushButton* button : {findColorButton, grabColorButton}) button->mode = Button::MODE_EMITONMOUSEPRESS;
    // The press starts the eyedropper, so the editor can take the capture while the mouse button
    // is still down and gets the moves and the release of the same drag.
    findColorButton->clickedSignal.Connect(*this, [this] { OnFindColor(); });
    grabColorButton->clickedSignal.Connect(*this, [this] { OnGrabColor(); });

    swatch = new Box(GetFrame(), this, "Eyedropper Swatch", Box::Style::Filled, kBlack);
    swatch->SetFixedSize(kSwatchSize, kSwatchSize);
    // The outline is a child of the swatch, so it is shown and hidden with it.
    auto* border = new Box(GetFrame(), swatch, "Swatch Border", Box::Style::Outline, kBlack);
    border->SetFixedSize(kSwatchSize, kSwatchSize);
    swatch->Hide();
    colorText = new Text(GetFrame(), this, "Eyedropper Color Text", String(""), checked_value<uint32_t>::Invalid(0),
                         std::nullopt, checked_value<uint32_t>(kBlack));
    countLabel = new Text(GetFrame(), this, "Num Colors Label", String(""), checked_value<uint32_t>::Invalid(0),
                          std::nullopt, checked_value<uint32_t>(kBlack));

    resetAllButton = MakeButton("Reset PushButton", "Reset all",
                                "Resets all colors to their default values and clears any saved palette entries");
    resetAllButton->clickedSignal.Connect(*this, [this] { OnResetAll(); });
    saveButton = MakeButton("Save PushButton", "Save",
                            "Saves all palette entries, they will be automatically loaded at startup time in the "
                            "future");
    // A right click copies the palette as code instead of saving it.
    saveButton->rightClicksEnabled = true;
    saveButton->clickedSignal.Connect(*this, [this] { OnSave(); });
    saveButton->rightClickedSignal.Connect(*this, [this] { CopyPaletteAsCode(); });
    loadButton = MakeButton("Load PushButton", "Load", "Reverts to currently saved palette entries");
    loadButton->clickedSignal.Connect(*this, [this] { OnLoad(); });

    autoSelectCheckBox = new CheckBox(GetFrame(), this, "Auto-Select Similar CheckBox",
                                      "Automatically select identical colors", autoSelect.get());
    autoSelectCheckBox->SetColor(kBlack);
    autoSelectCheckBox->SetToolTip(
        "When checked, automatically selects palette entries with the colors matching the current selection");
    autoSelectCheckBox->SetFixedSize(14, 14);
    // Switching the option on widens the current selection at once, without waiting for the next
    // click in the list. Switching it off leaves the selected rows as they are.
    autoSelect->GetChangedSignal().Connect(*this, [this](const bool&) { UpdateSelection(); });
}

// ---- drawing and layout -----------------------------------------------------------------------------------

void PaletteEditor::Draw(DrawContext& dc) {
    dc.FillRect(Rect::FromXYWH(0, 0, Width(), Height()), 1, kBackground, GetEffectiveAlpha());
    Window::Draw(dc);
}

// Each control is placed from the rectangle of one placed before it, so the order of these calls
// matters.
void PaletteEditor::Resized() {
    const int32_t w = Width(), h = Height();
    // Keeps a margin of 10 at the left, top and right and 110 pixels below for the controls: a 400
    // × 300 editor gets a 380 × 180 list.
    const Rect listRect = Rect::FromXYWH(10, 10, w - 20, h - 120);
    list->SetGeometry(listRect.left, listRect.top, w - 20, h - 120);
    searchLabel->SetPosition(listRect.left, listRect.bottom + 8);
    const Rect label = searchLabel->GetRect();
    searchEdit->SetGeometry(label.right + 5, label.top - 3, 108, 20);
    setColorButton->SetGeometry(listRect.left, searchEdit->GetRect().bottom + 6, kButtonWidth, kButtonHeight);
    Window* previous = setColorButton;
    for (Window* button : {resetItemButton, findColorButton, grabColorButton}) {
        button->SetGeometry(previous->GetRect().right + 6, previous->GetRect().top, previous->Width(),
                            previous->Height());
        previous = button;
    }
    // The argument is the window that gets placed: the swatch goes beside the grab button, then
    // the text beside the swatch.
    grabColorButton->PlaceToTheRightOf(swatch);
    swatch->PlaceToTheRightOf(colorText, kColourTextWidth);
    autoSelectCheckBox->SetPosition(listRect.left, setColorButton->GetRect().bottom + 11);
    const Rect box = autoSelectCheckBox->GetRect();
    countLabel->SetGeometry(box.left, box.bottom + 16, autoSelectCheckBox->Width(), autoSelectCheckBox->Height());
    // The bottom row is built from the right edge. At width 400 the buttons start at 320, 245 and
    // 170, each 70 wide with a gap of 5.
    loadButton->SetGeometry(w - 80, h - 25, kButtonWidth, kButtonHeight);
    saveButton->SetGeometry(loadButton->GetRect().left - 75, loadButton->GetRect().top, kButtonWidth, kButtonHeight);
    resetAllButton->SetGeometry(saveButton->GetRect().left - 75, saveButton->GetRect().top, kButtonWidth,
                                kButtonHeight);
}

// ---- entries and selection --------------------------------------------------------------------------------

void PaletteEditor::RebuildList() {
    // rowEntries and list->items must stay in step, since row k stands for entry rowEntries[k]. If
    // only entries 1 and 3 match the search, rowEntries is {1, 3} and row 1 is entry 3.
    rowEntries.clear();
    list->items.clear();
    list->selection = checked_value<unsigned>();
    const String& search = searchEdit->GetText();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!MatchesPaletteSearch(entries[i].name, search)) continue;
        rowEntries.push_back(i);
        const std::shared_ptr<ListBoxItem> row = list->AddItem(entries[i].name);
        // The row shares the entry's controller, so a change made in the row raises the signal
        // that leads to OnEntryValueChanged. A row gets one inline control at most, with the value
        // controller taking precedence.
        if (entries[i].valueController) row->AttachScrubText(entries[i].valueController);
        else if (entries[i].boolController) row->AttachCheckBox(entries[i].boolController);
    }
    RefreshSwatches();
}

// Rows keep their own copy of the colour, so a change to an entry's colour shows in the list only
// after this call.
void PaletteEditor::RefreshSwatches() {
    for (size_t k = 0; k < rowEntries.size() && k < list->items.size(); ++k) {
        const PaletteEntry& entry = entries[rowEntries[k]];
        if (entry.kind == PaletteEntryKind::Color) list->items[k]->swatchColour = entry.color;
    }
    list->Invalidate();
}

// If names repeat, the first entry wins.
std::optional<size_t> PaletteEditor::IndexOf(const String& name) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return i;
    return std::nullopt;
}

// The result is indexed by entry, not by row; entries that the search leaves out stay false.
std::vector<bool> PaletteEditor::ShownFlags() const {
    std::vector<bool> shown(entries.size(), false);
    for (const size_t entry : rowEntries) shown[entry] = true;
    return shown;
}

// Entries without a row read as not selected, so actions on the selection pass them by. With four
// entries, rowEntries {1, 3} and only row 1 selected, the result is false, false, false, true.
std::vector<bool> PaletteEditor::SelectedFlags() const {
    std::vector<bool> selected(entries.size(), false);
    for (size_t k = 0; k < rowEntries.size(); ++k) selected[rowEntries[k]] = list->items[k]->selected;
    return selected;
}

// Takes one flag per entry and ignores those of entries without a row. It writes the row flags
// directly and does not run UpdateSelection.
void PaletteEditor::SetSelectedFlags(const std::vector<bool>& selected) {
    for (size_t k = 0; k < rowEntries.size(); ++k) list->items[k]->selected = selected[rowEntries[k]];
    list->Invalidate();
}

bool PaletteEditor::IsEntryShown(const String& name) const {
    const auto index = IndexOf(name);
    // An unknown name gives false, because the index is tested before it is used.
    return index && ShownFlags()[*index];
}

bool PaletteEditor::IsEntrySelected(const String& name) const {
    const auto index = IndexOf(name);
    return index && SelectedFlags()[*index];
}

// Sets each listed row of that name and does nothing if there is none. Buttons, count and picker
// keep their state until UpdateSelection runs.
void PaletteEditor::SetEntrySelected(const String& name, bool selected) {
    for (size_t k = 0; k < rowEntries.size(); ++k)
        if (entries[rowEntries[k]].name == name) list->items[k]->selected = selected;
    list->Invalidate();
}

void PaletteEditor::SetButtonEnabled(SimplePushButton* button, bool enabled) {
    // UpdateSelection calls this at each selection change, so an unchanged state returns early and
    // saves a redraw.
    if (button->IsEnabled() == enabled) return;
    button->SetEnabled(enabled);
    button->Invalidate();
}

void PaletteEditor::UpdateSelection() {
    previousColors.clear();
    // Widening comes first, so that the summary below counts the added rows too. The shown flags
    // go along because only listed rows can be marked.
    if (autoSelect->GetValue()) SetSelectedFlags(SelectIdenticalColours(entries, SelectedFlags(), ShownFlags()));
    const PaletteSelection selection = SummariseSelection(entries, SelectedFlags());
    // These are the colours a rejected pick returns to. They are taken anew at each selection
    // change, so rejecting does not undo edits made under an earlier selection.
    previousColors = selection.colours;
    // The picker ends at the colour of the last selected colour entry.
    if (!selection.colours.empty()) SetPickerColour(selection.colours.rbegin()->second);
    // Setting and grabbing need a colour, while resetting works on any entry: with only a number
    // selected, just the reset button is enabled.
    SetButtonEnabled(setColorButton, selection.colourCount > 0);
    SetButtonEnabled(grabColorButton, selection.colourCount > 0);
    SetButtonEnabled(resetItemButton, selection.selectedCount > 0);
    countLabel->SetText(SelectedColoursText(selection.colourCount));
}

// ---- edits ------------------------------------------------------------------------------------------------

void PaletteEditor::ApplyColorToSelection(Colour colour) {
    // Runs for each picker edit and each move of a grab, so it only marks the change and leaves
    // telling the windows to the timer.
    if (!ApplyColourToSelection(entries, SelectedFlags(), colour, GetCanvas()->GetPalette()).empty())
        RefreshSwatches();
    announcer.MarkChanged();
}

void PaletteEditor::RestorePreviousColors() {
    // The saved colours are kept, so rejecting again under the same selection restores the same
    // values.
    RestoreColours(entries, previousColors, GetCanvas()->GetPalette());
    RefreshSwatches();
    announcer.MarkChanged();
}

void PaletteEditor::OnEntryValueChanged(size_t index) {
    if (index >= entries.size()) return;
    // An announcement is due only if StoreControllerValue returns true.
    if (StoreControllerValue(entries[index], GetCanvas()->GetPalette())) announcer.MarkChanged();
}

void PaletteEditor::ResetEntries(bool selectedOnly) {
    const std::vector<bool> selected = SelectedFlags();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Without selectedOnly, entries hidden by the search are reset as well.
        if (selectedOnly && !selected[i]) continue;
        PaletteEntry& entry = entries[i];
        // A controller's change runs OnEntryValueChanged, which writes the palette.
        if (entry.valueController) entry.valueController->ResetToDefault();
        else if (entry.boolController) entry.boolController->ResetToDefault();
        else if (entry.kind == PaletteEntryKind::Color) ResetColourEntry(entry, defaults, GetCanvas()->GetPalette());
    }
    // Brings an open picker to the reset colour; the check keeps a reset from opening a closed
    // one.
    if (IsPickerShown()) OpenColorPicker();
    RefreshSwatches();
    announcer.MarkChanged();
}

// ---- the palette buttons ----------------------------------------------------------------------------------

void PaletteEditor::OnResetAll() {
    const ScopedCursor restore{CursorSpec()};
    Native::Platform().SetCursor(CursorSpec(Cursor::CursorShape::Hourglass).GetNativeCursor());
    ResetEntries(false);
    // Resetting single items has no such step, so their saved values stay in the store until the
    // next save or a full reset.
    Canvas::ClearSavedPalette(*settings, enableName, keyPath);
}

// Edits are already in the canvas's palette, even those not yet announced, so nothing has to be
// collected first.
void PaletteEditor::OnSave() { GetCanvas()->SavePalette(*settings, enableName, keyPath); }

void PaletteEditor::OnLoad() {
    (void)GetCanvas()->LoadPalette(*settings, enableName, keyPath);
    RebuildList();
    announcer.AnnounceNow();
}

void PaletteEditor::CopyPaletteAsCode() {
    (void)UI::CopyPaletteAsCode(GetCanvas()->GetPalette(), GetFrame()->GetNativeWindow());
}

// ---- eyedropper -------------------------------------------------------------------------------------------

void PaletteEditor::StartEyedropper(EyedropperMode mode) {
    // Does nothing while an eyedropper is running or any window of the frame holds the capture, so
    // it cannot take the mouse from another drag.
    if (eyedropperMode != EyedropperMode::None || GetFrame()->GetCaptureWindow() != nullptr) return;
    eyedropperMode = mode;
    SimplePushButton* button = mode == EyedropperMode::Find ? findColorButton : grabColorButton;
    // The editor takes the capture, so it sets the pressed look itself and MouseUp takes it back.
    button->SetPressed(true);
    button->Invalidate();
    GetFrame()->CaptureMouse(this);
    SetCursor(CursorSpec(Cursor::CursorShape::Cross), true);
}

void PaletteEditor::ShowEyedropperColour(Colour colour) {
    // The colour is set before Show, so the swatch does not appear with the previous one.
    swatch->SetColor(colour);
    colorText->SetText(EyedropperColourText(colour));
    swatch->Show();
    swatch->Invalidate();
}

bool PaletteEditor::MouseMove(const Point&, unsigned) {
    // Outside an eyedropper drag this only clears a leftover swatch and text, and returns false to
    // leave the move unhandled.
    if (eyedropperMode == EyedropperMode::None) {
        if (swatch->IsVisible()) swatch->Hide();
        colorText->SetText(String(""));
        return false;
    }
    // Uses the pointer's screen position rather than the argument, because the drag may be over
    // anything on the screen. If the position is unavailable, (0, 0) is read.
    const Point at = Native::Platform().GetCursorScreenPos().value_or(Point{});
    // Forces full opacity: 0x00FF8040 becomes 0xFFFF8040.
    Colour colour = screenPixel(at) | kBlack;
    switch (eyedropperMode) {
        case EyedropperMode::None: break;
        case EyedropperMode::Find: {
            // Gets the position and a pixel reader instead of the colour read above. The colour it
            // reports replaces that one in the swatch.
            const FindResult found = FindEntriesByColour(entries, ShownFlags(), at.x, at.y,
                                                         [this](int32_t x, int32_t y) { return screenPixel({x, y}); });
            SetSelectedFlags(found.selected);
            // The first found row comes into view, the first row when none was found.
            unsigned shownRow = 0;
            // Flags are per entry but scrolling takes a row: with rowEntries {1, 3}, a match on
            // entry 3 scrolls to row 1.
            for (size_t k = 0; k < rowEntries.size(); ++k)
                if (found.selected[rowEntries[k]]) {
                    shownRow = static_cast<unsigned>(k);
                    break;
                }
            if (!rowEntries.empty()) list->ScrollToItem(checked_value<unsigned>(shownRow));
            colour = found.colour;
            break;
        }
        case EyedropperMode::Grab:
            // Each move writes the colour under the pointer, so the selection follows the drag. An
            // open picker follows too, and the flag in SetPickerColour stops it from applying the
            // colour again.
            ApplyColorToSelection(colour);
            if (IsPickerShown()) SetPickerColour(colour);
            break;
    }
    ShowEyedropperColour(colour);
    return true;
}

bool PaletteEditor::MouseUp(const Point&, unsigned) {
    // Releases outside an eyedropper drag are left unhandled.
    if (eyedropperMode == EyedropperMode::None) return false;
    eyedropperMode = EyedropperMode::None;
    // The mode is already cleared, so the pressed state tells which of the two buttons started the
    // drag.
    for (SimplePushButton* button : {findColorButton, grabColorButton}) {
        if (!button->IsPressed()) continue;
        button->SetPressed(false);
        button->Invalidate();
    }
    swatch->Hide();
    colorText->SetText(String(""));
    // The arrow while the capture still makes the editor the cursor's owner, wherever the pointer is.
    SetCursor(CursorSpec(), true);
    GetFrame()->ReleaseMouse();
    return true;
}

}  // namespace UI
