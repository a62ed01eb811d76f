// GoogleTest and our headers come before Xlib, whose macros (None, Bool, Cursor) would break them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "views/core/flex.h"
#include "views/core/view_events.h"
#include "views/draw/draw_context.h"

#include "views/core/view_window_x11_test_support.h"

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
    Testing::X11ViewSession session;
    ASSERT_TRUE(session.error.empty()) << session.error;
    ASSERT_TRUE(session.Open(RectF{{100, 100}, {300, 200}}));
    Windowing::X11WindowSystem& system = session.System();
    const Windowing::WindowId native = session.native;
    const auto& window = session.window;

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
    // Content 280 wide: 70, 140 and 70 from x = 10, each with a 2-pixel border of 0x1A1A1A.
    session.ExpectPixels({{{5, 5}, 0}, {{10, 10}, 0x1A1A1A}, {{11, 100}, 0x1A1A1A}, {{12, 100}, 0xE04040},
                          {{77, 187}, 0xE04040}, {{79, 189}, 0x1A1A1A}, {{82, 100}, 0x40C040}, {{217, 100}, 0x40C040},
                          {{222, 100}, 0x4060E0}, {{287, 100}, 0x4060E0}, {{290, 100}, 0}, {{150, 190}, 0}},
                         300, 200, "views_core_x11_demo_300x200");

    // The window system resizes the window; the host window's frame, the root and the row follow.
    Windowing::Rect resized = system.GetGeometry(native);
    resized.width = 400;
    resized.height = 300;
    system.SetGeometry(native, resized);
    ASSERT_TRUE(session.WaitFor([&] { return root->GetFrame() == RectF{{0, 0}, {400, 300}}; }));
    EXPECT_EQ(window->GetRect().size, (Geometry::SizeType<float>{400, 300}));
    // Content 380 wide: 95, 190 and 95.
    session.ExpectPixels({{{12, 50}, 0xE04040}, {{102, 287}, 0xE04040}, {{104, 289}, 0x1A1A1A}, {{107, 150}, 0x40C040},
                          {{292, 150}, 0x40C040}, {{297, 150}, 0x4060E0}, {{387, 150}, 0x4060E0}, {{390, 150}, 0},
                          {{200, 290}, 0}},
                         400, 300, "views_core_x11_demo_400x300");

    // A click on the middle box through the server reaches it through the host window.
    session.Click({200, 200});
    session.ExpectPixels({{{12, 50}, 0xE04040}, {{107, 150}, 0xFFD91A}, {{292, 250}, 0xFFD91A}, {{297, 150}, 0x4060E0}},
                         400, 300, "views_core_x11_demo_clicked");
}

}  // namespace
}  // namespace Plexa
