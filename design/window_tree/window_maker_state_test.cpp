/*
 * Checks the window maker's rules in two layers. The first tests drive WindowMakerState and
 * ExampleRowGeometry on their own, with a hand-filled factory and bare design objects. The last
 * one builds real ExampleWindowItem rows in a test frame and checks their size, the example's
 * place, the press signal and the drawn fill. The Maker fixture registers makers that return null,
 * which is enough because the state reads the type names and makes no windows.
 */
#include "design/window_tree/window_maker_state.h"

#include <optional>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "design/window_tree/example_window_item.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/design_interface.h"
#include "ui/core/window/window_factory.h"
#include "ui/core/window/window_test_support.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"

namespace {

using Tamsel::DesignInterface;
using UI::WindowMakerState;

// A design object reduced to its name: the state compares pointers and calls GetName(), so nothing
// else is needed here.
class Named final : public DesignInterface {
public:
    explicit Named(const char* name) : DesignInterface(nullptr), name(name) {}
    String GetName() const override { return name; }
    String name;
};

// Each registration passes its own type_index, so the three names get a distinct empty type
// apiece.
struct Flavour1 {};
struct Flavour2 {};
struct Flavour3 {};

class Maker : public ::testing::Test {
protected:
    Maker() {
        const auto none = [](UI::Frame&, DesignInterface*, const String&) -> DesignInterface* {
            return nullptr;
        };
        // Registered out of order: the list is in byte order, upper case first.
        EXPECT_TRUE(factory.Register("slider", none, std::type_index(typeid(Flavour1))));
        EXPECT_TRUE(factory.Register("Knob", none, std::type_index(typeid(Flavour2))));
        EXPECT_TRUE(factory.Register("button", none, std::type_index(typeid(Flavour3))));
    }
    UI::WindowFactory factory;
    Named a{"A"}, b{"B"};
};

TEST(WindowMaker, WithoutTypesShowsWhyAndCreatesNothing) {
    const UI::WindowFactory empty;
    WindowMakerState state(empty);
    EXPECT_TRUE(state.GetTypes().empty());
    EXPECT_EQ(state.GetParentText(), WindowMakerState::kNoTypesText);
    // A name alone must not help: CreateEnabled() goes through NameEditEnabled(), which needs a
    // non-empty type list.
    state.NameCommitted("x");
    EXPECT_FALSE(state.NameEditEnabled());
    EXPECT_FALSE(state.CreateEnabled());
    EXPECT_FALSE(state.Create(true));
}

TEST_F(Maker, TypesInByteOrderAndTheFirstIsCurrent) {
    WindowMakerState state(factory);
    EXPECT_EQ(state.GetTypes(), (std::vector<String>{"Knob", "button", "slider"}));
    EXPECT_EQ(state.GetCurrentType(), "Knob");
    EXPECT_TRUE(state.SelectType("slider"));
    // The lookup compares the exact name, so the capital S is refused and slider stays current.
    EXPECT_FALSE(state.SelectType("Slider"));
    EXPECT_EQ(state.GetCurrentType(), "slider");
}

TEST_F(Maker, ParentFollowsASingleSelection) {
    WindowMakerState state(factory);
    struct Case {
        const char* name;
        std::vector<DesignInterface*> selection;
        DesignInterface* parent;
        const char* text;
    };
    const Case cases[] = {
        {"none", {}, nullptr, "No parent (select a window to use it as a parent)"},
        {"one", {&a}, &a, "Parent: A"},
        {"two", {&a, &b}, nullptr, "No parent (select one window to use it as a parent)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One state runs through the cases in turn, so the last also shows that a former parent is
        // dropped.
        state.SelectionChanged(c.selection);
        EXPECT_EQ(state.GetParent(), c.parent);
        EXPECT_EQ(state.GetParentText(), c.text);
    }
}

TEST_F(Maker, PlacementDisablesTheControlsUntilItEnds) {
    WindowMakerState state(factory);
    EXPECT_FALSE(state.Create(true));  // no name committed
    state.NameCommitted("Dial");
    EXPECT_TRUE(state.CreateEnabled());
    // A refused Create() must not leave a placement behind, or the controls would be locked.
    EXPECT_FALSE(state.Create(false));  // no parent, no live-design frame: nothing, controls stay
    EXPECT_TRUE(state.CreateEnabled());

    DesignInterface* selection[] = {&a};
    state.SelectionChanged(selection);
    const auto placement = state.Create(false);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->typeName, "Knob");
    EXPECT_EQ(placement->windowName, "Dial");
    EXPECT_EQ(placement->parent, &a);
    EXPECT_EQ(state.GetParentText(), "Click to place the new Knob 'Dial'");
    EXPECT_FALSE(state.TypeListEnabled() || state.NameEditEnabled() || state.CreateEnabled());
    // Refused although haveFrame is true, because a placement is already pending.
    EXPECT_FALSE(state.Create(true));

    state.PlacementEnded();
    EXPECT_TRUE(state.TypeListEnabled() && state.NameEditEnabled());
    EXPECT_EQ(state.GetName(), "");
    // Placing is over, but the emptied name still holds Create back.
    EXPECT_FALSE(state.CreateEnabled());
}

TEST_F(Maker, RemovedParentIsForgottenAndItsPendingPlacementEnds) {
    WindowMakerState state(factory);
    DesignInterface* selection[] = {&a};
    state.SelectionChanged(selection);
    state.NameCommitted("Dial");
    ASSERT_TRUE(state.Create(false));

    // b is neither the parent nor the placement's parent, so the pending placement goes on.
    EXPECT_FALSE(state.WindowRemoved(&b));
    EXPECT_TRUE(state.IsPlacing());
    EXPECT_TRUE(state.WindowRemoved(&a));
    EXPECT_EQ(state.GetParent(), nullptr);
    EXPECT_FALSE(state.IsPlacing());
    // Nothing left to start under the removed window.
    state.NameCommitted("Dial");
    // Type and name are there; what stops it is the missing parent with haveFrame false.
    EXPECT_FALSE(state.Create(false));
}

TEST(ExampleRowGeometry, LimitsTheExampleAndSizesTheRow) {
    using G = UI::ExampleRowGeometry;
    struct Case {
        const char* name;
        std::optional<UI::Rect> example;
        std::optional<UI::Rect> limited;
        int32_t rowHeight;
    };
    // Rect is written left, right, top, bottom: in the third case 4 to 43 is 40 high and is cut to
    // 4 to 28, giving a row of 25 + 10 = 35.
    const Case cases[] = {
        {"no example", std::nullopt, std::nullopt, 20},
        {"small", UI::Rect{0, 49, 0, 7}, UI::Rect{0, 49, 0, 7}, 20},
        {"taller than 25", UI::Rect{3, 42, 4, 43}, UI::Rect{3, 42, 4, 28}, 35},
        {"wider than 100", UI::Rect{0, 299, 0, 19}, UI::Rect{0, 99, 0, 19}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(G::LimitExample(c.example), c.limited);
        EXPECT_EQ(G::RowHeight(G::LimitExample(c.example)), c.rowHeight);
    }
    // (35 - 14) / 2 is 10.5 and (20 - 25) / 2 is -2.5; integer division drops the fraction of
    // both.
    EXPECT_EQ(G::LabelTop(35, 14), 10);
    EXPECT_EQ(G::LabelTop(20, 25), -2);  // toward zero
    // The left edge is 200 - 40 - 5 = 155, and the top moves from 4 to the margin of 5.
    EXPECT_EQ(G::PlaceExample(UI::Rect{3, 42, 4, 28}, 200), (UI::Rect{155, 194, 5, 29}));
}

// ---- example rows over real windows -------------------------------------------------------------------

struct Tall {};

struct ExampleRows : UI::Testing::FrameFixture {
    ExampleRows() : FrameFixture({0, 199, 0, 99}) {
        // A plain window 40 x 40: taller than a row allows.
        EXPECT_TRUE(canvas->GetWindowFactory().Register(
            "Tall",
            [](UI::Frame& f, DesignInterface* parent, const String& name) -> DesignInterface* {
                auto* w = new UI::Window(&f, parent != nullptr ? parent->GetWindow() : nullptr, name);
                w->SetGeometry(0, 0, 40, 40);
                return w->GetDesignInterface();
            },
            std::type_index(typeid(Tall))));
    }
};

TEST(ExampleWindowItem, FitsItsExampleAndReportsPresses) {
    ExampleRows t;
    auto* root = new UI::Window(t.frame.get(), nullptr, "root");
    root->SetGeometry(0, 0, 200, 100);
    auto* tall = new UI::ExampleWindowItem(t.frame.get(), root, "Example Item Tall", "Tall");
    auto* unknown = new UI::ExampleWindowItem(t.frame.get(), root, "Example Item Nothing", "Nothing");
    // Passes back the height the row chose for itself, so the 35 expected below is not set by the
    // test.
    tall->SetGeometry(0, 0, 60, tall->Height());
    tall->SetWidth(60);

    ASSERT_NE(tall->GetExampleWindow(), nullptr);
    EXPECT_EQ(tall->Height(), 35);
    EXPECT_EQ(tall->GetExampleWindow()->GetRect(), (UI::Rect{15, 54, 5, 29}));  // 40 x 25, 5 from the right
    EXPECT_EQ(tall->GetExampleWindow()->GetDesignInterface()->GetDesignRole(), 0);
    EXPECT_EQ(unknown->GetExampleWindow(), nullptr);
    EXPECT_EQ(unknown->Height(), 20);

    UI::ExampleWindowItem* pressed = nullptr;
    struct Watcher : Trackable {
    } watcher;
    tall->clicked.Connect(watcher, [&](UI::ExampleWindowItem* item) { pressed = item; });
    EXPECT_TRUE(tall->MouseDown({3, 3}, 0));
    EXPECT_EQ(pressed, tall);

    // The row's own fill: white, grey while highlighted (the plain example window paints nothing of its own).
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "highlighted" : "plain");
        tall->SetHighlighted(on);
        UI::Testing::Picture picture({60, 35}, 1.0f);
        UI::DrawWindow(picture, tall);
        UI::Testing::Save(picture, on ? "example_row_highlighted" : "example_row_plain");
        const auto pixels = picture.Pixels();
        const uint32_t fill =
            on ? UI::ExampleWindowItem::kHighlightColour : UI::ExampleWindowItem::kPlainColour;
        // The picture is 60 x 35, so (59, 34) is index 2099, its last pixel. (30, 20) lies inside
        // the example, which covers 15 to 54 by 5 to 29, and must show the row's fill through it.
        for (const auto& [x, y] : {std::pair{0, 0}, {59, 34}, {30, 20}, {2, 33}})
            EXPECT_EQ(pixels[y * 60 + x], fill);
    }
}

}  // namespace
