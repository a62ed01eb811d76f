// GoogleTest and our headers come before Xlib, whose macros (None, Bool, Cursor) would break them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/fonts/test_fonts_test_support.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/opengl/layer_scene_test_support.h"
#include "views/core/flex.h"
#include "views/core/view_test_support.h"
#include "views/core/view_window.h"

#include "platform/windowing/x11/x11_window_system.h"
#include "views/core/view_events.h"
#include "views/draw/draw_context.h"

#include <X11/extensions/XTest.h>

namespace Plexa {
namespace {

// A styled box: its colour with a dark 2-unit border, a label centred near its top, and a click that turns
// it yellow.
class StyledBox : public View, public MouseListener {
public:
    StyledBox(Color colour, std::string label) : colour(colour), label(std::move(label)) {}
    void Draw(const RectF& bounds, DrawContext& dc) override {
        dc.fillColor = colour;
        dc.FillRect(bounds);
        dc.strokeColor = {0.1f, 0.1f, 0.1f, 1};
        dc.strokeWidth = 2;
        dc.StrokeRect({{bounds.origin.x + 1, bounds.origin.y + 1}, {bounds.size.width - 2, bounds.size.height - 2}});
        dc.strokeColor = {1, 1, 1, 1};
        dc.DrawText(Typeface(FontName{"Arial"}, 14, FontWeight::Bold), label, {bounds.size.width / 2, 24}, TextAlignment::Center);
    }
    void MouseUp(Event&) override {
        colour = {1, 0.85f, 0.1f, 1};
        Invalidate();
    }
    Color colour;
    std::string label;
};

// A demo tree in the window's own host window on a private X server: three styled boxes with labels that
// share a padded row 1 : 2 : 1, followed through a resize by the window system and a click injected into
// the server; the pixels are read back from the server.
TEST(ViewWindowOnX11, DemoTreeFollowsAResizeAndAClick) {
    Platform::Fonts::UseTestFontList();
    Flarion::Testing::KeepMesaDriverLoaded();
    const bool scratchRegistry = UI::Testing::FrameFixture::UseScratchRegistry();
    (void)scratchRegistry;
    auto server = Windowing::Testing::XvfbServer::Start();
    ASSERT_TRUE(server) << server.error();
    Windowing::RunLoop loop;
    auto factory = UI::Native::PlatformSupportFactoryX11::Connect(loop, server->DisplayName());
    ASSERT_NE(factory, nullptr);
    UI::Native::PlatformSupportFactoryImpl* previous = UI::Native::PlatformSupportFactoryImpl::SetInstance(factory.get());
    Windowing::X11WindowSystem& system = factory->X11();
    const auto waitFor = [&](const std::function<bool()>& done) {
        return Windowing::Testing::WaitUntil(done, [&] {
            system.Sync();
            loop.DispatchOnce(5);
        });
    };
    {
        auto canvas = std::make_shared<UI::Canvas>("Views");
        const auto host = NativeViewHost::Make(canvas.get(), "Views");
        ASSERT_NE(host, nullptr);
        auto window = std::make_shared<Window>();
        window->Create(canvas, RectF{{100, 100}, {300, 200}}, host);
        auto& layer = static_cast<UI::Native::LayerHostWindow&>(host->GetHostWindow());
        const Windowing::WindowId native = layer.WindowId();
        ASSERT_NE(native, 0u);
        ASSERT_TRUE(waitFor([&] { return system.IsVisible(native); }));
        window->GetFrame()->backgroundColor = 0xFF000000;

        const auto root = window->GetRootView();
        root->GetFlex().SetPadding(FlexEdge::All, 10);
        const Color colours[] = {{0.878f, 0.251f, 0.251f, 1}, {0.251f, 0.753f, 0.251f, 1}, {0.251f, 0.376f, 0.878f, 1}};
        const char* labels[] = {"Low", "Mid", "High"};
        const float grows[] = {1, 2, 1};
        std::vector<std::shared_ptr<StyledBox>> boxes;
        for (int i = 0; i < 3; ++i) {
            boxes.push_back(View::Make<StyledBox>(colours[i], labels[i]));
            boxes.back()->GetFlex().SetFlexGrow(grows[i]);
            root->AddChild(boxes.back());
        }
        // Waits until the server shows the probes' colours (the host paints on its own update), then keeps
        // the picture for a person to look at.
        const auto expectRow = [&](std::vector<std::pair<Windowing::Point, uint32_t>> probes, int32_t w, int32_t h,
                                   const char* name) {
            std::vector<uint32_t> pixels;
            const auto matches = [&] {
                pixels = system.ReadPixels(native, {0, 0, w, h});
                if (pixels.size() != static_cast<std::size_t>(w * h)) return false;
                for (const auto& [p, colour] : probes)
                    if ((pixels[static_cast<std::size_t>(p.y * w + p.x)] & 0xFFFFFF) != colour) return false;
                return true;
            };
            (void)waitFor(matches);
            ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w * h));
            Testing::WritePng(pixels.data(), w, h, w, name);
            for (const auto& [p, colour] : probes) {
                SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
                EXPECT_EQ(pixels[static_cast<std::size_t>(p.y * w + p.x)] & 0xFFFFFF, colour);
            }
        };
        // Content 280 wide: 70, 140 and 70 from x = 10, each with a 2-pixel border of 0x1A1A1A.
        expectRow({{{5, 5}, 0}, {{10, 10}, 0x1A1A1A}, {{11, 100}, 0x1A1A1A}, {{12, 100}, 0xE04040},
                   {{77, 187}, 0xE04040}, {{79, 189}, 0x1A1A1A}, {{82, 100}, 0x40C040}, {{217, 100}, 0x40C040},
                   {{222, 100}, 0x4060E0}, {{287, 100}, 0x4060E0}, {{290, 100}, 0}, {{150, 190}, 0}},
                  300, 200, "views_core_x11_demo_300x200");

        // The window system resizes the window; the host window's frame, the root and the row follow.
        Windowing::Rect resized = system.GetGeometry(native);
        resized.width = 400;
        resized.height = 300;
        system.SetGeometry(native, resized);
        ASSERT_TRUE(waitFor([&] { return root->GetFrame() == RectF{{0, 0}, {400, 300}}; }));
        EXPECT_EQ(window->GetRect().size, (Geometry::SizeType<float>{400, 300}));
        // Content 380 wide: 95, 190 and 95.
        expectRow({{{12, 50}, 0xE04040}, {{102, 287}, 0xE04040}, {{104, 289}, 0x1A1A1A}, {{107, 150}, 0x40C040},
                   {{292, 150}, 0x40C040}, {{297, 150}, 0x4060E0}, {{387, 150}, 0x4060E0}, {{390, 150}, 0},
                   {{200, 290}, 0}},
                  400, 300, "views_core_x11_demo_400x300");

        // A click on the middle box through the server reaches it through the host window.
        Display* display = system.NativeDisplay();
        const Windowing::Point at = system.ClientToScreen(native, {200, 200});
        XTestFakeMotionEvent(display, 0, at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        expectRow({{{12, 50}, 0xE04040}, {{107, 150}, 0xFFD91A}, {{292, 250}, 0xFFD91A}, {{297, 150}, 0x4060E0}},
                  400, 300, "views_core_x11_demo_clicked");
    }
    UI::Native::PlatformSupportFactoryImpl::SetInstance(previous);
}

}  // namespace
}  // namespace Plexa
