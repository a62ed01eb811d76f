// The palette editor on a private X server: it opens as a real window titled "Palette Editor", and an XTest
// press on "Find color" then a move over another window of a known colour selects the entry of that colour,
// read off the screen. The editor with its eyedropper swatch is kept as a PNG.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "controller/config_file.h"
#include "design/palette/palette_editor.h"
#include "design/palette/palette_editor_window.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/draw/draw_context.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "vnbase/util/scratch_folder_test_support.h"
// Xlib last: its macros (None, Bool, CursorShape) would break the window tree's headers.
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/native/host/x11_host_session_test_support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace UI {
namespace {

constexpr Colour kProbe = 0x102030;

// The window the eyedropper is pointed at: one flat colour.
class Probe final : public Window {
public:
    using Window::Window;
    void Draw(DrawContext& dc) override {
        dc.FillRect(GetLocalRect(), 1, kProbe, 255);
        Window::Draw(dc);
    }
};

TEST(PaletteEditorOnX11, FindOverAWindowSelectsTheEntryOfItsColour) {
    ScratchFolder scratch;
    setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
    Native::Testing::X11HostSession session;
    ASSERT_EQ(session.Error(), "");
    Native::PlatformSupportFactoryX11* factory = &session.Factory();
    Windowing::X11WindowSystem& system = session.System();
    Display* display = system.NativeDisplay();
    const auto waitFor = [&](const std::function<bool()>& done) { return session.WaitFor(done); };
    {
        auto canvas = std::make_shared<Canvas>("Palette");
        canvas->GetPalette().colours["TextColor"] = 0x80000000u | kProbe;  // alpha plays no part in Find
        canvas->GetPalette().colours["SliderColor"] = 0xFFBBBBBBu;
        canvas->GetPalette().alphas["Fade"] = 200;

        std::unique_ptr<Native::LayerHostWindow> probe(static_cast<Native::LayerHostWindow*>(
            factory->CreateHostWindow(canvas.get(), String("Probe Host"), nullptr, nullptr).release()));
        probe->GetFrame()->paintEnabled = true;
        auto* flat = new Probe(probe->GetFrame(), nullptr, String("Probe"));
        flat->SetGeometry(0, 0, 60, 60);
        probe->GetFrame()->SetRootWindow(flat);
        const Native::HostWindowOptions popup{.popup = true};
        probe->Open(nullptr, nullptr, String("Probe"), {600, 659, 100, 159}, true, popup, false);
        ASSERT_TRUE(waitFor([&] { return system.IsVisible(probe->WindowId()); }));
        ASSERT_TRUE(waitFor([&] { return (system.ScreenPixel({630, 130}) & 0xFFFFFF) == kProbe; }));

        std::unique_ptr<Native::HostWindowBase> window;
        ShowPaletteEditor(*canvas, window);
        ASSERT_NE(window, nullptr);
        auto* host = static_cast<Native::LayerHostWindow*>(window.get());
        host->GetFrame()->paintEnabled = true;
        PaletteEditor* editor = GetPaletteEditor(window.get());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(waitFor([&] { return system.IsVisible(host->WindowId()); }));
        EXPECT_EQ(system.GetTitle(host->WindowId()), "Palette Editor");

        // Press "Find color" (it fires at the press), then drag onto the probe.
        const Rect find = editor->FindChild("Color Find PushButton")->GetFrameRect();
        const Windowing::Point at = system.ClientToScreen(host->WindowId(), {find.left + 10, find.top + 10});
        XTestFakeMotionEvent(display, 0, at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XFlush(display);
        ASSERT_TRUE(waitFor([&] { return editor->GetEyedropperMode() == PaletteEditor::EyedropperMode::Find; }));
        for (int step = 1; step <= 4; ++step)
            XTestFakeMotionEvent(display, 0, at.x + (630 - at.x) * step / 4, at.y + (130 - at.y) * step / 4,
                                 CurrentTime);
        XFlush(display);
        EXPECT_TRUE(waitFor([&] { return editor->IsEntrySelected("TextColor"); }));
        EXPECT_FALSE(editor->IsEntrySelected("SliderColor"));

        // The swatch shows the colour found, framed, right of "Grab color".
        const Rect swatch = editor->FindChild("Eyedropper Swatch")->GetFrameRect();
        const Rect client = host->GetFrame()->GetFrameRect();
        std::vector<uint32_t> shown;
        const bool swatchShown = waitFor([&] {
            shown = system.ReadPixels(host->WindowId(), {0, 0, client.right + 1, client.bottom + 1});
            const size_t centre = size_t(swatch.top + 12) * size_t(client.right + 1) + size_t(swatch.left + 12);
            return shown.size() > centre && (shown[centre] & 0xFFFFFF) == kProbe;
        });
        EXPECT_TRUE(Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "palette_editor_x11.png",
                                                    shown, client.right + 1, client.bottom + 1));
        EXPECT_TRUE(swatchShown);

        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        // Mode None (Xlib's None macro hides the enumerator's name here).
        EXPECT_TRUE(waitFor([&] { return static_cast<int>(editor->GetEyedropperMode()) == 0; }));
        window.reset();
        probe.reset();
        canvas.reset();
    }
    unsetenv("VN_REGISTRY_DIR");
}

}  // namespace
}  // namespace UI
