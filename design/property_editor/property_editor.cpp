/*
 * Builds the property editor window and keeps its rows in step with the windows selected in the
 * design aid. The constructor makes a fixed pool of rows once; afterwards RebuildRows refills,
 * shows and hides them, and LayoutRows places the shown ones. The aid's selection, layout and
 * frame signals lead to RefreshRows, which rebuilds the serialized column and then the live one.
 * An edit runs the other way: ApplyValue, SetVariable or ClearOverride writes to the edited
 * windows' property holders and rebuilds from them. rowNames and rowTypes tie a row number to its
 * property and belong to the column rebuilt last.
 */
#include "design/property_editor/property_editor.h"

#include <algorithm>
#include <utility>

#include "design/aid/design_aid.h"
#include "design/live/live_design.h"
#include "design/property_editor/editor_selection.h"
#include "design/window_tree/tool_host.h"
#include "properties/property_holder.h"
#include "properties/style_sheet.h"
#include "controller/config_file_params.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/frame.h"
#include "ui/native/host/host_window_base.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/colour/colour_picker.h"
#include "ui/widgets/colour/colour_picker_window.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/combo/combo_box_popup.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace UI {
namespace {

using PropertyRows::Column;
constexpr Colour kBlack = 0xFF000000u;

Text* MakeText(Frame* frame, Window* parent, const char* name, const char* text, int32_t x, int32_t y) {
    auto* made = new Text(frame, parent, String(name), String(text), checked_value<uint32_t>::Invalid(0),
                          std::nullopt, checked_value<uint32_t>(kBlack));
    made->SetPosition(x, y);
    return made;
}

SimplePushButton* MakeButton(Frame* frame, Window* parent, const String& name, const char* caption) {
    auto* button = new SimplePushButton(frame, parent, name, String(caption));
    button->SetWidth(button->GetCaptionTextWidth() + 8);
    return button;
}

// Every list box here has a popup of its own, not the canvas factory's.
ComboBox* MakeComboBox(Frame* frame, Window* parent, const String& name) {
    auto* box = new ComboBox(frame, parent, name, String(), nullptr, kBlack, ComboBox::PopupCreation::ByCreator);
    if (box->GetPopupHost() != nullptr) box->SetPopup(new ComboBoxPopup(box->GetPopupHost(), box));
    box->SetColor(kBlack);
    box->SetBorderColor(kBlack);
    return box;
}

// A window without a holder stays as a null entry, which the rows skip.
std::vector<Util::PropertyHolder*> HoldersOf(std::span<Tamsel::DesignInterface* const> windows) {
    std::vector<Util::PropertyHolder*> holders;
    // One entry per window, in the same order, so the size RebuildRows hands to SharedRows counts
    // the windows without a holder too.
    for (const Tamsel::DesignInterface* window : windows)
        holders.push_back(window != nullptr ? window->GetPropertyHolder() : nullptr);
    return holders;
}

String Numbered(const char* name, uint32_t row) {
    return String(name) + String::FromInt(int32_t(row));
}

}  // namespace

// Order matters here: UpdateSelection at the end touches the rows, the titles, the combo box and
// the scroll view, so all of them must exist by then. The aid's signals are connected only after
// these widgets are built, for the same reason.
PropertyEditor::PropertyEditor(Frame* frame, DesignAid& designAid)
    : Window(frame, nullptr, String("PropertyEditor")), aid(designAid) {
    selectedWindowText = MakeText(frame, this, "Selected Window Text", "", 14, 12);
    dynamicLayoutText = MakeText(frame, this, "Dynamic Layout Text", "", 14, 32);
    layoutKeyLabel = MakeText(frame, this, "Layout Edit Text", "Layout Key", 14, 52);

    layoutKeyEdit = new SimpleEdit(frame, this, String("Layout Key Edit"), String());
    layoutKeyEdit->SetColor(kBlack);
    layoutKeyEdit->SetGeometry(72, 50, 150, layoutKeyEdit->Height());
    layoutKeyEdit->SetToolTip(String("Layout File name"));
    // The layout key edit and the row edits share the one record in editedWindowsAtEditStart, so
    // it belongs to the field whose edit began last.
    layoutKeyEdit->editBeganSignal.Connect(*this, [this] { RememberEditedWindows(); });
    layoutKeyEdit->textEditedSignal.Connect(*this, [this] { CommitLayoutKey(); });

    layoutBrowseButton = MakeButton(frame, this, String("Layout Browse Button"), "...");
    layoutBrowseButton->SetPosition(layoutKeyEdit->GetRect().right + 10, 50);
    layoutBrowseButton->SetToolTip(String("Browse for Layout File"));
    layoutBrowseButton->clickedSignal.Connect(*this, [this] { BrowseLayoutFile(); });
    loadLayoutButton = MakeButton(frame, this, String("Load Layout Button"), "Load Layout");
    loadLayoutButton->SetPosition(layoutBrowseButton->GetRect().right + 10, 50);
    loadLayoutButton->SetToolTip(String("Reload this and child layouts"));
    loadLayoutButton->clickedSignal.Connect(*this, [this] { LoadLayout(); });
    saveLayoutButton = MakeButton(frame, this, String("Save Layout Button"), "Save Layout");
    saveLayoutButton->SetPosition(loadLayoutButton->GetRect().right + 10, 50);
    saveLayoutButton->clickedSignal.Connect(*this, [this] { SaveLayout(); });
    saveLayoutTooltip = "Save all layouts";

    parentButton = new SimplePushButton(frame, this, String("Parent Text"), String());
    parentButton->SetToolTip(String("Click to select this parent window"));
    parentButton->SetWidth(std::max(parentButton->GetCaptionTextWidth(), parentButton->Width()));
    parentButton->SetPosition(14, 72);
    parentButton->SetColor(kBlack);
    parentButton->clickedSignal.Connect(*this, [this] { SelectParent(); });
    reparentButton = new SimplePushButton(frame, this, String("Reparent Button"), String("Reparent"));
    reparentButton->SetFixedSize(80, 20);
    reparentButton->SetPosition(10, 92);
    reparentButton->clickedSignal.Connect(*this, [this] { Reparent(); });

    noPropertiesText = MakeText(frame, this, "No Editable Properties Text", "(No editable properties)", 14, 116);
    noPropertiesText->Hide();

    selectedWindowsComboBox = MakeComboBox(frame, this, String("Selected Windows ComboBox"));
    selectedWindowsComboBox->SetGeometry(10, 10, 180, 18);
    selectedWindowsComboBox->itemSelectedSignal.Connect(*this, [this](unsigned) {
        picking.End();  // the picked colour was meant for the windows edited before
        RefreshRows();
    });

    propertiesScrollView = new ScrollView(frame, this, String("PropertiesScrollView"), ScrollView::Layout::Free);
    propertiesScrollView->SetPosition(10, 116);
    serializedTitle = MakeText(frame, this, "Serialized Property Title", "Serialized", 0, 0);
    liveTitle = MakeText(frame, this, "Live Property Title", "Live", 0, 0);

    // Placing 1056 items one by one would lay the view out as often.
    propertiesScrollView->SetLayoutSuspended(true);
    for (uint32_t row = 0; row < kRowCount; ++row)
        BuildRow(row);
    propertiesScrollView->SetLayoutSuspended(false);
    propertiesScrollView->UpdateLayout();

    // Room for a row of both columns of the usual properties without scrolling.
    OpenToolHost(*frame, String("Property Editor"), {640, 480}, {200, 200});
    frame->paintEnabled = true;
    frame->SetRootWindow(this);
    frame->backgroundColor = 0xFFDDDDDDu;  // MakePixel(221, 221, 221)

    aid.SelectionChanged.Connect(*this, [this] { UpdateSelection(); });
    aid.LayoutChanged.Connect(*this, [this] { RefreshRows(); });
    // A new live-design frame empties the aid's selection without its selection signal; rows of the old
    // frame's windows must not stay on show.
    aid.FrameChanged.Connect(*this, [this] {
        FollowDesignFrame();
        UpdateSelection();
    });
    // The signal above reports later frames only; a frame the aid already has is picked up here.
    FollowDesignFrame();

    if (Canvas* canvas = GetCanvas()) {
        ColorPickerWindow made = CreateColorPicker(*canvas, {});
        colorPicker = made.picker;
        colorPickerHost = std::move(made.host);
        if (colorPicker != nullptr) {
            colorPicker->colorEdited.Connect(*this, [this](unsigned) { OnColorChanged(); });
            colorPicker->accepted.Connect(*this, [this] { OnColorAccepted(); });
            colorPicker->rejected.Connect(*this, [this] { OnColorCancelled(); });
            colorPickerHost->closeRequestedSignal.Connect(*this, [this] { OnColorCancelled(); });
        }
        Controller::StringParamConfigFile& overridePath = canvas->GetResourceOverridePath();
        overridePath.GetChangedSignal().Connect(*this, [this](const String& path) { SetOverrideFolderPath(path); });
        SetOverrideFolderPath(overridePath.GetValue());
    }
    UpdateSelection();
    UpdateTabOrder();
}

PropertyEditor::~PropertyEditor() = default;

// Creates the eleven widgets of one row and ties their signals to its number. The number never
// changes, while the property it stands for does, so ApplyValue, SetVariable and ClearOverride
// look the name up in rowNames when they run. At eleven per row, the 1056 items mentioned in the
// constructor are 96 rows.
void PropertyEditor::BuildRow(uint32_t row) {
    Frame* frame = GetFrame();
    ScrollView& view = *propertiesScrollView;
    RowWidgets& w = rows[row];
    const auto add = [&view](Window* widget, bool shown) {
        view.AddWindow(widget, {}, shown);
        if (!shown) widget->Hide();
    };

    w.label = new SimpleEdit(frame, &view, Numbered("Property Edit Label ", row), String());
    w.label->SetColor(kBlack);
    // The label is an edit field switched off so that nobody can type in it; with dimming left on
    // it would look greyed out.
    w.label->dimsWhenDisabled = false;
    w.label->SetEnabled(false);
    w.serializedEdit = new SimpleEdit(frame, &view, Numbered("Property Edit ", row), String());
    w.liveEdit = new SimpleEdit(frame, &view, Numbered("Live Property Edit ", row), String());
    w.serializedCombo = MakeComboBox(frame, &view, Numbered("Property ComboBox ", row));
    w.liveCombo = MakeComboBox(frame, &view, Numbered("Live Property ComboBox ", row));
    w.clear = new SimplePushButton(frame, &view, Numbered("Clear Property Button ", row), String("X"));
    w.clear->SetSize(w.clear->GetCaptionTextWidth() + 8, 22);
    w.variableCombo = MakeComboBox(frame, &view, Numbered("Variable ComboBox ", row));
    w.swatch = new PushButton(frame, &view, Numbered("Color Swatch ", row));
    w.swatch->SetSize(16, 16);
    w.keyPath = new SimplePushButton(frame, &view, Numbered("KVC Menu Button ", row), String(">"));
    w.keyPath->SetSize(16, 16);
    w.valueReporter = new SimplePushButton(frame, &view, Numbered("Value Reporter Button ", row), String("$"));
    w.valueReporter->SetSize(16, 16);
    w.browse = MakeButton(frame, &view, Numbered("Resource Browse Button ", row), "...");

    // Rows start empty: shown only once a rebuild fills them.
    for (Window* widget : {static_cast<Window*>(w.label), static_cast<Window*>(w.serializedEdit),
                           static_cast<Window*>(w.liveEdit), static_cast<Window*>(w.serializedCombo),
                           static_cast<Window*>(w.liveCombo), static_cast<Window*>(w.clear),
                           static_cast<Window*>(w.variableCombo), static_cast<Window*>(w.swatch),
                           static_cast<Window*>(w.keyPath), static_cast<Window*>(w.valueReporter),
                           static_cast<Window*>(w.browse)})
        add(widget, false);

    w.serializedEdit->editBeganSignal.Connect(*this, [this] { RememberEditedWindows(); });
    // std::nullopt tells ApplyValue to read the value from the row's own widget; code with a value
    // at hand can pass it instead.
    w.serializedEdit->textEditedSignal.Connect(*this, [this, row] { ApplySerializedValue(row, std::nullopt); });
    w.liveEdit->editBeganSignal.Connect(*this, [this] { RememberEditedWindows(); });
    w.liveEdit->textEditedSignal.Connect(*this, [this, row] { ApplyLiveValue(row, std::nullopt); });
    w.serializedCombo->itemSelectedSignal.Connect(*this,
                                                  [this, row](unsigned) { ApplySerializedValue(row, std::nullopt); });
    w.liveCombo->itemSelectedSignal.Connect(*this, [this, row](unsigned) { ApplyLiveValue(row, std::nullopt); });
    w.clear->clickedSignal.Connect(*this, [this, row] { ClearOverride(row); });
    w.variableCombo->itemSelectedSignal.Connect(*this, [this, row](unsigned) { SetVariable(row, std::nullopt); });
    w.swatch->clickedSignal.Connect(*this, [this, row] { OpenColorPicker(row); });
    w.keyPath->clickedSignal.Connect(*this, [this, row] { ShowKeyPathMenu(row); });
    w.valueReporter->clickedSignal.Connect(*this, [this, row] { ShowValueReporterMenu(row); });
    w.browse->clickedSignal.Connect(*this, [this, row] { BrowseImage(row); });
}

// Looks the widget up in the scroll view's item list and returns the flag RebuildRows set, which
// tells whether the row uses it even while it is scrolled out of view. A widget not in the list
// counts as not shown. ApplyValue uses this to choose between the edit field and the combo box.
bool PropertyEditor::IsShownInRows(const Window& widget) const {
    for (const ScrollView::Item& item : propertiesScrollView->GetItems())
        if (item.window == &widget) return item.included;
    return false;
}

// Gives the place inside the scrolled content, as LayoutRows set it, not the place on screen; a
// widget not in the list gives a default Point.
Point PropertyEditor::RowPosition(const Window& widget) const {
    for (const ScrollView::Item& item : propertiesScrollView->GetItems())
        if (item.window == &widget) return item.position;
    return {};
}

void PropertyEditor::Resized() {
    LayoutRows(uint32_t(rowNames.size()));
}

// ---- selection ------------------------------------------------------------------------------------------

void PropertyEditor::UpdateSelection() {
    // A colour picked for the windows that were selected must not land on the new ones.
    picking.End();
    const std::vector<Tamsel::DesignInterface*> selection = aid.GetSelection();
    const bool several = selection.size() >= 2;
    selectedWindowText->SetText(EditorSelection::SelectionText(selection));
    // The combo box is for two or more windows. It starts at entry 0, all windows, so an earlier
    // pick does not carry over to a new selection. The width comes last, since the preferred width
    // is asked of the filled box.
    if (several) {
        selectedWindowsComboBox->SetItems(EditorSelection::SelectionItems(selection));
        selectedWindowsComboBox->SetSelection(0u);
        selectedWindowsComboBox->SetWidth(selectedWindowsComboBox->GetPreferredWidth());
        selectedWindowText->Hide();
        selectedWindowsComboBox->Show();
    } else {
        selectedWindowsComboBox->Hide();
        selectedWindowText->Show();
    }
    RefreshRows();
}

void PropertyEditor::FollowDesignFrame() {
    Frame* designFrame = aid.GetDesignFrame();
    if (designFrame == nullptr) {
        // With no frame there is nothing to watch; assigning an empty connection drops the one to
        // the previous frame.
        removedConnection = ScopedConnection();
        return;
    }
    removedConnection = designFrame->GetDesign().windowRemovedSignal.Connect(
        *this, [this](Window* window) { DropRemovedWindow(window); });
}

// Live design forgets a dying window but does not tell the aid, whose selection would keep it: every tool
// reading the selection would then reach freed memory.
void PropertyEditor::DropRemovedWindow(Window* window) {
    if (window == nullptr || !window->IsDying()) return;  // a window only moving to another parent stays
    // Works on a copy and hands it back whole, keeping the order of the remaining windows. If the
    // dying window was not selected, the aid's selection is not touched.
    std::vector<Tamsel::DesignInterface*> kept = aid.GetSelection();
    if (std::erase(kept, window->GetDesignInterface()) == 0) return;
    aid.SetSelection(kept);
}

// Reads the combo box's pick even while the box is hidden; with one window selected the result of
// EditedWindows does not depend on it.
std::vector<Tamsel::DesignInterface*> PropertyEditor::GetEditedWindows() const {
    return EditorSelection::EditedWindows(aid.GetSelection(), selectedWindowsComboBox->GetSelection());
}

std::vector<Util::PropertyHolder*> PropertyEditor::EditedHolders() const {
    return HoldersOf(GetEditedWindows());
}

std::vector<Util::PropertyHolder*> PropertyEditor::SelectedHolders() const {
    return HoldersOf(aid.GetSelection());
}

void PropertyEditor::RefreshRows() {
    // Serialized goes first: that pass works out hasToolColumn, and the live pass needs the new
    // value when it places the columns.
    RebuildRows(Column::Serialized);
    RebuildRows(Column::Live);
}

// ---- rows -----------------------------------------------------------------------------------------------

void PropertyEditor::RebuildRows(Column column) {
    Canvas* canvas = GetCanvas();
    if (canvas == nullptr) return;
    const Util::StyleSheet* styleSheet = canvas->GetStyleSheet().get();
    const Util::PropertySerializer& serializer = canvas->GetSerializer();
    const std::vector<Util::PropertyHolder*> holders = EditedHolders();
    const std::vector<PropertyRows::Row> shared = PropertyRows::SharedRows(
        PropertyRows::CollectProperties(holders, column, serializer, styleSheet), uint32_t(holders.size()));
    const std::vector<String> variables = PropertyRows::VariableChoices(styleSheet);
    const bool serialized = column == Column::Serialized;

    rowNames.clear();
    rowTypes.clear();
    // Only the serialized pass looks at the tool buttons, so a live rebuild must keep the answer
    // of the last serialized one.
    if (serialized) hasToolColumn = false;
    for (const PropertyRows::Row& row : shared) {
        rowNames.push_back(row.name);
        rowTypes.push_back(row.summary.typeName);
    }
    // The rows moved under an open picker: it may no longer write anywhere.
    if (picking.IsPicking() && !picking.Target(rowNames, rowTypes)) picking.End();

    ScrollView& view = *propertiesScrollView;
    // One layout at the end instead of one per widget shown or hidden.
    view.SetLayoutSuspended(true);
    const auto show = [&view](Window* widget, bool shown) {
        // Including a widget does not call Show: which included ones appear is left to the view
        // and its layout. Leaving one out hides it at once.
        view.SetItemIncluded(widget, shown);
        if (!shown) widget->Hide();
    };

    for (uint32_t r = 0; r < shared.size(); ++r) {
        const PropertyRows::RowView v = PropertyRows::DescribeRow(shared[r], column, serializer, variables);
        RowWidgets& w = rows[r];
        SimpleEdit* edit = serialized ? w.serializedEdit : w.liveEdit;
        ComboBox* combo = serialized ? w.serializedCombo : w.liveCombo;
        w.label->SetText(v.label);
        show(w.label, true);
        if (v.useComboBox) {
            combo->SetItems(v.comboItems);
            combo->SetSelection(v.comboSelection);
            // Always set, so a row without a selection never shows the placeholder of an earlier one.
            combo->SetText(v.comboPlaceholder);
        } else {
            edit->SetText(v.editText);
        }
        show(combo, v.useComboBox);
        show(edit, !v.useComboBox);
        edit->SetToolTip(edit->GetText());
        // The variable box, the clear button and the tools act on the serialized value, so the
        // live pass leaves them as they are.
        if (!serialized) continue;

        w.variableCombo->SetItems(variables);
        w.variableCombo->SetSelection(v.variableSelection);
        w.variableCombo->SetText(v.variablePlaceholder);
        show(w.variableCombo, true);
        // A bound row takes its value from a variable, so its edit field, combo box and clear
        // button are switched off and its tools hidden; the variable box stays usable.
        w.serializedEdit->SetEnabled(!v.bound);
        w.serializedCombo->SetEnabled(!v.bound);
        w.clear->SetEnabled(!v.bound);
        if (v.bound) {
            for (Window* tool : {static_cast<Window*>(w.swatch), static_cast<Window*>(w.browse),
                                 static_cast<Window*>(w.keyPath), static_cast<Window*>(w.valueReporter)})
                show(tool, false);
        } else {
            hasToolColumn = hasToolColumn || v.needsToolColumn;
            if (v.swatchColour) {
                (void)w.swatch->SetProperty<Colour>("Fill Color", *v.swatchColour);
                show(w.swatch, true);
                // Keeps an open picker in step when this row is the one it was opened for, say
                // after the value was typed by hand. movingPicker is true just during SetColor, so
                // code run by that call can tell it from a user's pick.
                if (picking.Target(rowNames, rowTypes) == r && colorPicker != nullptr &&
                    colorPickerHost != nullptr && colorPickerHost->IsVisible()) {
                    movingPicker = true;
                    colorPicker->SetColor(*v.swatchColour);
                    movingPicker = false;
                }
            } else if (shared[r].summary.typeName != "Color") {
                show(w.swatch, false);
            }  // a "Color" text that is no colour ("[…]") leaves the swatch as it was
            show(w.keyPath, v.showKeyPath);
            show(w.valueReporter, v.showValueReporter);
            show(w.browse, v.showBrowse);
        }
        show(w.clear, v.showClear);
    }

    const int32_t contentHeight = EditorSelection::kRowPitch * int32_t(shared.size());
    if (!(view.GetContentSize() == Size{view.Width(), contentHeight}))
        view.SetContentSize(view.Width(), contentHeight);

    // The rest of the pool is hidden, the other column's widgets included, so rows of a longer
    // earlier selection do not stay in view.
    for (uint32_t r = uint32_t(shared.size()); r < kRowCount; ++r) {
        RowWidgets& w = rows[r];
        w.label->SetText(String());
        (serialized ? w.serializedEdit : w.liveEdit)->SetText(String());
        for (Window* widget :
             {static_cast<Window*>(w.label), static_cast<Window*>(w.serializedEdit), static_cast<Window*>(w.liveEdit),
              static_cast<Window*>(w.serializedCombo), static_cast<Window*>(w.liveCombo),
              static_cast<Window*>(w.clear), static_cast<Window*>(w.variableCombo), static_cast<Window*>(w.swatch),
              static_cast<Window*>(w.keyPath), static_cast<Window*>(w.valueReporter), static_cast<Window*>(w.browse)})
            show(widget, false);
    }
    view.SetLayoutSuspended(false);
    // Placed over the shown rows only: rows past them keep the texts and items of an earlier selection.
    LayoutRows(uint32_t(shared.size()));

    // Asks for the aid's selection, so that an empty selection shows an empty view, not the text
    // about missing properties.
    const bool none = !aid.GetSelection().empty() && shared.empty();
    if (none) {
        noPropertiesText->Show();
        view.Hide();
    } else {
        noPropertiesText->Hide();
        view.Show();
    }
    // Without rows both titles would sit at the same place, one over the other.
    for (Text* title : {serializedTitle, liveTitle}) {
        if (shared.empty())
            title->Hide();
        else
            title->Show();
    }
    UpdateLayoutSection();
}

// Measures the texts and combo boxes of the first count rows, lets PlaceRows turn the widest into
// columns, and gives these rows the same x places. The y place is the row number times kRowPitch.
// The titles are then set above the view.
void PropertyEditor::LayoutRows(uint32_t count) {
    count = std::min(count, kRowCount);
    Canvas* canvas = GetCanvas();
    Font* font = canvas != nullptr ? canvas->GetFont(std::nullopt) : nullptr;
    const float scale = GetFrame() != nullptr && GetFrame()->GetHostWindow() != nullptr
                            ? GetFrame()->GetDisplayScale()
                            : 1.0f;
    const auto width = [&](const String& text) { return font != nullptr ? font->GetStringWidth(text, scale) : 0; };

    EditorSelection::RowMeasures measures;
    for (uint32_t r = 0; r < count; ++r) {
        const RowWidgets& w = rows[r];
        measures.labelTexts.push_back(width(w.label->GetText()));
        measures.serializedTexts.push_back(width(w.serializedEdit->GetText()));
        if (!w.serializedCombo->GetItems().empty())
            measures.serializedCombos.push_back(w.serializedCombo->GetPreferredWidth());
        if (!w.variableCombo->GetItems().empty())
            measures.variableCombos.push_back(w.variableCombo->GetPreferredWidth());
    }

    ScrollView& view = *propertiesScrollView;
    const Rect& at = view.GetRect();
    // 10 pixels stay free at the right and below: in a 640 by 480 editor with the view at (10,
    // 116) it becomes 620 by 354.
    view.SetGeometry(at.left, at.top, Width() - 20, Height() - at.top - 10);
    // Row 0 speaks for all rows, since BuildRow sizes these buttons alike in every row; it is read
    // even when count is 0.
    const RowWidgets& first = rows[0];
    const EditorSelection::RowColumns c = EditorSelection::PlaceRows(
        measures, view.Width(), hasToolColumn, first.clear->Width(), first.keyPath->Width(), first.valueReporter->Width());

    view.SetLayoutSuspended(true);
    for (uint32_t r = 0; r < count; ++r) {
        const RowWidgets& w = rows[r];
        const int32_t y = EditorSelection::kRowPitch * int32_t(r);
        const auto place = [&](Window* widget, int32_t x, std::optional<int32_t> newWidth) {
            if (newWidth) widget->SetWidth(*newWidth);
            view.SetItemPosition(widget, {x, y});
        };
        place(w.label, 0, c.labelWidth);
        place(w.serializedEdit, c.valueX, c.valueWidth);
        place(w.serializedCombo, c.valueX, c.valueWidth);
        place(w.clear, c.clearX, std::nullopt);
        place(w.variableCombo, c.variableX, c.variableWidth);
        // Swatch, key path and browse button share one place, while the value reporter has its own
        // next to it.
        place(w.swatch, c.toolX, std::nullopt);
        place(w.keyPath, c.toolX, std::nullopt);
        place(w.browse, c.toolX, std::nullopt);
        place(w.valueReporter, c.valueReporterX, std::nullopt);
        place(w.liveEdit, c.liveX, c.liveWidth);
        place(w.liveCombo, c.liveX, c.liveWidth);
    }
    const Size content = view.GetContentSize();
    if (content.width != c.contentWidth) view.SetContentSize(c.contentWidth, content.height);
    view.SetLayoutSuspended(false);
    view.UpdateLayout();

    // From the content places: row 0's widgets keep a stale rectangle while scrolled out of view.
    const int32_t titleBottom = view.GetRect().top - 1;
    const int32_t scrolledX = view.GetScrollPosition().x;
    // The content place is moved by the scroll offset: valueX 74 with the view scrolled by 30
    // gives x 64. With the view's top at 116 titleBottom is 115, so a title 14 high starts at 102
    // and ends right above the view.
    serializedTitle->SetPosition(c.valueX - scrolledX + 20, titleBottom - serializedTitle->Height() + 1);
    liveTitle->SetPosition(c.liveX - scrolledX + 20, titleBottom - liveTitle->Height() + 1);
}

// Tab runs down all serialized edit fields first and then down the live ones. The order covers the
// whole pool, shown or not, so it need not be set again when rows are rebuilt.
void PropertyEditor::UpdateTabOrder() {
    if (GetFrame() == nullptr) return;
    std::vector<Window*> order;
    for (const RowWidgets& w : rows)
        order.push_back(w.serializedEdit);
    for (const RowWidgets& w : rows)
        order.push_back(w.liveEdit);
    GetFrame()->SetTabOrder(order);
}

// ---- edits ----------------------------------------------------------------------------------------------

void PropertyEditor::RememberEditedWindows() {
    editedWindowsAtEditStart = GetEditedWindows();
}

// Compares the pointers in order, without using the windows behind them, so the remembered list
// may hold windows that are gone by now.
bool PropertyEditor::EditedWindowsChangedSinceEditStart() const {
    return GetEditedWindows() != editedWindowsAtEditStart;
}

// Called before and after a change, so that the decorations are redrawn both where a window was
// and where it ends up. A frame whose design is not a LiveDesign gets no redraw from here.
void PropertyEditor::RepaintEdited(const std::vector<Tamsel::DesignInterface*>& edited) {
    Frame* designFrame = aid.GetDesignFrame();
    auto* design = designFrame != nullptr ? dynamic_cast<LiveDesign*>(&designFrame->GetDesign()) : nullptr;
    if (design == nullptr) return;
    for (Tamsel::DesignInterface* window : edited)
        design->InvalidateWindowDecorations(window);
}

// A serialized value can change what is live, so the live column is rebuilt as well, even when
// ApplyValue returned early.
void PropertyEditor::ApplySerializedValue(uint32_t row, std::optional<String> value) {
    ApplyValue(row, std::move(value), Column::Serialized);
    RebuildRows(Column::Live);
}

void PropertyEditor::ApplyLiveValue(uint32_t row, std::optional<String> value) {
    ApplyValue(row, std::move(value), Column::Live);
}

// Takes the text from the argument, else from the edit field if the row shows one, else from the
// combo box's pick. It passes the text on with the edited windows' holders and rebuilds the
// column, so the row ends up showing what the holders hold, not what was typed.
void PropertyEditor::ApplyValue(uint32_t row, std::optional<String> value, Column column) {
    const std::vector<Tamsel::DesignInterface*> edited = GetEditedWindows();
    if (edited.empty() || !RowIsShown(row)) return;
    // Copies, because a rebuild clears both vectors; a reference would dangle if one ran while the
    // value is being written.
    const String name = rowNames[row];
    const String type = rowTypes[row];
    const RowWidgets& w = rows[row];
    SimpleEdit* edit = column == Column::Serialized ? w.serializedEdit : w.liveEdit;
    ComboBox* combo = column == Column::Serialized ? w.serializedCombo : w.liveCombo;
    String text;
    if (value) {
        text = *value;
    } else if (IsShownInRows(*edit)) {
        if (EditedWindowsChangedSinceEditStart()) {  // typed for windows no longer edited
            RebuildRows(column);
            return;
        }
        text = edit->GetText();
    } else {
        const std::optional<unsigned> picked = combo->GetSelection();
        // A box showing only placeholder text has no pick, so there is nothing to write.
        if (!picked || *picked >= combo->GetItems().size()) return;
        text = combo->GetItems()[*picked];
    }
    // The mixed text stands for differing values; leaving the field with it unchanged must not
    // write it into all the windows as a value.
    if (text == PropertyRows::kMixedText) return;

    Canvas* canvas = GetCanvas();
    if (canvas == nullptr) return;
    RepaintEdited(edited);
    const std::vector<Util::PropertyHolder*> holders = EditedHolders();
    (void)PropertyRows::ApplyValue(holders, name, type, text, column, canvas->GetSerializer());
    RepaintEdited(edited);
    aid.PropertiesChanged.Emit();
    RebuildRows(column);
}

// Follows ApplyValue's steps for the variable box: the choice comes from the argument or the box's
// pick, and the mixed text is ignored. The style sheet goes along because the choices offered in
// the box were read from it.
void PropertyEditor::SetVariable(uint32_t row, std::optional<String> name) {
    const std::vector<Tamsel::DesignInterface*> edited = GetEditedWindows();
    if (edited.empty() || !RowIsShown(row)) return;
    String choice;
    if (name) {
        choice = *name;
    } else {
        const ComboBox& combo = *rows[row].variableCombo;
        const std::optional<unsigned> picked = combo.GetSelection();
        if (!picked || *picked >= combo.GetItems().size()) return;
        choice = combo.GetItems()[*picked];
    }
    Canvas* canvas = GetCanvas();
    if (choice == PropertyRows::kMixedText || canvas == nullptr) return;
    RepaintEdited(edited);
    (void)PropertyRows::SetVariable(EditedHolders(), rowNames[row], rowTypes[row], choice, canvas->GetSerializer(),
                                    canvas->GetStyleSheet().get());
    RepaintEdited(edited);
    aid.PropertiesChanged.Emit();
    RebuildRows(Column::Serialized);
}

void PropertyEditor::ClearOverride(uint32_t row) {
    const std::vector<Tamsel::DesignInterface*> edited = GetEditedWindows();
    if (edited.empty() || !RowIsShown(row)) return;
    RepaintEdited(edited);
    // A result above 0 means that something was cleared; otherwise the second repaint and the
    // signal are left out. The rows are rebuilt in both cases.
    if (PropertyRows::ClearOverride(EditedHolders(), rowNames[row]) > 0) {
        RepaintEdited(edited);
        aid.PropertiesChanged.Emit();
    }
    RebuildRows(Column::Serialized);
}

// Registers how to make an editor instead of making one, so the code that asks for a window needs
// only the factory and not this class. Each call makes a new editor, which becomes the root window
// of the given frame.
void InstallPropertyEditor() {
    SetPropertyEditorFactory([](Frame& frame, DesignAid& aid) -> Window* { return new PropertyEditor(&frame, aid); });
}

}  // namespace UI
