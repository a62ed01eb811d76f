/*
 * Exercises the row tools without any window. A fixture builds a small tree of nested key-value
 * maps for the menu tests, and the remaining tests use property holders, tables of path cases and
 * a picking session driven through open, mismatch and end. Expected values are written out
 * literally, so a change in key order, path joining or colour format shows up here.
 */
#include "design/property_editor/row_tools.h"

#include <any>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "controller/key_value_coding.h"
#include "properties/property_holder.h"
#include "properties/property_serializer.h"
#include "properties/property_test_support.h"

namespace {

using Controller::KeyValueCoding;
using Controller::KeyValueCodingMap;
using namespace UI::RowTools;

// root { a: 1, deep { mid { leaf: 2, word: "w" } }, empty { x: "no" }, z: 3 }
class KeyTree : public ::testing::Test {
protected:
    // Keys go in out of order ("z" before "a"), yet the menu test expects a, deep, z, so it also
    // pins the order the key map hands out.
    KeyTree() {
        mid["leaf"] = std::any(2);
        mid["word"] = std::any(String("w"));
        // `std::any` records the exact static type, so without the cast it would hold a
        // `KeyValueCodingMap*` instead of the interface pointer.
        deep["mid"] = std::any(static_cast<KeyValueCoding*>(&mid));
        empty["x"] = std::any(String("no"));
        root["z"] = std::any(3);
        root["a"] = std::any(1);
        root["deep"] = std::any(static_cast<KeyValueCoding*>(&deep));
        root["empty"] = std::any(static_cast<KeyValueCoding*>(&empty));
    }
    // An exact type match: a `String` or a nested object pointer is refused, which is what empties
    // the "empty" branch.
    static bool IsInt(const std::any& value) { return value.type() == typeid(int); }

    // The maps refer to each other by raw pointer, so they live side by side in the fixture and
    // none may be used after it.
    KeyValueCodingMap root, deep, mid, empty;
};

TEST_F(KeyTree, MenuOffersAcceptedPathsAndDropsEmptySubmenus) {
    const auto menu = BuildKeyPathMenu(&root, "", &IsInt, [](const String& p) { return p; });
    // Asserted rather than expected, because the lines below index into the vector.
    ASSERT_EQ(menu.size(), 3u);  // "empty" holds nothing the filter accepts
    EXPECT_EQ(menu[0].title, "a");
    EXPECT_EQ(menu[1].title, "deep");
    EXPECT_EQ(menu[1].text, "deep");  // a submenu applies its own path when chosen
    ASSERT_EQ(menu[1].submenu.size(), 1u);
    ASSERT_EQ(menu[1].submenu[0].submenu.size(), 1u);
    EXPECT_EQ(menu[1].submenu[0].submenu[0].text, "deep.mid.leaf");
    EXPECT_EQ(menu[2].title, "z");

    const auto reactive = BuildKeyPathMenu(&root, "", &IsInt, &ReactText);
    // The wrapper goes once around the full dotted path, not around each key. Indexing without new
    // size checks relies on the same tree and filter giving the same shape as above.
    EXPECT_EQ(reactive[1].submenu[0].submenu[0].text, "$react(deep.mid.leaf)");

    KeyValueCodingMap none;
    // A map without keys and a null object both give an empty menu.
    EXPECT_TRUE(BuildKeyPathMenu(&none, "", &IsInt, &ReactText).empty());
    EXPECT_TRUE(BuildKeyPathMenu(nullptr, "", &IsInt, &ReactText).empty());
}

TEST_F(KeyTree, ATreeHoldingItselfGivesAFiniteMenu) {
    // Each level still offers "a" and "z", so the submenu at the depth limit is not pruned as
    // empty and the chain of "self" entries can be counted in full.
    root["self"] = std::any(static_cast<KeyValueCoding*>(&root));
    const auto menu = BuildKeyPathMenu(&root, "", &IsInt, [](const String& p) { return p; });
    const auto self = [](const std::vector<MenuEntry>& entries) -> const MenuEntry* {
        for (const MenuEntry& entry : entries)
            if (entry.title == "self") return &entry;
        return nullptr;
    };
    int depth = 0;
    // Submenus of "self" are made at depths 0 to 15, which gives 16 steps before the lookup finds
    // none.
    for (const MenuEntry* level = self(menu); level != nullptr; level = self(level->submenu))
        ++depth;
    EXPECT_EQ(depth, kMaxMenuDepth);
}

TEST(RowTools, KeyPathTargetsFollowThePropertysOwnTest) {
    Util::PropertySerializer serializer;
    Util::Testing::RegisterTestTypes(serializer);
    Util::PropertyHolder holder;
    auto path = holder.AddProperty("Path", "KeyPath", std::any(String("")), std::any());
    // The filter judges the value a path leads to, not the property's own value, which is why a
    // property holding a `String` accepts an int here.
    path.entry->valueFilter = [](const std::any& v) { return v.type() == typeid(int); };
    (void)holder.AddProperty("Unfiltered", "KeyPath", std::any(String("")), std::any());
    (void)holder.AddProperty<int>("Width", "Number", 1);

    EXPECT_TRUE(AcceptsKeyPathValue(&holder, "Path", serializer, std::any(4)));
    EXPECT_FALSE(AcceptsKeyPathValue(&holder, "Path", serializer, std::any(String("x"))));
    // Being a "KeyPath" property is not enough; without a filter even an int is refused.
    EXPECT_FALSE(AcceptsKeyPathValue(&holder, "Unfiltered", serializer, std::any(4)));
    EXPECT_FALSE(AcceptsKeyPathValue(&holder, "Width", serializer, std::any(4)));  // no key-path predicate
    EXPECT_FALSE(AcceptsKeyPathValue(&holder, "Missing", serializer, std::any(4)));
    EXPECT_FALSE(AcceptsKeyPathValue(nullptr, "Path", serializer, std::any(4)));

    Util::Testing::TestReporter<int> reporter(1);
    // Held as a `KVCObject*`, so the binding check sees a reporter object rather than the plain
    // int it reports.
    const std::any source(static_cast<Controller::KVCObject*>(&reporter));
    Util::PropertyHolder other;
    const Util::PropertyHolder* both[] = {&holder, &holder};
    // The second holder has no "Width", so one unsuitable holder is enough to turn the answer to
    // false.
    const Util::PropertyHolder* mixed[] = {&holder, &other};
    EXPECT_TRUE(CanBindValueReporter(both, "Width", serializer, source));
    EXPECT_FALSE(CanBindValueReporter(mixed, "Width", serializer, source));
    EXPECT_TRUE(CanBindValueReporter({}, "Width", serializer, source));
}

TEST(RowTools, ChosenFilesBecomeResourcePaths) {
    struct Case {
        const char* name;
        const char* chosen;
        const char* root;
        const char* media;
        const char* path;
        bool below;
    };
    // In the second case the root matches despite its case, and its 7 characters are cut from
    // "/O/RES/img/knob.png". The next two keep the absolute path because there is no root match
    // and no media folder to look for.
    const Case cases[] = {
        {"below the folder", "/o/res/img/knob.png", "/o/res/", "", "img/knob.png", true},
        {"folder in another case", "/O/RES/img/knob.png", "/o/res/", "", "img/knob.png", true},
        {"no folder: absolute", "/o/res/img/knob.png", "", "", "/o/res/img/knob.png", false},
        {"outside the folder", "/tmp/knob.png", "/o/res/", "", "/tmp/knob.png", false},
        {"past the media folder", "/x/Media/knob.png", "", "media", "knob.png", false},
    };
    for (const Case& c : cases) {
        // Names the table row in a failure message, since all rows share the same expectations.
        SCOPED_TRACE(c.name);
        const ResourcePath got = RelativeToOverride(c.chosen, c.root, c.media);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.belowRoot, c.below);
    }
}

TEST(ColorPickSession, WritesOnlyToTheRowItWasOpenedOn) {
    // The top byte is alpha: FF is left out of the text, while 80 is appended after a dot.
    EXPECT_EQ(ColorText(0xFF12AB34), "12AB34");
    EXPECT_EQ(ColorText(0x8012AB34), "12AB34.80");

    ColorPickSession session;
    const std::vector<String> names{"Border", "Fill"};
    const std::vector<String> types{"Color", "Color"};
    // Before opening there is no target, even though the row lists are valid.
    EXPECT_FALSE(session.Target(names, types));
    session.Open(1, "Fill", "Color", 0xFF000000);
    EXPECT_EQ(session.Target(names, types), 1u);
    EXPECT_EQ(session.ColourBefore(), 0xFF000000u);

    struct Case {
        const char* name;
        std::vector<String> rowNames, rowTypes;
    };
    // Row 1 was opened as "Fill" of type "Color". Each case breaks one condition: the name, the
    // type, or the index, which lies past the end of a single row even though "Fill" is still
    // present at 0.
    const Case moved[] = {
        {"other property in the row", {"Border", "Glow"}, {"Color", "Color"}},
        {"same name, other type", {"Border", "Fill"}, {"Color", "Word"}},
        {"fewer rows", {"Fill"}, {"Color"}},
    };
    for (const Case& c : moved) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(session.Target(c.rowNames, c.rowTypes));
    }
    session.End();
    // The rows match again and failed lookups do not end a session, so only the call to `End`
    // explains the empty result.
    EXPECT_FALSE(session.Target(names, types));
}

}  // namespace
