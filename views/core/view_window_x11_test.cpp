// GoogleTest and our headers come before Xlib, whose macros (None, Bool, Cursor) would break them.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/fonts/test_fonts_test_support.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/draw/memory_draw_context.h"
#include "views/core/flex.h"
#include "views/core/view_test_support.h"
#include "views/core/view_window.h"

#include "platform/windowing/x11/x11_window_system.h"
#include "views/core/view_events.h"
#include "views/draw/draw_context.h"

#include <X11/extensions/XTest.h>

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
        dc.DrawText(Typeface{{"Arial"}, 14, true}, label, {bounds.size.width / 2, 24}, TextAlignment::Center);
    }
    void MouseUp(Event&) override {
        colour = {1, 0.85f, 0.1f, 1};
        Invalidate();
    }
    Color colour;
    std::string label;
};

// A demo tree in a real window on a private X server: three styled boxes with labels that share a padded
// row 1 : 2 : 1, followed through a resize of the window and a click injected into the server.
TEST(ViewWindowOnX11, DemoTreeFollowsAResizeAndAClick) {
    Platform::Fonts::UseTestFontList();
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
    const Color colours[] = {{0.878f, 0.251f, 0.251f, 1}, {0.251f, 0.753f, 0.251f, 1}, {0.251f, 0.376f, 0.878f, 1}};
    const char* labels[] = {"Low", "Mid", "High"};
    const float grows[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        auto box = View::Make<StyledBox>(colours[i], labels[i]);
        box->GetFlex().SetFlexGrow(grows[i]);
        root->AddChild(box);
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
    // Content 280 wide: 70, 140 and 70 from x = 10, each with a 2-pixel border of 0x1A1A1A.
    expectRow({{{5, 5}, 0}, {{10, 10}, 0x1A1A1A}, {{11, 100}, 0x1A1A1A}, {{12, 100}, 0xE04040}, {{77, 187}, 0xE04040},
               {{79, 189}, 0x1A1A1A}, {{82, 100}, 0x40C040}, {{217, 100}, 0x40C040}, {{222, 100}, 0x4060E0},
               {{287, 100}, 0x4060E0}, {{290, 100}, 0}, {{150, 190}, 0}},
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
    expectRow({{{12, 50}, 0xE04040}, {{102, 287}, 0xE04040}, {{104, 289}, 0x1A1A1A}, {{107, 150}, 0x40C040},
               {{292, 150}, 0x40C040}, {{297, 150}, 0x4060E0}, {{387, 150}, 0x4060E0}, {{390, 150}, 0}, {{200, 290}, 0}},
              400, 300, "views_core_x11_demo_400x300");
    EXPECT_EQ(root->GetFrame(), (RectF{{0, 0}, {400, 300}}));

    // A click on the middle box through the server: what the host window does with the button events is
    // to hand them to the frame, in client coordinates.
    Display* display = XOpenDisplay(server->DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    events.clear();
    XTestFakeMotionEvent(display, 0, 100 + 200, 100 + 200, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    ASSERT_TRUE(waitFor([&] {
        for (const auto& e : events)
            if (e.type == Windowing::EventType::LButtonUp) return true;
        return false;
    }));
    XCloseDisplay(display);
    for (const auto& e : events) {
        const UI::Point at{e.position.x, e.position.y};
        if (e.type == Windowing::EventType::LButtonDown) (void)ui.frame->HandleMouse(UI::MouseEvent::kLeftDown, at, UI::Modifier::kLeftButton);
        if (e.type == Windowing::EventType::LButtonUp) (void)ui.frame->HandleMouse(UI::MouseEvent::kLeftUp, at, 0);
    }
    show();
    expectRow({{{12, 50}, 0xE04040}, {{107, 150}, 0xFFD91A}, {{292, 250}, 0xFFD91A}, {{297, 150}, 0x4060E0}},
              400, 300, "views_core_x11_demo_clicked");
}

}  // namespace
}  // namespace Plexa
