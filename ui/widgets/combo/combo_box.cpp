/*
 * Drives a drop-down box from three sides: program calls, user input and an enumerated controller.
 * They meet in SetSelection, which keeps the index valid and writes the controller; choices made
 * by the user go through SelectItemByUser, which adds the signals and the undo text. Opening
 * places a host window that is created once and then only moved, and the mouse capture passes from
 * the box to the popup when the button is released. The items and their values are parallel lists
 * that must keep equal lengths, because item operations refuse to run otherwise. While nothing is
 * selected, the free text is what gets drawn.
 */
#include "ui/widgets/combo/combo_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "properties/checked_value.h"
#include "ui/core/helpers/cursor_spec.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/native/platform_support.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/host/host_window_base.h"
#include "ui/native/menus/popup_menu.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/basic/text_template.h"
#include "ui/widgets/combo/combo_box_popup.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace UI {

namespace {

const char* const kBorderColor = "Border Color";
const char* const kLabelText = "Label Text";
const char* const kLabelColor = "Label Color";
const char* const kMaxPopupStringWidth = "Max Popup String Width";
const char* const kSelectOnHover = "Select On Hover";
// Key codes as KeyDown receives them; the keypad's Enter is tested separately through
// Key::kKeypadEnter.
constexpr unsigned kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kEnter = 13;
// The pointer must travel this far from the press before a drag into the popup chooses on release.
constexpr double kDragChoosesAt = 3.0;

// Gives null for a null host or one of another class, so callers test the result before using its
// signals.
Native::HostWindowBase* AsBase(Native::HostWindow* host) { return dynamic_cast<Native::HostWindowBase*>(host); }

double Distance(const Point& a, const Point& b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

}  // namespace

// The order matters: the label and properties come first, then the controller fills the items,
// then the popup host is made. The flag hasController is kept apart from GetController() because
// the view has a fallback controller even when none was passed.
ComboBox::ComboBox(Frame* frame, Window* parent, String name, String labelText, Controller::EnumParam* controller,
                   std::optional<Colour> border, PopupCreation popupCreation)
    : Window(frame, parent, std::move(name)), ParamView<unsigned int>(this, controller), hasController(controller != nullptr) {
    if (!labelText.IsEmpty()) CreateLabel(labelText);
    SetColor(0xFFFFFFFFu);
    borderColour = border.value_or(kDefaultBorder);
    (void)AddProperty<Colour>(kBorderColor, "Color", borderColour);
    // Setting the property is the one route for a later colour change: the handler copies it into
    // borderColour, which Draw reads.
    GetPropertyChangedSignal(kBorderColor).Connect(*this, [this] {
        ReadBorderColor();
        Invalidate();
    });
    ReadBorderColor();  // a stylesheet value wins over the argument
    (void)AddProperty<String>(kLabelText, "String", labelText);
    GetPropertyChangedSignal(kLabelText).Connect(*this, [this] {
        const String text = GetProperty<String>(kLabelText).value_or(String());
        // A box built without a label text gets its label here, the first time the property
        // changes.
        if (!label) CreateLabel(text);
        else label->SetText(text);
        Resized();
    });
    (void)AddProperty<Colour>(kLabelColor, "Color", GetColor());
    GetPropertyChangedSignal(kLabelColor).Connect(*this, [this] {
        const checked_value<uint32_t> v = GetProperty<uint32_t>(kLabelColor);
        if (label && v.IsValid()) label->SetColor(v.Value());
    });
    if (hasController) {
        // This holds a controller value, not an item index; SelectDefaultItem subtracts the range
        // minimum before using it.
        defaultIndex = GetController()->GetDefault();
        OnControllerChanged();
        // Runs after the items exist, since SetSelection ignores an index beyond the item count.
        // It replaces the default selection made by OnControllerChanged with the current value.
        OnControllerValueChanged(GetController()->GetValue());
    }
    (void)AddProperty<checked_value<uint32_t>>(kMaxPopupStringWidth, "Checked UInt", checked_value<uint32_t>::Invalid(0));
    GetPropertyChangedSignal(kMaxPopupStringWidth).Connect(*this, [this] {
        // Without a popup the value simply stays in this box's property.
        if (popup != nullptr)
            (void)popup->SetProperty<checked_value<uint32_t>>("Max String Width",
                                                             GetProperty<uint32_t>(kMaxPopupStringWidth));
    });
    (void)AddProperty<bool>(kSelectOnHover, "Bool", false);

    // The popup lives in a top-level host window of its own, made for this canvas.
    popupHost = Native::Platform().CreateHostWindow(GetCanvas(), kPopupHostName, nullptr, nullptr);
    if (popupHost && popupHost->GetFrame() != nullptr) {
        // Held as a plain pointer: the scroll view lives in the popup host's frame and goes when
        // the destructor resets the host.
        popupScrollView = new ScrollView(popupHost->GetFrame(), nullptr, "Popup Scroll View", ScrollView::Layout::Free,
                                         ScrollView::Policy::Never, border);
        popupScrollView->SetFixedSize(30, 30);
        Canvas* canvas = GetCanvas();
        if (popupCreation != PopupCreation::ByCreator && canvas != nullptr && canvas->GetWidgetFactories().comboBoxPopup)
            AttachPopup(canvas->GetWidgetFactories().comboBoxPopup(popupHost.get(), this));
    }
    // Does nothing while there is no popup. A creator that passes ByCreator calls SetPopup later,
    // which makes the same connections.
    ConnectPopup();
    SetGeometry(GetRect().left, GetRect().top, 100, 20);
    // Alt-click reaches the default item through this signal, so other receivers can react to the
    // same request.
    resetRequestSignal.Connect(*this, [this] { SelectDefaultItem(); });
}

ComboBox::~ComboBox() {
    // The label is a sibling that shows this box's tip and calls back on its size: it goes with the box, so
    // neither pointer outlives it.
    if (label) {
        // Cleared before the label is destroyed, so the label holds no pointer to this box while
        // it is torn down.
        label->toolTipSource = nullptr;
        label.reset();
    }
    // The main window's deactivation handler holds a raw popup pointer, so it is cut off before
    // the host takes the popup down.
    mainDeactivationConnection.Disconnect();
    popupHost.reset();
}

// ---- items ------------------------------------------------------------------------------------------------

void ComboBox::SetItems(const std::vector<String>& texts) {
    if (!ItemsConsistent()) return;
    // The caller may pass the list from GetItems(), which is this very vector; the copy is then
    // skipped and only the values and the selection are reset.
    if (&texts != &items) items = texts;
    itemValues.assign(items.size(), std::nullopt);
    // Reset directly and not through a controller write: the controller keeps its value although
    // nothing is selected.
    selection.reset();
    Invalidate();
}

void ComboBox::AddItem(const String& text, std::optional<float> value) {
    if (!ItemsConsistent()) return;
    // The menu's entries must line up with the items, because TrackNativeMenu uses the menu
    // position as the item index.
    if (useNativeMenu && nativeMenu != nullptr) (void)nativeMenu->AppendItem(text);
    items.push_back(text);
    itemValues.push_back(value);
}

void ComboBox::SetItemColors(const std::vector<Colour>& colours) {
    // The count is checked here against the present items only. Items added later make the lists
    // differ, which is why HasItemColors compares them again.
    if (colours.size() == items.size() && &colours != &itemColours) itemColours = colours;
}

// ---- selection --------------------------------------------------------------------------------------------

void ComboBox::SetSelection(std::optional<unsigned> s) {
    // This also ends the loop with the controller: selection is set before SetValue, so a callback
    // reporting the same value finds nothing to do.
    if (s == selection) return;
    if (s) {
        if (*s >= items.size()) return;
        selection = s;
        Controller::EnumParam* controller = GetController();
        // Item 0 stands for the range minimum: with a range of 3 to 7, index 2 writes 5.
        const uint32_t value = controller->GetRange().min + *s;
        if (hasController && controller->GetValue() != value) controller->SetValue(value);
    } else {
        // Clearing leaves the controller's value alone, as no value stands for "nothing selected".
        selection.reset();
    }
    Invalidate();
}

void ComboBox::SelectItemByUser(unsigned index) {
    // A receiver of the signals below that chooses again is ignored here, which prevents endless
    // recursion.
    if (selecting) return;
    // Choosing the item that is already selected returns early in there, yet the signals below are
    // still sent.
    SetSelection(index);
    {
        // Cleared even when a receiver throws, or the box would drop every later choice.
        selecting = true;
        struct Clear {
            bool& flag;
            ~Clear() { flag = false; }
        } clear{selecting};
        userChangeSignal.Emit();
        itemSelectedSignal.Emit(index);
        committedSignal.Emit();
    }
    // Sent after the flag is cleared, so a receiver of the undo text may make a new choice.
    EmitUndoText();
}

std::optional<size_t> ComboBox::GetAccessibleSelection() const {
    if (!selection) return std::nullopt;
    return *selection;
}

bool ComboBox::SelectAccessibleItem(size_t index) {
    // Checked up front because SelectItemByUser drops a nested choice silently, while this caller
    // needs to be told.
    if (selecting || index >= items.size()) return false;
    SelectItemByUser(unsigned(index));
    return true;
}

Connection ComboBox::ConnectAccessibleChange(const Trackable& tracker, std::function<void()> changed) {
    // Reports choices made through SelectItemByUser only; a direct SetSelection call does not emit
    // this signal.
    return userChangeSignal.Connect(tracker, std::move(changed));
}

void ComboBox::SelectDefaultItem() {
    if (!defaultIndex) return;
    // With a range starting at 2 and a default of 4 this gives index 2. A default below the
    // minimum wraps to a huge unsigned number and fails the bounds test that follows.
    const unsigned i = *defaultIndex - GetController()->GetRange().min;
    if (i < items.size() && (!selection || i != *selection)) SelectItemByUser(i);
}

// Callers check ItemsConsistent first, since both lists are indexed together. Each item is tested
// by its value and then by its text before the next one is looked at, so item 0 with the text "5"
// wins over item 1 with the value 5. Both sides were floats before widening, so equal inputs such
// as 0.1 compare equal.
std::optional<unsigned> ComboBox::FindNumber(double number) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (itemValues[i] && double(*itemValues[i]) == number) return unsigned(i);
        if (items[i].IsEmpty()) continue;
        if (const auto parsed = items[i].ToFloat(); parsed && double(*parsed) == number) return unsigned(i);
    }
    return std::nullopt;
}

void ComboBox::SelectByText(const String& text) {
    if (!ItemsConsistent()) return;
    const auto number = text.ToFloat();
    if (!number) return;
    if (const auto match = FindNumber(*number)) {
        SetSelection(match);
        return;
    }
    // The selection has to go first, because GetDisplayText returns the free text only without
    // one.
    SetSelection(std::nullopt);
    freeText = text;
    // Needed even after SetSelection, which returns before repainting if nothing was selected.
    Invalidate();
}

void ComboBox::SelectByNumber(float number) {
    // NaN and infinity are turned away here, so they neither clear the selection nor become free
    // text.
    if (!ItemsConsistent() || !std::isfinite(number)) return;
    if (const auto match = FindNumber(number)) {
        SetSelection(match);
        return;
    }
    SetSelection(std::nullopt);
    // A decimals value of -1 means no fixed number of places is asked for.
    freeText = decimals == -1 ? String::FromDouble(number) : String::FromDouble(number, decimals);
    Invalidate();
}

void ComboBox::SetText(const String& text) {
    // A null and an empty string count as different, so replacing one with the other is still
    // stored.
    if (text == freeText && text.IsNull() == freeText.IsNull()) return;
    freeText = text;
    // With an item selected the free text is hidden, and storing it needs no repaint.
    if (!selection) Invalidate();
}

String ComboBox::GetDisplayText() const {
    if (!selection) return freeText;
    return *selection < items.size() ? items[*selection] : String();
}

void ComboBox::EmitUndoText() {
    const String prefix = GetUndoPrefix();
    // An empty prefix switches undo texts off. With the prefix "Colour" and the item "Red" the
    // signal carries "Colour: Red".
    if (prefix.IsEmpty() || !selection || *selection >= items.size()) return;
    // One pass: a "%2" inside the prefix stays as it is.
    undoTextSignal.Emit(SubstituteArgs("%1: %2", {prefix, items[*selection]}));
}

bool ComboBox::SelectsOnHover() const { return GetProperty<bool>(kSelectOnHover).value_or(false); }

std::optional<String> ComboBox::EditTextInPlace(std::optional<String> startText) {
    if (GetFrame() == nullptr || !inPlaceEditor) return std::nullopt;
    const Rect edit = GetEditRect();
    const Rect r = editable && UI::Width(edit) > 0 && UI::Height(edit) > 0 ? edit : GetLocalRect();
    String text = startText ? *startText : selection && *selection < items.size() ? items[*selection] : String();
    // The editor is given a centre in frame coordinates: a box at frame position (200, 50), 100
    // wide and 20 high, gives (250, 60).
    const Point centre = GetFrameOrigin() + Point{r.left + UI::Width(r) / 2, r.top + UI::Height(r) / 2};
    // The text goes in as the starting value and is read back afterwards as the entry; a false
    // result leaves this method without emitting anything.
    if (!inPlaceEditor(*GetFrame(), centre, text, UI::Width(r), String(""), 0)) return std::nullopt;
    textEnteredSignal.Emit(text);
    return text;
}

void ComboBox::ApplyEntry(const String& entry) {
    // The default limits, 1 and 0, fail this test, so entries are matched as item texts until an
    // owner sets a real range.
    if (numericMaximum >= numericMinimum) {
        const auto number = entry.IsEmpty() ? std::nullopt : entry.ToFloat();
        if (!number) return;  // not a number: nothing changes
        // A number in range is passed on as typed, so without a matching item the user's own
        // spelling becomes the free text. With limits 1 and 10, an entry of 42 is clamped and
        // selects or shows 10.
        if (*number >= numericMinimum && *number <= numericMaximum) SelectByText(entry);
        else SelectByNumber(std::clamp(*number, numericMinimum, numericMaximum));
        committedSignal.Emit();
        return;
    }
    // Compares the whole text; with duplicate items the first one is selected.
    const auto found = std::find(items.begin(), items.end(), entry);
    if (found != items.end()) {
        SetSelection(unsigned(found - items.begin()));
        return;
    }
    SetSelection(std::nullopt);
    SetText(entry);
}

// ---- controller -------------------------------------------------------------------------------------------

void ComboBox::SetController(Controller::EnumParam* controller) {
    // Set before the base call, because OnControllerValueChanged drops any value that arrives
    // while the flag is false.
    hasController = controller != nullptr;
    ParamView<unsigned int>::SetController(controller);
}

void ComboBox::BindControllerFromKeyPath(const String& path) {
    // An empty path leaves the flag as it was.
    if (!path.IsEmpty()) hasController = true;
    ParamView<unsigned int>::BindControllerFromKeyPath(path);
}

// Rebuilds the items from the controller's range, one per value, named by the controller. An empty
// range returns early and keeps the old items.
void ComboBox::OnControllerChanged() {
    Controller::EnumParam* controller = GetController();
    const auto range = controller->GetRange();
    if (range.IsEmpty()) return;
    if (!defaultIndex) defaultIndex = controller->GetDefault();
    defaultConnection = controller->GetDefaultChangedSignal().Connect(*this, [this](const uint32_t& v) { defaultIndex = v; });
    // Items and values are emptied together; otherwise AddItem below would find them inconsistent
    // and add nothing.
    items.clear();
    itemValues.clear();
    selection.reset();
    freeText = String();
    Invalidate();
    // The counter is 64 bits wide so that the loop also ends when the range maximum is the largest
    // 32-bit value.
    for (uint64_t v = range.min; v <= range.max; ++v) AddItem(controller->GetValueName(uint32_t(v)));
    // Directly: the controller is not written back.
    if (const unsigned index = controller->GetDefault() - range.min; index < items.size()) selection = index;
}

void ComboBox::OnControllerValueChanged(unsigned int value) {
    // The fallback controller's values must not move the selection of a box that was given no
    // controller.
    if (!hasController) return;
    const auto range = GetController()->GetRange();
    // A value below the minimum wraps to a huge index, which SetSelection ignores.
    if (!range.IsEmpty()) SetSelection(value - range.min);
}

// ---- label ------------------------------------------------------------------------------------------------

void ComboBox::CreateLabel(const String& text) {
    // Created under the box's parent, which makes it a sibling that can lie outside the box's
    // rectangle.
    label = std::make_unique<Text>(GetFrame(), GetParent(), SubstituteArgs("%1 Label Text", {GetName()}), text);
    // The unique_ptr owns the label; if the parent deleted it as well, it would be freed twice.
    label->ownedByParent = false;
    label->toolTipSource = this;
    // A new text can change the label's size, and the label must then be placed again to keep its
    // distance from the box.
    label->geometrySignal.Connect(*this, [this] { Resized(); });
    if (!IsVisible()) label->Hide();
}

void ComboBox::Resized() {
    // SetPosition below changes the label's geometry, whose signal leads back here; the flag stops
    // that recursion.
    if (!label || placingLabel) return;
    placingLabel = true;
    const Rect& b = GetRect();
    const int32_t w = Width(), h = Height(), lw = label->Width(), lh = label->Height();
    int32_t x = 0, y = 0;
    if (!labelAbove && !labelBelow) {
        // The label's right edge ends labelGap pixels before the box: with the box at 100, a gap
        // of 3 and a label 40 wide, x is 57.
        x = b.left + labelOffset.x - labelGap - lw;
        // Centres vertically, rounding an odd remainder up: a 13-pixel label beside a 20-pixel box
        // starts 4 pixels down.
        y = b.top + labelOffset.y + (h - lh + 1) / 2;
    } else {
        x = b.left + labelOffset.x + (centreLabel ? (w - lw) / 2 : 0);
        // Below wins when both flags are set. Above keeps a fixed distance of 3 pixels and does
        // not use labelGap.
        y = labelBelow ? b.top + h + labelOffset.y : b.top + labelOffset.y - lh - 3;
    }
    label->SetPosition(x, y);
    placingLabel = false;
}

void ComboBox::OnShow() {
    if (label) label->Show();
}

void ComboBox::OnHide() {
    if (label) label->Hide();
}

void ComboBox::ReadBorderColor() {
    // An invalid property value leaves the colour as it was, which is how the constructor's
    // argument survives when nothing overrides it.
    if (const checked_value<uint32_t> v = GetProperty<uint32_t>(kBorderColor); v.IsValid()) borderColour = v.Value();
}

void ComboBox::SetBorderColor(Colour colour) { (void)SetProperty<Colour>(kBorderColor, colour); }

// ---- popup ------------------------------------------------------------------------------------------------

void ComboBox::AttachPopup(ComboBoxPopup* made) {
    // Without a popup host there is no scroll view, and the box then stays without a popup.
    if (made == nullptr || popupScrollView == nullptr) return;
    popup = made;
    popup->SetParent(popupScrollView);
    popup->SetPosition(0, 0);
    popupScrollView->AddWindow(popup, {0, 0}, true);
}

void ComboBox::SetPopup(ComboBoxPopup* made) {
    AttachPopup(made);
    ConnectPopup();
}

void ComboBox::ConnectPopup() {
    if (popup == nullptr) return;
    if (Frame* popupFrame = popup->GetFrame()) popupFrame->paintEnabled = true;
    // Choices made in the popup, by mouse or key, come back to the box through this one signal.
    popup->itemChosenSignal.Connect(*this, [this](unsigned index) { SelectItemByUser(index); });
    if (Native::HostWindowBase* host = AsBase(popupHost.get()))
        host->deactivatedSignal.Connect(*popup, [p = popup] { p->Dismiss(); });
}

Point ComboBox::ToScreen(const Point& local) const {
    const Point origin = GetFrame() != nullptr ? Native::Platform().GetFrameScreenOrigin(*GetFrame()) : Point{};
    // Adds three steps: the frame's place on the screen, the box's place in its frame, and the
    // point in the box.
    return origin + GetFrameOrigin() + local;
}

Point ComboBox::ScreenToPopup(const Point& screen) const {
    // Callers make sure there is a popup before converting.
    Frame* popupFrame = popup->GetFrame();
    const Point origin = popupFrame != nullptr ? Native::Platform().GetFrameScreenOrigin(*popupFrame) : Point{};
    return screen - origin - popup->GetFrameOrigin();
}

void ComboBox::TrackNativeMenu() {
    const auto& entries = nativeMenu->GetItems();
    // Marks are set afresh each time, since the selection may have changed since the menu was last
    // shown.
    for (std::size_t i = 0; i < entries.size(); ++i) nativeMenu->SetItemChecked(i, selection && *selection == i);
    const Point at = ToScreen({0, Height()});
    const std::optional<int32_t> chosen = nativeMenu->Track(GetFrame()->GetNativeWindow(), at);
    // No result or a negative one means nothing was chosen.
    if (!chosen || *chosen < 0) return;
    // Through the popup's signal, as a choice there would go; without a popup straight to the box.
    if (popup != nullptr) popup->EmitItemChosen(unsigned(*chosen));
    else SelectItemByUser(unsigned(*chosen));
}

void ComboBox::OpenPopup(const Point& point, bool byMouse) {
    // Tested before the popup, so the native menu needs neither a popup nor its scroll view.
    // OpenPopup also returns with no capture or drag state set in this case.
    if (!items.empty() && useNativeMenu && nativeMenu != nullptr && GetFrame() != nullptr) {
        TrackNativeMenu();
        return;
    }
    if (items.empty() || popup == nullptr || popupScrollView == nullptr || GetFrame() == nullptr) return;
    Frame* frame = GetFrame();
    Frame* popupFrame = popup->GetFrame();
    const Size preferred = popup->GetPreferredSize();
    popup->SetFixedSize(preferred.width, preferred.height);
    // The popup keeps its full height while the scroll view is capped: a list 400 high under a
    // limit of 150 shows 150 at a time.
    popupScrollView->SetFixedSize(preferred.width, std::min(GetMaxPopupHeight(), preferred.height));

    const Point offset = popup->GetPopupOffset();
    const Point topLeft = popupPosition.value_or(ToScreen(offset));
    Rect r = Rect::FromXYWH(topLeft.x, topLeft.y, popupScrollView->Width(), popupScrollView->Height());
    if (!popupPlacementUnconstrained) {
        // Near the work area's bottom the popup opens above the box: its last row on the box's top row.
        const Rect workArea = GetMonitorWorkArea(r);
        // Moves up by the popup's height plus the box's. With the work area ending at 1000, a
        // popup from 990 to 1140 over a box 20 high moves up 170, to 820 to 970.
        if (r.bottom > workArea.bottom - 1) r = Offset(r, {0, -(UI::Height(r) + Height())});
        // Comes after the flip, so that a popup too tall for the space above is still brought back
        // into the work area.
        r = ClampRectToWorkArea(r);
    }
    if (popupScrollView->GetContentSize() != preferred) popupScrollView->SetContentSize(preferred.width, preferred.height);
    popup->SetHoverIndex(selection);
    // Hovering will change the selection in this mode, so the index from before opening is kept.
    if (SelectsOnHover() && selection) restoreIndex = selection;
    popup->MarkOpen();

    if (popupHost->GetNativeWindow() != nullptr) {
        // The native window survives from an earlier opening, so moving it is enough; the creation
        // options and design set-up below run only for a new one.
        popupHost->SetGeometry(r.left, r.top, UI::Width(r), UI::Height(r));
    } else {
        Native::HostWindowOptions options;
        options.popup = true;
        // Top-level and owned by the box's window: on X11 an override-redirect window that is never active.
        popupHost->Open(frame->GetNativeWindow(), nullptr, SubstituteArgs("%1 Popup", {GetName()}), r, true, options,
                        !popupPlacementUnconstrained);
        Native::Platform().PreparePopupWindow(*popupHost);
        // Live design follows the canvas's toggle, which the popup's frame shares with the box's; a tool
        // window's popup is no more designed than the tool window (designing it would hold the tools).
        if (popupFrame != nullptr && frame->toolFrame) {
            popupFrame->toolFrame = true;
            popupFrame->GetDesign().suppressed = true;
        }
        if (popupFrame != nullptr) popupFrame->GetDesign().UpdateActiveState();
    }
    if (popupFrame != nullptr) {
        popupFrame->FocusNativeWindow();
        popupFrame->SetFocus(popup);
    }
    popup->OnOpened();
    OnPopupOpened();
    popupHost->BringToFront(true, true);
    if (Native::HostWindowBase* mainHost = AsBase(frame->GetHostWindow()))
        mainDeactivationConnection = mainHost->deactivatedSignal.Connect(*popup, [p = popup] { p->Dismiss(); });
    // After a press the box must keep receiving the moves, so that one drag can run from the box
    // into the list. Opened by key there is no release to wait for, and the popup takes the mouse
    // at once.
    if (byMouse) frame->CaptureMouse(this);
    else if (popupFrame != nullptr) popupFrame->CaptureMouse(popup);
    pressPoint = point;
    // Stays empty for a keyboard opening, which makes MouseMove ignore the pointer.
    dragStart = byMouse ? std::optional<Point>(point) : std::nullopt;
    releaseChooses = false;
    hoverTracking = false;
    pressedByMouse = byMouse;
    Invalidate();
}

bool ComboBox::HoldsCapture() const { return GetFrame() != nullptr && GetFrame()->GetCaptureWindow() == this; }

// ---- input ------------------------------------------------------------------------------------------------

bool ComboBox::MouseDown(const Point& p, unsigned) {
    // The checks run in order of priority: Alt requests the default, then a press in the edit area
    // starts text entry, then the popup is closed or opened.
    if (takeFocusOnClick && GetFrame() != nullptr) GetFrame()->SetFocus(this);
    if (Native::Platform().IsAltKeyDown()) {
        resetRequestSignal.Emit();
        return true;
    }
    if (editable && Contains(GetEditRect(), p)) {
        // A cancelled entry returns none and changes nothing; the press counts as handled either
        // way.
        if (const auto entry = EditTextInPlace(GetDisplayText())) ApplyEntry(*entry);
        return true;
    }
    if (popup == nullptr) return true;
    if (popup->IsOpen()) {
        // A second press on the box while the list is open closes it.
        popup->Dismiss();
        return true;
    }
    // This very press closed the popup (its host lost the activation): do not open it again.
    if (const Native::HostWindowBase* host = AsBase(popupHost.get()); host != nullptr && host->IsCloseRequestPending())
        return true;
    if (!items.empty()) OpenPopup(p, true);
    return true;
}

bool ComboBox::MouseMove(const Point& p, unsigned modifiers) {
    // Only a drag that began with a press on this box is followed; once the button is released the
    // popup handles its own moves.
    if (!HoldsCapture() || popup == nullptr || !popup->IsOpen() || !dragStart) return false;
    const Point screen = ToScreen(p);
    Frame* popupFrame = popup->GetFrame();
    if (popupFrame == nullptr) return true;
    const Point hostOrigin = Native::Platform().GetFrameScreenOrigin(*popupFrame);
    // Moves outside the popup's frame are consumed without being passed on, so the popup sees only
    // points within it.
    if (!Contains(Offset(popupFrame->GetFrameRect(), hostOrigin), screen)) return true;
    const Point inPopup = ScreenToPopup(screen);
    // Measured from the press in box coordinates: from (10, 10), moving to (12, 12) is about 2.8
    // and does not count, while (13, 10) is exactly 3 and does. Once set, the flag stays set until
    // the release, even if the pointer moves back.
    if (Contains(popup->GetLocalRect(), inPopup) && Distance(*dragStart, p) >= kDragChoosesAt) {
        releaseChooses = true;
        hoverTracking = true;
    }
    return popup->MouseMove(inPopup, modifiers);
}

bool ComboBox::MouseUp(const Point& p, unsigned) {
    if (!HoldsCapture()) return false;
    // A plain click never sets the flag, so its release leaves the list open for a second click.
    // The choice is made before the drag state is reset.
    if (releaseChooses.value_or(false) && popup != nullptr && popup->IsOpen()) popup->ChooseAt(ScreenToPopup(ToScreen(p)));
    pressedByMouse = false;
    dragStart.reset();
    releaseChooses = false;
    // Released before the popup captures below; the popup is asked again whether it is open, since
    // the choice above may have closed it.
    GetFrame()->ReleaseMouse();
    Invalidate();
    // The popup stays open: from now on it takes the presses, and one outside it dismisses it.
    if (popup != nullptr && popup->IsOpen() && popup->GetFrame() != nullptr) popup->GetFrame()->CaptureMouse(popup);
    return true;
}

// With 5 entries, forward from 4 gives 0 and backward from 0 gives 4.
std::optional<unsigned> WrapStep(std::optional<unsigned> from, unsigned count, bool forward) noexcept {
    if (count == 0) return std::nullopt;
    if (!from) return 0u;
    // Adding count before subtracting 1 keeps the unsigned sum from dropping below zero when
    // stepping back from 0.
    const unsigned next = forward ? (*from + 1) % count : (*from + count - 1) % count;
    return next == *from ? std::nullopt : std::optional<unsigned>(next);
}

void ComboBox::TimerFired(uint32_t id) {
    if (!hoverTimerId || *hoverTimerId != id || !editable || GetFrame() == nullptr) return;
    // The pointer is polled on each tick, so the cursor shape also follows when no mouse message
    // reaches the box.
    const Point p = Native::Platform().GetCursorPosInFrame(*GetFrame()) - GetFrameOrigin();
    if (Contains(GetEditRect(), p)) SetCursor(CursorSpec(Cursor::CursorShape::IBeam), false);
    else ResetCursor();
}

void ComboBox::StepSelection(bool forward) {
    // Goes the user's route, so every step emits the same signals and undo text as a choice in the
    // list.
    if (const auto next = WrapStep(selection, unsigned(items.size()), forward)) SelectItemByUser(*next);
}

bool ComboBox::KeyDown(unsigned key, unsigned modifiers, bool repeat) {
    // The open popup owns the keys. Where its host window cannot take the keyboard (an override-redirect
    // window on X11 is never active), they still arrive here: hand them on.
    if (popup != nullptr && popup->IsOpen()) return popup->KeyDown(key, modifiers, repeat);
    const bool opens = (OpensOnUpDownKeys() && (key == kUp || key == kDown)) ||
                       (OpensOnLeftRightKeys() && (key == kLeft || key == kRight));
    // Keypad Enter opens without conditions, the main Enter only with enterOpens. The key counts
    // as handled even when there are no items to show.
    if (key == Key::kKeypadEnter || (key == kEnter && enterOpens) || opens) {
        if (!items.empty() && GetFrame() != nullptr)
            OpenPopup(Native::Platform().GetCursorPosInFrame(*GetFrame()) - GetFrameOrigin(), false);
        return true;
    }
    // Arrow keys that do not open the popup step through the items: up and left go back, down and
    // right go forward.
    if (key != kUp && key != kLeft && key != kDown && key != kRight) return false;
    if (!items.empty()) StepSelection(key == kDown || key == kRight);
    return true;
}

// ---- look -------------------------------------------------------------------------------------------------

Font* ComboBox::GetFontObject() const {
    Canvas* canvas = GetCanvas();
    return canvas != nullptr ? canvas->GetFont(fontId) : nullptr;
}

float ComboBox::DisplayScale() const {
    // Falls back to 1 while the box has no frame or no host window to ask.
    return GetFrame() != nullptr && GetFrame()->GetHostWindow() != nullptr ? GetFrame()->GetHostWindow()->GetDisplayScale()
                                                                            : 1.0f;
}

int32_t ComboBox::GetPreferredWidth() {
    Font* font = GetFontObject();
    if (items.empty() || font == nullptr) return 0;
    int32_t widest = 0;
    for (const String& item : items) widest = std::max(widest, font->GetStringWidth(item, DisplayScale()));
    // The inset is counted on both sides: a widest text of 60 with the default inset of 4 gives
    // 68.
    return widest + 2 * textInset;
}

void ComboBox::Draw(DrawContext& dc) {
    const int32_t w = Width(), h = Height();
    // The border's opacity is taken from the colour's top byte, so 0xFF888888 draws it fully
    // opaque.
    dc.FillRect(Rect::FromXYWH(0, 0, w, h), 0, borderColour, uint8_t(borderColour >> 24));
    if (selection && *selection >= items.size()) return;
    const String text = GetDisplayText();
    Font* font = GetFontObject();
    if (font == nullptr || text.IsEmpty()) return;
    // Centring uses the width at the drawing scale: a text 40 wide in a box of 100 starts at 30.
    const int32_t x = centreText ? w / 2 - font->GetStringWidth(text, dc.GetScale()) / 2 : textInset;
    // A 14-pixel line in a 20-pixel box starts at 3, shifted by textOffsetY.
    const int32_t y = (h - font->GetLineHeight()) / 2 + textOffsetY;
    dc.DrawText(*font, {x, y}, text, GetColor(), GetEffectiveAlpha());
}

}  // namespace UI
