// GoogleTest and our headers come before Xlib, whose macros (None, Bool, Cursor) would break them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "controller/memory_params.h"
#include "platform/fonts/test_fonts_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/opengl/layer_scene_test_support.h"
#include "views/core/flex.h"
#include "views/core/view_test_support.h"
#include "views/core/view_window.h"
#include "views/value_controls/knob.h"

#include "platform/windowing/x11/x11_window_system.h"
#include "ui/native/host/x11_host_session_test_support.h"

#include <X11/extensions/XTest.h>

namespace Plexa {
namespace {

// A knob bound to a parameter in memory, in the window's own host window on a private X server: a drag
// injected into the server turns it, as a user's would, and the dial shows the new frame.
TEST(KnobOnX11, AnXTestDragTurnsTheKnob) {
    Platform::Fonts::UseTestFontList();
    Flarion::Testing::KeepMesaDriverLoaded();
    const bool scratchRegistry = UI::Testing::FrameFixture::UseScratchRegistry();
    (void)scratchRegistry;
    UI::Native::Testing::X11HostSession session;
    ASSERT_EQ(session.Error(), "");
    Windowing::X11WindowSystem& system = session.System();
    const auto waitFor = [&](const std::function<bool()>& done) { return session.WaitFor(done); };
    {
        Controller::FloatParamMemory amount(0, {0, 100}, "%");
        auto canvas = std::make_shared<UI::Canvas>("Views");
        const auto host = NativeViewHost::Make(canvas.get(), "Views");
        ASSERT_NE(host, nullptr);
        auto window = std::make_shared<Window>();
        window->Create(canvas, RectF{{100, 100}, {120, 240}}, host);
        auto& layer = static_cast<UI::Native::LayerHostWindow&>(host->GetHostWindow());
        const Windowing::WindowId native = layer.WindowId();
        ASSERT_TRUE(waitFor([&] { return system.IsVisible(native); }));
        window->GetFrame()->backgroundColor = 0xFF000000;

        // Two 40 x 40 frames: red at 0, green at 1.
        std::vector<Raster2D::PMColor> pixels(80 * 40, 0xFFFF0000);
        for (int y = 0; y < 40; ++y)
            for (int x = 40; x < 80; ++x) pixels[static_cast<size_t>(y * 80 + x)] = 0xFF00FF00;
        auto sheet = Image::FromVariants({{1.0f, *Raster2D::Image::FromPixels(80, 40, std::move(pixels))}});
        ASSERT_TRUE(sheet);
        auto knob = View::Make<Knob>();
        knob->SetController(&amount);
        (void)knob->GetPropertyHolder().SetProperty("Sprite Sheet", std::optional<SpriteSheet>(SpriteSheet{2, 40, 40, *sheet}));
        // Room above the knob for the drag.
        window->GetRootView()->GetFlex().SetPadding(FlexEdge::Top, 150);
        window->GetRootView()->AddChild(knob);

        const auto pixelAt = [&](Windowing::Point p) {
            const auto read = system.ReadPixels(native, {p.x, p.y, 1, 1});
            return read.size() == 1 ? read[0] & 0xFFFFFF : 0xFFFFFFFFu;
        };
        // The dial sits centred in the 70-wide knob column: its frame from (15, 150).
        ASSERT_TRUE(waitFor([&] { return pixelAt({35, 170}) == 0xFF0000; }));

        Display* display = system.NativeDisplay();
        const Windowing::Point at = system.ClientToScreen(native, {35, 180});
        XTestFakeMotionEvent(display, 0, at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        for (int step = 1; step <= 5; ++step) XTestFakeMotionEvent(display, 0, at.x, at.y - 30 * step, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        // 150 units up at sensitivity 0.4: position 0.6, 60 %, the second frame.
        ASSERT_TRUE(waitFor([&] { return amount.GetValue() > 59.0f && pixelAt({35, 170}) == 0x00FF00; }));
        EXPECT_NEAR(amount.GetValue(), 60, 1e-3);
        const auto shot = system.ReadPixels(native, {0, 0, 120, 240});
        Testing::WritePng(shot.data(), 120, 240, 120, "views_value_controls_x11_knob_turned");
        knob.reset();
        window.reset();
    }
}

}  // namespace
}  // namespace Plexa
