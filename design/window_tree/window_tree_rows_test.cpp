/*
 * Checks the tree's model without a tree list or a real window: the row order, the colour rules,
 * the pairing of ids with objects, and the filter switches. Fake objects supply the children and
 * states that PreOrder and RowColor ask for. The RowMap tests start from one recorded hierarchy of
 * five rows, while the filter test plays the tree list's part with a plain string.
 */
#include "design/window_tree/window_tree_rows.h"

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/window/design_interface.h"

namespace {

using Tamsel::DesignInterface;
using namespace UI::WindowTreeRows;

// An object whose state the test sets; children are owned by their parent.
class FakeObject final : public DesignInterface {
public:
    FakeObject() : DesignInterface(nullptr) {}

    FakeObject& AddChild() {
        // The vector moves the unique_ptrs when it grows, not the objects, so a reference returned
        // earlier stays good as more children are added.
        kids.push_back(std::make_unique<FakeObject>());
        return *kids.back();
    }
    std::vector<DesignInterface*> GetChildren() const override {
        std::vector<DesignInterface*> list;
        for (const auto& kid : kids)
            list.push_back(kid.get());
        return list;
    }
    std::optional<String> GetLayoutKey() const override { return key; }
    bool IsVisible() const override { return visible; }
    bool IsEnabled() const override { return enabled; }
    bool IsCreatedDynamically() const override { return dynamic; }

    std::optional<String> key;
    bool visible = true, enabled = true, dynamic = false;
    std::vector<std::unique_ptr<FakeObject>> kids;
};

TEST(WindowTreeRows, PreOrderPutsEveryObjectAfterItsParent) {
    FakeObject a, b;
    FakeObject& a1 = a.AddChild();
    FakeObject& a11 = a1.AddChild();
    FakeObject& a2 = a.AddChild();
    FakeObject& b1 = b.AddChild();
    // The null entry sits between two real ones to show that it is skipped without ending the
    // walk.
    DesignInterface* top[] = {&a, nullptr, &b};
    EXPECT_EQ(PreOrder(top), (std::vector<DesignInterface*>{&a, &a1, &a11, &a2, &b, &b1}));
    EXPECT_TRUE(PreOrder({}).empty());
}

TEST(WindowTreeRows, FirstMatchingStateDecidesTheColour) {
    struct Case {
        const char* name;
        bool key, visible, enabled, dynamic;
        std::optional<uint32_t> color;
    };
    // Each case drops the state that decided the one before and keeps those of the later rules, so
    // a swap of two rules in RowColor would change a result.
    const Case cases[] = {
        {"layout key beats hidden and disabled", true, false, false, true, kLayoutColor},
        {"hidden and disabled", false, false, false, true, kHiddenColor},
        {"disabled", false, true, false, true, kDisabledColor},
        {"made at run time", false, true, true, true, kDynamicColor},
        {"plain keeps the default", false, true, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeObject object;
        if (c.key) object.key = String("K");
        object.visible = c.visible;
        object.enabled = c.enabled;
        object.dynamic = c.dynamic;
        EXPECT_EQ(RowColor(object), c.color);
    }
}

// a(1) { a1(2) { a11(3) }, a2(4) }, b(5)
class Rows : public ::testing::Test {
protected:
    Rows() {
        // Parents go in before their children, as Add requires.
        EXPECT_TRUE(map.Add(1, &a, 0));
        EXPECT_TRUE(map.Add(2, &a1, 1));
        EXPECT_TRUE(map.Add(3, &a11, 2));
        EXPECT_TRUE(map.Add(4, &a2, 1));
        EXPECT_TRUE(map.Add(5, &b, 0));
    }
    FakeObject a, a1, a11, a2, b, stranger;
    RowMap map;
};

TEST_F(Rows, RefusesWhatWouldBreakThePairing) {
    // Apart from the argument under test the values would be accepted: id 9 is free and the
    // stranger has no row. The unchanged size afterwards shows that nothing was recorded.
    EXPECT_FALSE(map.Add(0, &stranger, 0));   // 0 names no row
    EXPECT_FALSE(map.Add(1, &stranger, 0));   // id taken
    EXPECT_FALSE(map.Add(9, &a, 0));          // object has a row
    EXPECT_FALSE(map.Add(9, &stranger, 77));  // parent row unknown
    EXPECT_FALSE(map.Add(9, nullptr, 0));
    EXPECT_EQ(map.Size(), 5u);
}

TEST_F(Rows, RemovingARowDropsTheRowsBelowItFromBothSides) {
    EXPECT_TRUE(map.RemoveSubtree(&stranger).empty());
    // The rows below go by their recorded parents: the objects themselves may be destroyed already.
    EXPECT_EQ(map.RemoveSubtree(&a1), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(map.Size(), 3u);
    for (const DesignInterface* gone : {&a1, &a11})
        EXPECT_EQ(map.RowOf(gone), 0u);
    for (const uint32_t gone : {2u, 3u})
        EXPECT_EQ(map.ObjectOf(gone), nullptr);
    // The others keep their ids, and a1's id is not reused for a new row below a.
    EXPECT_EQ(map.RowOf(&a2), 4u);
    EXPECT_EQ(map.RowOf(&b), 5u);
    // The object can be recorded again because its old pair has gone from both maps.
    EXPECT_TRUE(map.Add(6, &a1, 1));
    // Row 2 has left the child list of row 1, which now holds 4 and then the new 6; a stale 2 in
    // it would make the walk look up a row that no longer exists.
    EXPECT_EQ(map.RemoveSubtree(&a), (std::vector<uint32_t>{1, 4, 6}));
    EXPECT_EQ(map.Size(), 1u);
}

TEST_F(Rows, SelectionsTranslateBothWays) {
    DesignInterface* selection[] = {&a11, &stranger, &b};
    // RowsOf keeps one entry per object, with 0 for the stranger, while ObjectsOf leaves out the
    // unknown id 99, so its result can be shorter than its input.
    EXPECT_EQ(map.RowsOf(selection), (std::vector<uint32_t>{3, 0, 5}));
    const uint32_t ids[] = {1, 99, 4};
    EXPECT_EQ(map.ObjectsOf(ids), (std::vector<DesignInterface*>{&a, &a2}));
    map.Clear();
    EXPECT_EQ(map.RowOf(&a), 0u);
    EXPECT_EQ(map.ObjectOf(1), nullptr);
}

TEST(WindowTreeFilters, APropertyNameCommittedTwiceRebuildsOnce) {
    Filters filters;
    String treeList;  // the tree list's property name, as the window tree would keep it in step
    struct Step {
        const char* text;
        bool changes;
        bool on;
    };
    const Step steps[] = {
        {"", false, false},  // the tree list starts without a name: nothing to change
        {"Color", true, true}, {"Color", false, false},  // committed twice
        {"", true, false},                               // empty: the filter goes off
        {"", false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        const auto change = filters.PropertyNameCommitted(step.text, treeList);
        ASSERT_EQ(change.has_value(), step.changes);
        if (!change) continue;
        EXPECT_EQ(change->name, step.text);
        EXPECT_EQ(change->on, step.on);
        treeList = change->name;
    }
    EXPECT_TRUE(Filters::LineageSwitched(true).clearSearch);
    EXPECT_FALSE(Filters::LineageSwitched(true).searchEnabled);
    EXPECT_TRUE(Filters::LineageSwitched(false).searchEnabled);
    EXPECT_FALSE(Filters::LineageSwitched(false).clearSearch);
}

}  // namespace
