// Property groups of the flex view toolkit's controls: registration order, defaults, stylesheet values,
// handler connections and their lifetime; the flex-item group's two-way binding with the layout node.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/flexlayout/flex_node.h"
#include "views/controls/flex_item_properties.h"
#include "views/controls/property_definitions.h"
#include "views/controls/property_order_test_support.h"

namespace Plexa {
namespace {

// Each definition passes itself to PropertyDefinition along with a property type, and supplies a
// name and a default. The handler is not part of it: Panel::MakeChangeHandler picks one by the
// definition's type. The tests below rely on the 0.5 default.
struct Volume : PropertyDefinition<Volume, FloatPropertyType> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr const char* kName = "Volume";
    static float DefaultValue() { return 0.5f; }
};
struct Title : PropertyDefinition<Title, StringPropertyType> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr const char* kName = "Title";
    static std::string DefaultValue() { return "none"; }
};
// Wrapping the type in OptionalProperty makes "no value" a legal state, so the default is nullopt,
// and it puts "Optional: " in front of the registered type name.
struct Shade : PropertyDefinition<Shade, OptionalProperty<ColorPropertyType>> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr const char* kName = "Shade";
    static std::optional<Color> DefaultValue() { return std::nullopt; }
};
// A second group whose definition has no handler, and whose name repeats one of the first group.
struct Caption : PropertyDefinition<Caption, StringPropertyType> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr const char* kName = "Caption";
    static std::string DefaultValue() { return "c"; }
};
// The value type differs from Title's on purpose: if this definition replaced the first entry,
// reading "Title" as a string would no longer give "none".
struct TitleAgain : PropertyDefinition<TitleAgain, FloatPropertyType> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr const char* kName = "Title";
    static float DefaultValue() { return 1; }
};

using MainGroup = PropertyList<Volume, Title, Shade>;
using SecondGroup = PropertyList<Caption, TitleAgain>;

// Base order matters. Bases are constructed in the order listed here, so HasPropertiesBase exists
// before either group is handed the panel, and MainGroup comes before SecondGroup. That is why the
// "Title" that survives is MainGroup's string and not SecondGroup's float.
class Panel : public HasPropertiesBase,
              public HasProperties<Panel, MainGroup>,
              public HasProperties<Panel, SecondGroup> {
public:
    // Both groups are constructed before the calls member is bound. This works because handlers
    // only capture this and look at calls when they run; a handler run during registration would
    // use an unbound reference.
    explicit Panel(std::map<std::string, int>& calls)
        : HasProperties<Panel, MainGroup>(*this), HasProperties<Panel, SecondGroup>(*this), calls(calls) {}

    // The unnamed argument serves only to select P, so one template covers the definitions of both
    // groups.
    template <class P>
    std::function<void()> MakeChangeHandler(P) {
        // An empty std::function is how the owner says that a property has no handler;
        // ChangeHandler() then returns an empty optional, as the definitions test checks for
        // Caption.
        if constexpr (std::is_same_v<P, Caption>) {
            return {};
        } else {
            // Counts are keyed by property name, so Title and TitleAgain would share the "Title"
            // key. A second connection for the repeated name would therefore show up as 2 after
            // one write. The first run creates the entry at zero before raising it.
            return [this] { ++calls[P::kName]; };
        }
    }

    // Held by reference so that a test can read the counts from outside; the map must outlive the
    // panel.
    std::map<std::string, int>& calls;
};

using Testing::InOrder;

TEST(HasProperties, RegistersEachGroupLastDeclaredFirstWithItsDefaults) {
    std::map<std::string, int> calls;
    Panel panel(calls);
    Util::PropertyHolder& holder = panel.GetPropertyHolder();
    // Each group is walked from its back: Volume, Title, Shade registers as Shade, Title, Volume.
    // The second group then offers TitleAgain, which is dropped because its name is taken, and
    // last Caption. "Class" belongs to neither group and comes before them.
    EXPECT_EQ(InOrder(holder), (std::vector<std::string>{"Class", "Shade", "Title", "Volume", "Caption"}));
    EXPECT_EQ(holder.GetProperty<float>("Volume"), 0.5f);
    EXPECT_EQ(holder.GetProperty<std::string>("Title"), "none");  // the repeated name kept its first entry
    EXPECT_EQ(holder.FindProperty("Shade")->second.typeName.Value(), "Optional: Plexa::Color");
    EXPECT_TRUE(calls.empty());  // registering runs no handler

    // Each emission runs the handler once; the repeated name got no second handler, Caption none at all.
    EXPECT_TRUE(holder.SetProperty<float>("Volume", 0.25f));
    EXPECT_TRUE(holder.SetProperty<std::string>("Title", "t"));
    EXPECT_TRUE(holder.SetProperty<std::string>("Caption", "x"));
    EXPECT_EQ(calls, (std::map<std::string, int>{{"Title", 1}, {"Volume", 1}}));
}

TEST(HasProperties, ConnectionsEndWithTheControl) {
    std::map<std::string, int> calls;
    auto panel = std::make_unique<Panel>(calls);
    Signal<>& changed = panel->GetPropertyHolder().GetPropertyChangedSignal("Volume");
    // Emitting the signal directly runs the handler without any write to the property, so the
    // count of 1 comes from the connection alone.
    changed.Emit();
    EXPECT_EQ(calls["Volume"], 1);
    const Trackable& token = panel->GetLifetimeToken();
    // The tracker is taken before the reset because token is a reference obtained from the panel.
    // Once the panel is gone only the tracker may be asked, and it reports expired when the
    // lifetime token has ended.
    const auto tracker = token.GetTracker();
    panel.reset();
    EXPECT_TRUE(tracker.expired());
}

TEST(HasProperties, DefinitionsCarryNameTypeDefaultAndHandler) {
    std::map<std::string, int> calls;
    Panel panel(calls);
    // The definitions come back last declared first, as in registration: index 0 is Shade, 1 is
    // Title and 2 is Volume.
    const auto definitions = HasProperties<Panel, MainGroup>::MakeDefinitions(panel);
    ASSERT_EQ(definitions.size(), 3u);
    EXPECT_EQ(definitions[0]->Name(), "Shade");
    EXPECT_EQ(definitions[2]->TypeName(), "Float");
    // The cast throws unless the stored type is exactly float, so this checks the type of the
    // default as well as its value.
    EXPECT_EQ(std::any_cast<float>(definitions[2]->Default().value), 0.5f);
    EXPECT_FALSE(definitions[2]->Default().scratch.has_value());
    auto handler = definitions[2]->ChangeHandler();
    ASSERT_TRUE(handler.has_value());
    (*handler)();
    EXPECT_EQ(calls["Volume"], 1);
    const auto second = HasProperties<Panel, SecondGroup>::MakeDefinitions(panel);
    // SecondGroup is reversed too, so index 1 is Caption and index 0 is TitleAgain.
    EXPECT_FALSE(second[1]->ChangeHandler().has_value());  // Caption
}

// ---- flex-item group --------------------------------------------------------------------------------------

using Platform::FlexLayout::EdgeStyle;
using Platform::FlexLayout::Length;
using Platform::FlexLayout::Node;
using Platform::FlexLayout::SizeStyle;

// Counts property-changed signals by name, separately from the control's own handlers. The
// connected lambdas hold this, so an instance must stay where it is once Watch has been called.
struct Emissions : Trackable {
    std::map<std::string, int> count;
    // Only properties already registered at the time of the call are watched, so it has to follow
    // the construction of the view.
    void Watch(Util::PropertyHolder& holder) {
        for (const auto& [name, entry] : holder.GetProperties()) {
            // The lambda outlives the loop's reference to the name, so it keeps a string of its
            // own.
            const std::string key = name.ToStdString();
            (void)holder.GetPropertyChangedSignal(name).Connect(*this, [this, key] { ++count[key]; });
        }
    }
};

// A laid-out root, so that a node left clean tells a write that changed nothing.
struct FlexItemFixture : ::testing::Test {
    // Declaration order matters here: holder and node are references obtained through view, so
    // view must be initialised first. It is also destroyed last, after emitted.
    std::shared_ptr<FlexItemView> view = View::Make<FlexItemView>(RectF{{0, 0}, {100, 50}});
    Util::PropertyHolder& holder = view->GetPropertyHolder();
    Node& node = view->GetNode();
    Emissions emitted;

    FlexItemFixture() {
        // Connected after the view is built, so the counts start empty and hold only what a test
        // does itself.
        emitted.Watch(holder);
        node.CalculateLayout(100, 50);
    }
};

TEST_F(FlexItemFixture, RegistersNineteenDefaultsAndLeavesTheNodeAlone) {
    EXPECT_EQ(InOrder(holder),
              (std::vector<std::string>{"Class", "aspect-ratio", "max-height", "max-width", "min-height", "min-width",
                                        "height", "width", "align-self", "flex", "flex-shrink", "flex-grow",
                                        "flex-basis", "padding", "margin", "p-bottom", "p-right", "p-left", "p-top",
                                        "flex-position"}));
    EXPECT_EQ(holder.GetProperty<FlexPosition>("flex-position"), FlexPosition::Relative);
    EXPECT_EQ(holder.GetProperty<FlexFloat>("p-top"), FlexFloat{});
    EXPECT_EQ(holder.GetProperty<FlexEdgeValues>("margin"), FlexEdgeValues{});
    // The outer optional says that the property was found with this type, the inner one is its
    // value. An engaged outer around an empty inner means "present, but unset"; a bare nullopt
    // would mean that the lookup had failed.
    EXPECT_EQ(holder.GetProperty<std::optional<float>>("flex-basis"), std::make_optional(std::optional<float>()));
    EXPECT_EQ(holder.GetProperty<float>("flex-shrink"), 1.0f);
    EXPECT_EQ(holder.GetProperty<FlexAlignment>("align-self"), FlexAlignment::Auto);
    EXPECT_EQ(holder.FindProperty("flex-position")->second.typeName.Value(), "Enum: FlexPosition");
    EXPECT_EQ(holder.FindProperty("aspect-ratio")->second.typeName.Value(), "Optional: Float");

    // A plain view's node: registration wrote nothing into this one.
    const auto plain = View::Make<View>();
    // Comparing with a plain view instead of with literals keeps the check independent of the
    // node's own defaults. A handler run at registration would have written the property defaults
    // over them.
    EXPECT_EQ(node.GetSize(SizeStyle::Width), plain->GetNode().GetSize(SizeStyle::Width));
    EXPECT_EQ(node.GetEdge(EdgeStyle::Margin, YGEdgeTop), plain->GetNode().GetEdge(EdgeStyle::Margin, YGEdgeTop));
    EXPECT_EQ(node.FlexShrink(), plain->GetNode().FlexShrink());
    EXPECT_EQ(node.PositionType(), plain->GetNode().PositionType());
}

// The setter writes the property, and the property's handler writes the node. A count of exactly 1
// shows that the handler's write does not go back through the property, and the depth of 0 shows
// that the nesting was undone afterwards.
TEST_F(FlexItemFixture, ASetterFromCodeGoesThroughThePropertyOnce) {
    view->GetFlex().SetFlexGrow(3);
    EXPECT_EQ(holder.GetProperty<float>("flex-grow"), 3.0f);
    EXPECT_EQ(node.FlexGrow(), 3.0f);
    EXPECT_EQ(emitted.count, (std::map<std::string, int>{{"flex-grow", 1}}));
    EXPECT_EQ(view->GetFlexSetterDepth(), 0);

    // Setting the grow factor to 3 changed the node, so it is laid out again to make it clean.
    // Only then does the dirty check below speak for the second write alone.
    node.CalculateLayout(100, 50);
    EXPECT_TRUE(holder.SetProperty<float>("flex-grow", 3));
    EXPECT_EQ(emitted.count["flex-grow"], 2) << "the same value still runs the handler";
    EXPECT_FALSE(node.IsDirty());

    // Called without a matching raise, while the depth is already 0.
    view->LowerFlexSetterDepth();
    EXPECT_EQ(view->GetFlexSetterDepth(), 0) << "never below 0";
}

TEST_F(FlexItemFixture, EachPropertyReachesTheNodeByItsUnit) {
    const auto points = [](float v) { return Length::Points(v); };
    FlexEdgeValues topOnly;
    topOnly[FlexEdge::Top] = {10, YGUnitPoint};
    FlexEdgeValues autoLeft;
    autoLeft[FlexEdge::Left] = FlexFloat::Auto();
    // One row of the table: change performs a single write, key names the one property that may
    // emit, and check looks at the resulting node value.
    struct Case {
        const char* name;
        std::function<void(FlexItemView&)> change;  // one property write, from a setter or the holder
        const char* key;
        std::function<void(const Node&)> check;
    };
    // SetProperty deduces the property type from the value, so rows must pass the exact type: 2.0f
    // and not 2, std::optional<float>() and not nullopt, FlexAlignment(...) around the bare
    // enumerator.
    const auto set = [](const char* key, auto value) {
        return [key, value](FlexItemView& v) { EXPECT_TRUE(v.GetPropertyHolder().SetProperty(key, value)); };
    };
    // This helper and the next capture by value, since the returned check runs long after their
    // arguments are gone.
    const auto size = [](SizeStyle style, Length want) {
        return [style, want](const Node& n) { EXPECT_EQ(n.GetSize(style), want); };
    };
    const auto edge = [](EdgeStyle style, YGEdge e, Length want) {
        return [style, e, want](const Node& n) { EXPECT_EQ(n.GetEdge(style, e), want); };
    };
    // The same input ends differently by property. Auto stays auto for width but becomes 0 points
    // for p-left, min-width and padding. An oversized 2e9 becomes undefined for width in points,
    // auto for width in percent, and undefined, meaning no limit, for max-height in percent.
    const Case cases[] = {
        {"p-left auto is 0 points", set("p-left", FlexFloat::Auto()), "p-left",
         edge(EdgeStyle::Position, YGEdgeLeft, points(0))},
        {"p-top percent", set("p-top", FlexFloat{50, YGUnitPercent}), "p-top",
         edge(EdgeStyle::Position, YGEdgeTop, Length::Percent(50))},
        {"p-top undefined unit is points", set("p-top", FlexFloat{7, YGUnitUndefined}), "p-top",
         edge(EdgeStyle::Position, YGEdgeTop, points(7))},
        {"min-width auto is 0 points", set("min-width", FlexFloat::Auto()), "min-width",
         size(SizeStyle::MinWidth, points(0))},
        {"width auto", set("width", FlexFloat::Auto()), "width", size(SizeStyle::Width, Length::Auto())},
        {"width percent", set("width", FlexFloat{50, YGUnitPercent}), "width",
         size(SizeStyle::Width, Length::Percent(50))},
        {"width 2e9 points is undefined", set("width", FlexFloat{2e9f, YGUnitPoint}), "width",
         size(SizeStyle::Width, Length::Undefined())},
        {"width 2e9 percent is auto", set("width", FlexFloat{2e9f, YGUnitPercent}), "width",
         size(SizeStyle::Width, Length::Auto())},
        {"max-height percent 2e9 is no limit", set("max-height", FlexFloat{2e9f, YGUnitPercent}), "max-height",
         size(SizeStyle::MaxHeight, Length::Undefined())},
        {"flex nullopt is undefined", set("flex", std::optional<float>()), "flex",
         [](const Node& n) { EXPECT_EQ(n.Flex(), kFlexUndefined); }},
        {"aspect-ratio 2e9 is undefined", set("aspect-ratio", std::optional<float>(2e9f)), "aspect-ratio",
         [](const Node& n) { EXPECT_EQ(n.AspectRatio(), kFlexUndefined); }},
        {"flex-basis nullopt is undefined", set("flex-basis", std::optional<float>()), "flex-basis",
         [](const Node& n) { EXPECT_EQ(n.FlexBasis(), Length::Undefined()); }},
        // Written top first and "all" last: the cleared "all" cannot undo the top edge.
        {"margin top alone clears the rest", set("margin", topOnly), "margin",
         [](const Node& n) {
             // The node started with 5 on both "all" and left. Only top is set in the new value,
             // so top must read 10 and the two old fives must be gone; a handler that skipped
             // undefined edges would leave them behind.
             EXPECT_EQ(n.GetEdge(EdgeStyle::Margin, YGEdgeTop), Length::Points(10));
             EXPECT_EQ(n.GetEdge(EdgeStyle::Margin, YGEdgeAll), Length::Undefined());
             EXPECT_EQ(n.GetEdge(EdgeStyle::Margin, YGEdgeLeft), Length::Undefined());
         }},
        {"padding auto is 0 points", set("padding", autoLeft), "padding",
         edge(EdgeStyle::Padding, YGEdgeLeft, points(0))},
        {"align-self", set("align-self", FlexAlignment(FlexAlignment::Center)), "align-self",
         [](const Node& n) { EXPECT_EQ(n.AlignSelf(), YGAlignCenter); }},
        {"flex-shrink", set("flex-shrink", 2.0f), "flex-shrink", [](const Node& n) { EXPECT_EQ(n.FlexShrink(), 2); }},
        {"flex-position", set("flex-position", FlexPosition(FlexPosition::Absolute)), "flex-position",
         [](const Node& n) { EXPECT_EQ(n.PositionType(), YGPositionTypeAbsolute); }},
        // Setters called from code on the item write the property, whose handler writes the node.
        {"SetWidthPercent", [](FlexItemView& v) { v.GetFlex().SetWidthPercent(25); }, "width",
         size(SizeStyle::Width, Length::Percent(25))},
        {"SetHeightAuto", [](FlexItemView& v) { v.GetFlex().SetHeightAuto(); }, "height",
         size(SizeStyle::Height, Length::Auto())},
        {"SetMinHeightPercent", [](FlexItemView& v) { v.GetFlex().SetMinHeightPercent(10); }, "min-height",
         size(SizeStyle::MinHeight, Length::Percent(10))},
        {"SetMarginAuto", [](FlexItemView& v) { v.GetFlex().SetMarginAuto(FlexEdge::Left); }, "margin",
         edge(EdgeStyle::Margin, YGEdgeLeft, Length::Auto())},
        {"SetMarginPercent", [](FlexItemView& v) { v.GetFlex().SetMarginPercent(FlexEdge::Right, 4); }, "margin",
         edge(EdgeStyle::Margin, YGEdgeRight, Length::Percent(4))},
        {"SetPaddingPercent on all", [](FlexItemView& v) { v.GetFlex().SetPaddingPercent(FlexEdge::All, 5); },
         "padding", edge(EdgeStyle::Padding, YGEdgeAll, Length::Percent(5))},
        {"SetFlex", [](FlexItemView& v) { v.GetFlex().SetFlex(1); }, "flex",
         [](const Node& n) { EXPECT_EQ(n.Flex(), 1); }},
        {"SetAspectRatio", [](FlexItemView& v) { v.GetFlex().SetAspectRatio(2); }, "aspect-ratio",
         [](const Node& n) { EXPECT_EQ(n.AspectRatio(), 2); }},
        {"SetAlignSelf", [](FlexItemView& v) { v.GetFlex().SetAlignSelf(FlexAlignment::FlexEnd); }, "align-self",
         [](const Node& n) { EXPECT_EQ(n.AlignSelf(), YGAlignFlexEnd); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh item for each row, so that no row sees values or counts left by an earlier one.
        auto item = View::Make<FlexItemView>();
        Emissions counted;
        counted.Watch(item->GetPropertyHolder());
        // Start from values the change must replace.
        {
            // While this scope is alive the setters write the node directly and emit nothing, so
            // the properties keep their defaults while the node differs. For "flex-basis nullopt"
            // the property already holds nullopt and the node holds 9, so the row passes only if
            // an equal value is still written through. The scope must close before the change, or
            // setter rows would bypass their property.
            const FlexSetterDepthScope direct(*item);
            item->GetFlex().SetFlex(3);
            item->GetFlex().SetFlexBasis(9);
            item->GetFlex().SetMargin(FlexEdge::All, 5);
            item->GetFlex().SetMargin(FlexEdge::Left, 5);
        }
        c.change(*item);
        // Comparing the whole map also fails if the write made some other property emit.
        EXPECT_EQ(counted.count, (std::map<std::string, int>{{c.key, 1}}));
        EXPECT_EQ(item->GetFlexSetterDepth(), 0);
        c.check(item->GetNode());
    }
}

// Without the flex-item group there is no property to go through, so the setters reach the node at
// once. The limits still apply: 2e9 percent ends as auto, just as it does through the width
// property.
TEST(FlexSetters, WriteTheNodeOfAViewWithoutTheGroup) {
    const auto plain = View::Make<View>();
    plain->GetFlex().SetWidthPercent(2e9f);
    plain->GetFlex().SetMarginAuto(FlexEdge::Top);
    plain->GetFlex().SetAspectRatio(1.5f);
    EXPECT_EQ(plain->GetNode().GetSize(SizeStyle::Width), Length::Auto());
    EXPECT_EQ(plain->GetNode().GetEdge(EdgeStyle::Margin, YGEdgeTop), Length::Auto());
    EXPECT_EQ(plain->GetNode().AspectRatio(), 1.5f);
}

}  // namespace
}  // namespace Plexa
