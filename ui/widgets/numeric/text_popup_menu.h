#pragma once

// The frame's text popup menu: a window of the frame that the numeric widgets fill with text items on a
// right press ("Copy", "Paste", "Edit") and show at the pointer. A frame holds at most one; a frame starts
// without, and the widgets leave right presses unhandled then. Picking an item emits its signal and closes
// the menu. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui/core/window/window.h"
#include "vnbase/util/signal.h"

namespace UI {

class TextPopupMenu : public Window {
public:
    struct Item {
        std::shared_ptr<Window> window;
        Rect rect{0, -1, 0, -1};
        bool highlighted = false;
        std::shared_ptr<Signal<>> picked;
        bool disabled = false;
    };

    TextPopupMenu(Frame* frame, Window* parent, String name);
    ~TextPopupMenu() override;

    /// The menu the frame holds, or null.
    [[nodiscard]] static TextPopupMenu* ForFrame(const Frame* frame);
    /// Makes this the frame's menu (replacing another); the menu leaves the frame when it is destroyed.
    void InstallInFrame();

    void Clear();
    /// While shown: adds nothing and returns the spare signal, which is never emitted.
    Signal<>& AddTextItem(const String& text);
    Signal<>& AddItem(std::shared_ptr<Window> window);
    void UpdateSize();
    void Show();
    /// Puts the top-left corner at a frame point, moved left and up as far as needed to stay inside the
    /// frame (the displacement remembers how far), and shows the menu.
    void ShowAt(const Point& framePoint);
    /// Emits the item's signal and hides the menu; an index past the items does nothing.
    void PickItem(std::size_t index);

    [[nodiscard]] const std::vector<Item>& GetItems() const noexcept { return items; }
    [[nodiscard]] bool IsShown() const noexcept { return shown; }

    bool MouseDown(const Point& p, unsigned modifiers) override;

    int32_t rowHeight = 14;
    int32_t verticalMargin = 1;
    int32_t horizontalMargin = 4;
    std::optional<Point> displacement;  ///< how far the caller moved it to stay inside the frame
    std::optional<int32_t> minimumWidth;
    bool captureOnShow = false;

private:
    void LayoutItems();

    std::vector<Item> items;
    bool shown = false;
    bool placedSinceClear = false;
    Signal<> spare;
    int32_t highlightedIndex = 0, highlightedState = 0;
};

/// Where a menu of `menuSize` goes for a press at `point` (frame coordinates): moved left and up as far as
/// needed to stay inside the frame, never beyond 0. Returns the placed point.
[[nodiscard]] Point PlaceMenuInFrame(const Point& point, Size menuSize, const Rect& frameRect);

}  // namespace UI
