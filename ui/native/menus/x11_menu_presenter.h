#pragma once

// Popup menus on X11: each level is an override-redirect window drawn with our fonts, the pointer and
// keyboard grabbed while the menu is up. Pointer: hovering highlights, hovering a submenu item opens it to the
// right, releasing a button over an enabled item chooses it, pressing outside every level dismisses. Keys:
// Up and Down move (skipping separators and disabled items), Right or Enter opens a submenu, Enter chooses,
// Left closes a submenu, Escape closes one level (the last one dismisses). UI thread only; Track blocks.

#include <atomic>
#include <functional>

#include "ui/native/menus/menu_view.h"

struct _XDisplay;

namespace UI::Native {

class X11MenuPresenter final : public MenuPresenter {
public:
    /// Not owned; both must outlive the presenter.
    X11MenuPresenter(_XDisplay* display, Font& font) : display(display), font(font) {}

    std::optional<int32_t> Track(const PresentedPopupMenu& menu, NativeWindow owner, const Point& screenPoint) override;

    /// Levels shown so far in the current Track (for tests that drive the menu from outside).
    std::atomic<int> levelsShown{0};
    /// Called after every redraw with the level and its screen rectangle.
    std::function<void(size_t level, const Rect& screenRect)> drawn;

private:
    _XDisplay* display;
    Font& font;
};

}  // namespace UI::Native
