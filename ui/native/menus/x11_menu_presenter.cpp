/*
 * Runs a popup menu as a blocking loop over X events. Track builds a Session on the stack, whose
 * Run opens the top level, grabs the pointer and keyboard and reads events until a command is
 * chosen or the menu is dismissed; the destructor then closes the windows and lets go of the
 * grabs, whichever way Run ended. Open menus form a stack in `levels`, the top-level menu first:
 * pointer events find their level by screen position, while keys act on the last one.
 */
#include "ui/native/menus/x11_menu_presenter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "ui/native/menus/x11_pixels.h"

namespace UI::Native {
namespace {

// One open menu window. The menu is borrowed and must outlive the level. Rows in `layout` are
// relative to the window, whose place on the screen is `origin`, and `hover` is an index into the
// menu's items that is set only to a selectable one.
struct Level {
    const PresentedPopupMenu* menu = nullptr;
    MenuLayout layout;
    ::Window window = 0;
    Point origin;
    std::optional<size_t> hover;
    std::vector<uint32_t> pixels;
};

bool Selectable(const PresentedPopupMenu::Item& item) { return !item.separator && item.enabled; }

class Session {
public:
    Session(Display* display, Font& font, X11MenuPresenter& presenter)
        : display(display), font(font), presenter(presenter), screen(DefaultScreen(display)) {}
    ~Session() {
        while (!levels.empty()) CloseLevel();
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }

    std::optional<int32_t> Run(const PresentedPopupMenu& menu, const Point& at) {
        // Must come before the grabs: X refuses to grab for a window that is not viewable, and
        // Open has mapped this one and synced by the time it returns.
        Open(menu, at, std::nullopt);
        const ::Window root = RootWindow(display, screen);
        // Outside presses reach us only while the pointer is grabbed; a grab can fail briefly while another
        // client holds one, so try for a moment.
        bool grabbed = false;
        // At most 50 tries 10 ms apart, so about half a second before the menu gives up and counts
        // as dismissed.
        for (int attempt = 0; attempt < 50 && !grabbed; ++attempt) {
            grabbed = XGrabPointer(display, levels[0].window, True,
                                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
            if (!grabbed) usleep(10000);
        }
        if (!grabbed) return std::nullopt;
        XGrabKeyboard(display, levels[0].window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
        (void)root;
        for (;;) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case Expose:
                    // A count above zero means more exposes for this window follow. Draw repaints
                    // the whole level, so once, at the last, is enough. The top level gets its
                    // first drawing this way.
                    if (event.xexpose.count == 0)
                        if (const auto level = LevelOfWindow(event.xexpose.window)) Draw(*level);
                    break;
                // Pointer events are read in root coordinates because, under the grab, the window
                // they are reported for need not be the level under the pointer.
                case MotionNotify: Hover({event.xmotion.x_root, event.xmotion.y_root}); break;
                case ButtonPress:
                    if (!LevelAt({event.xbutton.x_root, event.xbutton.y_root})) return std::nullopt;
                    break;
                // The release chooses, not the press, so a button can be held and dragged onto an
                // item. A release outside every level is ignored, which lets the click that opened
                // the menu end without dismissing it.
                case ButtonRelease: {
                    const Point p{event.xbutton.x_root, event.xbutton.y_root};
                    const auto level = LevelAt(p);
                    if (!level) break;
                    const auto row = levels[*level].layout.RowAt({p.x - levels[*level].origin.x, p.y - levels[*level].origin.y});
                    if (!row) break;
                    const auto& item = levels[*level].menu->GetItems()[*row];
                    if (Selectable(item) && !item.submenu) return item.commandId;
                    break;
                }
                case KeyPress: {
                    const KeySym key = XLookupKeysym(&event.xkey, 0);
                    // Key returns nothing both for "carry on" and for "dismissed"; the empty stack
                    // tells them apart. It has to be checked before the next key, since Key uses
                    // the last level without looking.
                    if (const auto result = Key(key)) return *result;
                    if (levels.empty()) return std::nullopt;
                    break;
                }
                default: break;
            }
        }
    }

private:
    // Pushing onto `levels` can move its elements, so a Level reference taken before this call
    // must not be used after it.
    void Open(const PresentedPopupMenu& menu, const Point& at, std::optional<size_t> hover) {
        Level level;
        level.menu = &menu;
        level.layout = LayOutMenu(menu, font);
        const int32_t screenW = DisplayWidth(display, screen), screenH = DisplayHeight(display, screen);
        // Pushes the menu back onto the screen: on a 1280 pixel wide screen, a 150 wide menu asked
        // for at x 1250 goes to 1130. The inner max keeps the upper bound from going below 0 when
        // the menu is larger than the screen; it then starts at 0.
        level.origin = {std::clamp(at.x, 0, std::max(0, screenW - level.layout.width)),
                        std::clamp(at.y, 0, std::max(0, screenH - level.layout.height))};
        level.hover = hover;
        XSetWindowAttributes attributes{};
        // The window manager leaves such a window alone, so it is mapped at once, at the given
        // place and without a frame.
        attributes.override_redirect = True;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
        attributes.background_pixel = 0xF2F2F2;
        level.window = XCreateWindow(display, RootWindow(display, screen), level.origin.x, level.origin.y,
                                     static_cast<unsigned>(level.layout.width), static_cast<unsigned>(level.layout.height),
                                     0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWEventMask | CWBackPixel, &attributes);
        XMapRaised(display, level.window);
        levels.push_back(std::move(level));
        XSync(display, False);
        ++presenter.levelsShown;
    }

    void CloseLevel() {
        XDestroyWindow(display, levels.back().window);
        levels.pop_back();
        XFlush(display);
    }

    std::optional<size_t> LevelOfWindow(::Window window) const {
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i].window == window) return i;
        return std::nullopt;
    }

    std::optional<size_t> LevelAt(const Point& p) const {
        // Newest first: a submenu overlaps its parent, and a point in the overlap belongs to the
        // submenu on top.
        for (size_t i = levels.size(); i-- > 0;) {
            const Level& l = levels[i];
            if (p.x >= l.origin.x && p.x < l.origin.x + l.layout.width && p.y >= l.origin.y && p.y < l.origin.y + l.layout.height)
                return i;
        }
        return std::nullopt;
    }

    void Draw(size_t index) {
        Level& level = levels[index];
        DrawMenu(*level.menu, level.layout, level.hover, font, level.pixels);
        PutArgbPixels(display, level.window, level.pixels, level.layout.width, level.layout.height);
        if (presenter.drawn)
            presenter.drawn(index, Rect::FromXYWH(level.origin.x, level.origin.y, level.layout.width,
                                                  level.layout.height));
    }

    void SetHover(size_t index, std::optional<size_t> hover) {
        if (levels[index].hover == hover) return;
        levels[index].hover = hover;
        Draw(index);
    }

    // The level must have a hovered item with a submenu; both callers check that first. With
    // `selectFirst` (the keyboard) the first selectable item starts out hovered, if there is one.
    void OpenSubmenu(size_t index, bool selectFirst) {
        const Level& level = levels[index];
        const auto& item = level.menu->GetItems()[*level.hover];
        const Rect& row = level.layout.rows[*level.hover];
        std::optional<size_t> first;
        if (selectFirst)
            for (size_t i = 0; i < item.submenu->GetItems().size(); ++i)
                if (Selectable(item.submenu->GetItems()[i])) {
                    first = i;
                    break;
                }
        // Overlaps the parent by 2 pixels and starts 2 above the row: a parent at x 100 that is
        // 150 wide puts the submenu at x 248, unless Open has to move it.
        Open(*item.submenu, {level.origin.x + level.layout.width - 2, level.origin.y + row.top - 2}, first);
        Draw(levels.size() - 1);
    }

    void Hover(const Point& p) {
        const auto index = LevelAt(p);
        if (!index) return;
        Level& level = levels[*index];
        const auto row = level.layout.RowAt({p.x - level.origin.x, p.y - level.origin.y});
        const std::optional<size_t> hover = row && Selectable(level.menu->GetItems()[*row]) ? row : std::nullopt;
        // Going back from a submenu to the row that opened it is no change, so the submenu stays
        // open. Any other row, even a separator, closes the deeper levels; that removes only
        // elements after `level`, so the reference stays good.
        const bool changed = level.hover != hover;
        while (levels.size() > *index + 1 && changed) CloseLevel();
        SetHover(*index, hover);
        if (changed && hover && level.menu->GetItems()[*hover].submenu) OpenSubmenu(*index, false);
    }

    /// A chosen command id, or nothing to go on (levels empty: dismissed).
    std::optional<int32_t> Key(KeySym key) {
        const size_t index = levels.size() - 1;
        Level& level = levels[index];
        const auto& items = level.menu->GetItems();
        switch (key) {
            case XK_Up:
            case XK_Down: {
                if (items.empty()) return std::nullopt;
                const size_t n = items.size();
                // With nothing hovered, start one step before the end wanted: with 5 items Down
                // starts at 4 and lands on 0, Up starts at 0 and lands on 4. The loop takes at
                // most n steps, so a menu with nothing selectable ends it with the hover
                // unchanged.
                size_t at = level.hover ? *level.hover : (key == XK_Down ? n - 1 : 0);
                for (size_t step = 0; step < n; ++step) {
                    at = key == XK_Down ? (at + 1) % n : (at + n - 1) % n;
                    if (Selectable(items[at])) {
                        SetHover(index, at);
                        break;
                    }
                }
                return std::nullopt;
            }
            case XK_Right:
            case XK_Return:
            case XK_KP_Enter:
                if (!level.hover) return std::nullopt;
                if (items[*level.hover].submenu) {
                    OpenSubmenu(index, true);
                    return std::nullopt;
                }
                if (key == XK_Right) return std::nullopt;
                return items[*level.hover].commandId;
            case XK_Left:
                if (levels.size() > 1) CloseLevel();
                return std::nullopt;
            // Unlike Left, this may close the last level, which is how Run learns of the
            // dismissal.
            case XK_Escape: CloseLevel(); return std::nullopt;
            default: return std::nullopt;
        }
    }

    Display* display;
    Font& font;
    X11MenuPresenter& presenter;
    int screen;
    std::vector<Level> levels;
};

}  // namespace

std::optional<int32_t> X11MenuPresenter::Track(const PresentedPopupMenu& menu, NativeWindow, const Point& screenPoint) {
    // Reset ahead of the early return, so a Track that shows nothing leaves 0 here.
    levelsShown = 0;
    if (display == nullptr || menu.GetItems().empty()) return std::nullopt;
    Session session(display, font, *this);
    return session.Run(menu, screenPoint);
}

}  // namespace UI::Native
