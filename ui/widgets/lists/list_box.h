#pragma once

// A vertical list of one-line rows (ListBoxItem) in a scroll view, with single or multiple selection by mouse
// and keys. The owner fills it, sets the behaviour flags and row colours directly and listens to the signals;
// the list never removes rows itself. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "properties/checked_value.h"
#include "ui/native/a11y/accessible_widget.h"
#include "ui/core/window/window.h"
#include "ui/widgets/lists/list_box_item.h"
#include "vnbase/util/signal.h"

namespace UI {

class ScrollView;

class ListBox : public Window, public Native::AccessibleWidget {
public:
    static constexpr int32_t kDefaultCellHeight = 18;

    /// The seven colours go to the row colours; the list is 200 x 250 at its given position.
    ListBox(Frame* frame, Window* parent, String name, std::optional<Colour> textColour = {},
            std::optional<Colour> selectedTextColour = {}, std::optional<Colour> hoverBackgroundColour = {},
            std::optional<Colour> selectedBackgroundColour = {}, std::optional<Colour> unused1 = {},
            std::optional<Colour> unused2 = {}, std::optional<Colour> backgroundColour = {},
            std::optional<Colour> hoverTextColour = {}, std::optional<unsigned> elideMode = {});
    ~ListBox() override;

    // ---- rows -------------------------------------------------------------------------------------------
    /// Inserts at the position (the end when invalid or past it); a selection at or after it moves down.
    std::shared_ptr<ListBoxItem> AddItem(const String& text, std::shared_ptr<Image> icon = {},
                                         checked_value<unsigned> position = checked_value<unsigned>());
    /// Out of range does nothing. Emits nothing.
    void SelectIndex(unsigned index);
    /// The given row, else the selection; out of range does nothing.
    void ScrollToItem(checked_value<unsigned> index = checked_value<unsigned>());
    /// The row under a point in the list's coordinates (edges included).
    [[nodiscard]] checked_value<unsigned> ItemAt(const Point& p) const;
    [[nodiscard]] checked_value<unsigned> FindItemByText(const String& text) const;
    /// An empty text out of range.
    [[nodiscard]] String GetItemText(unsigned index) const;
    /// A press and release at the row's centre; false for an index naming no row.
    virtual bool ClickItem(unsigned index);
    [[nodiscard]] virtual Rect GetScrollViewRect() { return GetLocalRect(); }
    [[nodiscard]] ScrollView* GetScrollView() const noexcept { return scrollView; }
    // Live design takes the list whole, never its scroll view or rows.
    [[nodiscard]] bool IsDesignable() const override { return true; }

    // ---- accessibility ----------------------------------------------------------------------------------
    [[nodiscard]] Native::AccessibleKind GetAccessibleKind() const override { return Native::AccessibleKind::ListBox; }
    [[nodiscard]] std::vector<String> GetAccessibleItems() const override;
    [[nodiscard]] std::optional<size_t> GetAccessibleSelection() const override;
    [[nodiscard]] bool AllowsMultipleSelection() const override { return multipleSelection; }
    [[nodiscard]] bool IsItemSelected(size_t index) const override;
    [[nodiscard]] Rect GetItemFrameRect(size_t index) const override;

    // ---- window hooks -----------------------------------------------------------------------------------
    void Draw(DrawContext& dc) override;
    void Resized() override;
    bool MouseDown(const Point& p, unsigned modifiers) override;
    bool MouseUp(const Point& p, unsigned modifiers) override;
    bool MouseDoubleClick(const Point& p, unsigned modifiers) override;
    bool MouseWheel(const Point& p, int delta, unsigned modifiers) override;
    /// Keeps a fine wheel's fraction, which the whole-notch MouseWheel would round away.
    bool MouseWheelPrecise(const Point& p, float dx, float dy, unsigned modifiers) override;
    bool KeyDown(unsigned key, unsigned modifiers, bool repeat) override;

    // ---- signals ----------------------------------------------------------------------------------------
    Signal<const checked_value<unsigned>&> SelectionChanged;
    Signal<unsigned> ItemDoubleClicked;
    Signal<unsigned> IconClicked;
    Signal<> ShiftClicked;
    Signal<> AltClicked;
    Signal<unsigned, float> ItemWheel;  ///< row, notches
    Signal<int> KeyStep;
    Signal<bool> LeftRightKey;  ///< true for Left

    // ---- written by the owner ---------------------------------------------------------------------------
    checked_value<unsigned> selection;
    unsigned anchor = 0;
    ListRowColours rowColours;
    std::vector<std::shared_ptr<ListBoxItem>> items;
    bool selectionDisabled = false;
    bool dimAfterSelection = false;
    bool doubleClickSignal = true;
    bool focusOnClick = true;
    bool wheelSignal = false;
    bool multipleSelection = false;
    bool reselectEmits = false;
    bool shiftClickSignal = false;
    bool altClickSignal = false;
    bool leftRightSignal = false;
    std::optional<unsigned> elideMode;

    // Mirrors of the properties.
    uint32_t fontId = 0;
    bool iconOnLeft = false;
    bool highlightIcon = true;
    std::optional<Colour> borderColour = 0xFF000000u;
    std::optional<Colour> dividerColour;
    int32_t cellHeight = kDefaultCellHeight;
    int32_t cellMargin = 0;
    unsigned disabledItemAlpha = 125;

private:
    void RegisterProperties();
    void EmitWheel(const Point& p, float notches, unsigned modifiers);
    /// Marks exactly the rows between the anchor and `to`, both included.
    void MarkRange(unsigned to);
    static void SetRowAlpha(ListBoxItem& row, unsigned alpha);
    [[nodiscard]] float HostScale() const;

    ScrollView* scrollView = nullptr;  // child window
};

}  // namespace UI
