// Popup menus on a private X server, driven by XTest from a second connection as a person would: hover,
// submenus, a click, an outside click, keys. Screenshots are kept under the build tree for a person to look
// at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ui/native/menus/x11_menu_presenter.h"
#include "ui/native/text/font.h"
#include "ui/native/text/font_host_test_support.h"

#include "platform/kernel/wait_test_support.h"
#include "ui/native/menus/x11_screen_test_support.h"

// Last: Xlib's macros (None, Status, ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace UI::Native {
namespace {

using namespace std::chrono_literals;

/// Waits for `done`, as long as a loaded machine may need.
template <class Predicate>
bool WaitFor(Predicate done) {
    return ::Testing::WaitUntil(done);
}

class X11MenuTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(x.error.empty()) << x.error;
        display = x.display;
        driver = x.driver;
        presenter = std::make_unique<X11MenuPresenter>(display, font);
        presenter->drawn = [this](size_t level, const Rect& r) {
            const std::lock_guard lock(mutex);
            if (rects.size() <= level) rects.resize(level + 1);
            rects[level] = r;
            ++draws;
        };
    }
    void TearDown() override {
        presenter.reset();
    }

    /// Level `level`'s screen rect once it has been drawn.
    Rect LevelRect(size_t level) {
        EXPECT_TRUE(WaitFor([&] {
            const std::lock_guard lock(mutex);
            return rects.size() > level;
        }));
        const std::lock_guard lock(mutex);
        return rects.size() > level ? rects[level] : Rect{};
    }
    int Draws() {
        const std::lock_guard lock(mutex);
        return draws;
    }
    /// The centre of row `row` of a level laid out like `menu`.
    Point RowCentre(const PresentedPopupMenu& menu, size_t level, size_t row) {
        const MenuLayout layout = LayOutMenu(menu, font);
        const Rect r = LevelRect(level);
        const Rect& item = layout.rows[row];
        return {r.left + (item.left + item.right) / 2, r.top + (item.top + item.bottom) / 2};
    }
    /// Moves the pointer; `redraws`: waits until the menu has drawn what the move changed.
    void MoveTo(const Point& p, bool redraws = true) {
        const int before = Draws();
        XTestFakeMotionEvent(driver, -1, p.x, p.y, CurrentTime);
        XFlush(driver);
        if (redraws)
            WaitFor([&] { return Draws() > before; });
        else
            std::this_thread::sleep_for(30ms);
    }
    void Click(int button = 1) {
        XTestFakeButtonEvent(driver, static_cast<unsigned>(button), True, CurrentTime);
        XTestFakeButtonEvent(driver, static_cast<unsigned>(button), False, CurrentTime);
        XFlush(driver);
    }
    void Key(KeySym key) {
        const KeyCode code = XKeysymToKeycode(driver, key);
        XTestFakeKeyEvent(driver, code, True, CurrentTime);
        XTestFakeKeyEvent(driver, code, False, CurrentTime);
        XFlush(driver);
        std::this_thread::sleep_for(30ms);
    }
    /// Writes the screen area as a PNG beside the test binary's screenshots.
    void Screenshot(const char* name, const Rect& area) {
        EXPECT_TRUE(Testing::WriteScreenPng(driver, area, VN_SCREENSHOT_DIR, name));
    }
    uint32_t ScreenPixel(const Point& p) {
        XImage* image = XGetImage(driver, DefaultRootWindow(driver), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
        const uint32_t pixel = image != nullptr ? 0xFF000000u | static_cast<uint32_t>(XGetPixel(image, 0, 0)) : 0;
        if (image != nullptr) XDestroyImage(image);
        return pixel;
    }

    Testing::XvfbSession x;
    Display* display = nullptr;
    Display* driver = nullptr;
    TestFontHost host;
    FontDescription description{String("MS Shell Dlg"), 12.0f};
    Font font{host, description};
    std::unique_ptr<X11MenuPresenter> presenter;
    std::mutex mutex;
    std::vector<Rect> rects;
    int draws = 0;
};

/// [Save preset  Ctrl+Shift+S, separator, (tick) Bypass, Curve > [Linear, Deep], Undo (disabled)].
struct SampleMenu {
    explicit SampleMenu(MenuPresenter* presenter)
        : sub(std::make_shared<PresentedPopupMenu>(presenter)), menu(std::make_shared<PresentedPopupMenu>(presenter)) {
        PresentedPopupMenu::ItemOptions save;
        save.modifiers = kMenuCtrl | kMenuShift;
        save.shortcutKey = 'S';
        Note(menu->AppendItem("Save preset", save), "Save preset");
        menu->AppendSeparator();
        PresentedPopupMenu::ItemOptions checked;
        checked.checked = true;
        Note(menu->AppendItem("Bypass", checked), "Bypass");
        Note(sub->AppendItem("Linear"), "Linear");
        Note(sub->AppendItem("Deep"), "Deep");
        PresentedPopupMenu::ItemOptions more;
        more.submenu = sub;
        menu->AppendItem("Curve", more);
        PresentedPopupMenu::ItemOptions disabled;
        disabled.enabled = false;
        Note(menu->AppendItem("Undo", disabled), "Undo");
    }
    void Note(const std::shared_ptr<Signal<>>& signal, const char* name) {
        signal->Connect(*menu, [this, name] { fired.push_back(name); });
    }
    std::shared_ptr<PresentedPopupMenu> sub, menu;
    std::vector<std::string> fired;
};

TEST_F(X11MenuTest, HoverOpensTheSubmenuAndAClickChoosesItsItem) {
    SampleMenu sample(presenter.get());
    std::thread person([&] {
        ASSERT_TRUE(WaitFor([&] { return Draws() > 0; }));
        MoveTo(RowCentre(*sample.menu, 0, 2));  // Bypass, hovered
        const Rect top = LevelRect(0);
        Screenshot("menu_hover.png", {top.left - 10, top.right + 10, top.top - 10, top.bottom + 10});
        MoveTo(RowCentre(*sample.menu, 0, 3));  // Curve: its submenu opens to the right
        ASSERT_TRUE(WaitFor([&] { return presenter->levelsShown.load() == 2; }));
        MoveTo(RowCentre(*sample.sub, 1, 1));  // Deep
        const Rect sub = LevelRect(1);
        Screenshot("menu_submenu.png", {top.left - 10, sub.right + 10, top.top - 10, top.bottom + 10});
        EXPECT_EQ(ScreenPixel({sub.left + 4, RowCentre(*sample.sub, 1, 1).y}), kMenuHover);
        Click();
    });
    // Ids run depth first: Save 1, separator 2, Bypass 3, Curve 4, Linear 5, Deep 6, Undo 7.
    EXPECT_EQ(sample.menu->Track(nullptr, {100, 80}), 5);
    person.join();
    EXPECT_EQ(sample.fired, (std::vector<std::string>{"Deep"}));
}

TEST_F(X11MenuTest, AnOutsideClickOrEscapeDismissesAndADisabledItemCannotBeChosen) {
    struct Case { const char* name; std::function<void(X11MenuTest&, SampleMenu&)> act; };
    const Case cases[] = {
        {"outside click", [](X11MenuTest& t, SampleMenu&) { t.MoveTo({600, 600}, false); t.Click(); }},
        {"escape", [](X11MenuTest& t, SampleMenu&) { t.Key(XK_Escape); }},
        {"disabled item, then outside", [](X11MenuTest& t, SampleMenu& m) {
             t.MoveTo(t.RowCentre(*m.menu, 0, 4), false);
             t.Click();
             t.MoveTo({5, 5}, false);
             t.Click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SampleMenu sample(presenter.get());
        {
            const std::lock_guard lock(mutex);
            draws = 0;
            rects.clear();
        }
        std::thread person([&] {
            ASSERT_TRUE(WaitFor([&] { return Draws() > 0; }));
            c.act(*this, sample);
        });
        EXPECT_EQ(sample.menu->Track(nullptr, {300, 200}), std::nullopt);
        person.join();
        EXPECT_TRUE(sample.fired.empty());
    }
}

TEST_F(X11MenuTest, KeysMoveSkipDisabledItemsAndOpenSubmenus) {
    SampleMenu sample(presenter.get());
    std::thread person([&] {
        ASSERT_TRUE(WaitFor([&] { return Draws() > 0; }));
        Key(XK_Up);    // wraps to the last selectable item: Curve (Undo is disabled)
        Key(XK_Down);  // Save preset
        Key(XK_Down);  // Bypass, skipping the separator
        Key(XK_Down);  // Curve
        Key(XK_Right);  // opens the submenu on Linear
        ASSERT_TRUE(WaitFor([&] { return presenter->levelsShown.load() == 2; }));
        Key(XK_Down);  // Deep
        Key(XK_Left);  // back to the top level, Curve still hovered
        Key(XK_Up);    // Bypass
        Key(XK_Return);
    });
    EXPECT_EQ(sample.menu->Track(nullptr, {1250, 1000}), 2);  // pushed back onto the screen
    person.join();
    EXPECT_EQ(sample.fired, (std::vector<std::string>{"Bypass"}));
    const Rect top = LevelRect(0);
    EXPECT_LE(top.right, 1279);
    EXPECT_LE(top.bottom, 1023);
}

}  // namespace
}  // namespace UI::Native
