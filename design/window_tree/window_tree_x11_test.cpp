// The window tree and the window maker on a private X server: each opens as a real tool window at its first
// placement, closing only hides it, and the next run puts it back where it was moved. Their pictures are kept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "design/aid/design_aid.h"
#include "design/live/design_settings.h"
#include "design/window_tree/window_maker.h"
#include "design/window_tree/window_tree.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/opengl/layer_scene_test_support.h"
#include "vnbase/util/scratch_folder_test_support.h"
// Xlib last: its macros would break the headers above.
#include "ui/native/host/x11_host_session_test_support.h"

namespace UI {
namespace {

// One row for each tool under test. The two function pointers let the same loop drive both tools:
// show opens the tool, and host fetches its window afterwards. width and height are the client
// size expected at the first placement, when nothing is stored yet.
struct ToolCase {
    const char* name;
    Native::HostWindowBase* (*host)(DesignAid&);
    void (*show)(DesignAid&);
    int32_t width, height;
    uint32_t background;  ///< the frame's, seen at (2, 2) left of and above every control
    const char* picture;
};

// The row's position matters: it selects the tool's slot in moved and the left edge it is moved
// to. The lambdas capture nothing, which lets them convert to the plain function pointers of
// ToolCase.
const ToolCase kTools[] = {
    {"window tree", [](DesignAid& aid) { return aid.GetWindowTreeHost(); },
     [](DesignAid& aid) { aid.ShowWindowTree(); }, 720, 400, 0xFFFEFF, "window_tree_x11.png"},
    {"window maker", [](DesignAid& aid) { return aid.GetWindowMakerHost(); },
     [](DesignAid& aid) { aid.ShowWindowMaker(); }, 360, 400, 0xCCCCCD, "window_maker_x11.png"},
};

TEST(DesignToolsOnX11, OpenAsToolWindowsHideOnCloseAndComeBackWhereTheyWere) {
    Flarion::Testing::KeepMesaDriverLoaded();
    ScratchFolder scratch;
    // Set before the first ConfigFile is made, so that the design switch and the window places are
    // kept in the scratch folder and a user's own settings neither affect the test nor change.
    setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
    (void)Util::ConfigFile(String(DesignSettings::kKey))
        .SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
    Native::Testing::X11HostSession session;
    ASSERT_EQ(session.Error(), "");
    Native::PlatformSupportFactoryX11& factory = session.Factory();
    Windowing::X11WindowSystem& system = session.System();
    InstallWindowTree();
    InstallWindowMaker();

    // Declared outside the loop because run 0 fills it and run 1 compares against it.
    Rect moved[std::size(kTools)]{};
    // Run 0 checks the first placement, closing and moving; run 1 checks only the restored place.
    // Canvas, aid and host window are built anew each time, as in a fresh start of the program.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto canvas = std::make_shared<Canvas>("Design");
        std::shared_ptr<DesignAidHost> aidHost = InstallDesignAid(*canvas);
        // release() hands the window over from the factory's pointer, so host is its only owner
        // and the reset at the end of the run destroys it.
        std::unique_ptr<Native::LayerHostWindow> host(static_cast<Native::LayerHostWindow*>(
            factory.CreateHostWindow(canvas.get(), String("Design Host"), nullptr, nullptr).release()));
        host->GetFrame()->paintEnabled = true;
        auto* mix = new Window(host->GetFrame(), nullptr, String("Mix"));
        (void)new Window(host->GetFrame(), mix, String("Mix Knob"));
        const Native::HostWindowOptions options{};
        host->Open(nullptr, nullptr, String("Design"),
                   factory.ClientToWindowRect({700, 899, 100, 219}, false, options, ""), true, options, true);
        ASSERT_TRUE(session.WaitFor([&] { return system.IsVisible(host->WindowId()); }));
        // Must come before Aid() is asked for, which the next lines expect to be non-null.
        SwitchOnLiveDesign(*canvas);
        DesignAid* aid = aidHost->Aid();
        ASSERT_NE(aid, nullptr);

        for (std::size_t i = 0; i < std::size(kTools); ++i) {
            const ToolCase& tool = kTools[i];
            SCOPED_TRACE(tool.name);
            tool.show(*aid);
            auto* window = static_cast<Native::LayerHostWindow*>(tool.host(*aid));
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(session.WaitFor([&] { return system.IsVisible(window->WindowId()); }));
            EXPECT_TRUE(window->GetOptions().toolWindow);
            if (run == 1) {
                // The place must be right at the first show, without any further call. The checks
                // below are skipped because they expect the opening size, while the stored one is
                // larger.
                EXPECT_EQ(window->GetGeometry(), moved[i]);
                continue;
            }
            const Windowing::Rect client = system.GetGeometry(window->WindowId());
            EXPECT_EQ(client.width, tool.width);
            EXPECT_EQ(client.height, tool.height);
            std::vector<uint32_t> shown;
            const auto size = std::size_t(tool.width) * std::size_t(tool.height);
            // The server paints in its own time, so the picture is read again until it is
            // complete. The size is compared first, which keeps the pixel index in range: for the
            // 720 wide window tree, (2, 2) is element 1442. The mask drops the top byte, which is
            // no part of the colour. The last picture read is the one written to the PNG.
            EXPECT_TRUE(session.WaitFor([&] {
                shown = system.ReadPixels(window->WindowId(), {0, 0, tool.width, tool.height});
                return shown.size() == size && (shown[2 * std::size_t(tool.width) + 2] & 0xFFFFFF) == tool.background;
            }));
            EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / tool.picture, shown,
                                                        tool.width, tool.height));

            window->RequestClose();
            ASSERT_TRUE(session.WaitFor([&] { return !system.IsVisible(window->WindowId()); }));
            EXPECT_NE(window->GetNativeWindow(), nullptr) << "closing hides, never destroys";
            tool.show(*aid);
            // 40 for the tree and 70 for the maker, so two stored places that got mixed up would
            // be noticed.
            const int32_t left = 40 + 30 * int32_t(i);
            // The size changes too, for example from 720 x 400 to 740 x 440, so a window that
            // merely reopened at its default size would fail in run 1.
            window->SetGeometry(left, 60, tool.width + 20, tool.height + 40);
            ASSERT_TRUE(session.WaitFor([&] { return window->GetGeometry().left == left; }));
            // Keeps what the window reports, not what was asked for, since that is what run 1 will
            // read.
            moved[i] = window->GetGeometry();
        }
        // The host window was created with a raw pointer to the canvas, so it goes first and the
        // canvas last.
        host.reset();
        aidHost.reset();
        canvas.reset();
        session.Loop().DispatchOnce(5);
    }
    // The environment and the installed factories outlast this test's objects, so they are reset
    // for tests that run later in the same process.
    SetWindowTreeFactory({});
    SetWindowMakerFactory({});
    unsetenv("VN_REGISTRY_DIR");
}

}  // namespace
}  // namespace UI
