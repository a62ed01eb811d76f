// The in-place edit on a private X server, typed into with XTest from a second connection. The screenshot
// of the typed text is kept under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "resources/embedded_archive.h"
#include "ui/native/dialogs/x11_in_place_edit.h"
#include "ui/native/text/font.h"
#include "ui/native/text/font_host_test_support.h"
#include "vnbase/util/embedded_resources.h"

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

/// The root window's pixels in an area (inclusive), 0x00RRGGBB rows.
std::vector<uint32_t> ReadScreen(Display* display, const Rect& area) {
    const int w = area.right - area.left + 1, h = area.bottom - area.top + 1;
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.left, area.top, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// A control's own face (the product's font among the module's resources, smoothed, at 18 pixels) opens an
// entry tall enough for its lines and draws the text whole inside the width the control gave.
TEST_F(X11InPlaceEditTest, AControlsFaceFromTheResourcesShowsItsTextWholeAndSmoothed) {
    ASSERT_TRUE(Util::EmbeddedResources::Instance().Load(Resources::RegisterEmbeddedArchive(), String(Util::EmbeddedResources::kResourceName)));
    InPlaceEditFont face;
    face.face = "Roboto";
    face.height = -18;
    face.file = FilePath(String("UI/Roboto-Regular.ttf"));
    face.smooth = true;
    FontDescription description(face.face, 18);
    description.fontFile = face.file;
    description.antialias = description.rendererKind = 1;
    Font measure(host, description);
    ASSERT_NE(measure.GetFreeTypeRenderer(), nullptr) << "the resource font opens";
    const int32_t textWidth = measure.MeasureText(String("100.00"), 1.0f);
    const int32_t lineHeight = measure.GetLineHeight();
    EXPECT_GT(lineHeight + 4, InPlaceEditState::kHeight);

    InPlaceEditState state = State("100.00");
    state.width = textWidth + 8;  // what a scrub text gives for its text
    Rect shown;
    edit->drawn = [&](const Rect& r) {
        const std::lock_guard lock(mutex);
        shown = r;
        ++draws;
    };
    std::vector<uint32_t> pixels;
    std::thread person([&] {
        ASSERT_TRUE(WaitForDraws(1));
        Type(XK_End);  // the caret to the end: nothing selected, black text on white
        ASSERT_TRUE(WaitForDraws(2));
        Rect area;
        {
            const std::lock_guard lock(mutex);
            area = shown;
        }
        pixels = ReadScreen(driver, area);
        Screenshot("in_place_edit_control_face.png", {area.left - 10, area.right + 10, area.top - 10, area.bottom + 10});
        Type(XK_Escape);
    });
    EXPECT_EQ(state.Run(edit.get(), face), 1);
    person.join();
    const int32_t w = shown.right - shown.left + 1, h = shown.bottom - shown.top + 1;
    EXPECT_EQ(w, textWidth + 8);
    EXPECT_GE(h, lineHeight + 4);
    EXPECT_EQ(shown.top + h / 2, 150) << "about the same centre";
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w * h));
    // Ink: the text's pixels darker than the white face. The caret is the column of full black at the end.
    int32_t inkLeft = w, inkRight = -1, inkTop = h, inkBottom = -1, greys = 0;
    for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y * w + x)];
            const int level = static_cast<int>(p & 0xFF);
            if (level > 0xF0) continue;
            if (level > 0x20) ++greys;
            inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
            inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
        }
    EXPECT_GE(inkLeft, 2) << "the first digit whole";
    EXPECT_LE(inkRight, w - 3) << "the last digit and the caret inside the border";
    EXPECT_GE(inkRight - inkLeft + 1, textWidth - 2) << "all six characters shown";
    EXPECT_GE(inkBottom - inkTop + 1, 12) << "digits of an 18-pixel face, not the 12-pixel dialog font";
    EXPECT_GT(greys, 20) << "smoothed edges";
}

}  // namespace
}  // namespace UI::Native
