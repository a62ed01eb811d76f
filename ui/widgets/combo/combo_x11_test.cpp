// A combo box in a host window on a private X server: its popup is a top-level override-redirect window of
// its own just below the box, an XTest click on a row chooses that item, and a click outside dismisses it.
// The popup's screenshot stays in the build tree for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/core/window/window_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/text/font.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/combo/combo_box_popup.h"
#include "ui/widgets/factories/widget_factories.h"
// Xlib last: its macros (None, Bool, CursorShape) would break the window tree's headers.
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/native/host/x11_host_session_test_support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace UI {
namespace {

class ComboX11Test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session.Error(), "");
        factory = &session.Factory();
        display = factory->X11().NativeDisplay();
        FillStandardWidgetFactories(canvas->GetWidgetFactories());
        FontDescription roboto(String("Roboto"), 10.0f);
        canvas->SetFont(0, std::make_shared<Font>(*canvas, roboto));
    }
    bool WaitFor(const std::function<bool()>& done) { return session.WaitFor(done); }
    void ClickAtScreen(Windowing::Point screen) {
        XTestFakeMotionEvent(display, 0, screen.x, screen.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    }
    Windowing::WindowId PopupId(const ComboBox& box) const {
        return Native::ToWindowId(box.GetPopupHost()->GetNativeWindow());
    }

    bool scratchRegistry = Testing::FrameFixture::UseScratchRegistry();
    Native::Testing::X11HostSession session;
    Native::PlatformSupportFactoryX11* factory = nullptr;
    Display* display = nullptr;
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>("Combo");
    std::unique_ptr<Native::LayerHostWindow> host;
};

TEST_F(ComboX11Test, PopupIsATopLevelWindowBelowTheBoxThatXTestClicksChooseFromAndDismiss) {
    host.reset(static_cast<Native::LayerHostWindow*>(
        factory->CreateHostWindow(canvas.get(), "Main Host Window", nullptr, nullptr).release()));
    Frame& frame = *host->GetFrame();
    frame.paintEnabled = true;
    auto* box = new ComboBox(&frame, nullptr, "Mode");
    box->SetGeometry(20, 30, 100, 20);
    box->SetItems({"Alpha", "Beta", "Gamma"});
    box->SetSelection(0u);
    const Native::HostWindowOptions options{};
    const Rect placed{60, 60 + 199, 60, 60 + 149};
    host->Open(nullptr, nullptr, "Combo", factory->ClientToWindowRect(placed, false, options, ""), true, options,
               true);
    ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(host->WindowId()); }));
    ASSERT_TRUE(WaitFor([&] { return factory->X11().FocusedWindow() == host->WindowId(); }));

    // A click on the box opens the popup; the release leaves it open.
    const Windowing::Point boxOnScreen = factory->X11().ClientToScreen(host->WindowId(), {20, 30});
    ClickAtScreen({boxOnScreen.x + 50, boxOnScreen.y + 10});
    ASSERT_TRUE(WaitFor([&] {
        return box->GetPopup()->IsOpen() && PopupId(*box) != 0 && factory->X11().IsVisible(PopupId(*box)) &&
               frame.GetCaptureWindow() == nullptr;
    }));
    const Windowing::WindowId popupId = PopupId(*box);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_NE(XQueryTree(display, popupId, &root, &parent, &children, &count), 0);
    if (children != nullptr) XFree(children);
    EXPECT_EQ(parent, root);  // top level, not a child of the box's window
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, popupId, &attributes), 0);
    EXPECT_TRUE(attributes.override_redirect);
    const Windowing::Point popupOnScreen = factory->X11().ClientToScreen(popupId, {0, 0});
    EXPECT_EQ(popupOnScreen.x, boxOnScreen.x);
    EXPECT_EQ(popupOnScreen.y, boxOnScreen.y + 21);
    const Windowing::Rect client = factory->X11().GetGeometry(popupId);
    EXPECT_EQ(client.width, 100);
    EXPECT_EQ(client.height, 60);
    std::vector<uint32_t> shown;
    EXPECT_TRUE(WaitFor([&] {
        shown = factory->X11().ReadPixels(popupId, {0, 0, client.width, client.height});
        return shown.size() == 6000u && shown[5 * 100 + 50] == 0xFF888888u;  // row 0 highlighted (selected)
    }));
    EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "combo_popup_x11.png",
                                                shown, client.width, client.height));

    // A click on the third row chooses it and closes the popup.
    ClickAtScreen({popupOnScreen.x + 30, popupOnScreen.y + 45});
    ASSERT_TRUE(WaitFor([&] { return box->GetSelection() == 2u && box->GetPopupHost()->GetNativeWindow() == nullptr; }));

    // Opened again, a click far outside dismisses it without a choice.
    ClickAtScreen({boxOnScreen.x + 50, boxOnScreen.y + 10});
    ASSERT_TRUE(WaitFor([&] { return box->GetPopup()->IsOpen() && frame.GetCaptureWindow() == nullptr; }));
    ClickAtScreen({1000, 900});
    ASSERT_TRUE(WaitFor([&] { return !box->GetPopup()->IsOpen() && box->GetPopupHost()->GetNativeWindow() == nullptr; }));
    EXPECT_EQ(box->GetSelection(), 2u);

    // The keyboard stays with the box's window (the popup is never active): Up and Return still work the
    // open popup.
    ClickAtScreen({boxOnScreen.x + 50, boxOnScreen.y + 10});
    ASSERT_TRUE(WaitFor([&] { return box->GetPopup()->IsOpen() && frame.GetCaptureWindow() == nullptr; }));
    for (const KeySym key : {XK_Up, XK_Return}) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
    }
    XFlush(display);
    ASSERT_TRUE(WaitFor([&] { return box->GetSelection() == 1u && !box->GetPopup()->IsOpen(); }));
}

}  // namespace
}  // namespace UI
