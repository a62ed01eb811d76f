/*
 * Drives a tree list through its public methods and through mouse presses on a scripted frame,
 * then checks what is listed, marked, emitted and painted. A node's text usually doubles as the
 * name of the window that is its key, so one string finds both. Tests build a small tree, change
 * its nodes or settings, let the list recompute its rows and compare short strings of names or
 * marks. A consistency check compares the tree with its maps and row windows after removals,
 * destroyed objects and random edits. The picture tests draw single rows, the line overlay or the
 * whole list and compare pixels.
 */
#include "ui/widgets/lists/tree_list.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/text/font.h"
#include "ui/widgets/basic/widgets_draw_test_support.h"
#include "ui/widgets/factories/widget_factories.h"
#include "ui/widgets/lists/tree_list_item.h"
#include "ui/widgets/scroll/scroll_view.h"

namespace UI {
namespace {

using Testing::Span;
using Key = Tamsel::DesignInterface;

// Joins the names with single spaces, so an empty list gives an empty string.
std::string Texts(const std::vector<std::shared_ptr<TreeNode>>& nodes) {
    std::string out;
    for (const auto& n : nodes) out += (out.empty() ? "" : " ") + n->text.Utf8();
    return out;
}

// A tree list on a scripted frame; each node's designed object is a plain window the test owns.
struct TreeListTest : ::testing::Test {
    Testing::FrameFixture fixture{{0, 399, 0, 299}};
    Frame* frame = fixture.frame.get();
    // Members are initialised in declaration order, so the widget factories and the font are in
    // place before the tree below is built.
    Font& font = [this]() -> Font& {
        FillStandardWidgetFactories(fixture.canvas->GetWidgetFactories());
        FontDescription roboto(String("Roboto"), 10.0f);
        roboto.fontFile = FilePath(VN_ROBOTO_TTF);
        fixture.canvas->SetFont(0, std::make_shared<Font>(*fixture.canvas, roboto));
        return *fixture.canvas->GetFont(0u);
    }();
    std::unique_ptr<TreeList> tree = std::make_unique<TreeList>(frame, nullptr, "Tree");
    // Declared after the tree and therefore destroyed before it: at teardown the list outlives the
    // objects its nodes stand for.
    std::map<std::string, std::unique_ptr<Window>> objects;
    std::vector<std::vector<unsigned>> emitted;

    TreeListTest() {
        tree->SetSize(300, 200);
        // The connection belongs to this tree's signal. A test that replaces the tree must connect
        // again if it wants to see emissions.
        tree->SelectionChanged.Connect(*tree, [this](std::vector<unsigned> ids) { emitted.push_back(ids); });
    }
    // Creates the window at the first request and gives the same key from then on, until the entry
    // is erased from the map.
    Key* Object(const std::string& name) {
        auto& w = objects[name];
        if (!w) w = std::make_unique<Window>(frame, nullptr, name);
        return w->GetDesignInterface();
    }
    // Only for parents that are already in the tree, since the result is taken without asking
    // whether it is valid.
    unsigned Add(const std::string& text, const char* parent = nullptr) {
        return tree->AddItem(String(text), parent != nullptr ? Object(parent) : nullptr, Object(text)).Value();
    }
    // With repeated texts the first node in collection order is returned. The reference holds only
    // as long as the tree keeps the node.
    TreeNode& Node(const std::string& text) {
        for (const auto& n : tree->CollectAllNodes())
            if (n->text.Utf8() == text) return *n;
        throw std::runtime_error("no node " + text);
    }
    // Computed from the nodes and not from the row windows, so a changed collapsed flag shows here
    // even before a Rebuild.
    std::string Listed() const { return Texts(tree->CollectVisibleNodes()); }
    // Alpha { Beta, Gamma }, Delta { alphabet }, all collapsed.
    void Standard() {
        // On a fresh tree the ids follow this order: Alpha 1, Beta 2, Gamma 3, Delta 4, alphabet
        // 5. Several tests rely on these numbers.
        Add("Alpha");
        Add("Beta", "Alpha");
        Add("Gamma", "Alpha");
        Add("Delta");
        Add("alphabet", "Delta");
    }
    // Sends the press through the frame, so the row must already be laid out by a Rebuild. The
    // modifiers are platform state, not arguments, and are reset afterwards so that the next press
    // starts without them.
    void ClickRow(const std::string& text, bool ctrl = false, bool shift = false) {
        fixture.platform.ctrl = ctrl;
        fixture.platform.shift = shift;
        // A point 100 pixels in lies well right of the boxes, which end at x 36 for depth 2, and 9
        // is the middle of an 18-pixel row.
        const Rect r = Node(text).item->GetFrameRect();
        (void)frame->HandleMouse(MouseEvent::kLeftDown, {r.left + 100, r.top + 9}, 0);
        fixture.platform.ctrl = fixture.platform.shift = false;
    }
    // One character for each listed row, top to bottom; nodes below a collapsed parent do not
    // appear.
    std::string Marks() {
        std::string m;
        for (const auto& n : tree->CollectVisibleNodes()) m += n->selected ? 'x' : '.';
        return m;
    }
    // Whatever happened, every row shows a live node, ids are unique and the maps agree with the tree.
    void ExpectConsistent() {
        std::set<unsigned> ids;
        for (const auto& n : tree->CollectAllNodes()) {
            EXPECT_TRUE(ids.insert(n->id).second) << "id " << n->id << " twice";
            // A failed ASSERT leaves only this helper, so a caller that loops has to ask for fatal
            // failures itself.
            ASSERT_NE(n->item, nullptr);
            EXPECT_EQ(tree->GetItems().at(n->id), n->item);
            EXPECT_EQ(n->item->GetNode().get(), n.get());
        }
        // Every node's id was found in the map above, so equal sizes mean that the map holds no
        // row of a removed node.
        EXPECT_EQ(tree->GetItems().size(), ids.size());
        // Checked in one direction only: nodes without a key, or sharing one, mean there can be
        // fewer keys than nodes.
        for (const auto& [key, node] : tree->GetKeys()) EXPECT_TRUE(ids.contains(node->id));
        // The scroll view also has children that are not rows, such as the line overlay; for those
        // the cast gives null and they pass.
        for (Window* child : tree->GetScrollView()->GetChildren()) {
            auto* row = dynamic_cast<TreeListItem*>(child);
            EXPECT_TRUE(row == nullptr || row->GetNode() != nullptr) << "ghost row";
        }
        // The scroll view's items are kept apart from its child windows, so a stale row could
        // linger in either list.
        for (const auto& item : tree->GetScrollView()->GetItems()) {
            auto* row = dynamic_cast<TreeListItem*>(item.window);
            EXPECT_TRUE(row == nullptr || row->GetNode() != nullptr);
        }
    }
};

// Ids come from a counter that moves only when a node is really added and that Clear leaves alone.
TEST_F(TreeListTest, IdsStartAtOneAndAreNeverReused) {
    EXPECT_EQ(Add("a"), 1u);
    EXPECT_EQ(Add("b", "a"), 2u);
    // Calls the list directly because the parent key has no node and the result is expected to be
    // invalid.
    EXPECT_FALSE(tree->AddItem("orphan", Object("nowhere"), Object("orphan")).IsValid());
    EXPECT_EQ(Add("c"), 3u);  // a missing parent does not move the counter
    // Nodes under the root have depth 1, so a child of one has depth 2.
    EXPECT_EQ(Node("b").depth, 2);
    EXPECT_EQ(Node("b").item->GetName().Utf8(), "Tree List Item 'b' (ID 2)");
    EXPECT_EQ(tree->GetRoot()->text.Utf8(), "----TreeList Root Node----");
    // The new node a starts collapsed, which hides b.
    EXPECT_EQ(Listed(), "a c");
    EXPECT_TRUE(tree->GetScrollView()->GetItems().empty());  // nothing listed before Rebuild
    tree->Clear();
    EXPECT_TRUE(tree->CollectAllNodes().empty());
    EXPECT_TRUE(tree->GetItems().empty());
    // Three nodes were added before Clear, so the next id is 4 and not 1.
    EXPECT_EQ(Add("d"), 4u);
    ExpectConsistent();
}

// Each case names the expanded and selected nodes and the filters, then the names expected from
// top to bottom. An empty property leaves the property filter off, and a null value leaves the
// value filter off.
TEST_F(TreeListTest, FiltersListMatchesWithTheirContext) {
    struct Case { const char* name; std::vector<const char*> expanded; const char* text; const char* property;
                  const char* value; bool selectedOnly; std::vector<const char*> selected; const char* listed; };
    // Gamma carries Tag with the value one and alphabet carries it with two. Asking for two
    // therefore leaves alphabet and its parent Delta, though Delta itself has no such property.
    const Case cases[] = {
        {"collapsed", {}, "", "", nullptr, false, {}, "Alpha Delta"},
        {"expanded", {"Alpha"}, "", "", nullptr, false, {}, "Alpha Beta Gamma Delta"},
        {"an empty filter lists everything", {"Alpha", "Delta"}, "  ", "", nullptr, false, {}, "Alpha Beta Gamma Delta alphabet"},
        // A match in another case brings its expanded subtree; a collapsed ancestor of a match stays collapsed.
        {"text in another case", {"Alpha"}, " ALPHA ", "", nullptr, false, {}, "Alpha Beta Gamma Delta"},
        {"text below a collapsed node", {}, "gam", "", nullptr, false, {}, "Alpha"},
        {"text below an expanded node", {"Alpha"}, "gam", "", nullptr, false, {}, "Alpha Gamma"},
        {"text no node has", {"Alpha"}, "zzz", "", nullptr, false, {}, ""},
        // The property filter searches and expands collapsed subtrees.
        {"property", {}, "", "Tag", nullptr, false, {}, "Alpha Gamma Delta alphabet"},
        {"property and value", {}, "", "Tag", "two", false, {}, "Delta alphabet"},
        {"a property no node has", {}, "", "Nothing", nullptr, false, {}, ""},
        {"selected only", {"Alpha"}, "", "", nullptr, true, {"Alpha"}, "Alpha Beta Gamma"},
        {"selected only lists unselected parents", {"Alpha"}, "", "", nullptr, true, {"Gamma"}, "Alpha Gamma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, so that no filter or flag carries over. The old tree goes
        // before its objects are cleared.
        tree = std::make_unique<TreeList>(frame, nullptr, "Tree");
        objects.clear();
        Standard();
        (void)objects["Gamma"]->AddProperty<String>("Tag", "String", String("one"));
        (void)objects["alphabet"]->AddProperty<String>("Tag", "String", String("two"));
        // These flags are written straight into the nodes and change no row by themselves.
        for (const char* e : c.expanded) Node(e).collapsed = false;
        for (const char* s : c.selected) Node(s).selected = true;
        tree->selectedOnly = c.selectedOnly;
        tree->propertyName = c.property;
        tree->propertyFilter = !tree->propertyName.IsEmpty();
        if (c.value != nullptr) tree->SetValueFilter(true, c.value);
        // Comes last because it also recomputes the rows, which then reflect the flags and filters
        // set above. The cases with outer spaces and capitals show that neither affects the match.
        tree->SetFilterText(c.text);
        EXPECT_EQ(Listed(), c.listed);
        std::string shown;
        // The rows in the scroll view must tell the same story as the computed list; the overlay
        // is skipped by the cast.
        for (const auto& item : tree->GetScrollView()->GetItems())
            if (auto* row = dynamic_cast<TreeListItem*>(item.window)) shown += (shown.empty() ? "" : " ") + row->GetNode()->text.Utf8();
        EXPECT_EQ(shown, c.listed);
    }
}

// Checks the layout a Rebuild produces, then that a press on an expand box updates it without a
// further call.
TEST_F(TreeListTest, RebuildStacksRowsAtTheRowPitch) {
    Standard();
    Node("Alpha").collapsed = false;
    tree->Rebuild();
    const auto& shown = tree->GetScrollView()->GetItems();
    ASSERT_EQ(shown.size(), 5u);  // the line overlay first, then the rows
    EXPECT_EQ(shown[0].window, tree->GetLineOverlay());
    // Item 0 is the overlay, so item i shows row i - 1: the third item lies at y 18.
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i].position, (Point{0, 18 * int32_t(i - 1)}));
    // Only the four listed rows count towards the height. The row of alphabet still exists but is
    // hidden, as Delta is collapsed.
    EXPECT_EQ(tree->GetScrollView()->GetContentSize().height, 4 * 18);
    EXPECT_FALSE(Node("alphabet").item->IsVisible());
    // The expander toggles and rebuilds.
    const Rect box = Node("Delta").item->GetExpanderRect();
    // The box is given in row coordinates and is moved by the row's place in the frame. The press
    // lands on its top left pixel, which still belongs to the box.
    const Rect frameRect = Node("Delta").item->GetFrameRect();
    (void)frame->HandleMouse(MouseEvent::kLeftDown, {frameRect.left + box.left, frameRect.top + box.top}, 0);
    EXPECT_EQ(Listed(), "Alpha Beta Gamma Delta alphabet");
    // Expanding a node is not a selection change.
    EXPECT_TRUE(emitted.empty());
}

// Each case plays a series of presses and compares the final marks and the last emitted ids.
TEST_F(TreeListTest, ClicksMarkAsTheirModifiersSay) {
    struct Press { const char* row; bool ctrl, shift; };
    struct Case { const char* name; std::vector<Press> presses; const char* marks; std::vector<unsigned> last; };
    // Listed: Alpha(1) Beta(2) Gamma(3) Delta(4) alphabet(5).
    const Case cases[] = {
        {"plain", {{"Gamma", false, false}}, "..x..", {3}},
        {"plain replaces", {{"Gamma", false, false}, {"Beta", false, false}}, ".x...", {2}},
        {"Ctrl adds", {{"Gamma", false, false}, {"Alpha", true, false}}, "x.x..", {1, 3}},
        {"Ctrl toggles off", {{"Gamma", false, false}, {"Gamma", true, false}}, ".....", {}},
        {"Shift without an anchor marks from row 0", {{"Gamma", false, true}}, "xxx..", {1, 2, 3}},
        {"Shift down from the anchor", {{"Beta", false, false}, {"Delta", false, true}}, ".xxx.", {2, 3, 4}},
        {"Shift up from the anchor", {{"Delta", false, false}, {"Beta", false, true}}, ".xxx.", {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tree counts its ids from 1 for itself, so a new one makes the ids in the table right
        // for every case.
        tree = std::make_unique<TreeList>(frame, nullptr, "Tree");
        tree->SetSize(300, 200);
        emitted.clear();
        tree->SelectionChanged.Connect(*tree, [this](std::vector<unsigned> ids) { emitted.push_back(ids); });
        objects.clear();
        Standard();
        Node("Alpha").collapsed = Node("Delta").collapsed = false;
        tree->Rebuild();
        for (const Press& p : c.presses) ClickRow(p.row, p.ctrl, p.shift);
        EXPECT_EQ(Marks(), c.marks);
        // Each press emits exactly once, including the one that clears the last mark and sends an
        // empty list.
        ASSERT_EQ(emitted.size(), c.presses.size());
        // The ids come in row order, not in click order: Gamma and then Ctrl with Alpha gives 1,
        // 3.
        EXPECT_EQ(emitted.back(), c.last);
    }
}

// A step starts from the edge of the marked range that faces the direction of travel: rows 1 and 2
// marked, going down, leads to row 3.
TEST_F(TreeListTest, StepSelectionMovesASingleMark) {
    struct Case { const char* name; const char* from; bool down; const char* marks; std::vector<unsigned> emitted; };
    const Case cases[] = {
        {"down", "x....", true, ".x...", {2}},
        {"up", "..x..", false, ".x...", {2}},
        {"the last row stays and still emits", "....x", true, "....x", {5}},
        {"the first row stays going up", "x....", false, "x....", {1}},
        {"nothing marked, down marks the first", ".....", true, "x....", {1}},
        {"nothing marked, up marks the last", ".....", false, "....x", {5}},
        {"a range becomes the row after it", ".xx..", true, "...x.", {4}},
        {"a range becomes the row before it", "..xx.", false, ".x...", {2}},
    };
    Standard();
    Node("Alpha").collapsed = Node("Delta").collapsed = false;
    tree->Rebuild();
    // Expansion does not change during the cases, so this one list serves them all, and character
    // i of a case belongs to row i.
    const auto listed = tree->CollectVisibleNodes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < listed.size(); ++i) listed[i]->selected = c.from[i] == 'x';
        emitted.clear();
        tree->StepSelection(c.down);
        EXPECT_EQ(Marks(), c.marks);
        // One emission even at the first or last row, where the mark cannot move.
        ASSERT_EQ(emitted.size(), 1u);
        EXPECT_EQ(emitted[0], c.emitted);
    }
    tree->SetSelection({3, 99});  // unknown ids are ignored
    EXPECT_EQ(Marks(), "..x..");
    tree->Deselect({3});
    EXPECT_EQ(Marks(), ".....");
    // The single entry left is from the last step above, as the list is emptied at the start of
    // each case.
    EXPECT_EQ(emitted.size(), 1u);  // setting and clearing emit nothing
}

TEST_F(TreeListTest, RevealExpandsTheAncestorsOfTheMarkedNode) {
    Standard();
    // Id 5 is alphabet, which the collapsed Delta hides at this point.
    tree->SetSelection({5});
    tree->RevealMarkedNode();
    // Only the ancestors of the marked node open: Alpha stays collapsed and its children stay
    // unlisted.
    EXPECT_EQ(Listed(), "Alpha Delta alphabet");
    EXPECT_EQ(tree->current.get(), &Node("alphabet"));
}

// No Rebuild follows the removal, so the checks below show that RemoveItem itself moves the
// remaining rows up.
TEST_F(TreeListTest, RemovingANodeTakesItsSubtreeAndClosesTheGap) {
    Standard();
    Node("Alpha").collapsed = Node("Delta").collapsed = false;
    tree->Rebuild();
    tree->RemoveItem(1);  // Alpha with Beta and Gamma
    tree->RemoveItem(42);  // unknown
    EXPECT_EQ(Texts(tree->CollectAllNodes()), "Delta alphabet");
    const auto& shown = tree->GetScrollView()->GetItems();
    // The overlay and the two rows that are left.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].window, Node("Delta").item);
    EXPECT_EQ(shown[1].position, (Point{0, 0}));
    EXPECT_EQ(shown[2].position, (Point{0, 18}));
    // Compares the row window's own rectangle as well, since the position stored in the scroll
    // view could be right while the window had not moved.
    EXPECT_EQ(Node("Delta").item->GetRect().top, tree->GetScrollView()->GetInset());
    // The overlay shares ownership of its nodes, so a list that was not refreshed would keep
    // removed nodes alive and go on drawing their lines.
    EXPECT_EQ(tree->GetLineOverlay()->lines.size(), 2u);
    ExpectConsistent();
}

// The keys map cannot hold every node here, so removing the parent has to reach its four children
// through the tree and not through their keys.
TEST_F(TreeListTest, NullAndRepeatedKeysLeaveNoGhostRows) {
    // Two children without a key and two that share one: the keys map holds one node for each.
    Add("Parent");
    tree->AddItem("first null", Object("Parent"), nullptr);
    tree->AddItem("second null", Object("Parent"), nullptr);
    tree->AddItem("shared one", Object("Parent"), Object("Shared"));
    tree->AddItem("shared two", Object("Parent"), Object("Shared"));
    // Has no key either, but lies outside the removed subtree and must survive.
    tree->AddItem("bystander", nullptr, nullptr);
    Node("Parent").collapsed = false;
    tree->Rebuild();
    tree->RemoveItem(1);
    EXPECT_EQ(Texts(tree->CollectAllNodes()), "bystander");
    EXPECT_EQ(tree->GetItems().size(), 1u);
    ExpectConsistent();
    // A row left without its node neither draws nor takes a click.
    auto orphan = std::make_shared<TreeNode>(String("gone"), 1, 99u, tree.get(), nullptr, nullptr);
    // Built without the list, so that the row can outlive its node; it holds the node only weakly.
    TreeListItem row(frame, nullptr, "orphan", orphan);
    row.SetSize(40, 18);
    int clicks = 0;
    row.Clicked.Connect(row, [&] { ++clicks; });
    // Releases the only owner of the node.
    orphan.reset();
    // The press is still reported as handled, but no signal follows.
    EXPECT_TRUE(row.MouseDown({20, 9}, 0));
    EXPECT_EQ(clicks, 0);
    // The expected picture has no drawing in it: the paper must stay untouched.
    Testing::ExpectDrawn(row, Testing::kWhite, [](Testing::Picture&) {}, "tree-row-orphan");
}

// Destroys a designed object under a listed node and checks both the time before the next Rebuild
// and the result after it.
TEST_F(TreeListTest, NodesOfDestroyedObjectsAreDroppedAtTheNextRebuild) {
    Standard();
    (void)objects["Gamma"]->AddProperty<String>("Tag", "String", String("one"));
    objects["Alpha"]->layoutKey = "alpha.layout";
    Node("Alpha").collapsed = false;
    tree->Rebuild();
    objects.erase("Alpha");  // takes Beta's and Gamma's parent object
    // The node is still in the tree here; it just no longer reads its key.
    EXPECT_TRUE(Node("Alpha").GetLayoutKeyText().IsNull());  // never read once gone
    tree->propertyName = "Tag";
    // With the property filter on, the Rebuild has to look into the keyed objects, so it must drop
    // the dead nodes before it filters.
    tree->propertyFilter = true;
    tree->Rebuild();
    // Beta and Gamma still have their own objects, but their nodes go with their parent's.
    EXPECT_EQ(Texts(tree->CollectAllNodes()), "Delta alphabet");
    // Gamma held the only Tag, so once its node is gone the property filter finds no match.
    EXPECT_EQ(Listed(), "");
    // A new object may reuse the address: it is no parent of anything.
    objects["Alpha"] = std::make_unique<Window>(frame, nullptr, "Alpha");
    EXPECT_TRUE(tree->AddItem("child", Object("Alpha"), Object("child")).IsValid() ==
                (tree->GetKeys().contains(Object("Alpha"))));
    ExpectConsistent();
}

// Random edits with a fixed seed, so a failing step comes up again in the next run. About half the
// steps add a node; the others remove, filter, collapse, clear or destroy an object.
TEST_F(TreeListTest, SeededEditsKeepTheTreeConsistent) {
    std::mt19937 random(41);
    std::vector<std::string> names;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const int action = int(random() % 10);
        // With no names to draw a parent from, the step adds a node under the root whatever the
        // action was.
        if (action < 5 || names.empty()) {
            // Steps 0 and 37 both give n0, so later nodes share the text and often the key of
            // earlier ones.
            const std::string name = "n" + std::to_string(step % 37);  // repeats some keys
            // The pointer leads into an entry of names and is last used before push_back can move
            // the entries.
            const char* parent = names.empty() || random() % 3 == 0 ? nullptr : names[random() % names.size()].c_str();
            Key* key = random() % 7 == 0 ? nullptr : Object(name);
            // A recorded name may belong to a node that was removed or that never had a key. The
            // list then refuses it as a parent, and the new name is not recorded.
            if (tree->AddItem(String(name), parent != nullptr ? Object(parent) : nullptr, key).IsValid()) names.push_back(name);
        } else if (action < 7) {
            const auto all = tree->CollectAllNodes();
            if (!all.empty()) tree->RemoveItem(all[random() % all.size()]->id);
        } else if (action == 7) {
            tree->SetFilterText(random() % 2 == 0 ? String("n1") : String(""));
        } else if (action == 8) {
            for (const auto& n : tree->CollectAllNodes()) n->collapsed = random() % 2 == 0;
            tree->Rebuild();
        } else if (random() % 4 == 0) {
            tree->Clear();
            // Empty names force the next step to add.
            names.clear();
        } else if (!objects.empty()) {
            auto it = objects.begin();
            std::advance(it, random() % objects.size());
            // The window goes while its nodes are still in the tree; the Rebuild right after has
            // to drop them without reading it.
            objects.erase(it);
            tree->Rebuild();
        }
        ExpectConsistent();
        // Stops the run when the helper gave up early, as its ASSERT ends only the helper.
        if (HasFatalFailure()) return;
    }
}

// ---- pictures ---------------------------------------------------------------------------------------------

// Rows drawn alone; the list is wide enough for a whole 600-pixel row inside its scroll view.
struct TreeRowPictureTest : TreeListTest {
    // Grey, so that a missing white box interior shows up as a difference.
    static constexpr Colour kPaper = 0xFFD0D0D0u;
    TreeRowPictureTest() { tree->SetSize(620, 200); }
};

// Compares the box at depths 1 to 3 with outlines written as plain numbers.
TEST_F(TreeRowPictureTest, BoxesShowLeafCollapsedAndExpanded) {
    // Empty texts leave only the box and the selection to draw.
    const unsigned parent = tree->AddItem("", nullptr, Object("p")).Value();
    tree->AddItem("", Object("p"), Object("c"));
    tree->AddItem("", Object("c"), Object("leaf"));
    // All three nodes have the same empty text. Node("") finds the topmost one, and the others are
    // reached through its children.
    TreeListItem& depth1 = *tree->GetItems().at(parent);
    TreeListItem& depth2 = *Node("").children[0]->item;
    TreeListItem& leaf = *Node("").children[0]->children[0]->item;
    // No Rebuild lists these rows, so they are shown by hand.
    for (TreeListItem* row : {&depth1, &depth2, &leaf}) row->Show();
    // An 18-pixel row has its middle at 9, so the box covers y 5 to 13.
    const auto box = [](int32_t x, Colour c) { return Testing::Outline({x - 4, x + 4, 5, 13}, c); };
    const auto inside = [](int32_t x) { return Span{{x - 3, x + 3, 6, 12}, Testing::kWhite, 255}; };
    // The inner function keeps its own copy of the spans, so it does not depend on the caller's
    // vector.
    const auto draw = [](std::vector<Span> spans) {
        return [spans](Testing::Picture& p) { for (const Span& s : spans) p.FillRect(s.rect, 1, s.colour, s.alpha); };
    };
    std::vector<Span> plus = box(16, Testing::kBlack);
    plus.push_back(inside(16));
    plus.push_back({{14, 18, 9, 9}, Testing::kBlack, 255});   // minus
    plus.push_back({{16, 16, 7, 11}, Testing::kBlack, 255});  // the collapsed node's stroke
    Testing::ExpectDrawn(depth1, kPaper, draw(plus), "tree-row-collapsed");
    // Now only the horizontal stroke may remain in the box.
    Node("").collapsed = false;
    // The selection fill comes first because the row paints its box on top of it.
    std::vector<Span> minus = {{{0, 599, 0, 17}, TreeListItem::kSelectedFill, TreeListItem::kSelectedAlpha}};
    for (const Span& s : box(16, Testing::kBlack)) minus.push_back(s);
    minus.push_back(inside(16));
    minus.push_back({{14, 18, 9, 9}, Testing::kBlack, 255});
    Node("").selected = true;
    Testing::ExpectDrawn(depth1, kPaper, draw(minus), "tree-row-expanded-selected");
    std::vector<Span> depth2Box = box(32, Testing::kBlack);
    depth2Box.push_back(inside(32));
    depth2Box.push_back({{30, 34, 9, 9}, Testing::kBlack, 255});
    depth2Box.push_back({{32, 32, 7, 11}, Testing::kBlack, 255});
    Testing::ExpectDrawn(depth2, kPaper, draw(depth2Box), "tree-row-depth2");
    // A leaf: a 5 x 5 grey box, no sign, at depth 3.
    std::vector<Span> small = Testing::Outline({46, 50, 7, 11}, TreeListItem::kLeafBox);
    small.push_back({{47, 49, 8, 10}, Testing::kWhite, 255});
    Testing::ExpectDrawn(leaf, kPaper, draw(small), "tree-row-leaf");
    // A click on a leaf's box counts as a click on the row.
    const Rect r = leaf.GetFrameRect();
    // The point is the centre of the leaf's box. With no children to expand, the press selects the
    // row and the list emits once.
    EXPECT_TRUE(leaf.MouseDown({48, 9}, 0));
    (void)r;
    EXPECT_EQ(emitted.size(), 1u);
}

TEST_F(TreeRowPictureTest, FilterHighlightAndTextImage) {
    tree->AddItem("Mixer", nullptr, Object("m"));
    TreeListItem& row = *Node("Mixer").item;
    row.Show();
    row.SetColor(0xFF000000u);
    // The lower-case filter has to match the capital M of the name.
    tree->SetFilterText("mi");  // at the start: the highlight starts at 16 D + 9
    Testing::ExpectDrawn(row, kPaper, [&](Testing::Picture& p) {
        // Measured in the name's own case, because that is the text under the highlight.
        const int32_t wm = font.GetStringWidth("Mi", p.GetScale());
        // The highlight reaches one pixel beyond the text on both sides: it starts at 25 while the
        // text starts at 26. It does not touch the box, which ends at x 18, so their order here
        // does not matter.
        p.FillRect({25, 25 + wm + 1, 0, 17}, 1, TreeListItem::kHighlight, TreeListItem::kHighlightAlpha);
        p.FillRect({14, 18, 7, 11}, 0, TreeListItem::kLeafBox, 255);
        p.FillRect({15, 17, 8, 10}, 1, Testing::kWhite, 255);
        p.DrawText(font, {26, 2}, "Mixer", 0xFF000000u, 255);
    }, "tree-row-highlight");
}

// Counts how often the name is rendered while one input changes at a time.
TEST_F(TreeRowPictureTest, TextImageIsMadeAgainOnlyWhenItsInputsChange) {
    tree->AddItem("Mixer", nullptr, Object("m"));
    TreeListItem& row = *Node("Mixer").item;
    row.Show();
    Testing::Picture picture({600, 18}, 1.0f), twice({600, 18}, 2.0f);
    // A pointer, so that the same function can later draw into the picture of the other scale.
    Testing::Picture* target = &picture;
    const auto drawn = [&] {
        row.Draw(*target);
        return row.GetTextRenders();
    };
    EXPECT_EQ(drawn(), 1);
    // Nothing has changed since the first draw, so the kept image is used.
    EXPECT_EQ(drawn(), 1);
    row.SetColor(0xFF204060u);
    EXPECT_EQ(drawn(), 2);
    target = &twice;
    EXPECT_EQ(drawn(), 3);
    // Written straight into the node: the row notices by comparing texts at the next draw, without
    // being told.
    Node("Mixer").text = "Mixer 2";
    EXPECT_EQ(drawn(), 4);
    EXPECT_EQ(drawn(), 4);
}

// Row i has its middle at 9 + 18 i, so b, c and d lie at y 27, 45 and 63. Each connector runs from
// the parent's box centre to the child's, 16 pixels further right.
TEST_F(TreeRowPictureTest, ConnectorLinesJoinParentsToTheirDirectChildren) {
    // Depths 1, 2, 3, 2, 1 as listed rows.
    Add("a");
    Add("b", "a");
    Add("c", "b");
    Add("d", "a");
    Add("e");
    for (const char* n : {"a", "b"}) Node(n).collapsed = false;
    tree->Rebuild();
    TreeListLineOverlay& overlay = *tree->GetLineOverlay();
    ASSERT_EQ(overlay.lines.size(), 5u);
    // Five rows of 18 pixels make 90.
    overlay.SetSize(60, 90);
    const std::vector<Span> lines = {
        {{16, 32, 27, 27}, Testing::kBlack, 255},  // a to b
        {{16, 32, 63, 63}, Testing::kBlack, 255},  // a to d, its last child; c gets none from a
        {{16, 16, 9, 63}, Testing::kBlack, 255},
        {{32, 48, 45, 45}, Testing::kBlack, 255},  // b to c
        {{32, 32, 27, 45}, Testing::kBlack, 255},
    };
    Testing::ExpectDrawn(overlay, kPaper, [&](Testing::Picture& p) {
        for (const Span& s : lines) p.FillRect(s.rect, 1, s.colour, s.alpha);
    }, "tree-lines");
}

// The whole list as a person sees it: lines under rows, boxes, a selection, a highlight, a layout key and a
// property value. Saved for a look; the checks pin where the layers meet.
TEST_F(TreeRowPictureTest, GalleryOfAWholeList) {
    Add("Mixer");
    Add("Gain Knob", "Mixer");
    Add("Meter", "Mixer");
    Add("Peak", "Meter");
    Add("Output");
    objects["Mixer"]->layoutKey = "mixer";
    (void)objects["Gain Knob"]->AddProperty<String>("Tag", "String", String("knob"));
    for (const char* n : {"Mixer", "Meter"}) Node(n).collapsed = false;
    // Only the name is set and the filter stays off, so values are shown without hiding the nodes
    // that have none.
    tree->propertyName = "Tag";
    // Id 2 is Gain Knob, the second row.
    tree->SetSelection({2});
    tree->SetSize(620, 100);
    for (const auto& [id, row] : tree->GetItems()) row->SetColor(0xFF000000u);
    tree->Rebuild();
    for (float scale : Testing::kScales) {
        Testing::Picture picture({620, 100}, scale);
        // White paper, since the checks below take white to mean that nothing was drawn there.
        picture.FillRect({0, 619, 0, 99}, 1, Testing::kWhite, 255);
        DrawWindow(picture, tree.get());
        Testing::Save(picture, "tree-gallery" + Testing::ScaleName(scale), 2);
        const auto px = picture.Pixels();
        const Point o{Node("Mixer").item->GetFrameRect().left, Node("Mixer").item->GetFrameRect().top};
        const int32_t stride = int32_t(620 * scale);
        // Turns list coordinates into a pixel index at the current scale, rounding down.
        const auto at = [&](int32_t x, int32_t y) { return px[std::size_t(int32_t(y * scale) * stride + int32_t(x * scale))]; };
        // Mixer's vertical line at x 16 runs on past the selected row to Meter's connector at y 45, which meets
        // Meter's box at x 28; nothing of it below that.
        EXPECT_EQ(at(o.x + 16, o.y + 36 + 1), Testing::kBlack);
        // Meter is row 2 at depth 2: its middle is 36 + 9 = 45 and its box begins at x 28, so 27
        // is the last pixel of the connector before it.
        EXPECT_EQ(at(o.x + 27, o.y + 45), Testing::kBlack);
        EXPECT_EQ(at(o.x + 16, o.y + 46), Testing::kWhite);
        // The selected row shades everything under it, the line included, and only its own row.
        const uint32_t shade = at(o.x + 300, o.y + 18 + 1);
        EXPECT_NE(shade, Testing::kWhite);
        // Under the selection the line is neither plain shade nor pure black, which shows that the
        // translucent fill lies over the line.
        EXPECT_NE(at(o.x + 16, o.y + 18 + 1), shade);
        EXPECT_NE(at(o.x + 16, o.y + 18 + 1), Testing::kBlack);
        // The same x one row further down stays white, so the shading ends with its row.
        EXPECT_EQ(at(o.x + 300, o.y + 36 + 1), Testing::kWhite);
    }
}

}  // namespace
}  // namespace UI
