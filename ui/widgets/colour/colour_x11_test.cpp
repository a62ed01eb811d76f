// The colour picker in a real tool window on a private X server: titled "Choose Color", hidden until shown,
// the window manager's close only hides it, and its placement comes back for the next picker from the
// settings store (this process's scratch hive).
#include <gtest/gtest.h>

#include <memory>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/colour/colour_picker.h"
#include "ui/widgets/colour/colour_picker_window.h"
// Xlib last: its macros (None, Bool, CursorShape) would break the window tree's headers.
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/native/host/x11_host_session_test_support.h"

#include <X11/Xlib.h>

namespace UI {
namespace {

class ColourPickerX11Test : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session.Error(), "");
        factory = &session.Factory();
    }
    bool WaitFor(const std::function<bool()>& done) { return session.WaitFor(done); }
    static Windowing::WindowId Id(const ColorPickerWindow& w) {
        return dynamic_cast<Native::LayerHostWindow&>(*w.host).WindowId();
    }
    // What the window manager's close box sends.
    void SendDelete(Windowing::WindowId id) {
        Windowing::Testing::AskToClose(factory->X11().NativeDisplay(), static_cast<::Window>(id));
    }

    bool scratchRegistry = Testing::FrameFixture::UseScratchRegistry();
    Native::Testing::X11HostSession session;
    Native::PlatformSupportFactoryX11* factory = nullptr;
};

TEST_F(ColourPickerX11Test, ARealToolWindowThatCloseOnlyHidesAndThatComesBackWhereItWas) {
    Rect moved;
    {
        auto canvas = std::make_shared<Canvas>("Colour");
        ColorPickerWindow w = CreateColorPicker(*canvas, {});
        ASSERT_TRUE(w.host);
        const Windowing::WindowId id = Id(w);
        EXPECT_EQ(factory->X11().GetTitle(id), "Choose Color");
        EXPECT_FALSE(factory->X11().IsVisible(id));
        w.host->Show(true);
        ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(id); }));
        SendDelete(id);
        ASSERT_TRUE(WaitFor([&] { return !factory->X11().IsVisible(id); }));
        EXPECT_TRUE(factory->X11().IsWindow(id));  // hidden, not destroyed
        w.host->Show(true);
        ASSERT_TRUE(WaitFor([&] { return factory->X11().IsVisible(id); }));
        w.picker->AcceptButton().Click();
        ASSERT_TRUE(WaitFor([&] { return !factory->X11().IsVisible(id); }));
        w.host->SetGeometry(150, 120, 460, 360);
        factory->X11().Sync();
        moved = w.host->GetNormalGeometry();
        EXPECT_EQ(UI::Width(moved), 460);  // not the default 400 x 300 any more
        w.host->Destroy();  // saves the placement
    }
    auto canvas = std::make_shared<Canvas>("Colour");
    ColorPickerWindow again = CreateColorPicker(*canvas, {});
    ASSERT_TRUE(again.host);
    EXPECT_EQ(again.host->GetNormalGeometry(), moved);
}

}  // namespace
}  // namespace UI
