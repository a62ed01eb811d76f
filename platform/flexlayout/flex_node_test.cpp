/*
 * Checks the flex node wrapper from the outside, through its public calls and without asking the
 * engine directly. Tables of cases write a value and read it back, or write it again after a
 * layout to see whether the node got dirty. Small trees are then laid out and their boxes compared
 * with boxes worked out by hand. The fixture owns the nodes added through it and catches trace
 * lines, so a test can tell a quiet success from a refused call. Measured leaves carry a Content
 * as their context, which supplies the answers and records what was offered.
 */
#include "platform/flexlayout/flex_node.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Platform::FlexLayout {
// Found by the test framework next to Box.
void PrintTo(const Box& box, std::ostream* out) {
    *out << "{" << box.left << ", " << box.top << ", " << box.width << ", " << box.height << "}";
}
}  // namespace Platform::FlexLayout

namespace {

using Platform::FlexLayout::Box;
using Platform::FlexLayout::EdgeStyle;
using Platform::FlexLayout::kUndefinedLength;
using Platform::FlexLayout::Length;
using Platform::FlexLayout::Node;
using Platform::FlexLayout::Size;
using Platform::FlexLayout::SizeStyle;

// Only ever written, not expected: NaN compares unequal even to itself, so an EXPECT_EQ against it
// would fail. Read-backs are compared with kUndefinedLength instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Global because the sink is a plain function pointer with no context argument to carry a fixture
// through. The fixture clears it before each of its tests.
std::vector<std::string> traced;
// Must be noexcept to match TraceSink, so a failed allocation in here ends the process instead of
// reaching the caller.
void Capture(std::string_view line) noexcept {
    // Copies the text, since the view need not stay valid after the call returns.
    traced.emplace_back(line);
}

// What a measured leaf answers, and what the engine offered it last.
struct Content {
    // The answer, set by the test. Measure hands it back unchecked, so a test can put NaN or
    // infinity here to see how the node treats it.
    Size size;
    float baseline = 0.0f;
    // The offered values are overwritten on each measure call, so after a layout they hold the
    // last call only. Zero is neither 100 nor 1e21, the offers the tests expect, so a measure
    // function that did not run shows up.
    float offeredWidth = 0.0f;
    float offeredHeight = 0.0f;
    // Starts as a mode that no test expects, for the same reason: AtMost and Undefined can only
    // come from a real call.
    YGMeasureMode widthMode = YGMeasureModeExactly;
    YGMeasureMode heightMode = YGMeasureModeExactly;
};

// Context must be the Content given to the leaf. A node added without one has a null context,
// which the cast below would dereference, so measured nodes that get laid out come from
// MeasuredLeaf.
Size Measure(void* context, float width, YGMeasureMode widthMode, float height,
             YGMeasureMode heightMode) noexcept {
    auto& content = *static_cast<Content*>(context);
    content.offeredWidth = width;
    content.offeredHeight = height;
    content.widthMode = widthMode;
    content.heightMode = heightMode;
    return content.size;
}

// Reads the same Content as Measure, as a node has one context for both functions. The offered box
// is ignored, so the baseline is just what the test set.
float Baseline(void* context, float, float) noexcept {
    return static_cast<Content*>(context)->baseline;
}

// Tests that build trees or look at trace lines use this fixture; the value tests above the
// layouts are plain tests and leave the sink alone.
class FlexNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        traced.clear();
        Platform::FlexLayout::SetTraceSink(&Capture);
    }
    // The sink is process-wide, so it is put back to standard error; otherwise later tests without
    // the fixture would write into traced unseen.
    void TearDown() override { Platform::FlexLayout::SetTraceSink(nullptr); }

    // A child appended to parent; the fixture owns it.
    Node& Add(Node& parent, void* context = nullptr) {
        // Each node is allocated on its own, so the returned reference and the engine's pointer
        // back to the node stay valid when the vector grows.
        nodes.push_back(std::make_unique<Node>(context));
        // Inserting at the current child count appends. The parent must not have a measure
        // function, or the insertion is refused and the expectation fails here.
        EXPECT_TRUE(parent.InsertChild(*nodes.back(), parent.ChildCount()));
        return *nodes.back();
    }
    // The leaf keeps a pointer to content, not a copy, so content has to outlive every layout of
    // the tree. Changing it later changes the next answer, but the engine learns of that only
    // through MarkDirty.
    Node& MeasuredLeaf(Node& parent, Content& content) {
        Node& leaf = Add(parent, &content);
        EXPECT_TRUE(leaf.SetMeasureFunction(&Measure));
        return leaf;
    }

    // Outlives the local variables of a test body. A root declared in a test is therefore
    // destroyed first and lets go of its children, which are freed here afterwards without an
    // owner.
    std::vector<std::unique_ptr<Node>> nodes;
};

// --- Values: every write goes through the toolkit's undefined rule; read-backs use 1e21 for undefined. ----

struct LengthCase {
    const char* name;
    // Type-erased, so that sizes, edges and the flex basis, whose setters take different
    // arguments, fit into one table.
    std::function<void(Node&)> write;
    std::function<Length(const Node&)> read;
    // Compared by value and unit together, so an auto or undefined result must also read back with
    // the value 1e21.
    Length expected;
};

// The trailing underscore keeps the name apart from the Size struct. The lambda captures by value
// because it runs long after these parameters are gone.
std::function<void(Node&)> Size_(SizeStyle style, Length length) {
    return [=](Node& n) { n.SetSize(style, length); };
}
std::function<Length(const Node&)> ReadSize(SizeStyle style) {
    return [=](const Node& n) { return n.GetSize(style); };
}
std::function<void(Node&)> Edge(EdgeStyle style, YGEdge edge, Length length) {
    // The setter's answer is checked inside the write, so an edge refused by mistake fails even
    // where the expected length is undefined anyway.
    return [=](Node& n) { EXPECT_TRUE(n.SetEdge(style, edge, length)); };
}
std::function<Length(const Node&)> ReadEdge(EdgeStyle style, YGEdge edge) {
    return [=](const Node& n) { return n.GetEdge(style, edge); };
}

// The limit is a magnitude of 1e9: 9.9e8 is kept as points, while 2e9 and -2e9 both become
// undefined. For percent the property matters too: 2e9 percent turns into auto for a width but
// into undefined for a minimum width, as bounds have no auto.
TEST(FlexNodeValues, LengthsConvertAtEveryWrite) {
    const LengthCase cases[] = {
        {"width in points", Size_(SizeStyle::Width, Length::Points(100)), ReadSize(SizeStyle::Width),
         Length::Points(100)},
        {"width 2e9", Size_(SizeStyle::Width, Length::Points(2e9f)), ReadSize(SizeStyle::Width),
         Length::Undefined()},
        {"width -2e9", Size_(SizeStyle::Width, Length::Points(-2e9f)), ReadSize(SizeStyle::Width),
         Length::Undefined()},
        // The engine would lay out 1e21 as that many points.
        {"width 1e21", Size_(SizeStyle::Width, Length::Points(1e21f)), ReadSize(SizeStyle::Width),
         Length::Undefined()},
        {"height NaN", Size_(SizeStyle::Height, Length::Points(kNaN)), ReadSize(SizeStyle::Height),
         Length::Undefined()},
        {"height infinity", Size_(SizeStyle::Height, Length::Points(kInf)), ReadSize(SizeStyle::Height),
         Length::Undefined()},
        {"just below the limit", Size_(SizeStyle::Height, Length::Points(9.9e8f)),
         ReadSize(SizeStyle::Height), Length::Points(9.9e8f)},
        {"width percent", Size_(SizeStyle::Width, Length::Percent(50)), ReadSize(SizeStyle::Width),
         Length::Percent(50)},
        {"width percent 2e9 is auto", Size_(SizeStyle::Width, Length::Percent(2e9f)),
         ReadSize(SizeStyle::Width), Length::Auto()},
        {"height percent NaN is auto", Size_(SizeStyle::Height, Length::Percent(kNaN)),
         ReadSize(SizeStyle::Height), Length::Auto()},
        {"width auto", Size_(SizeStyle::Width, Length::Auto()), ReadSize(SizeStyle::Width), Length::Auto()},
        {"unit undefined", Size_(SizeStyle::Width, {5, YGUnitUndefined}), ReadSize(SizeStyle::Width),
         Length::Undefined()},
        {"min width percent 2e9", Size_(SizeStyle::MinWidth, Length::Percent(2e9f)),
         ReadSize(SizeStyle::MinWidth), Length::Undefined()},
        {"max height auto has no auto", Size_(SizeStyle::MaxHeight, Length::Auto()),
         ReadSize(SizeStyle::MaxHeight), Length::Undefined()},
        {"max width percent", Size_(SizeStyle::MaxWidth, Length::Percent(80)), ReadSize(SizeStyle::MaxWidth),
         Length::Percent(80)},
        {"margin NaN", Edge(EdgeStyle::Margin, YGEdgeTop, Length::Points(kNaN)),
         ReadEdge(EdgeStyle::Margin, YGEdgeTop), Length::Undefined()},
        {"margin 1e21", Edge(EdgeStyle::Margin, YGEdgeLeft, Length::Points(1e21f)),
         ReadEdge(EdgeStyle::Margin, YGEdgeLeft), Length::Undefined()},
        {"margin auto", Edge(EdgeStyle::Margin, YGEdgeAll, Length::Auto()),
         ReadEdge(EdgeStyle::Margin, YGEdgeAll), Length::Auto()},
        {"margin percent", Edge(EdgeStyle::Margin, YGEdgeEnd, Length::Percent(10)),
         ReadEdge(EdgeStyle::Margin, YGEdgeEnd), Length::Percent(10)},
        {"padding auto has no auto", Edge(EdgeStyle::Padding, YGEdgeRight, Length::Auto()),
         ReadEdge(EdgeStyle::Padding, YGEdgeRight), Length::Undefined()},
        {"padding points", Edge(EdgeStyle::Padding, YGEdgeVertical, Length::Points(4)),
         ReadEdge(EdgeStyle::Padding, YGEdgeVertical), Length::Points(4)},
        {"position percent", Edge(EdgeStyle::Position, YGEdgeStart, Length::Percent(25)),
         ReadEdge(EdgeStyle::Position, YGEdgeStart), Length::Percent(25)},
        {"position -3e9", Edge(EdgeStyle::Position, YGEdgeBottom, Length::Points(-3e9f)),
         ReadEdge(EdgeStyle::Position, YGEdgeBottom), Length::Undefined()},
        {"flex basis empty", [](Node& n) { n.SetFlexBasis(kUndefinedLength); },
         [](const Node& n) { return n.FlexBasis(); }, Length::Undefined()},
        {"flex basis", [](Node& n) { n.SetFlexBasis(30); }, [](const Node& n) { return n.FlexBasis(); },
         Length::Points(30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each case, so an expected undefined cannot be satisfied or spoiled by
        // what an earlier case stored.
        Node node;
        c.write(node);
        EXPECT_EQ(c.read(node), c.expected);
    }
}

struct FactorCase {
    const char* name;
    // Member pointers suffice here, since all four factors share one setter and one getter
    // signature. The noexcept is part of the type.
    void (Node::*write)(float) noexcept;
    float (Node::*read)() const noexcept;
    float value;
    float expected;
};

// An undefined factor reads back as its default where it has one: 2e9 gives grow 0 and NaN gives
// shrink 1. Flex and aspect ratio have none and give 1e21. Writing shrink 0 shows that a real zero
// is not mistaken for an unset value.
TEST(FlexNodeValues, FactorsConvertAtEveryWrite) {
    const FactorCase cases[] = {
        {"grow", &Node::SetFlexGrow, &Node::FlexGrow, 2, 2},
        {"grow 2e9 reads the default", &Node::SetFlexGrow, &Node::FlexGrow, 2e9f, 0},
        {"shrink NaN reads the web default", &Node::SetFlexShrink, &Node::FlexShrink, kNaN, 1},
        {"shrink", &Node::SetFlexShrink, &Node::FlexShrink, 0, 0},
        {"flex", &Node::SetFlex, &Node::Flex, 1, 1},
        {"flex 1e21", &Node::SetFlex, &Node::Flex, 1e21f, kUndefinedLength},
        {"aspect ratio", &Node::SetAspectRatio, &Node::AspectRatio, 1.5f, 1.5f},
        {"aspect ratio infinity", &Node::SetAspectRatio, &Node::AspectRatio, kInf, kUndefinedLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node node;
        (node.*c.write)(c.value);
        EXPECT_EQ((node.*c.read)(), c.expected);
    }
}

// A write dirties the node only when the stored value changes, so unchanged values never cause a layout.
struct RewriteCase {
    const char* name;
    std::function<void(Node&)> first;
    std::function<void(Node&)> second;
    // Whether the second write alone must leave the node dirty.
    bool dirty;
};

// Equality is judged on the stored value, not on the argument: 2e9 and 3e9 are both stored as
// undefined, so the second write changes nothing. The unit counts as well, so 10 points followed
// by 10 percent dirties the node although the number is the same.
TEST(FlexNodeValues, RewritingAnEqualValueLeavesTheNodeClean) {
    const RewriteCase cases[] = {
        {"2e9 then 3e9", Size_(SizeStyle::Width, Length::Points(2e9f)),
         Size_(SizeStyle::Width, Length::Points(3e9f)), false},
        {"NaN then 1e21 margin", Edge(EdgeStyle::Margin, YGEdgeTop, Length::Points(kNaN)),
         Edge(EdgeStyle::Margin, YGEdgeTop, Length::Points(1e21f)), false},
        {"same points", Size_(SizeStyle::Height, Length::Points(10)),
         Size_(SizeStyle::Height, Length::Points(10)), false},
        {"points then percent", Size_(SizeStyle::Height, Length::Points(10)),
         Size_(SizeStyle::Height, Length::Percent(10)), true},
        {"undefined then auto", Size_(SizeStyle::Width, Length::Points(2e9f)),
         Size_(SizeStyle::Width, Length::Auto()), true},
        {"same grow", [](Node& n) { n.SetFlexGrow(1); }, [](Node& n) { n.SetFlexGrow(1); }, false},
        {"undefined basis twice", [](Node& n) { n.SetFlexBasis(kNaN); },
         [](Node& n) { n.SetFlexBasis(5e9f); }, false},
        {"same direction", [](Node& n) { n.SetFlexDirection(YGFlexDirectionColumn); },
         [](Node& n) { n.SetFlexDirection(YGFlexDirectionColumn); }, false},
        {"other justification", [](Node& n) { n.SetJustifyContent(YGJustifyCenter); },
         [](Node& n) { n.SetJustifyContent(YGJustifyFlexEnd); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node node;
        c.first(node);
        // Clears the dirt of the first write, so that whatever is seen after the second write
        // comes from it. Without this step the clean cases could not be told from the dirty ones.
        node.CalculateLayout(100, 100);
        // An assertion, because the case means nothing if the node is still dirty. It ends the
        // whole test, later cases included.
        ASSERT_FALSE(node.IsDirty());
        c.second(node);
        EXPECT_EQ(node.IsDirty(), c.dirty);
    }
}

TEST(FlexNodeValues, UnknownEnumerationsAndEdgesAreIgnored) {
    Node node;
    // Starts from a clean node, so that the dirty check after the refused writes proves that none
    // of them reached the stored style.
    node.CalculateLayout(10, 10);
    // Values an enumeration of the engine may hold without naming them (its range is a whole number of bits).
    EXPECT_FALSE(node.SetJustifyContent(static_cast<YGJustify>(12)));
    EXPECT_FALSE(node.SetAlignItems(static_cast<YGAlign>(15)));
    EXPECT_FALSE(node.SetAlignSelf(static_cast<YGAlign>(11)));
    EXPECT_FALSE(node.SetPositionType(static_cast<YGPositionType>(3)));
    EXPECT_FALSE(node.SetEdge(EdgeStyle::Margin, static_cast<YGEdge>(9), Length::Points(1)));
    EXPECT_FALSE(node.IsDirty());
    // Reading an unknown edge is harmless too and answers undefined, not an error.
    EXPECT_EQ(node.GetEdge(EdgeStyle::Margin, static_cast<YGEdge>(9)), Length::Undefined());
    // A named value is still accepted by a setter that has just refused an unnamed one.
    EXPECT_TRUE(node.SetPositionType(YGPositionTypeAbsolute));
    EXPECT_EQ(node.PositionType(), YGPositionTypeAbsolute);
}

// --- Layouts of small trees; every box follows by hand from the flexbox rules. -----------------------------

std::vector<Box> ChildBoxes(const std::vector<Node*>& children) {
    // Boxes are copied in the order of the given list, which need not be the order in the tree,
    // and keep their values through later layouts.
    std::vector<Box> boxes;
    for (const Node* child : children)
        boxes.push_back(child->Layout());
    return boxes;
}

// Children of a new node: a row (web defaults), stretched across it, shrinking by 1 by default.
struct RowCase {
    const char* name;
    // Widths and grows are paired by index and must be equally long: the loop runs over the widths
    // and reads the grow at the same position.
    std::vector<float> widths;  // 1e21: none
    std::vector<float> grows;   // 1e21: none
    std::vector<Box> boxes;     // in a 100 × 10 root
};

// Free space is shared in proportion to grow: 100 points over 1 and 3 give 25 and 75. Missing
// space is shared by shrink: two widths of 80 exceed the row by 60, so each gives up 30 and ends
// at 50.
TEST_F(FlexNodeTest, ANewNodeLaysOutItsChildrenInARow) {
    constexpr float kNone = kUndefinedLength;
    const RowCase cases[] = {
        {"fixed widths, stretched height", {10, 20}, {kNone, kNone}, {{0, 0, 10, 10}, {10, 0, 20, 10}}},
        {"grow shares the free space", {kNone, kNone}, {1, 3}, {{0, 0, 25, 10}, {25, 0, 75, 10}}},
        {"grow after a fixed width", {40, kNone}, {kNone, 1}, {{0, 0, 40, 10}, {40, 0, 60, 10}}},
        // Without web defaults the two would overflow instead of shrinking.
        {"shrink is 1", {80, 80}, {kNone, kNone}, {{0, 0, 50, 10}, {50, 0, 50, 10}}},
        // Edges at 33.3 and 66.7 round to 33 and 67; each width is the distance between rounded edges.
        {"rounded to whole points",
         {kNone, kNone, kNone},
         {1, 1, 1},
         {{0, 0, 33, 10}, {33, 0, 34, 10}, {67, 0, 33, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroyed at the end of each case, which detaches its children; they stay in the
        // fixture, ownerless, and do not affect the next root.
        Node root;
        std::vector<Node*> children;
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            children.push_back(&Add(root));
            // No branch is needed for a missing width or grow: 1e21 passes through the setter and
            // is stored as undefined, as if never set.
            children.back()->SetSize(SizeStyle::Width, Length::Points(c.widths[i]));
            children.back()->SetFlexGrow(c.grows[i]);
        }
        root.CalculateLayout(100, 10);
        // The outer parentheses are needed because the preprocessor would take the commas inside
        // the braces as separators of macro arguments.
        EXPECT_EQ(root.Layout(), (Box{0, 0, 100, 10}));
        EXPECT_EQ(ChildBoxes(children), c.boxes);
        EXPECT_TRUE(children.front()->HasNewLayout());
    }
    Node fresh;
    EXPECT_EQ(fresh.FlexDirection(), YGFlexDirectionRow);
    EXPECT_EQ(fresh.FlexShrink(), 1);
}

// Offsets from the right and bottom are resolved against the 100 × 50 root: left is 100 - 10 - 20
// = 70 and top is 50 - 2 - 10 = 38. Being absolute, neither child pushes the other along the row.
TEST_F(FlexNodeTest, AbsoluteChildrenTakeTheirOffsets) {
    Node root;
    Node& topLeft = Add(root);
    Node& bottomRight = Add(root);
    for (Node* n : {&topLeft, &bottomRight}) {
        n->SetPositionType(YGPositionTypeAbsolute);
        n->SetSize(SizeStyle::Width, Length::Points(20));
        n->SetSize(SizeStyle::Height, Length::Points(10));
    }
    topLeft.SetEdge(EdgeStyle::Position, YGEdgeLeft, Length::Points(10));
    topLeft.SetEdge(EdgeStyle::Position, YGEdgeTop, Length::Points(5));
    bottomRight.SetEdge(EdgeStyle::Position, YGEdgeRight, Length::Percent(10));  // 10 of 100
    bottomRight.SetEdge(EdgeStyle::Position, YGEdgeBottom, Length::Points(2));
    root.CalculateLayout(100, 50);
    EXPECT_THAT(ChildBoxes({&topLeft, &bottomRight}),
                ::testing::ElementsAre(Box{10, 5, 20, 10}, Box{70, 38, 20, 10}));
}

// The first child starts at the padding, 10, and is 50% of 180 = 90 wide and 25% of 80 = 20 high.
// The second follows after its own margin: 10 + 90 + 5 = 105.
TEST_F(FlexNodeTest, PaddingMarginsAndPercentSizes) {
    Node root;
    root.SetEdge(EdgeStyle::Padding, YGEdgeAll, Length::Points(10));
    root.SetAlignItems(YGAlignFlexStart);
    Node& half = Add(root);
    Node& spaced = Add(root);
    // Percent of the padded box: 180 × 80.
    half.SetSize(SizeStyle::Width, Length::Percent(50));
    half.SetSize(SizeStyle::Height, Length::Percent(25));
    spaced.SetEdge(EdgeStyle::Margin, YGEdgeHorizontal, Length::Points(5));
    spaced.SetSize(SizeStyle::Width, Length::Points(10));
    spaced.SetSize(SizeStyle::Height, Length::Points(10));
    root.CalculateLayout(200, 100);
    EXPECT_THAT(ChildBoxes({&half, &spaced}),
                ::testing::ElementsAre(Box{10, 10, 90, 20}, Box{105, 10, 10, 10}));
}

TEST_F(FlexNodeTest, MeasuredLeafGetsTheToolkitsUndefinedAndItsAnswerIsChecked) {
    Node column;
    column.SetFlexDirection(YGFlexDirectionColumn);
    // Keeps the leaves from being stretched across the column, so the width is offered as an upper
    // limit of 100 and the measured width shows in the box.
    column.SetAlignItems(YGAlignFlexStart);
    Content text{.size = {30, 12}};
    Content broken{.size = {kNaN, kInf}};
    // Only the bad half of an answer is replaced: the width counts as 0, the height of 8 is kept.
    Content huge{.size = {1e21f, 8}};
    Node& leaf = MeasuredLeaf(column, text);
    Node& brokenLeaf = MeasuredLeaf(column, broken);
    Node& hugeLeaf = MeasuredLeaf(column, huge);
    // The height is left open, so the column is as high as its leaves together: 12 + 0 + 8 = 20.
    column.CalculateLayout(100, kUndefinedLength);
    EXPECT_EQ(text.offeredHeight, kUndefinedLength);  // the engine's NaN never reaches the toolkit
    EXPECT_EQ(text.heightMode, YGMeasureModeUndefined);
    EXPECT_EQ(text.offeredWidth, 100);
    EXPECT_EQ(text.widthMode, YGMeasureModeAtMost);
    EXPECT_THAT(ChildBoxes({&leaf, &brokenLeaf, &hugeLeaf}),
                ::testing::ElementsAre(Box{0, 0, 30, 12}, Box{0, 12, 0, 0}, Box{0, 12, 0, 8}));
    EXPECT_EQ(column.Layout(), (Box{0, 0, 100, 20}));  // its height from the content

    // Taken back by hand, so that the flag found set below must come from the second layout.
    leaf.SetHasNewLayout(false);
    text.size = {40, 14};
    // The engine cannot see that text changed; without this call it could go on using the old
    // measurement. The dirt spreads to the owner, which is what makes a layout from the root reach
    // the leaf.
    EXPECT_TRUE(leaf.MarkDirty());
    EXPECT_TRUE(column.IsDirty());
    column.CalculateLayout(100, kUndefinedLength);
    EXPECT_TRUE(leaf.HasNewLayout());
    EXPECT_EQ(leaf.Layout(), (Box{0, 0, 40, 14}));
    EXPECT_TRUE(traced.empty());
}

// Each top is the largest baseline less the leaf's own: 20 - 15 = 5, 20 - 10 = 10 and 20 - 20 = 0.
// The largest comes from the leaf with the NaN baseline, for which its height of 20 is used.
TEST_F(FlexNodeTest, BaselineAlignedRow) {
    Node row;
    row.SetAlignItems(YGAlignBaseline);
    Content low{.size = {10, 20}, .baseline = 15};
    Content high{.size = {10, 40}, .baseline = 10};
    Content broken{.size = {10, 20}, .baseline = kNaN};  // the engine would throw on NaN
    std::vector<Node*> leaves;
    for (Content* c : {&low, &high, &broken}) {
        leaves.push_back(&MeasuredLeaf(row, *c));
        leaves.back()->SetBaselineFunction(&Baseline);
    }
    row.CalculateLayout(100, 100);
    // Baselines 15, 10 and 20 (the height) line up at 20.
    EXPECT_THAT(ChildBoxes(leaves),
                ::testing::ElementsAre(Box{0, 5, 10, 20}, Box{10, 10, 10, 40}, Box{20, 0, 10, 20}));
}

// --- The tree: moves, guards that keep the engine's fatal errors away, and lifetimes. ----------------------

TEST_F(FlexNodeTest, ChildrenMoveBetweenParentsAndAnIndexBeyondAppends) {
    Node first;
    Node second;
    Node& a = Add(first);
    Node& b = Add(second);
    // No RemoveChild is needed first: the insertion takes the node from its old owner. Index 0
    // puts it before the child already there, which the boxes below confirm.
    EXPECT_TRUE(second.InsertChild(a, 0));
    EXPECT_EQ(first.ChildCount(), 0u);
    EXPECT_EQ(a.Owner(), &second);
    Node c;
    // With two children present, 99 is beyond the end, so the node becomes the third and grows
    // into the 100 - 1 - 2 = 97 points left.
    EXPECT_TRUE(second.InsertChild(c, 99));
    c.SetFlexGrow(1);
    a.SetSize(SizeStyle::Width, Length::Points(1));
    b.SetSize(SizeStyle::Width, Length::Points(2));
    second.CalculateLayout(100, 10);
    EXPECT_THAT(ChildBoxes({&a, &b, &c}),
                ::testing::ElementsAre(Box{0, 0, 1, 10}, Box{1, 0, 2, 10}, Box{3, 0, 97, 10}));
    second.RemoveChild(c);
    EXPECT_EQ(c.Owner(), nullptr);
    EXPECT_EQ(second.ChildCount(), 2u);
    // Removing a node that is not a child is a quiet no-op, not a guard: the trace must still be
    // empty at the end.
    second.RemoveChild(c);  // not a child any more
    second.RemoveAllChildren();
    EXPECT_EQ(a.Owner(), nullptr);
    EXPECT_EQ(second.ChildCount(), 0u);
    EXPECT_TRUE(traced.empty());
}

TEST_F(FlexNodeTest, GuardsAnswerFalseWithOneTraceLine) {
    Node root;
    Content content{.size = {5, 5}};
    Node& leaf = MeasuredLeaf(root, content);
    Node& box = Add(root);
    Node& inner = Add(box);
    Node loose;

    // The calls capture the nodes by reference and run only in the loop below, one after another
    // on the same tree, so each refusal must leave that tree unchanged for the next.
    const std::vector<std::pair<const char*, std::function<bool()>>> guards = {
        {"child under a measured node", [&] { return leaf.InsertChild(loose, 0); }},
        {"measure function on a node with children", [&] { return box.SetMeasureFunction(&Measure); }},
        {"hand dirtying of an unmeasured node", [&] { return box.MarkDirty(); }},
        {"node into itself", [&] { return box.InsertChild(box, 0); }},
        {"owner into its own subtree", [&] { return inner.InsertChild(root, 0); }},
    };
    for (const auto& [name, call] : guards) {
        SCOPED_TRACE(name);
        // Cleared per guard, so the count below belongs to this call alone.
        traced.clear();
        // Starts as the wrong answer, so a call that throws before assigning also fails the check
        // for false.
        bool answer = true;
        EXPECT_NO_THROW(answer = call());
        EXPECT_FALSE(answer);
        EXPECT_EQ(traced.size(), 1u);
    }
    // The refused calls moved nothing: the loose node and the root have no owner, and the root
    // still has its two children.
    EXPECT_EQ(loose.Owner(), nullptr);
    EXPECT_EQ(root.Owner(), nullptr);
    EXPECT_EQ(inner.Owner(), &box);
    EXPECT_EQ(root.ChildCount(), 2u);
    // Without its children the node takes a measure function, and a measured node loses it again.
    box.RemoveAllChildren();
    EXPECT_TRUE(box.SetMeasureFunction(&Measure));
    // The order matters: the measure function has to go before the insertion on the next line,
    // which was refused while it was set.
    EXPECT_TRUE(leaf.SetMeasureFunction(nullptr));
    EXPECT_TRUE(leaf.InsertChild(loose, 0));
}

// Two children of grow 1 share 100 points as 50 each. Once one is freed, the next layout must give
// the other all 100, which requires the owner to be dirtied by the removal.
TEST_F(FlexNodeTest, FreeingANodeDetachesItAndDirtiesItsOwner) {
    Node root;
    Node& kept = Add(root);
    kept.SetFlexGrow(1);
    auto leaving = std::make_unique<Node>();
    leaving->SetFlexGrow(1);
    ASSERT_TRUE(root.InsertChild(*leaving, 1));
    root.CalculateLayout(100, 10);
    EXPECT_EQ(kept.Layout().width, 50);
    // Freed while still a child, without RemoveChild: the destructor has to detach it, or the root
    // would keep a pointer to a dead node.
    leaving.reset();
    EXPECT_TRUE(root.IsDirty());
    root.CalculateLayout(100, 10);
    EXPECT_EQ(kept.Layout().width, 100);

    auto parent = std::make_unique<Node>();
    Node orphan;
    ASSERT_TRUE(parent->InsertChild(orphan, 0));
    // The opposite order, owner before child. The orphan lives on and must not point back to the
    // freed owner.
    parent.reset();
    EXPECT_EQ(orphan.Owner(), nullptr);
}

// Each axis gets a different spelling of undefined: NaN and 1e21, then negative infinity and 5e9.
// All of them leave the size to the content, so the root shrinks to its 30 × 20 child.
TEST_F(FlexNodeTest, UndefinedAvailableSizesLayOutFromTheContent) {
    Node root;
    Node& child = Add(root);
    child.SetSize(SizeStyle::Width, Length::Points(30));
    child.SetSize(SizeStyle::Height, Length::Points(20));
    root.CalculateLayout(kNaN, 1e21f);
    EXPECT_EQ(root.Layout(), (Box{0, 0, 30, 20}));
    root.CalculateLayout(-kInf, 5e9f);
    EXPECT_EQ(root.Layout(), (Box{0, 0, 30, 20}));
}

}  // namespace
