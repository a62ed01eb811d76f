/*
 * Checks the widgets that the standard factory table makes, from their concrete types, names and
 * parents to their sizes and pixels, and then how the focus indicator moves and stays on top. The
 * fixture installs the static table, builds a canvas that holds a copy, and the tests call the
 * slots of that copy. Drawing is compared with an expected picture built by a lambda, and the
 * indicator's glide runs on the fixture platform's time. The last test builds a second frame on
 * recording doubles, because the overlay form of the indicator goes with a host that has an
 * animation layer.
 */
#include "ui/widgets/factories/widget_factories.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "ui/core/window/window_test_support.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/combo/combo_box_popup.h"
#include "ui/widgets/factories/focus_indicator.h"
#include "ui/widgets/factories/tool_tip.h"
#include "ui/widgets/numeric/simple_slider_group.h"
#include "ui/widgets/scroll/scroll_bar.h"
#include "ui/widgets/scroll/scroll_view.h"
#include "ui/widgets/scroll/splitter.h"

namespace UI {
namespace {

// The static table is filled before the fixture's canvas copies it.
struct FactoriesTest : ::testing::Test {
    // The comma expression makes the install call part of a member's initialiser. Members
    // initialise in the order they are declared, so this one has to stay above fixture.
    bool installed = (InstallStandardWidgetFactories(), true);
    // Rect lists left, right, top, bottom with inclusive ends, so this frame is 300 by 200.
    Testing::FrameFixture fixture{{0, 299, 0, 199}};
    Frame* frame = fixture.frame.get();
    // Refers to the canvas's own copy, so a test may change slots; gtest builds a new fixture, and
    // with it a new canvas, for the next test.
    WidgetFactories& table = fixture.canvas->GetWidgetFactories();
};

TEST_F(FactoriesTest, FilledSlotsMakeTheDefaultLooksAndTheRestStayEmpty) {
    Window parent(frame, nullptr, "parent");
    // Declared after parent, so these widgets are destroyed while their parent still exists.
    std::unique_ptr<Window> made[] = {
        std::unique_ptr<Window>(table.pushButton(frame, &parent, "push", "Apply", "Label")),
        std::unique_ptr<Window>(table.scrollBar(frame, &parent, "bar", 1)),
        std::unique_ptr<Window>(table.checkBox(frame, &parent, "check", "Check")),
        std::unique_ptr<Window>(table.splitter(frame, &parent, "split", 1, true)),
        std::unique_ptr<Window>(table.toolTip(frame, nullptr)),
    };
    auto* push = dynamic_cast<SimplePushButton*>(made[0].get());
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->GetCaptionText(), String("Apply"));
    EXPECT_EQ(push->GetLabelText(), String("Label"));
    auto* bar = dynamic_cast<SimpleScrollBar*>(made[1].get());
    ASSERT_NE(bar, nullptr);
    // The same argument means different things by slot: 1 gives a vertical scroll bar here, but a
    // splitter made with 1 lies horizontally.
    EXPECT_TRUE(bar->IsVertical());
    EXPECT_EQ(bar->Width(), 12);
    EXPECT_NE(dynamic_cast<SimpleCheckBox*>(made[2].get()), nullptr);
    auto* splitter = dynamic_cast<SimpleSplitter*>(made[3].get());
    ASSERT_NE(splitter, nullptr);
    EXPECT_TRUE(splitter->IsLiveUpdate());
    // The tool tip, made[4], is the one widget here that has no parent window.
    for (const auto& w : made) EXPECT_EQ(w->GetParent(), w.get() == made[4].get() ? nullptr : &parent);
    EXPECT_NE(dynamic_cast<SimpleToolTip*>(made[4].get()), nullptr);
    EXPECT_EQ(made[4]->GetName(), String("ToolTip"));

    // Slots 4 and 5: a combo box (without host windows here, so without popup) and a popup for it.
    std::unique_ptr<Window> combo(table.comboBox(frame, &parent, "combo", "", nullptr));
    auto* box = dynamic_cast<ComboBox*>(combo.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetPopup(), nullptr);
    // The popup is declared after combo and so goes first at the end of the test, while its owner
    // is still alive.
    std::unique_ptr<ComboBoxPopup> popup(table.comboBoxPopup(&fixture.host, box));
    EXPECT_EQ(popup->GetName(), String("combo Popup"));
    EXPECT_EQ(popup->GetOwner(), box);

    EXPECT_FALSE(table.unused7);
    EXPECT_FALSE(table.unused9);
    // Slot 10: the default slider group.
    std::unique_ptr<Window> group(table.sliderGroup(frame, &parent, "gain", "Gain", 0, nullptr));
    EXPECT_NE(dynamic_cast<SimpleSliderGroup*>(group.get()), nullptr);
    // A canvas's copy is its own: clearing a slot here leaves the static table and other canvases alone.
    table.scrollBar = nullptr;
    EXPECT_TRUE(Canvas::StaticWidgetFactories().scrollBar);
    ScrollView view(frame, nullptr, "view");
    // With the slot empty, the view is still built and simply has no vertical bar.
    EXPECT_EQ(view.GetVerticalBar(), nullptr);
}

TEST_F(FactoriesTest, SplittersFromTheTableTakeTheirDirectionsCursorAndThickness) {
    struct Case { const char* name; int32_t orientation; Size size; int32_t cursorShape; };
    const Case cases[] = {
        {"orientation 1: a horizontal bar, north-south cursor", 1, {40, 3}, 5},
        {"any other than 0 counts as 1", -2, {40, 3}, 5},
        {"orientation 0: a vertical bar, west-east cursor", 0, {3, 40}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Splitter> s(table.splitter(frame, nullptr, "split", c.orientation, false));
        // Asks for a 40 by 40 square, so a side that comes back as 3 shows that the splitter
        // imposes its own thickness and takes only its length from the caller.
        s->SetGeometry(0, 0, 40, 40);
        EXPECT_EQ((Size{s->Width(), s->Height()}), c.size);
        ASSERT_NE(s->cursor, nullptr);
        EXPECT_EQ(int32_t(s->cursor->GetShape()), c.cursorShape);
        // One opaque grey fill covers the whole splitter. The orientation in the picture's name
        // keeps the three cases apart.
        Testing::ExpectDrawn(*s, Testing::kBlack, [&](Testing::Picture& p) {
            p.FillRect(Rect::FromXYWH(0, 0, c.size.width, c.size.height), 1, 0xFFA0A0A0u, 255);
        }, std::string("factory-splitter-") + std::to_string(c.orientation));
    }
}

TEST_F(FactoriesTest, ToolTipSizesToItsLinesAndDrawsThemInTheDefaultFont) {
    FontDescription roboto(String("Roboto"), 10.0f);  // 14 pixels high
    fixture.canvas->SetFont(0, std::make_shared<Font>(*fixture.canvas, roboto));
    Font* font = fixture.canvas->GetFont(0u);
    const int32_t lineHeight = font->GetLineHeight();
    // The fixed numbers below, 34 for the height and 18 for the second line's top, hold only for a
    // 14 pixel line, so the test stops here if the font differs.
    ASSERT_EQ(lineHeight, 14);
    std::unique_ptr<ToolTip> tip(table.toolTip(frame, nullptr));
    tip->SetText("Gain\nIn decibels");
    ASSERT_EQ(tip->GetLines().size(), 2u);
    const int32_t wider = std::max(font->GetStringWidth("Gain", 1.0f), font->GetStringWidth("In decibels", 1.0f));
    // The widest line decides the width. The 8 extra pixels are 4 on either side, which is why the
    // text below starts at x = 4.
    EXPECT_EQ(tip->Width(), wider + 8);
    EXPECT_EQ(tip->Height(), 34);  // (14 + 2) x 2 + 2
    const Rect box = Rect::FromXYWH(0, 0, tip->Width(), tip->Height());
    Testing::ExpectDrawn(*tip, Testing::kBlack, [&](Testing::Picture& p) {
        for (const Testing::Span& s : Testing::Outline(box, SimpleToolTip::kOutline)) p.FillRect(s.rect, 1, s.colour, s.alpha);
        // The fill starts one pixel inside the box on all sides, leaving the outline's pixels
        // alone.
        p.FillRect({1, box.right - 1, 1, box.bottom - 1}, 1, SimpleToolTip::kFill, 255);
        p.DrawText(*font, {4, 2}, "Gain", SimpleToolTip::kTextColour, 255);
        // A line takes its height plus 2 pixels, so the second starts at 2 + 14 + 2 = 18.
        p.DrawText(*font, {4, 18}, "In decibels", SimpleToolTip::kTextColour, 255);
    }, "tooltip-two-lines");

    // An empty text keeps the size and draws only the box; an empty line stays a line.
    tip->SetText("");
    EXPECT_TRUE(tip->GetLines().empty());
    // box still holds the size of the two-line text, so this picture also relies on the tip not
    // shrinking.
    Testing::ExpectDrawn(*tip, Testing::kBlack, [&](Testing::Picture& p) {
        for (const Testing::Span& s : Testing::Outline(box, SimpleToolTip::kOutline)) p.FillRect(s.rect, 1, s.colour, s.alpha);
        p.FillRect({1, box.right - 1, 1, box.bottom - 1}, 1, SimpleToolTip::kFill, 255);
    }, "tooltip-empty");
    tip->SetText("a\n\nb");
    ASSERT_EQ(tip->GetLines().size(), 3u);
    // The text between the two newlines becomes a null String but still counts as a line, giving a
    // height of (14 + 2) x 3 + 2 = 50.
    EXPECT_TRUE(tip->GetLines()[1].IsNull());
    EXPECT_EQ(tip->Height(), (lineHeight + 2) * 3 + 2);
}

TEST_F(FactoriesTest, FocusIndicatorJumpsOnAKindChangeOrWithoutAnimationAndGlidesOtherwise) {
    auto* indicator = dynamic_cast<FocusIndicator*>(frame->GetFocusIndicatorWindow());
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->GetName(), String("FocusIndicator"));
    EXPECT_EQ(indicator->GetDesignSelectability(), 4);
    FocusIndicatorBase& base = *indicator;
    WindowAnimator& animator = frame->GetAnimator();

    // Each kind change places it at once, even without the immediate flag.
    base.MoveFocusIndicator({10, 29, 10, 19}, 1, false);
    EXPECT_EQ(indicator->GetRect(), (Rect{10, 29, 10, 19}));
    base.MoveFocusIndicator({40, 59, 10, 19}, 2, false);
    EXPECT_EQ(indicator->GetRect(), (Rect{40, 59, 10, 19}));
    // No animation id means that the moves above were jumps and not glides that had yet to run.
    EXPECT_FALSE(indicator->GetAnimationId());
    // Animations off: at once.
    animator.focusAnimationEnabled = false;
    // The kind stays 2 here and in the moves that follow, so a kind change can't be what causes a
    // jump.
    base.MoveFocusIndicator({0, 19, 0, 9}, 2, false);
    EXPECT_EQ(indicator->GetRect(), (Rect{0, 19, 0, 9}));
    animator.focusAnimationEnabled = true;
    // The immediate flag: at once.
    base.MoveFocusIndicator({100, 119, 0, 9}, 2, true);
    EXPECT_EQ(indicator->GetRect(), (Rect{100, 119, 0, 9}));

    // A normal move glides for 125 ms; its end clears the running animation.
    base.MoveFocusIndicator({200, 219, 100, 109}, 2, false);
    ASSERT_TRUE(indicator->GetAnimationId());
    fixture.platform.Advance(62);
    animator.Tick();
    // At 62 of 125 ms the left edge must lie strictly between its start, 100, and its goal, 200.
    // The loose bounds leave the shape of the easing curve open.
    EXPECT_GT(indicator->GetRect().left, 100);
    EXPECT_LT(indicator->GetRect().left, 200);
    // 62 + 63 = 125 ms, exactly the length of the glide, so this tick must land on the goal.
    fixture.platform.Advance(63);
    animator.Tick();
    EXPECT_EQ(indicator->GetRect(), (Rect{200, 219, 100, 109}));
    EXPECT_FALSE(indicator->GetAnimationId());
    // A new move cancels a running glide first.
    base.MoveFocusIndicator({0, 19, 0, 9}, 2, false);
    // No time passes after the glide above starts, so it is still running when this immediate move
    // arrives.
    base.MoveFocusIndicator({50, 69, 0, 9}, 2, true);
    EXPECT_EQ(indicator->GetRect(), (Rect{50, 69, 0, 9}));
    // The cancelled glide must be gone from the animator too, or a later tick could pull the
    // indicator away from where it was just placed.
    EXPECT_EQ(animator.Count(), 0u);
}

// Where an animation layer composes overlays over the background, the indicator is an overlay itself, and
// every update puts its layer above all others, an overlay of the product's set high included.
TEST_F(FactoriesTest, WithAnAnimationLayerTheIndicatorIsAnOverlayKeptAboveEveryOtherLayer) {
    // The layer, host and draw context are declared before the frame that uses them, so they
    // outlive it.
    Testing::RecordingAnimationLayer layer;
    Testing::RecordingHostWindow host;
    host.animationLayer = &layer;
    Testing::RecordingDrawContext dc;
    const auto native = reinterpret_cast<Native::NativeWindow>(2);
    // The same made-up handle serves as the platform's focused window and as the frame's native
    // window, so the frame counts as the focused one.
    fixture.platform.focused = native;
    Frame animated(fixture.canvas.get(), {0, 0}, {0, 199, 0, 99});
    animated.hostWindow = &host;
    animated.AttachToHost(native, &dc);
    auto* indicator = dynamic_cast<FocusIndicatorOverlay*>(animated.GetFocusIndicatorWindow());
    ASSERT_NE(indicator, nullptr);
    ASSERT_EQ(layer.overlays.size(), 1u);
    // Refers to the overlay object itself and not to its place in the list, so adding the panel's
    // overlay later doesn't disturb it.
    Testing::RecordingAnimationLayer::Overlay& indicatorLayer = *layer.overlays[0];

    struct Panel : OverlayWindow {
        using OverlayWindow::OverlayWindow;
        // Draws nothing, since only the panel's place in the stacking order matters here.
        void DrawLayer(DrawContext&) override {}
    };
    auto* panel = new Panel(&animated, "panel");
    panel->SetGeometry(0, 0, 200, 100);
    panel->SetZOrder(1e30f);
    auto* target = new Testing::FocusableProbe(&animated, nullptr, "target", nullptr);
    target->SetGeometry(20, 10, 30, 12);
    animated.SetFocus(target);
    animated.ShowFocusIndicator();
    // The largest finite float, about 3.4e38, so it beats the panel's 1e30 and no finite order can
    // exceed it.
    constexpr float kTopmost = std::numeric_limits<float>::max();
    EXPECT_EQ(indicator->GetZOrder(), std::optional<float>(kTopmost));
    EXPECT_EQ(indicatorLayer.zOrder, kTopmost);
    EXPECT_GT(indicatorLayer.zOrder, layer.overlays[1]->zOrder);
    EXPECT_TRUE(indicator->IsVisible());
    // The indicator covers the target exactly: 20 + 30 - 1 = 49 on the right and 10 + 12 - 1 = 21
    // at the bottom.
    EXPECT_EQ(indicator->GetRect(), (Rect{20, 49, 10, 21}));

    // Moving the focus sends the order again, after the product raised its own overlay.
    auto* other = new Testing::FocusableProbe(&animated, nullptr, "other", nullptr);
    other->SetGeometry(100, 50, 10, 10);
    panel->SetZOrder(kTopmost);
    // Wipes the value the recording layer holds. The indicator's own order hasn't changed, so
    // finding kTopmost here again proves that the focus move sent it anew.
    indicatorLayer.zOrder = 0;
    animated.SetFocus(other);
    EXPECT_EQ(indicatorLayer.zOrder, kTopmost);
    // The panel now has the same z-order as the indicator, so the number no longer ranks them and
    // the position among the frame's windows is checked as well.
    EXPECT_EQ(animated.GetTopLevelWindows().back(), indicator) << "and last among the frame's windows";
}

}  // namespace
}  // namespace UI
