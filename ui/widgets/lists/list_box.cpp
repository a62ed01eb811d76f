/*
 * Keeps a scrolling column of rows and turns mouse, wheel and key input into selection changes and
 * signals. Rows sit at the same index in items and in the scroll view; ItemAt finds an index in
 * the one and the handlers use it in the other. A press or key goes through SelectIndex or
 * MarkRange, which update selection and the rows' selected flags, then through ScrollToItem, and
 * SelectionChanged is emitted after that. In multiple selection the flags tell which rows are
 * marked, selection is the row last acted on, and anchor is the fixed end of a Shift range.
 * Properties are copied into members and pushed to the existing rows, and AddItem gives new rows
 * the same values.
 */
#include "ui/widgets/lists/list_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/native/host_window.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/draw/image.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/text_template.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace UI {

namespace {

// Properties are registered and looked up by these exact strings, so renaming one also cuts off
// the values that layout files hold under the old name.
const char* const kIconOnLeft = "Icon On Left";
const char* const kHighlightIcon = "Highlight Icon";
const char* const kCellHeight = "Cell Height";
const char* const kCellMargin = "Cell Margin";
const char* const kCellLeftMargin = "Cell Left Margin";
const char* const kCellRadius = "Cell Round Rect Raidus";  // the name layout files carry
const char* const kBorderColor = "Border Color";
const char* const kDividerColor = "Divider Color";
const char* const kFont = "Font";
const char* const kDisabledItemAlpha = "Disabled Item Alpha";

constexpr unsigned kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26,
                   kRight = 0x27, kDown = 0x28;
constexpr Modifiers kCtrlShift = ModifierFlag::Ctrl | ModifierFlag::Shift;
// A double click with any of these held counts as a second press of a multiple-selection gesture.
constexpr unsigned kGestureMask = 0x38;
// Wheel deltas count 120 to a notch, so 240 is reported as 2.0 and -60 as -0.5.
constexpr float kWheelNotch = 120.0f;

// A row is never less than a pixel high, whatever "Cell Height" a layout file sets.
int32_t RowHeight(int32_t cellHeight) { return std::max(1, cellHeight); }

}  // namespace

ListBox::ListBox(Frame* frame, Window* parent, String name, std::optional<Colour> textColour,
                 std::optional<Colour> selectedTextColour, std::optional<Colour> hoverBackgroundColour,
                 std::optional<Colour> selectedBackgroundColour, std::optional<Colour>, std::optional<Colour>,
                 std::optional<Colour> backgroundColour, std::optional<Colour> hoverTextColour,
                 std::optional<unsigned> elideMode)
    : Window(frame, parent, std::move(name)), elideMode(elideMode) {
    // The layout files save the list with its geometry and properties; its rows are the owner's to rebuild.
    layoutSaveMode = LayoutSaveMode::Save;
    // The order here differs from the parameter order: the hover text colour comes before the
    // selected background. All six have the same type, so a mix-up would compile.
    rowColours = {textColour, selectedTextColour, hoverBackgroundColour, hoverTextColour, selectedBackgroundColour,
                  backgroundColour};
    scrollView = new ScrollView(frame, this, "Scroll View", ScrollView::Layout::Vertical, ScrollView::Policy::Never);
    // Ctrl+Shift with the wheel is the rows' own gesture (ItemWheel), not a scroll.
    scrollView->ignoreCtrlShiftWheel = true;
    SetSize(200, 250);
    RegisterProperties();
}

ListBox::~ListBox() {
    // Rows are not owned by the scroll view; they leave it as the last references go.
    items.clear();
}

// Falls back to 1.0 while the list has no frame or the frame has no host window, so text can still
// be measured.
float ListBox::HostScale() const {
    const Frame* frame = GetFrame();
    return frame != nullptr && frame->GetHostWindow() != nullptr ? frame->GetHostWindow()->GetDisplayScale() : 1.0f;
}

void ListBox::SetRowAlpha(ListBoxItem& row, unsigned alpha) {
    // Only the low 8 bits count, and a row already at that alpha is not repainted, which keeps
    // loops over all rows cheap.
    if (row.GetOwnAlpha() == uint8_t(alpha)) return;
    row.SetAlpha(uint8_t(alpha));
    row.Invalidate();
}

// ---- properties -------------------------------------------------------------------------------------------

void ListBox::RegisterProperties() {
    // The handlers below keep their own copy of this helper. It captures nothing but this, so it
    // stays usable after RegisterProperties returns.
    const auto each = [this](auto&& fn) {
        for (const auto& row : items) fn(*row);
    };
    (void)AddProperty<bool>(kIconOnLeft, "Bool", iconOnLeft);
    GetPropertyChangedSignal(kIconOnLeft).Connect(*this, [this, each] {
        iconOnLeft = GetProperty<bool>(kIconOnLeft).value_or(false);
        each([this](ListBoxItem& row) { row.iconOnLeft = iconOnLeft; row.Invalidate(); });
    });
    (void)AddProperty<bool>(kHighlightIcon, "Bool", highlightIcon);
    GetPropertyChangedSignal(kHighlightIcon).Connect(*this, [this, each] {
        highlightIcon = GetProperty<bool>(kHighlightIcon).value_or(true);
        each([this](ListBoxItem& row) { row.highlightIcon = highlightIcon; row.Invalidate(); });
    });
    (void)AddProperty<int32_t>(kCellHeight, "Int", cellHeight);
    GetPropertyChangedSignal(kCellHeight).Connect(*this, [this, each] {
        cellHeight = GetProperty<int32_t>(kCellHeight).value_or(kDefaultCellHeight);
        // cellHeight keeps the value as set, and RowHeight clamps it where it is used: a setting
        // of 0 gives rows 1 pixel high. The scroll view is laid out again afterwards because the
        // rows' heights have changed.
        each([this](ListBoxItem& row) { row.SetHeight(RowHeight(cellHeight)); });
        scrollView->UpdateLayout();
    });
    (void)AddProperty<int32_t>(kCellMargin, "Int", cellMargin);
    GetPropertyChangedSignal(kCellMargin).Connect(*this, [this, each] {
        cellMargin = GetProperty<int32_t>(kCellMargin).value_or(0);
        each([this](ListBoxItem& row) { row.cellMargin = cellMargin; row.Invalidate(); });
    });
    (void)AddProperty<int32_t>(kCellLeftMargin, "Int", 4);
    GetPropertyChangedSignal(kCellLeftMargin).Connect(*this, [this, each] {
        const int32_t margin = GetProperty<int32_t>(kCellLeftMargin).value_or(4);
        each([margin](ListBoxItem& row) { row.leftMargin = margin; });
    });
    (void)AddProperty<unsigned>(kCellRadius, "UInt", 0u);
    GetPropertyChangedSignal(kCellRadius).Connect(*this, [this, each] {
        const unsigned radius = GetProperty<unsigned>(kCellRadius).Value();
        each([radius](ListBoxItem& row) { row.cornerRadius = radius; });
    });
    // Without a border colour the property shows the list's own colour. Registering it does not
    // set borderColour, so Draw paints no border on account of this default.
    const Colour lineDefault = borderColour.value_or(GetColor());
    (void)AddProperty<Colour>(kBorderColor, "Color", lineDefault);
    GetPropertyChangedSignal(kBorderColor).Connect(*this, [this] {
        const checked_value<Colour> v = GetProperty<Colour>(kBorderColor);
        borderColour = v.IsValid() ? std::optional<Colour>(v.Value()) : std::nullopt;
        Invalidate();
    });
    // The member stays unset until the property changes: no divider lines by default.
    (void)AddProperty<Colour>(kDividerColor, "Color", lineDefault);
    GetPropertyChangedSignal(kDividerColor).Connect(*this, [this, each] {
        const checked_value<Colour> v = GetProperty<Colour>(kDividerColor);
        dividerColour = v.IsValid() ? std::optional<Colour>(v.Value()) : std::nullopt;
        each([this](ListBoxItem& row) { row.dividerColour = dividerColour; row.Invalidate(); });
    });
    (void)AddProperty<unsigned>(kFont, "Font", fontId);
    GetPropertyChangedSignal(kFont).Connect(*this, [this, each] {
        fontId = GetProperty<unsigned>(kFont).Value();
        each([this](ListBoxItem& row) { row.fontId = fontId; row.Invalidate(); });
    });
    (void)AddProperty<unsigned>(kDisabledItemAlpha, "UInt", disabledItemAlpha);
    GetPropertyChangedSignal(kDisabledItemAlpha).Connect(*this, [this] {
        disabledItemAlpha = GetProperty<unsigned>(kDisabledItemAlpha).Value();
        for (std::size_t i = 0; i < items.size(); ++i) {
            ListBoxItem& row = *items[i];
            row.disabledAlpha = disabledItemAlpha;
            // A row takes this alpha for either of two reasons: it is disabled, or it follows the
            // selection while dimAfterSelection is on. With row 2 of 5 selected, rows 3 and 4 are
            // dimmed. The remaining rows keep the alpha they have.
            const bool dimmed = dimAfterSelection && selection.IsValid() && i > selection.Value();
            if (!row.IsEnabled() || dimmed) SetRowAlpha(row, disabledItemAlpha);
        }
    });
}

// ---- rows -------------------------------------------------------------------------------------------------

std::shared_ptr<ListBoxItem> ListBox::AddItem(const String& text, std::shared_ptr<Image> icon,
                                              checked_value<unsigned> position) {
    const unsigned n = unsigned(items.size());
    // A position past the end appends, as does an invalid one.
    const unsigned at = position.IsValid() ? std::min(position.Value(), n) : n;
    // The selection stays with its row, not its number: with row 3 selected, inserting at 1 makes
    // it 4, while inserting at 4 leaves it at 3.
    if (selection.IsValid() && selection.Value() >= at) selection = selection.Value() + 1;

    // The number in the window's name is the row count before the insertion, not the row's
    // position.
    auto row = std::make_shared<ListBoxItem>(GetFrame(), scrollView, SubstituteArgs("ListBoxItem %1", {String::FromInt(int32_t(n))}),
                                             text, fontId, std::move(icon), RowHeight(cellHeight), rowColours,
                                             cellMargin, elideMode);
    Canvas* canvas = GetCanvas();
    // Text wider than the scroll view gets itself as tool-tip. The width is compared once, at
    // adding, so resizing the list later does not revisit it.
    if (Font* font = canvas != nullptr ? canvas->GetFont(row->fontId) : nullptr)
        if (font->GetStringWidth(text, HostScale()) > scrollView->Width()) row->SetToolTip(text);
    row->iconOnLeft = iconOnLeft;
    row->Invalidate();
    row->highlightIcon = highlightIcon;
    row->Invalidate();
    row->dividerColour = dividerColour;
    row->Invalidate();
    row->leftMargin = GetProperty<int32_t>(kCellLeftMargin).value_or(4);
    row->cornerRadius = GetProperty<unsigned>(kCellRadius).Value();
    row->disabledAlpha = disabledItemAlpha;

    items.insert(items.begin() + at, row);
    // Rows keep the enabled state they were added with; later changes of the list leave them alone.
    row->SetEnabled(IsEnabled());
    SetRowAlpha(*row, IsEnabled() ? 255u : row->disabledAlpha);
    // Must use the same index as the insertion into items above; otherwise ItemAt would report a
    // different row from the one that was hit.
    scrollView->InsertWindow(at, row.get());
    Invalidate();
    return row;
}

// Makes this the only selected row and scrolls to it; an index past the end is ignored. It emits
// nothing and leaves anchor alone, so callers that need either do it themselves.
void ListBox::SelectIndex(unsigned index) {
    if (index >= items.size()) return;
    selection = index;
    scrollView->ScrollToWindow(items[index].get());
    Invalidate();
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->selected = i == index;
    // Dimming follows the selection: choosing row 1 of 4 puts rows 0 and 1 at 255 and rows 2 and 3
    // at the disabled alpha.
    if (dimAfterSelection)
        for (std::size_t i = 0; i < items.size(); ++i) SetRowAlpha(*items[i], i > index ? disabledItemAlpha & 0xFFu : 255u);
    Invalidate();
}

void ListBox::ScrollToItem(checked_value<unsigned> index) {
    if (items.empty()) return;
    // An invalid index means the current selection; with no selection either, nothing scrolls.
    const checked_value<unsigned> row = index.IsValid() ? index : selection;
    if (!row.IsValid() || row.Value() >= items.size()) return;
    scrollView->ScrollToWindow(items[row.Value()].get());
    Invalidate();
}

checked_value<unsigned> ListBox::ItemAt(const Point& p) const {
    // Rows live inside the scrolled view, so the point is moved from list to frame coordinates and
    // compared with the rows' frame rectangles. Hidden rows are passed over, and a point on no row
    // gives an invalid value.
    const Point frame = p + GetFrameOrigin();
    const auto& shown = scrollView->GetItems();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Window* w = shown[i].window;
        if (w != nullptr && w->IsVisible() && Contains(w->GetFrameRect(), frame)) return unsigned(i);
    }
    return checked_value<unsigned>();
}

checked_value<unsigned> ListBox::FindItemByText(const String& text) const {
    // Among rows with equal text the first one is found.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i]->text.Utf8() == text.Utf8()) return unsigned(i);
    return checked_value<unsigned>();
}

String ListBox::GetItemText(unsigned index) const {
    // The empty result for a bad index looks the same as a row with empty text, so callers that
    // care must check the index first.
    if (index >= items.size()) return String("");
    return items[index]->text;
}

bool ListBox::ClickItem(unsigned index) {
    // An accessibility action may name a row that has gone meanwhile.
    if (index >= items.size()) return false;
    const Rect r = items[index]->GetFrameRect();
    // Edges are inclusive, so a row from 10 to 19 is 10 wide with its centre at 15. MouseDown
    // expects list coordinates, hence the frame origin is taken off.
    const Point centre = Point{r.left + (r.right - r.left + 1) / 2, r.top + (r.bottom - r.top + 1) / 2} - GetFrameOrigin();
    (void)MouseDown(centre, 0);
    // The click runs through the normal handlers, so focus, held modifier keys and signals act as
    // for a real one. A true result means that the row existed, not that the selection changed.
    return MouseUp(centre, 0);
}

// ---- accessibility ----------------------------------------------------------------------------------------

std::vector<String> ListBox::GetAccessibleItems() const {
    std::vector<String> texts;
    texts.reserve(items.size());
    for (const auto& row : items) texts.push_back(row->text);
    return texts;
}

std::optional<size_t> ListBox::GetAccessibleSelection() const {
    // Reports one row even when several are marked; IsItemSelected reads the flag of each row
    // instead.
    if (!selection.IsValid()) return std::nullopt;
    return selection.Value();
}

bool ListBox::IsItemSelected(size_t index) const { return index < items.size() && items[index]->selected; }

Rect ListBox::GetItemFrameRect(size_t index) const {
    // With inclusive edges, right = left - 1 is an empty rectangle: -1 - 0 + 1 = 0 wide.
    if (index >= items.size()) return {0, -1, 0, -1};
    return items[index]->GetFrameRect();
}

// ---- input ------------------------------------------------------------------------------------------------

void ListBox::MarkRange(unsigned to) {
    // The anchor stays put and only the other end moves: with anchor 4, going to 7 marks 4 to 7,
    // and going on to 2 marks 2 to 4 and clears 5 to 7.
    const unsigned lo = std::min(anchor, to), hi = std::max(anchor, to);
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->selected = i >= lo && i <= hi;
    selection = to;
}

bool ListBox::MouseDown(const Point& p, unsigned) {
    if (items.empty()) return false;
    Frame* frame = GetFrame();
    // Focus is taken before anything else is decided, so a press on empty space or with selection
    // disabled still focuses the list.
    if (focusOnClick && frame != nullptr && IsVisible() && IsEnabled()) frame->SetFocus(this);
    auto& platform = Native::Platform();
    const bool ctrl = platform.IsControlKeyDown(), shift = platform.IsShiftKeyDown(), alt = platform.IsAltKeyDown();
    // The Shift and Alt signals, when switched on, replace selection for that press. They come
    // before the selectionDisabled test and so work in lists that do not select.
    if (shiftClickSignal && shift) {
        ShiftClicked.Emit();
        return true;
    }
    if (altClickSignal && alt) {
        AltClicked.Emit();
        return true;
    }
    if (selectionDisabled) return true;

    const checked_value<unsigned> h = ItemAt(p);
    if (h.IsValid() && iconOnLeft) {
        const ListBoxItem& row = *items[h.Value()];
        // The icon area is the icon with a margin on both sides: 16 wide with margin 4 gives 24,
        // so x offsets 0 to 23 emit IconClicked and leave the selection as it is. A row without an
        // icon has no such area.
        const int32_t iconArea = row.icon ? row.GetIconWidth() + 2 * row.leftMargin : 0;
        if (p.x - scrollView->GetRect().left < iconArea) {
            IconClicked.Emit(h.Value());
            return true;
        }
    }
    bool changed = false;
    // Ctrl toggles one row and moves selection and anchor to it, even when the toggle switches the
    // row off; a later Shift press then extends from there.
    if (multipleSelection && ctrl) {
        if (h.IsValid()) {
            ListBoxItem& row = *items[h.Value()];
            row.selected = !row.selected;
            selection = h;
            anchor = h.Value();
            changed = true;
        }
    } else if (multipleSelection && shift) {
        if (h.IsValid()) {
            MarkRange(h.Value());
            changed = true;
        }
    } else if (h.IsValid() && !(selection.IsValid() && !reselectEmits && h == selection)) {
        // A press on the row already selected gets here only with reselectEmits on; it is reported
        // again without redoing the selection.
        if (h != selection) {
            SelectIndex(h.Value());
            anchor = h.Value();
        }
        changed = true;
    }
    if (changed) {
        ScrollToItem();
        // Emitted once selection, anchor and row flags are all up to date, so handlers see the
        // final state.
        SelectionChanged.Emit(selection);
    }
    Invalidate();
    return true;
}

bool ListBox::MouseUp(const Point&, unsigned) {
    // The mouse is released only if this list holds the capture, so a capture held by another
    // window is left alone.
    if (Frame* frame = GetFrame(); frame != nullptr && frame->GetCaptureWindow() == this) frame->ReleaseMouse();
    Invalidate();
    return true;
}

bool ListBox::MouseDoubleClick(const Point& p, unsigned modifiers) {
    if (selectionDisabled) return true;
    const checked_value<unsigned> h = ItemAt(p);
    // With a gesture modifier in multiple selection, with the signal off, or away from any row,
    // the second press counts as an ordinary one, so fast clicking still selects.
    if ((multipleSelection && (modifiers & kGestureMask) != 0) || !doubleClickSignal || !h.IsValid())
        return MouseDown(p, modifiers);
    // A double click on the row's accessory window is returned as unhandled and emits nothing.
    if (const Window* accessory = items[h.Value()]->accessory;
        accessory != nullptr && Contains(accessory->GetFrameRect(), p + GetFrameOrigin()))
        return false;
    ItemDoubleClicked.Emit(h.Value());
    return true;
}

void ListBox::EmitWheel(const Point& p, float notches, unsigned) {
    // A wheel turn over empty space emits nothing, though both wheel handlers still report it as
    // handled.
    if (const checked_value<unsigned> h = ItemAt(p); h.IsValid()) ItemWheel.Emit(h.Value(), notches);
}

bool ListBox::MouseWheel(const Point& p, int delta, unsigned modifiers) {
    if (!wheelSignal || !Modifiers::FromBits(modifiers).Has(kCtrlShift)) return false;
    EmitWheel(p, float(delta) / kWheelNotch, modifiers);
    return true;
}

bool ListBox::MouseWheelPrecise(const Point& p, float dx, float dy, unsigned modifiers) {
    // Purely horizontal movement is left unhandled, as ItemWheel carries only vertical notches.
    if (dy == 0 && dx != 0) return false;
    if (!wheelSignal || !Modifiers::FromBits(modifiers).Has(kCtrlShift)) return false;
    EmitWheel(p, dy / kWheelNotch, modifiers);
    return true;
}

bool ListBox::KeyDown(unsigned key, unsigned, bool) {
    if (items.empty()) return false;
    // A "Cell Height" of 0 from a layout file must not divide by zero.
    const int32_t ch = std::max(1, cellHeight);
    const int32_t count = int32_t(items.size());
    const int32_t offset = scrollView->GetScrollPosition().y;
    int32_t a = 0;
    switch (key) {
        // The step a is counted in rows. A list 250 high with rows of 20 moves 12 rows a page.
        case kPageUp: a = -(Height() / ch); break;
        case kPageDown: a = Height() / ch; break;
        case kEnd:
            // From row 3 of 10, End steps 10 - 3 - 1 = 6 to row 9. Without a selection the step
            // comes from the scroll offset, which serves lists that only scroll.
            a = selection.IsValid() ? count - int32_t(selection.Value()) - 1
                                    : (scrollView->GetContentSize().height - offset) / ch;
            break;
        case kHome: a = selection.IsValid() ? -int32_t(selection.Value()) : -(offset / ch); break;
        case kLeft:
        case kRight:
            // With this signal on, Left and Right are reported, true meaning Left, and neither
            // selects nor scrolls.
            if (leftRightSignal) {
                LeftRightKey.Emit(key == kLeft);
                return true;
            }
            a = key == kLeft ? -1 : 1;
            break;
        case kUp: a = -1; break;
        case kDown: a = 1; break;
        default: return false;
    }
    const checked_value<unsigned> before = selection;
    if (selectionDisabled) {
        const Point at = scrollView->GetScrollPosition();
        scrollView->SetScrollPosition(at.x, at.y + a * ch);
    } else if (selection.IsValid()) {
        // Clamped while still signed, so that a step above row 0 does not wrap to a huge index:
        // row 1 with a step of -12 ends at 0.
        const unsigned d = unsigned(std::clamp(int32_t(selection.Value()) + a, 0, count - 1));
        if (multipleSelection && Native::Platform().IsShiftKeyDown()) MarkRange(d);
        else {
            SelectIndex(d);
            anchor = selection.Value();
        }
    } else {
        // With nothing selected yet, any navigation key selects the first row, whatever its step.
        SelectIndex(0);
    }
    ScrollToItem();
    if (selection != before) {
        SelectionChanged.Emit(selection);
        // KeyStep carries the step asked for, not the distance moved: the -12 above is sent even
        // if the selection moved one row. At either end, where the selection stays, neither signal
        // goes out, but the key still counts as handled.
        KeyStep.Emit(a);
    }
    Invalidate();
    return true;
}

// ---- look -------------------------------------------------------------------------------------------------

void ListBox::Resized() {
    if (scrollView == nullptr) return;
    const Rect r = GetScrollViewRect();
    // The rectangle's edges are inclusive, so width and height each need the + 1.
    scrollView->SetGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

void ListBox::Draw(DrawContext& dc) {
    const uint8_t alpha = GetEffectiveAlpha();
    dc.FillRect(GetLocalRect(), 1, GetColor() | 0xFF000000u, alpha);
    Window::Draw(dc);
    // Painted after the children so that the rows cannot cover the border.
    if (borderColour) dc.FillRect(GetLocalRect(), 0, *borderColour | 0xFF000000u, alpha);
}

}  // namespace UI
