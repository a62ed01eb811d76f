/*
 * Pins down the button look names, their order in the list, and what the typed setters do to a
 * real property holder. The setter tests add a property first, write through the setter, then read
 * it back by its literal name, so a changed name fails here as well as a changed value.
 */
#include "properties/control_property_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "properties/property_test_support.h"

namespace {

using namespace Plexa::ButtonProperties;

TEST(ButtonLookNames, AreBuiltFromModeStateAndKind) {
    EXPECT_EQ((Name<TextColor, Mode::HoverPressed, State::Active>()), "HoverPressed Active Text Color");
    EXPECT_EQ((Name<BackgroundColor, Mode::Normal, State::Inactive>()), "Normal Inactive Background Color");
    EXPECT_EQ((Name<Image, Mode::Pressed, State::Active>()), "Pressed Active Image");
    EXPECT_EQ((Name<Image, Mode::HoverPressed, State::Inactive>()), "HoverPressed Inactive Image");
    EXPECT_EQ((Name<BorderColor, Mode::HoverPressed, State::Active>()), "HoverPressed Active Border Color");
}

TEST(ButtonLookNames, ListsAllThirtyTwoInOrder) {
    const auto names = LookPropertyNames();
    ASSERT_EQ(names.size(), 32U);
    // The set drops duplicates, so 32 remaining entries mean that no two mode, state and kind
    // combinations share a name.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 32U);
    EXPECT_EQ(names[0], "Normal Inactive Background Color");
    EXPECT_EQ(names[1], "Normal Active Background Color");
    // Indices 7 and 8 straddle the border between the first two kinds, and 31 = 3 * 8 + 7 is the
    // last name of the last kind.
    EXPECT_EQ(names[7], "HoverPressed Active Background Color");
    EXPECT_EQ(names[8], "Normal Inactive Border Color");
    EXPECT_EQ(names[31], "HoverPressed Active Image");
}

TEST(ButtonLookSetters, StoreEmptyAndEqualValuesAndAnnounceEach) {
    Util::PropertyHolder holder;
    const auto colour = holder.AddProperty<std::optional<Plexa::Color>>(
        Name<BackgroundColor, Mode::Normal, State::Active>(), "Optional: Plexa::Color", Plexa::Color{});
    Util::Testing::EmitCounter changes(colour.entry->changedSignal);
    SetBackgroundColor<Mode::Normal, State::Active>(holder, std::nullopt);
    EXPECT_EQ(changes.count, 1);
    // GetProperty adds an optional of its own: the outer one is engaged because the property was
    // found, the inner one is empty because nullopt was stored.
    EXPECT_EQ(holder.GetProperty<std::optional<Plexa::Color>>("Normal Active Background Color"),
              std::optional<std::optional<Plexa::Color>>(std::in_place, std::nullopt));
    const Plexa::Color red{1.0F, 0.0F, 0.0F, 1.0F};
    SetBackgroundColor<Mode::Normal, State::Active>(holder, red);
    SetBackgroundColor<Mode::Normal, State::Active>(holder, red);
    // One change for nullopt and two for red: writing an equal value is announced again.
    EXPECT_EQ(changes.count, 3);

    // A setter whose property is missing changes nothing.
    SetImage<Mode::Hover, State::Inactive>(holder, Plexa::Image());
    EXPECT_EQ(holder.FindProperty("Hover Inactive Image"), nullptr);
}

TEST(ScrubTextSetters, WriteOnlyTheirOwnTypes) {
    Util::PropertyHolder holder;
    const auto places = holder.AddProperty<int>(Plexa::ScrubTextProperties::kReadoutDecimalPlaces, "Int", 2);
    // Zero differs from the initial 2, so reading it back shows that the write arrived.
    Plexa::ScrubTextProperties::SetReadoutDecimalPlaces(holder, 0);
    EXPECT_EQ(holder.GetProperty<int>("Readout Decimal Places"), 0);
    // A float write into the int property is refused but still detaches it from the stylesheet.
    places.entry->followsStyleSheet = true;
    EXPECT_FALSE(holder.SetProperty<float>("Readout Decimal Places", 1.0F));
    EXPECT_FALSE(places.entry->followsStyleSheet);
    EXPECT_EQ(holder.GetProperty<int>("Readout Decimal Places"), 0);
}

}  // namespace
