// Property groups of the flex view toolkit's controls: registration order, defaults, stylesheet values,
// handler connections and their lifetime.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "views/controls/property_definitions.h"

namespace Plexa {
namespace {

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
struct TitleAgain : PropertyDefinition<TitleAgain, FloatPropertyType> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr const char* kName = "Title";
    static float DefaultValue() { return 1; }
};

using MainGroup = PropertyList<Volume, Title, Shade>;
using SecondGroup = PropertyList<Caption, TitleAgain>;

class Panel : public HasPropertiesBase,
              public HasProperties<Panel, MainGroup>,
              public HasProperties<Panel, SecondGroup> {
public:
    explicit Panel(std::map<std::string, int>& calls)
        : HasProperties<Panel, MainGroup>(*this), HasProperties<Panel, SecondGroup>(*this), calls(calls) {}

    template <class P>
    std::function<void()> MakeChangeHandler(P) {
        if constexpr (std::is_same_v<P, Caption>) {
            return {};
        } else {
            return [this] { ++calls[P::kName]; };
        }
    }

    std::map<std::string, int>& calls;
};

std::vector<std::string> InOrder(const Util::PropertyHolder& holder) {
    std::vector<std::pair<int32_t, std::string>> entries;
    for (const auto& [name, entry] : holder.GetProperties()) entries.emplace_back(entry.order, name.ToStdString());
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> names;
    for (const auto& [order, name] : entries) names.push_back(name);
    return names;
}

TEST(HasProperties, RegistersEachGroupLastDeclaredFirstWithItsDefaults) {
    std::map<std::string, int> calls;
    Panel panel(calls);
    Util::PropertyHolder& holder = panel.GetPropertyHolder();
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
    changed.Emit();
    EXPECT_EQ(calls["Volume"], 1);
    const Trackable& token = panel->GetLifetimeToken();
    const auto tracker = token.GetTracker();
    panel.reset();
    EXPECT_TRUE(tracker.expired());
}

TEST(HasProperties, DefinitionsCarryNameTypeDefaultAndHandler) {
    std::map<std::string, int> calls;
    Panel panel(calls);
    const auto definitions = HasProperties<Panel, MainGroup>::MakeDefinitions(panel);
    ASSERT_EQ(definitions.size(), 3u);
    EXPECT_EQ(definitions[0]->Name(), "Shade");
    EXPECT_EQ(definitions[2]->TypeName(), "Float");
    EXPECT_EQ(std::any_cast<float>(definitions[2]->Default().value), 0.5f);
    EXPECT_FALSE(definitions[2]->Default().scratch.has_value());
    auto handler = definitions[2]->ChangeHandler();
    ASSERT_TRUE(handler.has_value());
    (*handler)();
    EXPECT_EQ(calls["Volume"], 1);
    const auto second = HasProperties<Panel, SecondGroup>::MakeDefinitions(panel);
    EXPECT_FALSE(second[1]->ChangeHandler().has_value());  // Caption
}

}  // namespace
}  // namespace Plexa
