// Live design in a real window tree on a private X server: XTest types Ctrl+Shift+Alt+D, the mode turns on
// at the next tick, an XTest drag moves a control, and the overlay the server shows is kept as a PNG.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "design/live/live_design_test_support.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/opengl/layer_scene_test_support.h"
// Xlib last: its macros (None, Bool, CursorShape) would break the window tree's headers.
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/native/host/x11_host_session_test_support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace UI {
namespace {

// A control: a filled blue rectangle.
class Control final : public Window {
public:
    using Window::Window;
    void Draw(DrawContext& dc) override {
        dc.FillRect(GetLocalRect(), 1, 0x3060C0, 255);
        Window::Draw(dc);
    }
};

// The panel behind it: dark grey.
class Panel final : public Window {
public:
    using Window::Window;
    void Draw(DrawContext& dc) override {
        dc.FillRect(GetLocalRect(), 1, 0x282828, 255);
        Window::Draw(dc);
    }
};

TEST(LiveDesignOnX11, TheKeysTurnTheModeOnAndADragMovesAControl) {
    Flarion::Testing::KeepMesaDriverLoaded();
    ScratchFolder scratch;
    setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
    (void)Util::ConfigFile(String(DesignSettings::kKey)).SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
    Native::Testing::X11HostSession session;
    ASSERT_EQ(session.Error(), "");
    Native::PlatformSupportFactoryX11* factory = &session.Factory();
    Windowing::X11WindowSystem& system = session.System();
    Display* display = system.NativeDisplay();
    const auto waitFor = [&](const std::function<bool()>& done) { return session.WaitFor(done); };
    const auto key = [display](KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
    };
    {
        auto aid = std::make_shared<Testing::RecordingAid>();
        auto canvas = std::make_shared<Canvas>("Design");
        InstallLiveDesign(*canvas, [aid](Canvas&) { return aid; });
        std::unique_ptr<Native::LayerHostWindow> host(static_cast<Native::LayerHostWindow*>(
            factory->CreateHostWindow(canvas.get(), String("Design Host"), nullptr, nullptr).release()));
        Frame* frame = host->GetFrame();
        frame->paintEnabled = true;
        auto* panel = new Panel(frame, nullptr, String("Panel"));
        panel->SetGeometry(0, 0, 200, 120);
        frame->SetRootWindow(panel);
        auto* control = new Control(frame, panel, String("Control"));
        control->SetGeometry(40, 30, 60, 30);
        const Native::HostWindowOptions options{};
        host->Open(nullptr, nullptr, String("Design"), factory->ClientToWindowRect({100, 299, 100, 219}, false, options, ""),
                   true, options, true);
        ASSERT_TRUE(waitFor([&] { return system.IsVisible(host->WindowId()); }));
        ASSERT_TRUE(waitFor([&] { return system.FocusedWindow() == host->WindowId(); }));
        auto& design = static_cast<LiveDesign&>(frame->GetDesign());

        // The frame reads the live modifier keys: they stay down until the D has been handled.
        for (KeySym sym : {XK_Control_L, XK_Shift_L, XK_Alt_L, XK_d}) key(sym, true);
        XFlush(display);
        const bool toggled = waitFor([&] { return canvas->design.toggled; });
        for (KeySym sym : {XK_d, XK_Alt_L, XK_Shift_L, XK_Control_L}) key(sym, false);
        XFlush(display);
        ASSERT_TRUE(toggled);
        EXPECT_FALSE(design.IsActive());
        design.UpdateActiveState();  // the canvas tick
        ASSERT_TRUE(design.IsActive());
        ASSERT_NE(design.GetDesignHostWindow(), nullptr);

        // Press inside the control, move by (30, 20) in steps, release.
        const Windowing::Point from = system.ClientToScreen(host->WindowId(), {70, 45});
        XTestFakeMotionEvent(display, 0, from.x, from.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        for (int step = 1; step <= 5; ++step)
            XTestFakeMotionEvent(display, 0, from.x + 6 * step, from.y + 4 * step, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        ASSERT_TRUE(waitFor([&] { return control->GetRect() == Rect{70, 129, 50, 79}; }))
            << control->GetRect().left << "," << control->GetRect().top;
        EXPECT_EQ(design.GetSelection(), (std::vector<Tamsel::DesignInterface*>{control->GetDesignInterface()}));
        EXPECT_EQ(aid->Last(), "Control [70,50 60x30]");

        // The server shows the moved control inside its yellow selection frame, one pixel outside it.
        std::vector<uint32_t> shown;
        const bool framed = waitFor([&] {
            shown = system.ReadPixels(host->WindowId(), {0, 0, 200, 120});
            return shown.size() == 200u * 120u && (shown[49 * 200 + 100] & 0xFFFFFF) == 0xFFFF00 &&
                   (shown[60 * 200 + 100] & 0xFFFFFF) == 0x3060C0 && (shown[40 * 200 + 50] & 0xFFFFFF) == 0x282828;
        });
        EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "live_design_x11.png",
                                                    shown, 200, 120));
        EXPECT_TRUE(framed);
        host.reset();
        canvas.reset();
    }
    unsetenv("VN_REGISTRY_DIR");
}

}  // namespace
}  // namespace UI
