// The design aid on a private X server: live design turning on opens it as a real tool window at its first
// placement, closing only hides it, and the next run puts it back where it was. Its picture is kept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "design/aid/design_aid.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/opengl/layer_scene_test_support.h"
#include "vnbase/util/scratch_folder_test_support.h"
// Xlib last: its macros would break the window tree's headers.
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/native/host/x11_host_session_test_support.h"

namespace UI {
namespace {

// Plays two program runs in one process. Run 0 checks the first placement, the picture and the
// hide on close, then moves the design aid; run 1 rebuilds each window object and expects the
// moved geometry. Only the registry folder and the local `moved` live through both passes.
TEST(DesignAidOnX11, OpensAsAToolWindowHidesOnCloseAndComesBackWhereItWas) {
    Flarion::Testing::KeepMesaDriverLoaded();
    ScratchFolder scratch;
    // Comes before the settings are touched, so that the enable flag written next lands in the
    // scratch folder.
    setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
    (void)Util::ConfigFile(String(DesignSettings::kKey))
        .SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
    Native::Testing::X11HostSession session;
    ASSERT_EQ(session.Error(), "");
    Native::PlatformSupportFactoryX11* factory = &session.Factory();
    Windowing::X11WindowSystem& system = session.System();
    const auto waitFor = [&](const std::function<bool()>& done) { return session.WaitFor(done); };

    Rect moved{};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto canvas = std::make_shared<Canvas>("Design");
        std::shared_ptr<DesignAidHost> aid = InstallDesignAid(*canvas);
        // Ownership passes from the factory's pointer to `host` within this one expression; the
        // cast only reaches the members of the concrete window type.
        std::unique_ptr<Native::LayerHostWindow> host(static_cast<Native::LayerHostWindow*>(
            factory->CreateHostWindow(canvas.get(), String("Design Host"), nullptr, nullptr).release()));
        host->GetFrame()->paintEnabled = true;
        const Native::HostWindowOptions options{};
        // Rectangles run left, right, top, bottom with both ends included: 600 to 799 by 100 to
        // 219 is a client area of 200 by 120 pixels.
        host->Open(nullptr, nullptr, String("Design"),
                   factory->ClientToWindowRect({600, 799, 100, 219}, false, options, ""), true, options,
                   true);
        ASSERT_TRUE(waitFor([&] { return system.IsVisible(host->WindowId()); }));
        SwitchOnLiveDesign(*canvas);
        ASSERT_TRUE(host->GetFrame()->GetDesign().IsActive());
        auto& aidWindow = *static_cast<Native::LayerHostWindow*>(aid->HostWindow());
        ASSERT_TRUE(waitFor([&] { return system.IsVisible(aidWindow.WindowId()); }));
        EXPECT_TRUE(aidWindow.GetOptions().toolWindow);

        if (run == 0) {
            const Windowing::Rect client = system.GetGeometry(aidWindow.WindowId());
            EXPECT_EQ(client.width, 600);
            EXPECT_EQ(client.height, 720);
            std::vector<uint32_t> shown;
            // The size is tested before `shown[0]` is read, so an empty answer counts as not ready
            // yet. The mask drops the top byte and compares colour alone.
            ASSERT_TRUE(waitFor([&] {
                shown = system.ReadPixels(aidWindow.WindowId(), {0, 0, 600, 720});
                return shown.size() == 600u * 720u && (shown[0] & 0xFFFFFF) == 0xEEEEEE;  // the pixel zoom at the top
            }));
            EXPECT_TRUE(Windowing::Testing::WriteRgbPng(
                std::filesystem::path(VN_SCREENSHOT_DIR) / "design_aid_x11.png", shown, 600, 720));
            aidWindow.RequestClose();
            ASSERT_TRUE(waitFor([&] { return !aid->IsShown(); }));
            EXPECT_NE(aidWindow.GetNativeWindow(), nullptr) << "closing hides, never destroys";
            // The same window object is shown again, so `aidWindow` stays a valid reference
            // through the close.
            aid->Show();
            aidWindow.SetGeometry(40, 60, 300, 500);
            ASSERT_TRUE(waitFor([&] { return aidWindow.GetGeometry().left == 40; }));
            moved = aidWindow.GetGeometry();
        } else {
            // The test hands `moved` to nobody, so a match here means the new design aid got its
            // place from what run 0 stored.
            EXPECT_EQ(aidWindow.GetGeometry(), moved);
        }
        // The host was created on the canvas's raw pointer, so it goes first and the canvas last.
        // `aidWindow` must not be used from here on.
        host.reset();
        aid.reset();
        canvas.reset();
        session.Loop().DispatchOnce(5);
    }
    unsetenv("VN_REGISTRY_DIR");
}

}  // namespace
}  // namespace UI
