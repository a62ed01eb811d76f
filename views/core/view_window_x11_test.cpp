// GoogleTest and our headers come before Xlib, whose macros (None, Bool, Cursor) would break them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "views/core/flex.h"
#include "views/core/view_test_support.h"
#include "views/core/view_window.h"

#include "platform/windowing/x11/x11_window_system.h"

namespace Plexa {
namespace {

// The host's part as the native host window will play it: its frame, its client rectangle.
class FrameHost : public ViewHost {
public:
    explicit FrameHost(UI::Frame* frame) : frame(frame) {}
    UI::Frame* GetFrame() override { return frame; }
    void SetFrame(std::unique_ptr<UI::Frame>) override {}
    RectF GetRect() override { return rect; }
    UI::Frame* frame;
    RectF rect{{0, 0}, {300, 200}};
};

// A demo tree in a real window on a private X server: three boxes that share a padded row 1 : 2 : 1, each
// shown by a coloured window that fills its view (clipped to it), followed through a resize of the window.
TEST(ViewWindowOnX11, DemoTreeFollowsAResize) {
    auto server = Windowing::Testing::XvfbServer::Start();
    ASSERT_TRUE(server) << server.error();
    Windowing::RunLoop loop;
    auto system = Windowing::X11WindowSystem::Connect(loop, server->DisplayName());
    ASSERT_NE(system, nullptr);
    std::vector<Windowing::Event> events;
    system->SetEventHandler([&events](const Windowing::Event& e) { events.push_back(e); });
    const auto waitFor = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            system->Sync();
            loop.DispatchOnce(5);
        }
        return done();
    };
    const Windowing::WindowId native = system->CreateWindow({.rect = {100, 100, 300, 200}, .title = "views"});
    ASSERT_NE(native, 0u);
    system->Show(native, true);
    ASSERT_TRUE(waitFor([&] { return system->IsVisible(native); }));

    UI::Testing::FrameFixture ui{UI::Rect{0, 299, 0, 199}};
    UI::OffscreenMemoryDrawContext screen{"screen"};
    ui.frame->AttachToHost(nullptr, nullptr);
    ui.frame->AttachToHost(ui.native, &screen);
    auto host = std::make_shared<FrameHost>(ui.frame.get());
    auto window = std::make_shared<Window>();
    window->Create(ui.canvas, host->rect, host);
    const auto root = window->GetRootView();
    root->GetFlex().SetPadding(FlexEdge::All, 10);
    const UI::Colour colours[] = {0xE04040, 0x40C040, 0x4060E0};
    const float grows[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        auto box = View::Make<View>();
        box->GetFlex().SetFlexGrow(grows[i]);
        root->AddChild(box);
        auto* swatch = new UI::Testing::ProbeWindow(ui.frame.get(), &box->GetBackingWindow(), "swatch", nullptr);
        swatch->SetGeometry(0, 0, 4000, 4000);
        swatch->color = colours[i];
    }
    const auto show = [&] {
        ui.frame->Paint(true);
        const auto shot = screen.Snapshot();
        const Windowing::PixelView view{reinterpret_cast<const uint8_t*>(shot->pixels.get()), shot->size.width,
                                        shot->size.height, shot->stride * 4};
        system->Present(native, view, {});
        system->Sync();
    };
    const auto expectRow = [&](std::vector<std::pair<Windowing::Point, uint32_t>> probes, int32_t w, int32_t h,
                               const char* name) {
        const auto pixels = system->ReadPixels(native, {0, 0, w, h});
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(w * h));
        Testing::WritePng(pixels.data(), w, h, w, name);
        for (const auto& [p, colour] : probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            EXPECT_EQ(pixels[static_cast<std::size_t>(p.y * w + p.x)] & 0xFFFFFF, colour);
        }
    };
    show();
    // Content 280 wide: 70, 140 and 70 from x = 10.
    expectRow({{{5, 5}, 0}, {{10, 10}, 0xE04040}, {{79, 189}, 0xE04040}, {{80, 100}, 0x40C040},
               {{219, 100}, 0x40C040}, {{220, 100}, 0x4060E0}, {{289, 100}, 0x4060E0}, {{290, 100}, 0}, {{150, 190}, 0}},
              300, 200, "views_core_x11_demo_300x200");

    events.clear();
    system->SetGeometry(native, {100, 100, 400, 300});
    ASSERT_TRUE(waitFor([&] {
        for (const auto& e : events)
            if (e.type == Windowing::EventType::Size && e.window == native && e.rect.width == 400) return true;
        return false;
    }));
    // What the host window does with the size event: the frame takes the new client size.
    host->rect = {{100, 100}, {400, 300}};
    ui.frame->ApplyClientSize(400, 300);
    show();
    // Content 380 wide: 95, 190 and 95.
    expectRow({{{10, 10}, 0xE04040}, {{104, 289}, 0xE04040}, {{105, 150}, 0x40C040}, {{294, 150}, 0x40C040},
               {{295, 150}, 0x4060E0}, {{389, 150}, 0x4060E0}, {{390, 150}, 0}, {{200, 290}, 0}},
              400, 300, "views_core_x11_demo_400x300");
    EXPECT_EQ(root->GetFrame(), (RectF{{0, 0}, {400, 300}}));
}

}  // namespace
}  // namespace Plexa
