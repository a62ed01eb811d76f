// The in-place edit on a private X server, typed into with XTest from a second connection. The screenshot
// of the typed text is kept under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "ui/native/dialogs/x11_in_place_edit.h"
#include "ui/native/text/font_host_test_support.h"

#include "platform/kernel/wait_test_support.h"
#include "ui/native/menus/x11_screen_test_support.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace UI::Native {
namespace {

using namespace std::chrono_literals;

class X11InPlaceEditTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(x.error.empty()) << x.error;
        display = x.display;
        driver = x.driver;
        // The frame's window: a grey 400 x 300 area that takes clicks.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xC8C8C8;
        attributes.event_mask = ButtonPressMask;
        frameWindow = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(display, frameWindow);
        XSync(display, False);
        edit = std::make_unique<X11InPlaceEdit>(display, host);
        edit->drawn = [this](const Rect&) {
            const std::lock_guard lock(mutex);
            ++draws;
        };
    }
    void TearDown() override {
        edit.reset();
    }

    int Draws() {
        const std::lock_guard lock(mutex);
        return draws;
    }
    bool WaitForDraws(int count) {
        return ::Testing::WaitUntil([&] { return Draws() >= count; });
    }
    /// Presses and releases the keysym's key, with Shift around it when asked.
    void Type(KeySym key, bool shift = false) {
        const KeyCode shiftCode = XKeysymToKeycode(driver, XK_Shift_L);
        if (shift) XTestFakeKeyEvent(driver, shiftCode, True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(driver, key);
        XTestFakeKeyEvent(driver, code, True, CurrentTime);
        XTestFakeKeyEvent(driver, code, False, CurrentTime);
        if (shift) XTestFakeKeyEvent(driver, shiftCode, False, CurrentTime);
        XFlush(driver);
        std::this_thread::sleep_for(20ms);
    }
    void ClickAt(int x, int y) {
        XTestFakeMotionEvent(driver, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(driver, 1, True, CurrentTime);
        XTestFakeButtonEvent(driver, 1, False, CurrentTime);
        XFlush(driver);
    }
    void Screenshot(const char* name, const Rect& area) {
        EXPECT_TRUE(Testing::WriteScreenPng(driver, area, VN_SCREENSHOT_DIR, name));
    }
    InPlaceEditState State(const char* text) {
        InPlaceEditState state;
        state.position = {200, 150};
        state.width = 120;
        state.text = text;
        state.forbidden = {'/', ':'};
        return state;
    }

    Testing::XvfbSession x;
    Display* display = nullptr;
    Display* driver = nullptr;
    ::Window frameWindow = 0;
    TestFontHost host;
    std::unique_ptr<X11InPlaceEdit> edit;
    std::mutex mutex;
    int draws = 0;
};

TEST_F(X11InPlaceEditTest, TypedTextCommitsWithForbiddenCharactersReplaced) {
    InPlaceEditState state = State("12");
    std::thread person([&] {
        ASSERT_TRUE(WaitForDraws(1));
        Type(XK_a);  // replaces the selected "12"
        Type(XK_slash);
        Type(XK_b);
        Type(XK_semicolon, true);  // ':'
        Type(XK_c);
        ASSERT_TRUE(WaitForDraws(6));
        Screenshot("in_place_edit_typed.png", {130, 269, 131, 168});
        Type(XK_Return);
    });
    EXPECT_EQ(state.Run(edit.get(), InPlaceEditFont{}), 0);
    person.join();
    EXPECT_EQ(state.text, "a-b-c");
}

TEST_F(X11InPlaceEditTest, AClickOnTheFrameCommitsAndStillReachesItEscapeCancels) {
    {
        InPlaceEditState state = State("12");
        std::thread person([&] {
            ASSERT_TRUE(WaitForDraws(1));
            Type(XK_End);
            Type(XK_9);
            ClickAt(20, 20);
        });
        EXPECT_EQ(state.Run(edit.get(), InPlaceEditFont{}), 0);
        person.join();
        EXPECT_EQ(state.text, "129");
        XEvent click;
        XNextEvent(display, &click);  // the click, left queued for the frame's window
        EXPECT_EQ(click.type, ButtonPress);
        EXPECT_EQ(click.xbutton.window, frameWindow);
    }
    {
        InPlaceEditState state = State("12");
        const int before = Draws();
        std::thread person([&] {
            ASSERT_TRUE(WaitForDraws(before + 1));
            Type(XK_7);
            Type(XK_Escape);
        });
        EXPECT_EQ(state.Run(edit.get(), InPlaceEditFont{}), 1);
        person.join();
        EXPECT_EQ(state.text, "12");
    }
}

}  // namespace
}  // namespace UI::Native
