/*
 * Tests the colour widgets from the arithmetic up: HSV and RGB conversion, gradient markers, the
 * exclusive button group, and a channel slider bound to a float parameter. The conversion tests
 * need no window. The widget fixtures build a frame and a root window and send mouse events
 * through the frame. The gradient and button fixtures also record emitted signals in vectors, so
 * their tests can check the widget's state and what it reported, including when it must stay
 * silent.
 */
#include "ui/widgets/colour/colour_model.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "controller/memory_params.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/window_test_support.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/buttons/radio_button.h"
#include "ui/widgets/colour/button_group.h"
#include "ui/widgets/colour/colour_gradients.h"
#include "ui/widgets/colour/rgba_slider.h"
#include "ui/widgets/numeric/numeric_test_support.h"

namespace UI {
namespace {

// ---- colour model -----------------------------------------------------------------------------------------

struct RGBToHSVCase {
    const char* name;
    // Channels run from 0 to 255 and may hold fractions.
    RGBValues rgb;
    // Hue, saturation and value run from 0 to 1. Hue is a fraction of a turn, so blue at 240
    // degrees is 2/3.
    HSVValues hsv;
};

// Dark green traced: the maximum is 102, so value is 102 / 255 = 0.4; the minimum is 0, so
// saturation is 1; green leads, so hue is (2 + (51 - 0) / 102) / 6 = 5/12. Black and grey have no
// spread between channels, and there hue and saturation must come out as 0 instead of a division
// by zero.
constexpr RGBToHSVCase kRGBToHSVCases[] = {
    {"black", {0, 0, 0}, {0, 0, 0}},
    {"red", {255, 0, 0}, {0, 1, 1}},
    {"blue", {0, 0, 255}, {2.0 / 3.0, 1, 1}},
    {"magenta", {255, 0, 255}, {5.0 / 6.0, 1, 1}},  // red is the maximum with b > g: the hue wraps by 6
    {"grey", {128, 128, 128}, {0, 0, 128.0 / 255.0}},
    {"dark green", {0, 102, 51}, {5.0 / 12.0, 1, 0.4}},
};

TEST(ColourModel, RGBToHSV) {
    for (const auto& c : kRGBToHSVCases) {
        SCOPED_TRACE(c.name);
        const HSVValues hsv = RGBToHSV(c.rgb[0], c.rgb[1], c.rgb[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(hsv[std::size_t(k)], c.hsv[std::size_t(k)], 1e-12);
    }
}

struct HSVToRGBCase {
    const char* name;
    HSVValues hsv;
    RGBValues rgb;
};

// The negative hue traced: -0.25 wraps to 0.75, and 6 * 0.75 = 4.5 is halfway through sector 4,
// where blue is full, green is 0 and red is rising, hence 127.5. In the half-value row the lowest
// channel is 0.5 * (1 - 0.5) * 255 = 63.75.
const HSVToRGBCase kHSVToRGBCases[] = {
    {"hue 0", {0, 1, 1}, {255, 0, 0}},
    {"one turn is hue 0", {1.0, 1, 1}, {255, 0, 0}},
    {"120 turns are hue 0", {120.0, 1, 1}, {255, 0, 0}},
    {"hue 1/3 is green", {1.0 / 3.0, 1, 1}, {0, 255, 0}},
    {"half value, half saturation at hue 1/2", {0.5, 0.5, 0.5}, {63.75, 127.5, 127.5}},
    {"negative hue wraps", {-0.25, 1, 1}, {127.5, 0, 255}},
    {"just below one turn", {std::nextafter(1.0, 0.0), 1, 1}, {255, 0, 0}},  // 6h rounds to 6: sector 0
    {"NaN hue counts as 0", {std::nan(""), 1, 1}, {255, 0, 0}},
    {"infinite hue counts as 0", {INFINITY, 0, 1}, {255, 255, 255}},
    {"NaN value gives 0", {0, 1, std::nan("")}, {0, 0, 0}},
};

TEST(ColourModel, HSVToRGBWrapsTheHueAndNeverLeavesTheRange) {
    for (const auto& c : kHSVToRGBCases) {
        SCOPED_TRACE(c.name);
        const RGBValues rgb = HSVToRGB(c.hsv[0], c.hsv[1], c.hsv[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[std::size_t(k)], c.rgb[std::size_t(k)], 1e-9);
    }
}

// The same channels are packed both ways, with alpha in the top byte, then red, green and blue.
// Rounding turns 127.5 into 0x80 and 254.9 into 0xFF; truncation gives 0x7F and 0xFE. Green at
// 0.49 is 0 either way.
TEST(ColourModel, FieldRoundsAndStripTruncates) {
    const RGBValues rgb{127.5, 0.49, 254.9};
    EXPECT_EQ(RoundedOpaqueColour(rgb), 0xFF8000FFu);
    EXPECT_EQ(TruncatedOpaqueColour(rgb), 0xFF7F00FEu);
}

// ---- gradients --------------------------------------------------------------------------------------------

struct GradientTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 399, 0, 399}};
    Frame* frame = fixture.frame.get();
    // Must be declared before the gradients, which take its address as their parent while the
    // members are initialised in order.
    Window root{frame, nullptr, "root"};
    ColorPickerGradient1D* strip = new ColorPickerGradient1D(frame, &root, "ColorPicker Gradient 1D");
    ColorPickerGradient2D* field = new ColorPickerGradient2D(frame, &root, "ColorPicker Gradient 2D");
    // Each entry is the reported value and the notify flag.
    std::vector<std::pair<double, bool>> stripMoves;
    std::vector<std::tuple<double, double, bool>> fieldMoves;

    // Both gradients are 290 pixels high and start at frame row 5. Marker rows count upwards from
    // the bottom, so a pointer at frame y lands on row 289 - (y - 5).
    GradientTest() {
        root.SetGeometry(0, 0, 400, 400);
        field->SetGeometry(5, 5, 290, 290);
        strip->SetGeometry(300, 5, 15, 290);
        strip->markerMoved.Connect(root, [this](double v, bool n) { stripMoves.emplace_back(v, n); });
        field->markerMoved.Connect(root, [this](double x, double y, bool n) { fieldMoves.emplace_back(x, y, n); });
    }
    // The last argument is the held-button state: 0 once the left button is up, 1 for a press and
    // for the moves of a drag.
    bool Mouse(int type, Point p) { return frame->HandleMouse(type, p, type == MouseEvent::kLeftUp ? 0 : 1); }
};

TEST_F(GradientTest, StripMarkerValueTruncatesToARow) {
    const std::pair<double, int32_t> cases[] = {{1.0, 289}, {0.9999, 288}, {0.5, 144}, {0.0, 0},
                                                 {-3.0, 0}, {7.0, 289}, {std::nan(""), 0}};
    strip->axis = 1;  // on the hue axis the jump between the ends would be refused
    for (const auto& [value, row] : cases) {
        SCOPED_TRACE(value);
        strip->SetMarkerValue(value);
        EXPECT_EQ(strip->GetMarkerPosition(), row);
        ASSERT_FALSE(stripMoves.empty());
        EXPECT_FALSE(stripMoves.back().second);  // a programmatic move does not notify
    }
}

// Both ends of the hue strip are the same hue, so a jump from the top row to row 0 is refused: the
// marker stays at 289 and no entry is added. Without this, dragging past an end would flip the
// marker to the other one.
TEST_F(GradientTest, HueStripDragPastTheBottomStaysAtTheTopWithoutASignal) {
    EXPECT_TRUE(Mouse(MouseEvent::kLeftDown, {305, 150}));  // row 289 - 145 = 144
    EXPECT_EQ(frame->GetCaptureWindow(), strip);
    ASSERT_EQ(stripMoves.size(), 1u);
    EXPECT_EQ(stripMoves[0], std::make_pair(144.0 / 289.0, true));
    Mouse(MouseEvent::kMove, {305, 5});  // the top row
    EXPECT_EQ(stripMoves.back(), std::make_pair(1.0, true));
    Mouse(MouseEvent::kMove, {305, 350});  // below the strip: row 0, the same hue as the top
    EXPECT_EQ(strip->GetMarkerPosition(), 289);
    EXPECT_EQ(stripMoves.size(), 2u);
    Mouse(MouseEvent::kMove, {305, 5});  // no change still reports
    EXPECT_EQ(stripMoves.size(), 3u);
    Mouse(MouseEvent::kLeftUp, {305, 5});
    EXPECT_EQ(frame->GetCaptureWindow(), nullptr);

    strip->axis = 2;  // the ends of the value strip differ
    // Puts the marker on the top row, so that the next call is the same end-to-end jump the hue
    // axis refused.
    strip->SetMarkerPosition(289, false);
    strip->SetMarkerPosition(0, true);
    EXPECT_EQ(strip->GetMarkerPosition(), 0);
    EXPECT_EQ(stripMoves.back(), std::make_pair(0.0, true));
}

// Unlike the strip, the field rounds: 0.5 * 289 = 144.5 becomes 145. Each coordinate is treated on
// its own, so 2.0 clamps to 289 while NaN gives 0.
TEST_F(GradientTest, FieldMarkerRoundsHalfAwayAndDragsFromTheBottom) {
    field->SetMarkerValues(0.5, 0.5);
    EXPECT_EQ(field->GetMarkerPosition(), (Point{145, 145}));  // 144.5 rounds up
    field->SetMarkerValues(2.0, std::nan(""));
    EXPECT_EQ(field->GetMarkerPosition(), (Point{289, 0}));

    // Frame x 15 is column 10 of the field, which reports 10 / 289.
    EXPECT_TRUE(Mouse(MouseEvent::kLeftDown, {5 + 10, 5}));  // the top row is y 289
    EXPECT_EQ(frame->GetCaptureWindow(), field);
    ASSERT_FALSE(fieldMoves.empty());
    EXPECT_EQ(fieldMoves.back(), std::make_tuple(10.0 / 289.0, 1.0, true));
    // The pointer is outside the field, but capture still routes the move there. Column -55 and
    // row 289 - 394 = -105 both clamp to 0.
    Mouse(MouseEvent::kMove, {-50, 399});  // clamped to the bottom left corner
    EXPECT_EQ(field->GetMarkerPosition(), (Point{0, 0}));
    EXPECT_EQ(fieldMoves.back(), std::make_tuple(0.0, 0.0, true));
    Mouse(MouseEvent::kLeftUp, {-50, 399});
    EXPECT_EQ(frame->GetCaptureWindow(), nullptr);
}

// With an extent of one pixel the highest position is 0, so dividing position by extent minus one
// would be 0 / 0. The widgets must report 0.0 instead, whatever position or value was asked for.
TEST_F(GradientTest, OnePixelExtentsReportZero) {
    field->SetGeometry(5, 5, 1, 1);
    strip->SetGeometry(300, 5, 15, 1);
    field->SetMarkerPosition({4, 4}, true);
    EXPECT_EQ(field->GetMarkerPosition(), (Point{0, 0}));
    EXPECT_EQ(fieldMoves.back(), std::make_tuple(0.0, 0.0, true));
    strip->SetMarkerValue(1.0);
    EXPECT_EQ(stripMoves.back(), std::make_pair(0.0, false));
}

// ---- button group -----------------------------------------------------------------------------------------

struct ButtonGroupTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 399, 0, 199}};
    Frame* frame = fixture.frame.get();
    Window root{frame, nullptr, "root"};
    Object owner{String("owner")};
    ButtonGroup* group = new ButtonGroup(&owner, String("HSV ButtonGroup"));
    // The index of a radio here equals its id in the group, because an empty group numbers added
    // buttons from 0.
    std::vector<RadioButton*> radios;
    std::vector<unsigned> selections, rightClicks;

    ButtonGroupTest() {
        root.SetGeometry(0, 0, 400, 200);
        for (int k = 0; k < 3; ++k) {
            auto* radio = new RadioButton(frame, &root, "Radio " + std::to_string(k), String(""));
            radio->SetGeometry(10, 10 + 20 * k, 14, 14);
            radios.push_back(radio);
            group->AddButton(radio);
        }
        group->selectionChanged.Connect(root, [this](unsigned id) { selections.push_back(id); });
        group->buttonRightClicked.Connect(root, [this](unsigned id) { rightClicks.push_back(id); });
        // Runs after the signals are connected, so an unwanted notification would show up in
        // selections.
        group->SetSelectedId(0);
    }
    // One character per fixture radio in id order, x for checked. Buttons that a test adds later
    // do not appear, so "..." can mean that one of those is selected.
    [[nodiscard]] std::string Checks() const {
        std::string s;
        for (const auto* r : radios) s += r->IsChecked() ? 'x' : '.';
        return s;
    }
    // Presses and releases at the window's centre, converted to frame coordinates.
    void Click(Window& w) {
        const Point c = w.GetFrameOrigin() + Point{w.Width() / 2, w.Height() / 2};
        frame->HandleMouse(MouseEvent::kLeftDown, c, 1);
        frame->HandleMouse(MouseEvent::kLeftUp, c, 0);
    }
};

// An id already in use keeps its first button, and the second one is not added. Without an id, the
// group takes the largest id plus one, neither filling gaps nor using the count: after 3 and 7
// comes 8.
TEST_F(ButtonGroupTest, IdsFollowTheLargestAndDuplicatesAreIgnored) {
    EXPECT_EQ(group->GetButtons().size(), 3u);
    auto* duplicate = new RadioButton(frame, &root, "Duplicate", String(""));
    group->AddButton(duplicate, 1);
    EXPECT_EQ(group->GetButtons().size(), 3u);
    EXPECT_EQ(group->GetButtons().at(1), radios[1]);

    ButtonGroup sparse(nullptr, String("sparse"));
    auto* a = new SimplePushButton(frame, &root, "A", String("A"));
    auto* b = new SimplePushButton(frame, &root, "B", String("B"));
    auto* c = new SimplePushButton(frame, &root, "C", String("C"));
    sparse.AddButton(a, 3);
    sparse.AddButton(b, 7);
    sparse.AddButton(c);
    ASSERT_EQ(sparse.GetButtons().size(), 3u);
    EXPECT_EQ(sparse.GetButtons().at(8), c);
    // Joining a group makes a push button sticky, so it stays pressed after the release to show
    // the selection.
    for (auto* p : {a, b, c}) EXPECT_EQ(p->mode, Button::MODE_STICKY);
}

TEST_F(ButtonGroupTest, ClickingARadioSelectsItOnceAndUnchecksTheOthers) {
    EXPECT_EQ(Checks(), "x..");
    EXPECT_TRUE(selections.empty());  // programmatic selection is silent
    Click(*radios[2]);
    EXPECT_EQ(Checks(), "..x");
    EXPECT_EQ(selections, (std::vector<unsigned>{2}));
    Click(*radios[2]);  // already checked: nothing more
    EXPECT_EQ(selections, (std::vector<unsigned>{2}));
    // Moves the check mark without adding to selections; only clicks are reported.
    group->SetSelectedId(1);
    EXPECT_EQ(Checks(), ".x.");
    EXPECT_EQ(selections.size(), 1u);
    group->SetSelectedId(9);  // an id the group does not hold deselects every unbound radio
    EXPECT_EQ(Checks(), "...");
}

// Push buttons and radios share one selection: choosing either kind clears the other. Each change
// by click reports the new id once, and a right click is reported through its own signal.
TEST_F(ButtonGroupTest, PushButtonsStickAndUnpressTheOthers) {
    auto* push = new SimplePushButton(frame, &root, "Push", String("Push"));
    push->SetGeometry(100, 10, 40, 20);
    push->rightClicksEnabled = true;
    group->AddButton(push);  // id 3
    Click(*push);
    EXPECT_TRUE(push->IsPressed());
    EXPECT_EQ(Checks(), "...");
    EXPECT_EQ(selections, (std::vector<unsigned>{3}));
    Click(*push);  // sticky: a press on a pressed button does nothing
    EXPECT_TRUE(push->IsPressed());
    EXPECT_EQ(selections.size(), 1u);
    Click(*radios[0]);
    EXPECT_FALSE(push->IsPressed());
    EXPECT_EQ(Checks(), "x..");
    EXPECT_EQ(selections, (std::vector<unsigned>{3, 0}));
    const Point p = push->GetFrameOrigin() + Point{5, 5};
    frame->HandleMouse(MouseEvent::kRightDown, p, 4);
    frame->HandleMouse(MouseEvent::kRightUp, p, 0);
    EXPECT_EQ(rightClicks, (std::vector<unsigned>{3}));
}

// A bound radio is checked while its parameter equals its ButtonNumber, here 3. The parameter
// starts at 0, so adding the radio leaves radio 0 selected. Setting the parameter to 3 checks it
// and clears the others, with no selection signal.
TEST_F(ButtonGroupTest, BoundRadioFollowsItsControllerAndUnchecksTheOthersSilently) {
    auto param = std::make_shared<Controller::EnumParamMemory>(0u, Controller::value_range<uint32_t>{0u, 4u}, std::vector<String>{});
    auto* bound = new RadioButton(frame, &root, "Bound", String(""));
    (void)bound->SetProperty<unsigned>("ButtonNumber", 3u);
    bound->SetController(param.get());
    group->AddButton(bound);  // id 3
    EXPECT_EQ(Checks(), "x..");
    param->SetValue(3u);
    EXPECT_TRUE(bound->IsChecked());
    EXPECT_EQ(Checks(), "...");
    EXPECT_TRUE(selections.empty());
    group->SetSelectedId(1);  // a bound radio is left alone when another is selected
    EXPECT_TRUE(bound->IsChecked());
    group->SetSelectedId(3);  // selecting it sets its controller to its number
    EXPECT_EQ(param->GetValue(), 3u);
    // The radio belongs to the fixture's window tree and outlives the local parameter, so it has
    // to let go of the raw pointer before the test body ends.
    bound->SetController(nullptr);
}

// ---- colour-channel sliders -------------------------------------------------------------------------------

struct ChannelGroupTest : ::testing::Test, Testing::NumericFixture {
    // Held here because the group receives only a raw pointer, and declared first so that it
    // exists when the group is built.
    std::shared_ptr<Controller::FloatParamMemory> green =
        std::make_shared<Controller::FloatParamMemory>(0.0f, Controller::value_range<float>{0.0f, 255.0f}, String(""));
    RGBASliderGroup* group = new RGBASliderGroup(frame, &root, "RGBASliderGroup 1", 1, green.get());
    RGBASlider& slider = group->GetRGBASlider();
    Text* label = group->GetLabelWindow();

    // Sizing the group lays out its parts: the slider fills all 220 by 25 pixels and the label is
    // placed to the left, outside the group.
    ChannelGroupTest() { group->SetGeometry(30, 72, 220, 25); }
};

// A width of 220 gives positions 0 to 219, which map linearly onto 0 to 255. The click at frame x
// 130 is 100 pixels into the group, so the value is about 100 / 219 * 255 = 116.4; the tolerance
// leaves room for rounding to a whole number.
TEST_F(ChannelGroupTest, TrackIsTheWholeWidthAndAClickLandsUnderThePointer) {
    EXPECT_EQ(slider.GetTrackLength(), 219);
    green->SetValue(255.0f);
    EXPECT_EQ(slider.GetPosition(), 219);
    green->SetValue(0.0f);
    EXPECT_EQ(slider.GetPosition(), 0);
    Press({30 + 100, 80});
    Release({30 + 100, 80});
    EXPECT_EQ(slider.GetPosition(), 100);
    EXPECT_NEAR(green->GetValue(), 100.0f / 219.0f * 255.0f, 0.5f);
}

TEST_F(ChannelGroupTest, ReadoutShowsWholeNumbersAndTheLetterSitsLeftOfTheGroup) {
    green->SetValue(200.0f);
    EXPECT_EQ(slider.GetReadout().GetText(), String("200"));
    EXPECT_EQ(group->GetLabel(), String("G"));
    // The label is a sibling of the group, not a child, so its rectangle is in the root's
    // coordinates. That is also why hiding the group has to be shown to hide the label.
    EXPECT_EQ(label->GetParent(), &root);
    EXPECT_EQ(label->GetRect().left, 30 - 15);
    EXPECT_EQ(label->GetRect().top, 72 + (25 - label->Height()) / 2);
    // A press on the letter passes the focus to the slider through the label's mouse-down signal.
    Press(label->GetFrameOrigin() + Point{1, 1});
    EXPECT_EQ(frame->GetFocusWindow(), &slider);
    group->Hide();
    EXPECT_FALSE(label->IsVisible());
}

// The readout receives the double click and forwards it to the slider at the centre of the
// readout, wherever the pointer was. The scripted editor then supplies 17, which must reach the
// parameter.
TEST_F(ChannelGroupTest, DoubleClickOnTheReadoutOpensTheEditorThere) {
    ScriptEditor(slider);
    typed = String("17");
    Text& readout = slider.GetReadout();
    ASSERT_TRUE(readout.IsVisible());
    DoubleClick(readout.GetFrameOrigin() + Point{2, 2});
    ASSERT_EQ(edits.size(), 1u);
    const Rect r = slider.GetHorizontalReadoutRect();
    // Uses the same integer halving as the slider's own centre calculation, so the comparison is
    // exact.
    const Point centre{r.left + UI::Width(r) / 2, r.top + UI::Height(r) / 2};
    EXPECT_EQ(edits[0].centre, slider.GetFrameOrigin() + centre);
    // The fallback for a horizontal slider with no readout width set; a vertical one would use 30.
    EXPECT_EQ(edits[0].width, 50);
    EXPECT_EQ(green->GetValue(), 17.0f);
}

}  // namespace
}  // namespace UI
