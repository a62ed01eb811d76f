// The primitive and the styled button: the look matrix and its fallbacks, geometry of fill and stroke,
// arrangement of image and text, presses by mouse and keypad, and the interactions that bind a styled
// button to a parameter; pixels at scales 1 and 2 against references built from the stated rectangles.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controller/memory_params.h"
#include "ui/core/window/window_test_support.h"
#include "platform/flexlayout/flex_node.h"
#include "platform/fonts/test_fonts_test_support.h"
#include "views/controls/button.h"
#include "views/controls/primitive_button.h"
#include "views/controls/property_order_test_support.h"
#include "views/draw/draw_context.h"
#include "views/draw/draw_context_test_support.h"

namespace Plexa {
namespace {

using Mode = Primitive::Button::Mode;
using State = Primitive::Button::State;
using Testing::Surface;
using Primitive::ButtonTextPosition;

// Divides by 255.0f just as the default colours in button.h do, so exact float comparison with
// them holds.
constexpr Color Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

// Sets the position and leaves the other fields at their defaults; handlers called directly with
// it take the position in the button's own coordinates.
MouseInputEvent MouseAt(float x, float y) {
    MouseInputEvent event;
    event.position = {x, y};
    return event;
}

KeyInputEvent Key(int32_t key) {
    KeyInputEvent event;
    event.key = key;
    return event;
}

// The result is dereferenced at once, so use it with sizes for which FromPixels succeeds. The
// colour carries alpha in the top byte: 0xFFFF0000 is opaque red.
Raster2D::Image Solid(int32_t w, int32_t h, uint32_t colour) {
    return *Raster2D::Image::FromPixels(w, h, std::vector<Raster2D::PMColor>(static_cast<size_t>(w * h), colour));
}

TEST(PrimitiveButton, LooksUpItsCellWithinTheCurrentState) {
    struct Case {
        const char* name;
        bool hover, pressed, active;
        Color background;
    };
    // Hover and pressed together select the mode, active selects the state. A press whose pointer
    // has left the button keeps the pressed flag without hover, and is expected to look like the
    // default. The active rows share one colour, with or without hover.
    const Case cases[] = {
        {"default", false, false, false, Rgb(86, 96, 104)},
        {"hover", true, false, false, Rgb(108, 120, 130)},
        {"pressed over", true, true, false, Rgb(27, 174, 216)},
        {"pressed outside", false, true, false, Rgb(86, 96, 104)},
        {"active", false, false, true, Rgb(27, 174, 216)},
        {"active hover", true, false, true, Rgb(27, 174, 216)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = View::Make<Primitive::Button>();
        button->SetHover(c.hover);
        button->SetPressed(c.pressed);
        button->SetActive(c.active);
        EXPECT_EQ(button->CurrentBackgroundColor(), c.background);
        EXPECT_EQ(button->CurrentBorderColor(), std::nullopt);
        // With neither text nor image, the label and the image view both stay out of the tree,
        // though GetLabel still returns the label.
        EXPECT_TRUE(button->GetChildren().empty());
        EXPECT_EQ(button->GetLabel()->GetTextColor(), Rgb(235, 235, 235));
    }

    // An image only in Normal Inactive: every inactive mode falls back to it; the active state never does.
    auto button = View::Make<Primitive::Button>();
    button->SetImage(*Image::FromVariants({{1.0f, Solid(4, 4, 0xFFFF0000)}}), Mode::Normal, State::Inactive);
    // Hover and pressed together make the mode HoverPressed, whose own image cell is empty, so the
    // image found below must come from the Normal cell.
    button->SetHover(true);
    button->SetPressed(true);
    EXPECT_TRUE(button->GetImageView()->GetImage().has_value());
    ASSERT_EQ(button->GetChildren().size(), 1u);
    button->SetActive(true);
    EXPECT_FALSE(button->GetImageView()->GetImage().has_value());
    // The image view leaves the tree as soon as the lookup for the new state finds nothing, so an
    // empty image takes part in no layout.
    EXPECT_TRUE(button->GetChildren().empty());
    // A missing text colour cell is opaque white.
    button->SetTextColor(std::nullopt, Mode::Normal, State::Active);
    // The button is in HoverPressed Active here. A colour left in a cell that the lookup falls
    // back to, as the image above came from Normal, would be found in place of white, so the whole
    // state is emptied.
    button->SetTextColor(std::nullopt, Mode::Hover, State::Active);
    button->SetTextColor(std::nullopt, Mode::Pressed, State::Active);
    button->SetTextColor(std::nullopt, Mode::HoverPressed, State::Active);
    EXPECT_EQ(button->GetLabel()->GetTextColor(), (Color{1, 1, 1, 1}));
}

// Records the rounded shapes, then draws them.
class RecordingContext : public Tamsel::DrawContext {
public:
    using Tamsel::DrawContext::DrawContext;
    void FillRoundedRect(const Rect& rect, const Float4Dim& radii) override {
        fills.emplace_back(rect, radii);
        Tamsel::DrawContext::FillRoundedRect(rect, radii);
    }
    void StrokeRoundedRect(const Rect& rect, const Float4Dim& radii) override {
        strokes.emplace_back(rect, radii);
        // The width is a setting of the context and not an argument of the call, so it has to be
        // copied at the moment of the stroke.
        strokeWidths.push_back(strokeWidth);
        Tamsel::DrawContext::StrokeRoundedRect(rect, radii);
    }
    std::vector<std::pair<Rect, Float4Dim>> fills, strokes;
    std::vector<float> strokeWidths;
};

// Checks the shapes handed to the context rather than pixels, which gives exact numbers for the
// radius limits and the inset of the border.
TEST(PrimitiveButton, FillsAndStrokesWithRadiiThatFit) {
    struct Case {
        const char* name;
        Float4Dim radius;
        float border;
        Float4Dim fill;
        Float4Dim stroke;  // inside (1, 1, 38, 18) for a border of 2
    };
    // The button is 40 by 20, so a radius is limited to 10, half the shorter side: 50 becomes 10
    // and 30 becomes 10. The stroke's radii are the limited ones less half the border, here 1, so
    // {2, 10, 6, 0} turns into {1, 9, 5, -1}.
    const Case cases[] = {
        {"radius 50 fits half the height", 50.0f, 2, 10.0f, 9.0f},
        {"small radius less half the border", 4.0f, 2, 4.0f, 3.0f},
        {"four radii stay four", std::array<float, 4>{2, 30, 6, 0}, 2, std::array<float, 4>{2, 10, 6, 0},
         std::array<float, 4>{1, 9, 5, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = View::Make<Primitive::Button>(RectF{{0, 0}, {40, 20}});
        button->SetCornerRadius(c.radius);
        button->SetBorderWidth(c.border);
        // Needed for a stroke to appear: the border colour cells start out empty, as the first
        // test shows.
        button->SetBorderColor(Color{1, 0, 0, 1}, Mode::Normal, State::Inactive);
        Surface s(40, 20, 1);
        RecordingContext dc(s.classic);
        button->Draw(RectF{{0, 0}, {40, 20}}, dc);
        EXPECT_TRUE(dc.antiAlias);
        // Asserted, not just expected, because the next lines index the first entry; the strokes
        // get the same treatment.
        ASSERT_EQ(dc.fills.size(), 1u);
        EXPECT_EQ(dc.fills[0].first, (Rect{{0, 0}, {40, 20}}));
        EXPECT_TRUE(dc.fills[0].second == c.fill);
        ASSERT_EQ(dc.strokes.size(), 1u);
        // A stroke spreads evenly to both sides of its path. Inset by 1 and 2 wide, it covers 0 to
        // 2 from the edge, so the border lies wholly inside the button.
        EXPECT_EQ(dc.strokes[0].first, (Rect{{1, 1}, {38, 18}}));
        EXPECT_TRUE(dc.strokes[0].second == c.stroke);
        EXPECT_EQ(dc.strokeWidths[0], 2);
    }
}

TEST(PrimitiveButton, PixelsOfBackgroundAndBorderAtEachScale) {
    // Square corners on pixel edges: a 2-unit ring of the border colour around the background.
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        auto button = View::Make<Primitive::Button>(RectF{{0, 0}, {12, 8}});
        button->SetCornerRadius(0.0f);
        button->SetBorderWidth(2);
        button->SetBorderColor(Color{1, 0, 0, 1}, Mode::Normal, State::Inactive);
        Surface s(12, 8, scale);
        Tamsel::DrawContext dc(s.classic);
        button->Draw(RectF{{0, 0}, {12, 8}}, dc);
        s.Png(scale == 1 ? "views_controls_primitive_button_x1" : "views_controls_primitive_button_x2");
        // Two units of border are 2 pixels at scale 1 and 4 at scale 2.
        const auto ring = static_cast<int32_t>(2 * scale);
        // Mismatches are counted and checked once, so a wrong drawing gives one failure with a
        // number instead of one for each pixel.
        int wrong = 0;
        for (int32_t y = 0; y < s.Height(); ++y)
            for (int32_t x = 0; x < s.Width(); ++x) {
                const bool inRing = x < ring || y < ring || x >= s.Width() - ring || y >= s.Height() - ring;
                // 0xFF566068 is the default background (86, 96, 104) at full opacity. Exact
                // equality is possible because straight edges on pixel borders leave no partly
                // covered pixels.
                wrong += s.At(x, y) != (inRing ? 0xFFFF0000u : 0xFF566068u);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PrimitiveButton, ArrangesImageAndTextByPosition) {
    const Image image = *Image::FromVariants({{1.0f, Solid(4, 4, 0xFF00FF00)}});
    struct Case {
        ButtonTextPosition position;
        YGFlexDirection direction;
        bool labelFirst;
        YGEdge margin;
    };
    // The position names the side of the text. The label carries the gap as a margin on the edge
    // that faces the image: text on the left means the label comes first in a row and has its
    // right margin set.
    const Case cases[] = {
        {ButtonTextPosition::Left, YGFlexDirectionRow, true, YGEdgeRight},
        {ButtonTextPosition::Right, YGFlexDirectionRow, false, YGEdgeLeft},
        {ButtonTextPosition::Top, YGFlexDirectionColumn, true, YGEdgeBottom},
        {ButtonTextPosition::Bottom, YGFlexDirectionColumn, false, YGEdgeTop},
    };
    // One button serves all the cases, so each pass also checks that the previous arrangement is
    // undone: going from Left to Right, the right margin must fall from 5 to 0 while the left one
    // rises to 5.
    auto button = View::Make<Primitive::Button>();
    button->SetText("Go");
    ASSERT_EQ(button->GetChildren().size(), 1u);  // the label alone
    button->SetImage(image, Mode::Normal, State::Inactive);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        button->SetTextPosition(c.position);
        const auto& children = button->GetChildren();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children[0] == button->GetLabel(), c.labelFirst);
        EXPECT_EQ(button->GetNode().FlexDirection(), c.direction);
        for (YGEdge edge : {YGEdgeLeft, YGEdgeTop, YGEdgeRight, YGEdgeBottom})
            EXPECT_EQ(button->GetLabel()->GetNode().GetEdge(Platform::FlexLayout::EdgeStyle::Margin, edge),
                      Platform::FlexLayout::Length::Points(edge == c.margin ? 5.0f : 0.0f));
    }
    // Taking the text away must remove the label and keep the image view, the opposite of the
    // start, where the label stood alone.
    button->SetText(std::nullopt);
    ASSERT_EQ(button->GetChildren().size(), 1u);
    EXPECT_EQ(button->GetChildren()[0], button->GetImageView());
    // Nothing in this test sets a padding, so the 10 is the primitive's own starting value.
    EXPECT_EQ(button->GetNode().GetEdge(Platform::FlexLayout::EdgeStyle::Padding, YGEdgeAll),
              Platform::FlexLayout::Length::Points(10));
}

TEST(PrimitiveButton, PressesByMouseAndKeypadCallBack) {
    struct Case {
        const char* name;
        std::function<void(Primitive::Button&)> input;
        std::vector<std::string> calls;
    };
    // Each helper returns a closure that holds its coordinates by copy, since it runs long after
    // the helper has returned.
    const auto down = [](float x, float y) {
        return [x, y](Primitive::Button& b) {
            auto e = MouseAt(x, y);
            b.MouseDown(e);
        };
    };
    const auto up = [](float x, float y) {
        return [x, y](Primitive::Button& b) {
            auto e = MouseAt(x, y);
            b.MouseUp(e);
        };
    };
    const auto keyDown = [](int32_t k) {
        return [k](Primitive::Button& b) {
            auto e = Key(k);
            (void)b.KeyDown(e);
        };
    };
    const auto keyUp = [](int32_t k) {
        return [k](Primitive::Button& b) {
            auto e = Key(k);
            (void)b.KeyUp(e);
        };
    };
    // Joins two steps into one; longer sequences nest, with the inner pair running first.
    const auto then = [](auto a, auto b) {
        return [a, b](Primitive::Button& button) {
            a(button);
            b(button);
        };
    };
    // A click needs the release inside, and comes between press and release. The far corner (40,
    // 20) of the 40 by 20 button still counts as inside, while x = 41 does not. In the
    // mouse-during-key case the key is never let go, so no release is expected either.
    const Case cases[] = {
        {"press and release inside", then(down(5, 5), up(40, 20)), {"press", "click", "release"}},
        {"release outside", then(down(5, 5), up(41, 5)), {"press", "release"}},
        {"keypad Enter", then(keyDown(4096), keyUp(4096)), {"press", "click", "release"}},
        {"main Enter does nothing", then(keyDown(13), keyUp(13)), {}},
        // While the key holds the press, the mouse neither presses nor releases.
        {"mouse during a key press", then(then(keyDown(4096), down(5, 5)), up(5, 5)), {"press"}},
        {"second mouse press ignored", then(then(down(5, 5), down(6, 6)), up(100, 100)), {"press", "release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = View::Make<Primitive::Button>(RectF{{0, 0}, {40, 20}});
        std::vector<std::string> calls;
        // The callbacks append to one list, so the comparison checks their order as well as their
        // number.
        button->SetActions(Primitive::Button::Actions{[&] { calls.push_back("press"); },
                                                      [&] { calls.push_back("click"); },
                                                      [&] { calls.push_back("release"); }});
        c.input(*button);
        EXPECT_EQ(calls, c.calls);
    }
    // A fresh button with no callbacks: the pressed state must not depend on someone listening.
    auto button = View::Make<Primitive::Button>(RectF{{0, 0}, {40, 20}});
    auto e = Key(4096);
    // KeyDown and KeyUp must return 1 here as well, although no callback is there to receive the
    // press.
    EXPECT_EQ(button->KeyDown(e), 1);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->KeyUp(e), 1) << "without callbacks the press still shows";
    EXPECT_FALSE(button->IsPressed());
}

// Through the frame of the scripted window system: moves give the hover look, a press captures, and the
// release outside calls back without a click.
TEST(PrimitiveButton, FollowsThePointerThroughTheFrame) {
    // The bounds are inclusive, 0 to 99 and 0 to 49, which matches the 100 by 50 root view below.
    UI::Testing::FrameFixture ui{UI::Rect{0, 99, 0, 49}};
    auto root = View::Make<View>(RectF{{0, 0}, {100, 50}});
    // Without this the layout could move or resize the button, and the fixed pointer positions
    // below would no longer mean inside and outside.
    root->SetFlexEnabled(false);
    root->GetBackingWindow().SetParent(nullptr, ui.frame.get());
    ui.frame->SetRootWindow(&root->GetBackingWindow());
    // Covers x from 10 to 50 and y from 10 to 30, so (20, 20) hits it and (80, 40) misses.
    auto button = View::Make<Primitive::Button>(RectF{{10, 10}, {40, 20}});
    root->AddChild(button);
    std::vector<std::string> calls;
    button->SetActions(Primitive::Button::Actions{[&] { calls.push_back("press"); }, [&] { calls.push_back("click"); },
                                                  [&] { calls.push_back("release"); }});
    namespace ME = UI::MouseEvent;
    ui.frame->pointerInside = true;  // the host reports the pointer over the window
    ui.frame->HandleMouse(ME::kMove, UI::Point{20, 20}, 0);
    EXPECT_TRUE(button->IsHovered());
    EXPECT_EQ(button->CurrentBackgroundColor(), Rgb(108, 120, 130));
    ui.frame->HandleMouse(ME::kLeftDown, UI::Point{20, 20}, UI::Modifier::kLeftButton);
    EXPECT_EQ(button->CurrentMode(), Mode::HoverPressed);
    // The pointer leaves with the button still held. The release at (80, 40) must nevertheless
    // reach the primitive, or it would stay pressed.
    ui.frame->HandleMouse(ME::kMove, UI::Point{80, 40}, UI::Modifier::kLeftButton);
    ui.frame->HandleMouse(ME::kLeftUp, UI::Point{80, 40}, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"press", "release"}));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(button->IsHovered());
}

// ---- styled button -------------------------------------------------------------------------------------

using Testing::InOrder;

TEST(StyledButton, RegistersFlexItemButtonAndInteractionProperties) {
    auto button = View::Make<Button>(RectF{{0, 0}, {80, 30}});
    Util::PropertyHolder& holder = button->GetPropertyHolder();
    const std::vector<std::string> names = InOrder(holder);
    // The 43 are 32 look cells, four aspects in eight combinations of mode and state, and 11
    // single properties. They fill indices 20 to 51 and 52 to 62; the flex-item properties stand
    // at 1 to 19 and the two interaction properties at the end. Asserted because the lines below
    // index the list.
    ASSERT_EQ(names.size(), 1u + 19 + 43 + 2);
    EXPECT_EQ(names[1], "aspect-ratio");
    EXPECT_EQ(names[19], "flex-position");
    EXPECT_EQ(names[20], "HoverPressed Active Image");
    EXPECT_EQ(names[28], "HoverPressed Active Text Color");
    EXPECT_EQ(names[51], "Normal Inactive Background Color");
    EXPECT_EQ(names[52], "Padding");
    EXPECT_EQ(names[62], "Corner Radius");
    EXPECT_EQ(names[63], "InteractionFinishedWithDesc");
    EXPECT_EQ(names[64], "InteractionName");

    // GetProperty wraps its answer in an optional, and the property's value is itself an optional,
    // hence the double wrapping. A single one could not tell a missing property from an empty
    // colour.
    EXPECT_EQ(holder.GetProperty<std::optional<Color>>("Pressed Active Text Color"),
              std::make_optional(std::make_optional(Rgb(235, 235, 235))));
    // The styled button registers the same background for every mode and state, unlike the
    // primitive, whose hover and active cells start with colours of their own.
    EXPECT_EQ(holder.GetProperty<std::optional<Color>>("Hover Active Background Color"),
              std::make_optional(std::make_optional(Rgb(86, 96, 104))));
    EXPECT_EQ(holder.GetProperty<float>("Padding"), 10.0f);
    EXPECT_TRUE(holder.GetProperty<Float4Dim>("Corner Radius") == std::make_optional(Float4Dim(5.0f)));
    EXPECT_EQ(holder.GetProperty<float>("Text Image Spacing"), 5.0f);
    EXPECT_EQ(holder.GetProperty<Primitive::ButtonTextPosition>("Text Position"), Primitive::ButtonTextPosition::Bottom);
    EXPECT_EQ(holder.GetProperty<Typeface>("Font"), Typeface());
    EXPECT_EQ(holder.FindProperty("Interaction")->second.typeName.Value(), "Optional: Plexa::ButtonInteraction");
    EXPECT_EQ(holder.FindProperty("TextTruncation")->second.typeName.Value(), "Optional: Enum: TextTruncationMode");
    EXPECT_EQ(holder.FindProperty("Normal Active Image")->second.typeName.Value(), "Optional: Plexa::Image");

    // The primitive fills the button and takes the focus; registration applied nothing to it.
    ASSERT_EQ(button->GetChildren().size(), 1u);
    EXPECT_EQ(button->GetChildren()[0], button->GetPrimitive());
    EXPECT_EQ(button->RedirectFocus(0), button->GetPrimitive());
    // Growth and justification are set by Initialize. Center is the registered default of
    // "Justify"; FlexStart would show that the lookup had failed and the fallback was used.
    EXPECT_EQ(button->GetPrimitive()->GetNode().FlexGrow(), 1.0f);
    EXPECT_EQ(button->GetPrimitive()->GetNode().JustifyContent(), YGJustifyCenter);
}

// A call on the flex interface has to arrive in the property and in the layout node alike, with
// one notification and not a second one caused by the property's handler.
TEST(StyledButton, FlexSetterOnTheButtonRunsItsHandlerOnce) {
    auto button = View::Make<Button>();
    int runs = 0;
    // Declared after runs and so destroyed before it, which ends the connection while the counter
    // it refers to still exists.
    struct Token : Trackable {} token;
    (void)button->GetPropertyHolder().GetPropertyChangedSignal("flex-grow").Connect(token, [&] { ++runs; });
    button->GetFlex().SetFlexGrow(3);
    EXPECT_EQ(button->GetPropertyHolder().GetProperty<float>("flex-grow"), 3.0f);
    EXPECT_EQ(button->GetNode().FlexGrow(), 3.0f);
    EXPECT_EQ(runs, 1);
    // The depth must be back at 0 once the setter has returned, or later changes would look as if
    // they came from inside a setter.
    EXPECT_EQ(button->GetFlexSetterDepth(), 0);
}

TEST(StyledButton, LookPropertiesReachThePrimitive) {
    auto button = View::Make<Button>();
    Util::PropertyHolder& holder = button->GetPropertyHolder();
    const auto& primitive = button->GetPrimitive();
    // The value is passed as an optional because that is the property's type. The effect is
    // visible at once, as the button rests in Normal Inactive and this is the cell it draws from.
    EXPECT_TRUE(holder.SetProperty("Normal Inactive Background Color", std::optional<Color>(Color{1, 0, 0, 1})));
    EXPECT_EQ(primitive->CurrentBackgroundColor(), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(holder.SetProperty("Normal Inactive Text Color", std::optional<Color>(Color{0, 1, 0, 1})));
    EXPECT_EQ(primitive->GetLabel()->GetTextColor(), (Color{0, 1, 0, 1}));
    EXPECT_TRUE(holder.SetProperty("Text", std::optional<std::string>("Bypass")));
    EXPECT_EQ(primitive->GetLabel()->GetText(), "Bypass");
    EXPECT_TRUE(holder.SetProperty("TextTruncation", std::optional<TextTruncationMode>(TextTruncationMode::EllipsizeEnd)));
    EXPECT_EQ(primitive->GetLabel()->GetTruncation(), TextTruncationMode::EllipsizeEnd);
    // Replaces the 10 that Initialize applied; the handler writes the same value to all edges.
    EXPECT_TRUE(holder.SetProperty("Padding", 4.0f));
    EXPECT_EQ(primitive->GetNode().GetEdge(Platform::FlexLayout::EdgeStyle::Padding, YGEdgeAll),
              Platform::FlexLayout::Length::Points(4));
    EXPECT_TRUE(holder.SetProperty("Justify", JustifyContent(JustifyContent::FlexEnd)));
    EXPECT_EQ(primitive->GetNode().JustifyContent(), YGJustifyFlexEnd);
}

// A styled button bound to a memory parameter, pressed and released through its primitive at (5, 5)
// (inside) or (500, 500) (outside); the finished interactions it reports are kept.
struct InteractionFixture : ::testing::Test {
    std::shared_ptr<Button> button = View::Make<Button>(RectF{{0, 0}, {100, 40}});
    Controller::BoolParamMemory parameter{false};
    std::vector<std::string> reports;

    InteractionFixture() {
        Util::PropertyHolder& holder = button->GetPropertyHolder();
        // The name leads each report: the description "On" gives "Bypass : On", an empty one gives
        // "Bypass" alone.
        EXPECT_TRUE(holder.SetProperty(UIControlProperties::InteractionName, std::string("Bypass")));
        button->SetInteractionFinishedWithDesc([this](const String& text) { reports.push_back(text.Utf8()); });
    }
    // Tests that don't call this run with the registered default, MouseUp.
    void Time(ButtonInteractionTime time) {
        EXPECT_TRUE(button->GetPropertyHolder().SetProperty("Interaction Time", time));
    }
    // Goes straight to the primitive's handler, with no window or frame between, so a release
    // outside arrives without any capture.
    void Press() {
        auto e = MouseAt(5, 5);
        button->GetPrimitive()->MouseDown(e);
    }
    void Release(bool inside = true) {
        auto e = inside ? MouseAt(5, 5) : MouseAt(500, 500);
        button->GetPrimitive()->MouseUp(e);
    }
    bool Active() const { return button->GetPrimitive()->IsActive(); }
};

// With the default timing the toggle sits in the click callback, so the press alone leaves the
// parameter false.
TEST_F(InteractionFixture, ToggleFlipsAtReleaseInsideAndReportsTheState) {
    button->SetInteraction(ButtonInteraction::Toggle{&parameter});
    Press();
    EXPECT_FALSE(parameter.GetValue());
    Release();
    EXPECT_TRUE(parameter.GetValue());
    EXPECT_TRUE(Active());
    Press();
    Release(false);
    EXPECT_TRUE(parameter.GetValue()) << "a release outside does not click";
    // Two presses but one report, since the second was released outside and ran no action.
    EXPECT_EQ(reports, (std::vector<std::string>{"Bypass : On"}));
    // Automation switches the look without input.
    parameter.SetValue(false);
    EXPECT_FALSE(Active());
}

TEST_F(InteractionFixture, ToggleAtMouseDownFlipsAtThePress) {
    // Set before the interaction here; the handlers of both properties rebuild the callbacks, so
    // the reverse order would wire the same thing.
    Time(ButtonInteractionTime::MouseDown);
    button->SetInteraction(ButtonInteraction::Toggle{&parameter});
    Press();
    EXPECT_TRUE(parameter.GetValue());
    // The flip already happened at the press, and leaving the button before the release does not
    // take it back.
    Release(false);
    EXPECT_TRUE(parameter.GetValue());
    Press();
    Release();
    // The second press turned the value off. The release inside adds no further flip, because the
    // action is in the press callback and the click callback is empty.
    EXPECT_FALSE(parameter.GetValue());
    EXPECT_EQ(reports, (std::vector<std::string>{"Bypass : On", "Bypass : Off"}));
}

// Runs with the MouseUp timing, yet the value rises at the press: a momentary switch ignores the
// timing. It also reports no finished interaction, as the empty list at the end shows.
TEST_F(InteractionFixture, MomentaryHoldsTrueFromPressToAnyRelease) {
    button->SetInteraction(ButtonInteraction::Momentary{&parameter});
    Press();
    EXPECT_TRUE(parameter.GetValue());
    EXPECT_TRUE(Active());
    Release(false);
    EXPECT_FALSE(parameter.GetValue());
    EXPECT_FALSE(Active());
    EXPECT_TRUE(reports.empty());
}

TEST_F(InteractionFixture, PushReportsTheNameAloneAndNeverBecomesActive) {
    int runs = 0;
    button->SetInteraction(ButtonInteraction::PushButton{[&] {
        // Checked within the action itself, the one place where the order of report and action can
        // be seen.
        EXPECT_EQ(reports.size(), 1u) << "reported before the action runs";
        ++runs;
    }});
    Press();
    Release();
    EXPECT_EQ(runs, 1);
    // A push button watches no parameter, so nothing ever sets its Active look.
    EXPECT_FALSE(Active());
    EXPECT_EQ(reports, (std::vector<std::string>{"Bypass"}));
}

TEST_F(InteractionFixture, RadioSelectsItsValue) {
    Controller::EnumParamMemory choice({"A", "B", "C"});
    // Presents the choice as a boolean that is true while index 1 is selected; writing true
    // through it selects that index.
    Controller::EnumToBool isB(&choice, 1);
    button->SetInteraction(ButtonInteraction::Radio{&isB});
    EXPECT_FALSE(Active());
    Press();
    Release();
    EXPECT_EQ(choice.GetValue(), 1u);
    EXPECT_TRUE(Active());
    // Another option is chosen behind the button's back. The change must pass through the adapter
    // to the button and clear its Active look.
    choice.SetValue(2);
    EXPECT_FALSE(Active());
    EXPECT_EQ(reports, (std::vector<std::string>{"Bypass"}));
}

TEST_F(InteractionFixture, AReplacedOrClearedInteractionEndsTheOldEffect) {
    button->SetInteraction(ButtonInteraction::Toggle{&parameter});
    Controller::BoolParamMemory other(false);
    button->SetInteraction(ButtonInteraction::Toggle{&other});
    // Both parameters start false, so an Active look after this line could come from nothing but a
    // subscription to the first one that was left in place.
    parameter.SetValue(true);
    EXPECT_FALSE(Active()) << "the first parameter still reaches the button";
    Press();
    Release();
    EXPECT_TRUE(other.GetValue());

    button->SetInteraction(std::nullopt);
    // A toggle still wired to the primitive would flip the second parameter back to false here, so
    // its staying true proves that the callbacks are gone.
    Press();
    Release();
    EXPECT_TRUE(other.GetValue()) << "a cleared interaction runs no action";
}

}  // namespace
}  // namespace Plexa
