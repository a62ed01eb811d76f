#pragma once

// A viewport onto a list of child windows (its items) with a horizontal and a vertical scroll bar and an
// optional outline. It stacks the items as a vertical (mode 1) or horizontal (mode 2) list or leaves their
// places to the owner (mode 0, with SetContentSize), shows the bars by policy, moves the items by the scroll
// offset and hides those outside the viewport. A splitter among the items resizes the item before it. The
// bars come from the canvas's scroll-bar factory; without one the view has none. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/core/window/window.h"
#include "ui/widgets/basic/borders.h"
#include "vnbase/util/signal.h"

namespace UI {

class ScrollBar;
class Splitter;

class ScrollView : public Window {
public:
    enum class Layout : int32_t { Free = 0, Vertical = 1, Horizontal = 2 };
    enum class Policy : int32_t { WhenNeeded = 0, Never = 1, Always = 2 };

    struct Item {
        Window* window = nullptr;
        Point position;  ///< content coordinates
        std::optional<int32_t> minimumExtent;
        std::optional<int32_t> maximumExtent;
        bool included = true;
    };

    ScrollView(Frame* frame, Window* parent, String name, Layout layout = Layout::Vertical,
               Policy horizontalPolicy = Policy::WhenNeeded, std::optional<Colour> borderColour = std::nullopt);
    ~ScrollView() override;

    // ---- items ------------------------------------------------------------------------------------------
    /// Inserts before index (the count appends); above the count nothing happens. A splitter's moves resize
    /// the item before it, within that item's extents.
    void InsertWindow(std::size_t index, Window* window, std::optional<int32_t> minimumExtent = std::nullopt,
                      std::optional<int32_t> maximumExtent = std::nullopt);
    void AddWindow(Window* window, Point position = {}, bool included = true);
    /// An excluded item keeps its record but takes no room and is hidden. Unknown windows are ignored.
    void SetItemIncluded(Window* window, bool included);
    [[nodiscard]] const std::vector<Item>& GetItems() const noexcept { return items; }
    /// Forgets every item record (the windows stay children); lays out unless suspended.
    void ClearItems();
    /// Moves an item in content coordinates (the free mode's places); unknown windows are ignored.
    void SetItemPosition(Window* window, Point position);

    // ---- scrolling --------------------------------------------------------------------------------------
    void SetScrollPosition(int32_t x, int32_t y);
    [[nodiscard]] Point ClampScrollPosition(Point offset) const;
    /// Scrolls the least needed to show the item; unknown windows are ignored.
    void ScrollToWindow(Window* window);
    /// The rectangle is in content coordinates.
    void ScrollRectIntoView(const Rect& r);
    /// For the free mode: the owner's content size, then clamp and lay out.
    void SetContentSize(int32_t width, int32_t height);
    [[nodiscard]] Size GetContentSize() const noexcept { return contentSize; }
    [[nodiscard]] Point GetScrollPosition() const noexcept { return scrollOffset; }

    // ---- layout -----------------------------------------------------------------------------------------
    void UpdateLayout();
    void ComputeContentSize();
    [[nodiscard]] std::pair<bool, bool> NeedScrollBars() const;
    void UpdateScrollBars();
    void LayoutItems();
    /// Makes every layout step a no-op until cleared (then call UpdateLayout).
    void SetLayoutSuspended(bool suspended) noexcept { layoutSuspended = suspended; }

    // ---- look -------------------------------------------------------------------------------------------
    /// The inset becomes 2 with a colour and the "Shadow From Top" style, otherwise 0.
    void SetBorderColor(std::optional<Colour> colour);
    [[nodiscard]] Borders& GetBorders() noexcept { return borders; }
    [[nodiscard]] int32_t GetInset() const noexcept { return inset; }
    [[nodiscard]] ScrollBar* GetHorizontalBar() const noexcept { return bars[0]; }
    [[nodiscard]] ScrollBar* GetVerticalBar() const noexcept { return bars[1]; }
    [[nodiscard]] int32_t VisibleWidth() const;
    [[nodiscard]] int32_t VisibleHeight() const;

    // Set by owners; call UpdateLayout after changing them.
    Policy horizontalPolicy;
    Policy verticalPolicy = Policy::WhenNeeded;
    bool keepItemsInView = false;
    int32_t horizontalBarShortening = 0;
    int32_t verticalBarShortening = 0;
    int32_t barMargin = 0;
    int32_t extraContentWidth = 0;
    int32_t extraContentHeight = 0;
    int32_t itemGap = 0;
    bool ignoreCtrlShiftWheel = false;
    std::optional<int32_t> minimumItemExtent;
    std::optional<int32_t> rightReserve;
    std::optional<int32_t> bottomReserve;

    // ---- window hooks -----------------------------------------------------------------------------------
    void Draw(DrawContext& dc) override;
    void Resized() override;
    void EnabledChanged(bool enabled) override;
    void ChildRemoved(Window* child) override;
    bool MouseWheelPrecise(const Point& p, float dx, float dy, unsigned modifiers) override;

    /// The scroll offset, after a wheel event was passed to the vertical bar.
    Signal<Point> ScrolledSignal;

private:
    [[nodiscard]] Item* FindItem(const Window* window);
    void SplitterMoved(Splitter* splitter, int32_t position);
    [[nodiscard]] int32_t BarWidthIfVisible(const ScrollBar* bar, bool vertical) const;

    Layout layout;
    std::optional<Colour> borderColour;
    int32_t inset = 0;
    Borders borders;
    ScrollBar* bars[2] = {nullptr, nullptr};  // horizontal, vertical
    std::vector<Item> items;
    Size contentSize{100, 100};
    Point scrollOffset;
    bool layoutSuspended = false;
};

}  // namespace UI
