// The property editor on a private X server: shown through the design aid it opens as a real tool window
// titled "Property Editor" at its default size, showing the selected window's rows; closing only hides it,
// and the next run puts it back where it was. Its picture is kept.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "controller/config_file.h"
#include "design/aid/design_aid.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "design/property_editor/property_editor.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/opengl/layer_scene_test_support.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/text.h"
#include "vnbase/util/scratch_folder_test_support.h"
// Xlib last: its macros would break the window tree's headers.
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/native/host/x11_host_session_test_support.h"

namespace UI {
namespace {

// Two passes over one X session and one scratch folder: the first checks size, title, hide on
// close and a move, the second checks the restored place and the painted picture. Canvas, aid and
// host are rebuilt on each pass, so whatever the second pass finds again must have outlived them.
TEST(PropertyEditorOnX11, OpensAsAToolWindowHidesOnCloseAndComesBackWhereItWas) {
    Flarion::Testing::KeepMesaDriverLoaded();
    ScratchFolder scratch;
    // The variable points at the scratch folder through both passes and is unset on the last line.
    // It is set before the ConfigFile write below.
    setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
    (void)Util::ConfigFile(String(DesignSettings::kKey)).SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
    Native::Testing::X11HostSession session;
    ASSERT_EQ(session.Error(), "");
    Native::PlatformSupportFactoryX11& factory = session.Factory();
    Windowing::X11WindowSystem& system = session.System();
    InstallPropertyEditor();

    // Carries the geometry read back at the end of run 0 over to the comparison in run 1.
    Rect moved{};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto canvas = std::make_shared<Canvas>("Design");
        std::shared_ptr<DesignAidHost> aid = InstallDesignAid(*canvas);
        // The factory's pointer is released and cast so that one unique_ptr of the derived type
        // owns the host; host.reset() below ends it.
        std::unique_ptr<Native::LayerHostWindow> host(static_cast<Native::LayerHostWindow*>(
            factory.CreateHostWindow(canvas.get(), String("Design Host"), nullptr, nullptr).release()));
        host->GetFrame()->paintEnabled = true;
        auto* designed = new Window(host->GetFrame(), nullptr, String("Designed"));
        designed->SetGeometry(10, 10, 80, 40);
        const Native::HostWindowOptions options{};
        host->Open(nullptr, nullptr, String("Design"), factory.ClientToWindowRect({600, 799, 100, 219}, false, options, ""),
                   true, options, true);
        ASSERT_TRUE(session.WaitFor([&] { return system.IsVisible(host->WindowId()); }));
        SwitchOnLiveDesign(*canvas);
        aid->Aid()->ShowPropertyEditor();
        auto* window = static_cast<Native::LayerHostWindow*>(aid->Aid()->GetPropertyEditorHost());
        ASSERT_NE(window, nullptr);
        auto* editor = dynamic_cast<PropertyEditor*>(aid->Aid()->GetPropertyEditor());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(session.WaitFor([&] { return system.IsVisible(window->WindowId()); }));
        EXPECT_TRUE(window->GetOptions().toolWindow);
        EXPECT_EQ(system.GetTitle(window->WindowId()), "Property Editor");
        // Selected as the designer would, through live design, which tells the aid.
        auto& design = static_cast<LiveDesign&>(host->GetFrame()->GetDesign());
        // The order matters: the old selection is emptied, the window added, and only then is the
        // change announced. The text is checked right after without WaitFor, so the editor must
        // update within SelectionChanged.
        design.ClearSelection();
        design.AddToSelection(designed->GetDesignInterface(), false);
        design.SelectionChanged();
        EXPECT_EQ(editor->SelectedWindowText().GetText().Utf8(), "Designed  (Type: UI::Window)");

        if (run == 0) {
            const Windowing::Rect client = system.GetGeometry(window->WindowId());
            EXPECT_EQ(client.width, 640);
            EXPECT_EQ(client.height, 480);
            window->RequestClose();
            ASSERT_TRUE(session.WaitFor([&] { return !window->IsShown(); }));
            EXPECT_NE(window->GetNativeWindow(), nullptr) << "closing hides, never destroys";
            aid->Aid()->ShowPropertyEditor();
            // The size differs from the default 640 by 480 checked above, so a window that merely
            // opened at its default could not pass run 1.
            window->SetGeometry(40, 60, 560, 320);
            ASSERT_TRUE(session.WaitFor([&] { return window->GetGeometry().left == 40; }));
            moved = window->GetGeometry();
        } else {
            EXPECT_EQ(window->GetGeometry(), moved);
            const Windowing::Rect client = system.GetGeometry(window->WindowId());
            std::vector<uint32_t> shown;
            // Painted once the first row's label shows its frame on the tool's background.
            const Rect label = editor->Row(0).label->GetFrameRect();
            // Index into a row by row pixel array, at the label's left edge and half its height.
            // With top 50, bottom 70, left 8 and width 560 it is 60 * 560 + 8 = 33608.
            const size_t border = size_t(label.top + label.bottom) / 2 * size_t(client.width) + size_t(label.left);
            // The size test comes first because both pixel reads below it index into the picture.
            // The mask drops the top byte, leaving the colour alone. The last picture read stays
            // in shown even when the wait runs out.
            const bool painted = session.WaitFor([&] {
                shown = system.ReadPixels(window->WindowId(), {0, 0, client.width, client.height});
                return shown.size() == size_t(client.width) * size_t(client.height) &&
                       (shown[3 * size_t(client.width) + 3] & 0xFFFFFF) == 0xDDDDDD &&
                       (shown[border] & 0xFFFFFF) != 0xDDDDDD;
            });
            EXPECT_EQ(editor->SelectedWindowText().GetText().Utf8(), "Designed  (Type: UI::Window)");
            EXPECT_FALSE(editor->RowNames().empty());
            // The picture is written before painted is checked, so a run that failed to paint
            // still leaves an image to look at.
            std::filesystem::create_directories(VN_SCREENSHOT_DIR);
            EXPECT_TRUE(Windowing::Testing::WriteRgbPng(
                std::filesystem::path(VN_SCREENSHOT_DIR) / "property_editor_x11.png", shown, client.width,
                client.height));
            EXPECT_TRUE(painted);
        }
        // The host and the aid go before the canvas they were made from. One turn of the loop
        // follows, before the next pass opens its windows.
        host.reset();
        aid.reset();
        canvas.reset();
        session.Loop().DispatchOnce(5);
    }
    // The factory outlives the canvas and the aid, so it is emptied here to keep it from later
    // tests in the same process.
    SetPropertyEditorFactory({});
    unsetenv("VN_REGISTRY_DIR");
}

}  // namespace
}  // namespace UI
