/*
 * Checks that the view tree, the backing windows and the flex nodes stay in step, and that frames,
 * focus notices, ids, flex setters and layout give the expected results. TreeFixture hangs a Probe
 * root into a scripted frame, and the probes write their hooks to the fixture's log through a
 * global pointer. A test edits the tree, then compares the log, the dirty rectangles, the frames
 * or the painted pixels with values worked out by hand. Clearing the log or settling the frame
 * after the setup keeps earlier work out of what is measured. The setter tests build free views
 * without a frame.
 */
#include "views/core/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/flexlayout/flex_node.h"
#include "ui/core/window/window_test_support.h"
#include "views/core/view_design.h"
#include "ui/native/draw/debug_trace.h"
#include "ui/native/draw/memory_draw_context.h"
#include "views/core/flex.h"
#include "views/core/view_test_support.h"
#include "views/core/view_window.h"

namespace Plexa {
namespace {

using Platform::FlexLayout::Length;
using Platform::FlexLayout::SizeStyle;

// Borrowed from the running TreeFixture, which sets it on construction and clears it on
// destruction. It is null in the plain TEST cases, and Note then records nothing.
std::vector<std::string>* gLog = nullptr;

// Logs every hierarchy hook as "name:Hook".
class Probe : public View, public ViewHierarchyListener, public FocusListener {
public:
    explicit Probe(std::string name, RectF f = {}) : View(f), name(std::move(name)) {}
    // A null window means leaving, so the log gets a different name for each direction.
    // DidMoveToWindow has no argument and is logged under one name for both.
    void WillMoveToWindow(const std::shared_ptr<Window>& w) override { Note(w ? "WillMoveToWindow" : "WillLeaveWindow"); }
    void DidMoveToWindow() override { Note("DidMoveToWindow"); }
    void ChildAdded(const std::shared_ptr<View>&) override { Note("ChildAdded"); }
    void WillRemoveChild(const std::shared_ptr<View>&) override { Note("WillRemoveChild"); }
    void WillMoveToParent(const std::shared_ptr<View>& p) override { Note(p ? "WillMoveToParent" : "WillLeaveParent"); }
    void DidMoveToParent() override { Note("DidMoveToParent"); }
    void ChildFocusGained(View& v) override {
        // Logged before the callback runs, so entries caused by the callback come after this one.
        // The cast requires the focused view to be a Probe.
        Note(("ChildFocusGained(" + static_cast<Probe&>(v).name + ")").c_str());
        if (onFocusGained) onFocusGained();
    }
    void ChildFocusLost(View& v) override { Note(("ChildFocusLost(" + static_cast<Probe&>(v).name + ")").c_str()); }
    std::function<void()> onFocusGained;
    void Note(const char* hook) const {
        if (gLog != nullptr) gLog->push_back(name + ":" + hook);
    }
    std::string name;
};

class Disableable : public View, public CanDisable {
public:
    using View::View;
};

struct Tracker : Trackable {};

// A flex item whose "width" and "flex-grow" are properties with change handlers, as the styled views have.
class Item : public View, public HasPropertiesBase, public Private::FlexItem {
public:
    using View::View;
    // Call this before SetWidth to test the path through the property. It is no part of
    // construction, so an Item can also be used without the property, as the margin test does.
    void AddWidthProperty() {
        Util::PropertyHolder& h = GetPropertyHolder();
        h.AddProperty(String("width"), String("Flex Float"), FlexFloat::Undefined());
        h.GetPropertyChangedSignal(String("width")).Connect(tracker, [this] {
            ++handlerCalls;
            // At depth 0 SetWidth on a flex item writes the property, which is the change that
            // called this handler. With the depth raised, the same call writes the node instead,
            // so the value gets there without a second property change.
            FlexSetterDepthScope raised(*this);
            GetFlex().SetWidth(GetPropertyHolder().GetProperty<FlexFloat>(String("width"))->value);
        });
    }
    Tracker tracker;
    int handlerCalls = 0;
};

// A leaf that reports a natural size and a baseline, as a label does.
class Measured : public View, public HasIntrinsicSize<Measured>, public HasBaseline<Measured> {
public:
    using View::View;
    // Measured from the top: with the default of 2, heights 20 and 10 give baselines 18 and 8, the
    // numbers used by the baseline layout case.
    float ContentBaseline(float, float height) const { return height - baselineFromBottom; }
    float baselineFromBottom = 2;
};

// A view tree inside a 100 x 100 frame on the scripted window system.
struct TreeFixture : ::testing::Test {
    // Declared first and so destroyed last: the root and its backing window go while the frame
    // they hang in still exists.
    UI::Testing::FrameFixture ui;
    std::vector<std::string> log;
    std::shared_ptr<Probe> root = View::Make<Probe>("root", RectF{{0, 0}, {100, 100}});

    // Connects the root's backing window to the frame from both sides. No Window object is set on
    // the root, so a test that wants window hooks has to call SetWindow itself.
    TreeFixture() {
        gLog = &log;
        root->GetBackingWindow().SetParent(nullptr, ui.frame.get());
        ui.frame->SetRootWindow(&root->GetBackingWindow());
    }
    // Runs before the members are destroyed, so a hook fired while the root is torn down finds a
    // null pointer and does not write to the log.
    ~TreeFixture() override { gLog = nullptr; }

    // The fixed width of 10 without shrinking is what ExpectMirrored relies on: child i then
    // starts at 10 * i, even when the children together are wider than the parent. The parent
    // keeps the child alive, so callers may drop the result.
    std::shared_ptr<Probe> Child(const std::string& name, View& parent) {
        auto c = View::Make<Probe>(name, RectF{{0, 0}, {10, 10}});
        c->GetFlex().SetWidth(10);
        c->GetFlex().SetHeight(10);
        c->GetFlex().SetFlexShrink(0);
        parent.AddChild(c);
        return c;
    }
    // Invalidates the whole frame first, so the paint, and the layout that comes with it, covers
    // everything. Tests that ask whether a change requested its own repaint call ui.frame->Paint
    // directly instead.
    void Paint() {
        ui.frame->Invalidate(nullptr, ui.frame->GetFrameRect(), true);
        ui.frame->Paint(true);
    }
};

// Requires each child to be a Probe, since the cast is unchecked. Each name is followed by a
// space, hence the trailing space in the expected texts.
std::string Names(const View& parent) {
    std::string out;
    for (const auto& c : parent.GetChildren()) out += static_cast<const Probe&>(*c).name + " ";
    return out;
}

// The view tree, the window tree and the node tree of parent agree: the same children in the same order.
// Node order is read from a row layout of 10-point children.
void ExpectMirrored(View& parent) {
    const auto& children = parent.GetChildren();
    const auto& windows = parent.GetBackingWindow().GetChildren();
    // The size checks are ASSERTs because the loop below uses the index of a view child to read
    // the window list.
    ASSERT_EQ(windows.size(), children.size());
    ASSERT_EQ(parent.GetNode().ChildCount(), parent.IsFlexEnabled() ? children.size() : 0u);
    // Edits leave the node positions stale, so they are computed here before being read. The child
    // at index 2 must then have its left edge at 20, which holds as long as the children are 10
    // wide and do not shrink, and the parent is a row without padding.
    if (parent.IsFlexEnabled()) parent.GetNode().CalculateLayout(1e21f, 1e21f);
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->GetParent().lock().get(), &parent);
        EXPECT_EQ(windows[i], &children[i]->GetBackingWindow());
        if (parent.IsFlexEnabled()) {
            EXPECT_EQ(children[i]->GetNode().Owner(), &parent.GetNode());
            EXPECT_EQ(children[i]->GetNode().Layout().left, 10.0f * static_cast<float>(i));
        } else {
            // With flex switched off the children stay in the view and window trees, but their
            // nodes must belong to no parent.
            EXPECT_EQ(children[i]->GetNode().Owner(), nullptr);
        }
    }
}

// ---- tree -------------------------------------------------------------------------------------------------

TEST_F(TreeFixture, AddChildPlacesViewWindowAndNodeAtTheIndex) {
    struct Case {
        const char* name;
        std::optional<int32_t> index;
        const char* order;
    };
    const Case cases[] = {
        {"at 0 of 3", 0, "n a b c "},
        {"at 2 of 3", 2, "a b n c "},
        {"at 5 of 3 appends", 5, "a b c n "},
        {"no index appends", std::nullopt, "a b c n "},
        {"negative index appends", -1, "a b c n "},  // our choice: the data model has no negative index
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh parent with three children for each case, removed again at the end of the loop
        // body, so no case sees the insertions of the one before.
        auto parent = Child("p", *root);
        for (const char* n : {"a", "b", "c"}) Child(n, *parent);
        auto added = View::Make<Probe>("n");
        // This view is not made by Child, so it needs the same width and shrink settings by hand
        // for ExpectMirrored to find it at 10 times its index.
        added->GetFlex().SetWidth(10);
        added->GetFlex().SetFlexShrink(0);
        std::vector<String> traces;
        // The sink holds a reference to the local vector, so it is replaced by an empty one
        // straight after the single AddChild call and before the vector goes out of scope.
        UI::SetDebugTraceSink([&traces](const String& t) { traces.push_back(t); });
        EXPECT_TRUE(parent->AddChild(added, c.index));
        UI::SetDebugTraceSink({});
        EXPECT_EQ(Names(*parent), c.order);
        ExpectMirrored(*parent);
        // An index past the end still appends, but has to leave this one trace. Traces of the
        // other cases are not compared.
        if (c.index == 5) {
            EXPECT_EQ(traces, std::vector<String>{String("Index (5) out of range.")});
        }
        parent->RemoveFromParent();
    }
}

TEST_F(TreeFixture, HooksArriveInOrder) {
    // A separate tree without a window, so moving m from here to the root changes both its parent
    // and its window and shows both groups of hooks.
    auto other = View::Make<Probe>("other");
    auto moved = Child("m", *other);
    auto inner = Child("i", *moved);
    log.clear();
    // ViewPrivate keeps a weak reference to the window, so this local has to stay alive for
    // GetWindow to return it further down.
    auto window = std::make_shared<Window>();
    root->SetWindow(window);
    EXPECT_EQ(log, (std::vector<std::string>{"root:WillMoveToWindow", "root:DidMoveToWindow"}));

    log.clear();
    root->AddChild(moved);
    // The window hooks enclose the parent hooks, and m gets each of them before its child i.
    // DidMoveToParent is logged twice for m: once after it has left other, and once after it has
    // joined the root.
    EXPECT_EQ(log, (std::vector<std::string>{"m:WillMoveToWindow", "i:WillMoveToWindow", "m:WillMoveToParent",
                                             "m:WillLeaveParent", "other:WillRemoveChild", "m:DidMoveToParent",
                                             "root:ChildAdded", "m:DidMoveToParent", "m:DidMoveToWindow",
                                             "i:DidMoveToWindow"}));
    EXPECT_EQ(inner->GetWindow(), window);

    // Re-adding to its own parent: the parent hears of the removal first; the window stays, so no window hooks.
    auto second = Child("s", *root);
    log.clear();
    // Once m is taken out, the root holds s alone, so index 1 is the end and the order becomes s,
    // m.
    root->AddChild(moved, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"m:WillMoveToParent", "root:WillRemoveChild", "root:ChildAdded",
                                             "m:DidMoveToParent"}));
    EXPECT_EQ(Names(*root), "s m ");
    ExpectMirrored(*root);

    // A move to another parent in the same window's tree is no move between windows: no window hooks.
    log.clear();
    second->AddChild(moved);
    // Unlike re-adding to the same parent, a change of parent logs WillLeaveParent and a first
    // DidMoveToParent for the departure, before the new parent hears ChildAdded.
    EXPECT_EQ(log, (std::vector<std::string>{"m:WillMoveToParent", "m:WillLeaveParent", "root:WillRemoveChild",
                                             "m:DidMoveToParent", "s:ChildAdded", "m:DidMoveToParent"}));
    // Puts m back under the root, so that the removal below takes it out of the window from there.
    root->AddChild(moved);

    log.clear();
    moved->RemoveFromParent();
    EXPECT_EQ(log, (std::vector<std::string>{"m:WillLeaveWindow", "i:WillLeaveWindow", "m:WillLeaveParent",
                                             "root:WillRemoveChild", "m:DidMoveToParent", "m:DidMoveToWindow",
                                             "i:DidMoveToWindow"}));
    // The child i was not removed itself. It loses its window because m, its parent, left the tree
    // that has one.
    EXPECT_EQ(inner->GetWindow(), nullptr);
    EXPECT_EQ(moved->GetBackingWindow().GetFrame(), nullptr);
}

// The chain is root, a, b. Adding root or a below b would close a cycle, as would adding b to
// itself; a null child is refused in the same way.
TEST_F(TreeFixture, AddingAnAncestorOrItselfIsRefused) {
    auto a = Child("a", *root);
    auto b = Child("b", *a);
    EXPECT_FALSE(b->AddChild(root));
    EXPECT_FALSE(b->AddChild(a));
    EXPECT_FALSE(b->AddChild(b));
    EXPECT_FALSE(b->AddChild(nullptr));
    // A refusal must come before any change: the view keeps its old parent and b gains no child.
    EXPECT_EQ(Names(*root), "a ");
    EXPECT_EQ(Names(*a), "b ");
    EXPECT_TRUE(b->GetChildren().empty());
    // With a cycle below b this walk would not come to an end, so its return is a further check on
    // the refusals.
    EXPECT_EQ(b->VisitHierarchy([](const std::shared_ptr<View>&) {}), VisitHierarchyControl::Continue);
}

TEST_F(TreeFixture, ParentDestroyedLeavesHeldChildAliveWithoutParent) {
    auto parent = View::Make<Probe>("p");
    auto child = Child("c", *parent);
    // Drops the last reference to the parent while the local still holds the child.
    // ViewPrivate::parent does not own, so the link has to be cleared here or it would dangle.
    parent.reset();
    EXPECT_TRUE(child->GetParent().expired());
    EXPECT_EQ(child->GetBackingWindow().GetParent(), nullptr);
    auto again = Child("again", *root);
    // The child can be added again only if its window and node were released as well, and
    // ExpectMirrored checks the new owner of both.
    EXPECT_TRUE(again->AddChild(child));
    ExpectMirrored(*again);
}

TEST_F(TreeFixture, VisitHierarchyIsPreOrderAndStopsWithTheFirstAnswer) {
    auto a = Child("a", *root);
    Child("a1", *a);
    Child("b", *root);
    std::string seen;
    const auto result = root->VisitHierarchy([&seen](const std::shared_ptr<View>& v) {
        seen += static_cast<Probe&>(*v).name + " ";
        // The walk goes on while the visitor answers Continue. The 7 given at a1 ends it and comes
        // back unchanged as the result, so b, next in order after a1, is not seen.
        return static_cast<Probe&>(*v).name == "a1" ? static_cast<VisitHierarchyControl>(7)
                                                    : VisitHierarchyControl::Continue;
    });
    EXPECT_EQ(seen, "root a a1 ");
    EXPECT_EQ(static_cast<int>(result), 7);
}

// ---- frames, invalidation, enabling -----------------------------------------------------------------------

TEST_F(TreeFixture, FrameBecomesWholePixelWindowRect) {
    struct Case {
        const char* name;
        RectF frame;
        RectF normalized;
        // Edges in the order left, right, top, bottom, with right and bottom inclusive. In the
        // first case 10.5 + 20 ends at 30.5, so pixel 30 is the last one touched, and 3.2 + 10
        // ends at 13.2, so row 13 is.
        UI::Rect window;
    };
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"fractions widen", {{10.5f, 3.2f}, {20, 10}}, {{10.5f, 3.2f}, {20, 10}}, {10, 30, 3, 13}},
        {"negative width", {{20, 0}, {-10, 5}}, {{10, 0}, {10, 5}}, {10, 19, 0, 4}},
        {"negative height", {{0, 8}, {4, -8}}, {{0, 0}, {4, 8}}, {0, 3, 0, 7}},
        // guards a float-to-int overflow: non-finite coordinates count as 0
        {"NaN origin", {{kNaN, 2}, {5, 5}}, {{kNaN, 2}, {5, 5}}, {0, 4, 2, 6}},
        {"infinite width", {{1, 1}, {kInf, 5}}, {{1, 1}, {kInf, 5}}, {1, 0, 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = Child("v", *root);
        // No paint follows in this test, so the 10 x 10 flex size given by Child does not replace
        // the frame set here.
        v->UpdateFrame([&c](RectF& f) { f = c.frame; });
        // NaN compares unequal to itself, so a frame with a NaN origin could not pass an equality
        // check. Its window rectangle holds integers and is checked for all cases.
        if (!std::isnan(c.frame.origin.x)) {
            EXPECT_EQ(v->GetFrame(), c.normalized);
        }
        // The infinite width counts as 0, which puts the inclusive right edge one below the left:
        // left 1, right 0, an empty range.
        EXPECT_EQ(v->GetBackingWindow().GetRect(), c.window);
        v->RemoveFromParent();
    }
}

TEST_F(TreeFixture, UnchangedFrameDoesNoWindowWork) {
    root->SetFlexEnabled(false);  // the frames below are set by hand, not by the layout
    auto v = Child("v", *root);
    v->UpdateFrame([](RectF& f) { f = {{10, 10}, {20, 20}}; });
    // Settling and the two Layout calls bring the dirty rectangles and the layout flags to a known
    // clean state. Without them the checks below would also see the effects of adding and placing
    // v.
    ui.Settle();
    root->Layout();
    v->Layout();
    ASSERT_FALSE(v->IsLayoutDirty());
    v->UpdateFrame([](RectF& f) { f = {{10, 10}, {20, 20}}; });
    EXPECT_TRUE(ui.frame->GetDirtyRects().empty());
    EXPECT_FALSE(v->IsLayoutDirty());

    // A move invalidates the old and the new area in the parent; only a size change dirties the layout.
    v->UpdateFrame([](RectF& f) { f.origin = {50, 50}; });
    EXPECT_FALSE(v->IsLayoutDirty());
    // Left, right, top, bottom, all inclusive: 20 pixels from 10 end at 29, and 20 pixels from 50
    // end at 69. The root sits at the frame's origin, so no offset is added.
    EXPECT_EQ(ui.frame->GetDirtyRects(), (std::vector<UI::Rect>{{10, 29, 10, 29}, {50, 69, 50, 69}}));
    v->UpdateFrame([](RectF& f) { f.size.width = 5; });
    EXPECT_TRUE(v->IsLayoutDirty());
}

// The frame repaints exactly what the views invalidated: painting with a new background colour shows the
// repainted areas in it and leaves the rest as it was.
TEST_F(TreeFixture, RepaintCoversTheOldAndNewAreasOfAMovedView) {
    UI::OffscreenMemoryDrawContext screen{"screen"};
    ui.frame->AttachToHost(nullptr, nullptr);
    // From here the frame paints into the memory context, where Snapshot can read the pixels back.
    ui.frame->AttachToHost(ui.native, &screen);
    root->SetFlexEnabled(false);
    auto v = Child("v", *root);
    v->UpdateFrame([](RectF& f) { f = {{10, 10}, {20, 20}}; });
    Paint();
    // Changed after the first full paint and without invalidating, so that a pixel turns green
    // only where a later paint covers it. The others keep the 0 left by the first paint.
    ui.frame->backgroundColor = 0x00FF00;
    v->UpdateFrame([](RectF& f) { f = {{10, 10}, {20, 20}}; });  // unchanged: repaints nothing
    ui.frame->Paint(true);
    // The fraction makes the new area 21 pixels wide: 50.5 to 70.5 touches columns 50 to 70. A
    // repaint that rounded the width down would leave column 70 at 0.
    v->UpdateFrame([](RectF& f) { f.origin = {50.5f, 60}; });
    ui.frame->Paint(true);
    const auto shot = screen.Snapshot();
    ASSERT_TRUE(shot);
    Testing::WritePng(shot->pixels.get(), shot->size.width, shot->size.height, shot->stride, "views_core_repaint_after_move");
    // The stride is counted in pixels here, not bytes, and the mask drops the top byte so that
    // colours alone are compared.
    const auto at = [&](int32_t x, int32_t y) { return shot->pixels[y * shot->stride + x] & 0xFFFFFF; };
    // Hides the view class Probe for the rest of this test, so the casts to it used elsewhere
    // would not compile below this line.
    struct Probe {
        int32_t x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {10, 10, 0x00FF00}, {29, 29, 0x00FF00}, {30, 30, 0},  // the old area, and just past it
        {50, 60, 0x00FF00}, {70, 79, 0x00FF00}, {71, 79, 0},  // the new area: x 50.5 + 20 covers 50..70
        {40, 40, 0},        {5, 5, 0},          {90, 90, 0},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(at(p.x, p.y), p.colour);
    }
}

TEST_F(TreeFixture, DisablingSetsAlphaOnce) {
    auto v = View::Make<Disableable>(RectF{{0, 0}, {10, 10}});
    v->GetFlex().SetWidth(10);
    root->AddChild(v);
    // Clears what adding the view invalidated, so that a dirty rectangle found after SetEnabled
    // comes from the change of state.
    ui.Settle();
    v->SetEnabled(false);
    EXPECT_EQ(v->GetBackingWindow().GetGroupAlpha(), 135);
    EXPECT_FALSE(v->GetBackingWindow().IsEnabled());
    EXPECT_FALSE(ui.frame->GetDirtyRects().empty());
    ui.Settle();
    // The view is already disabled, so this call must not touch the window: after settling, the
    // dirty list has to stay empty.
    v->SetEnabled(false);
    EXPECT_TRUE(ui.frame->GetDirtyRects().empty());
    v->SetEnabled(true);
    EXPECT_EQ(v->GetBackingWindow().GetGroupAlpha(), 255);
    EXPECT_EQ(v->GetBackingWindow().GetEffectiveAlpha(), 255);
}

TEST_F(TreeFixture, FocusNoticesGoToFocusListeningAncestorsNearestFirst) {
    auto a = Child("a", *root);
    auto b = Child("b", *a);
    log.clear();
    // The focus goes to the window of b, but b gets no ChildFocusGained itself. The walk starts at
    // its parent a and then reaches the root.
    ui.frame->SetFocus(&b->GetBackingWindow());
    ui.frame->SetFocus(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:ChildFocusGained(b)", "root:ChildFocusGained(b)",
                                             "a:ChildFocusLost(b)", "root:ChildFocusLost(b)"}));

    // An ancestor that takes the focus away ends the walk of the gained notice; the lost notice always runs.
    a->onFocusGained = [this] { ui.frame->SetFocus(nullptr); };
    log.clear();
    ui.frame->SetFocus(&b->GetBackingWindow());
    // The callback of a clears the focus while the gained notice is still on its way. The lost
    // notice runs in full inside that call, and afterwards the gained notice stops before the
    // root. A listener can therefore hear of a loss without having heard of the gain.
    EXPECT_EQ(log, (std::vector<std::string>{"a:ChildFocusGained(b)", "a:ChildFocusLost(b)", "root:ChildFocusLost(b)"}));
}

TEST(ViewIds, AreDistinctTextsInGuidForm) {
    const auto a = View::Make<View>();
    const auto b = View::Make<View>();
    EXPECT_NE(a->GetIdText(), b->GetIdText());
    EXPECT_EQ(a->GetBackingWindow().GetName(), a->GetIdText());
    const std::string text = a->GetIdText().Utf8();
    // 32 hex digits for the 16 id bytes and 4 dashes make 36. This is an ASSERT because the loop
    // below reads characters up to position 23.
    ASSERT_EQ(text.size(), 36u);
    for (const std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(text[dash], '-');
    // The way back from a window to its view is checked twice: through the design interface,
    // reached by a dynamic_cast, and directly through the backing window.
    auto* design = dynamic_cast<ViewDesignInterface*>(a->GetBackingWindow().GetDesignInterface());
    ASSERT_NE(design, nullptr);
    EXPECT_EQ(&design->GetView(), a.get());
    EXPECT_EQ(&a->GetBackingWindow().GetView(), a.get());
}

// ---- flex setters -----------------------------------------------------------------------------------------

TEST(FlexSetters, PlainViewWritesTheNodeAndFlexItemWritesItsProperty) {
    // A plain View is no FlexItem, so its setters go straight to the node. For an Item the same
    // call changes the property, and the node gets the value through the change handler.
    auto plain = View::Make<View>();
    plain->GetFlex().SetWidth(100);
    EXPECT_EQ(plain->GetNode().GetSize(SizeStyle::Width), Length::Points(100));

    auto item = View::Make<Item>();
    item->AddWidthProperty();
    item->GetFlex().SetWidth(100);
    EXPECT_EQ(item->GetPropertyHolder().GetProperty<FlexFloat>(String("width")), (FlexFloat{100, YGUnitPoint}));
    // One call shows that the SetWidth inside the handler did not write the property again, and
    // the depth of 0 shows that the raised scope has ended.
    EXPECT_EQ(item->handlerCalls, 1);
    EXPECT_EQ(item->GetFlexSetterDepth(), 0);
    EXPECT_EQ(item->GetNode().GetSize(SizeStyle::Width), Length::Points(100));

    // No property for the start edge: the node is written directly.
    item->GetFlex().SetPosition(FlexEdge::Start, 7);
    EXPECT_EQ(item->GetNode().GetEdge(Platform::FlexLayout::EdgeStyle::Position, YGEdgeStart), Length::Points(7));
    // The setter must not create a property as a side effect here. SetMargin behaves differently:
    // it creates the missing margin property, as a later test shows.
    EXPECT_FALSE(item->GetPropertyHolder().FindProperty(String("p-start")));
}

// A view with every guard class, its flex properties present but without change handlers, so a guarded
// write shows in the property alone and an unguarded one in the node alone.
class Styled : public View,
               public HasPropertiesBase,
               public Private::FlexItem,
               public Private::FlexContainer,
               public LayoutContainer {
public:
    Styled() {
        // The type of each default must match the type the checks read with: plain float for grow
        // and shrink, optional float for the basis, FlexFloat for offsets and sizes, and
        // FlexEdgeValues for margin and padding.
        Util::PropertyHolder& h = GetPropertyHolder();
        h.AddProperty(String("flex-direction"), String("Enum: FlexDirection"), FlexDirection(FlexDirection::Row));
        h.AddProperty(String("justify-content"), String("Enum: JustifyContent"), JustifyContent(JustifyContent::FlexStart));
        h.AddProperty(String("align-items"), String("Enum: FlexAlignment"), FlexAlignment(FlexAlignment::Stretch));
        h.AddProperty(String("flex-grow"), String("Float"), 0.0f);
        h.AddProperty(String("flex-shrink"), String("Float"), 1.0f);
        h.AddProperty(String("flex-basis"), String("Optional: Float"), std::optional<float>());
        h.AddProperty(String("flex-position"), String("Enum: FlexPosition"), FlexPosition(FlexPosition::Relative));
        for (const char* name : {"p-left", "p-top", "p-right", "p-bottom", "width", "height", "min-width",
                                 "min-height", "max-width", "max-height"})
            h.AddProperty(String(name), String("Flex Float"), FlexFloat::Undefined());
        h.AddProperty(String("margin"), String("Flex Edge Values"), FlexEdgeValues{});
        h.AddProperty(String("padding"), String("Flex Edge Values"), FlexEdgeValues{});
        h.AddProperty(String("FlexEnabled"), String("Bool"), true);
    }
};

TEST(FlexSetters, GuardedSettersWriteTheirPropertyAndRaisedDepthWritesTheNode) {
    using Platform::FlexLayout::EdgeStyle;
    using Platform::FlexLayout::Node;
    using Holder = const Util::PropertyHolder;
    // The property is read as the type of the value passed in. The cases therefore wrap
    // enumerators, as in FlexDirection(FlexDirection::Column), to get the stored class type and
    // not the bare enumerator.
    const auto holds = [](const char* name, auto value) {
        return [name, value](Holder& h) { return h.GetProperty<decltype(value)>(String(name)) == value; };
    };
    // Compares a single edge of the stored set; a property that cannot be read counts as not
    // written.
    const auto edgeHolds = [](const char* name, FlexEdge edge, FlexFloat value) {
        return [=](Holder& h) {
            const auto edges = h.GetProperty<FlexEdgeValues>(String(name));
            return edges && (*edges)[edge] == value;
        };
    };
    // Compares with 30 points, so each size case below has to set 30.
    const auto size = [](SizeStyle style) { return [style](const Node& n) { return n.GetSize(style) == Length::Points(30); }; };
    struct Case {
        const char* name;
        std::function<void(Flex&)> set;
        std::function<bool(Holder&)> propertyWritten;
        std::function<bool(const Node&)> nodeWritten;
    };
    // Each value differs from the default in Styled and from the initial state of the node. With
    // shrink 1, for example, propertyWritten would be true before any write, and the raised half
    // of the test would fail.
    const Case cases[] = {
        {"direction", [](Flex& f) { f.SetFlexDirection(FlexDirection::Column); },
         holds("flex-direction", FlexDirection(FlexDirection::Column)),
         [](const Node& n) { return n.FlexDirection() == YGFlexDirectionColumn; }},
        {"justify", [](Flex& f) { f.SetJustifyContent(JustifyContent::Center); },
         holds("justify-content", JustifyContent(JustifyContent::Center)),
         [](const Node& n) { return n.JustifyContent() == YGJustifyCenter; }},
        {"align items", [](Flex& f) { f.SetAlignItems(FlexAlignment::FlexEnd); },
         holds("align-items", FlexAlignment(FlexAlignment::FlexEnd)),
         [](const Node& n) { return n.AlignItems() == YGAlignFlexEnd; }},
        {"grow", [](Flex& f) { f.SetFlexGrow(2); }, holds("flex-grow", 2.0f),
         [](const Node& n) { return n.FlexGrow() == 2; }},
        {"shrink", [](Flex& f) { f.SetFlexShrink(3); }, holds("flex-shrink", 3.0f),
         [](const Node& n) { return n.FlexShrink() == 3; }},
        {"basis", [](Flex& f) { f.SetFlexBasis(40); }, holds("flex-basis", std::optional<float>(40)),
         [](const Node& n) { return n.FlexBasis() == Length::Points(40); }},
        {"position type", [](Flex& f) { f.SetPositionType(FlexPosition::Absolute); },
         holds("flex-position", FlexPosition(FlexPosition::Absolute)),
         [](const Node& n) { return n.PositionType() == YGPositionTypeAbsolute; }},
        {"left", [](Flex& f) { f.SetPosition(FlexEdge::Left, 5); }, holds("p-left", FlexFloat{5, YGUnitPoint}),
         [](const Node& n) { return n.GetEdge(EdgeStyle::Position, YGEdgeLeft) == Length::Points(5); }},
        {"bottom percent", [](Flex& f) { f.SetPositionPercent(FlexEdge::Bottom, 50); },
         holds("p-bottom", FlexFloat{50, YGUnitPercent}),
         [](const Node& n) { return n.GetEdge(EdgeStyle::Position, YGEdgeBottom) == Length::Percent(50); }},
        {"margin", [](Flex& f) { f.SetMargin(FlexEdge::Right, 6); },
         edgeHolds("margin", FlexEdge::Right, {6, YGUnitPoint}),
         [](const Node& n) { return n.GetEdge(EdgeStyle::Margin, YGEdgeRight) == Length::Points(6); }},
        {"padding", [](Flex& f) { f.SetPadding(FlexEdge::All, 3); },
         edgeHolds("padding", FlexEdge::All, {3, YGUnitPoint}),
         [](const Node& n) { return n.GetEdge(EdgeStyle::Padding, YGEdgeAll) == Length::Points(3); }},
        {"width", [](Flex& f) { f.SetWidth(30); }, holds("width", FlexFloat{30, YGUnitPoint}), size(SizeStyle::Width)},
        {"height", [](Flex& f) { f.SetHeight(30); }, holds("height", FlexFloat{30, YGUnitPoint}), size(SizeStyle::Height)},
        {"min width", [](Flex& f) { f.SetMinWidth(30); }, holds("min-width", FlexFloat{30, YGUnitPoint}),
         size(SizeStyle::MinWidth)},
        {"min height", [](Flex& f) { f.SetMinHeight(30); }, holds("min-height", FlexFloat{30, YGUnitPoint}),
         size(SizeStyle::MinHeight)},
        {"max width", [](Flex& f) { f.SetMaxWidth(30); }, holds("max-width", FlexFloat{30, YGUnitPoint}),
         size(SizeStyle::MaxWidth)},
        {"max height", [](Flex& f) { f.SetMaxHeight(30); }, holds("max-height", FlexFloat{30, YGUnitPoint}),
         size(SizeStyle::MaxHeight)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At depth 0 the setter must change the property and leave the node alone. No handler is
        // connected, so nothing passes the value on.
        auto guarded = View::Make<Styled>();
        c.set(guarded->GetFlex());
        EXPECT_TRUE(c.propertyWritten(guarded->GetPropertyHolder()));
        EXPECT_FALSE(c.nodeWritten(guarded->GetNode()));

        // A new view, since the property of the first one already holds the value. With the depth
        // raised the two results swap: the node is written and the property keeps its default.
        auto raised = View::Make<Styled>();
        {
            FlexSetterDepthScope depth(*raised);
            c.set(raised->GetFlex());
        }
        EXPECT_FALSE(c.propertyWritten(raised->GetPropertyHolder()));
        EXPECT_TRUE(c.nodeWritten(raised->GetNode()));
    }

    auto container = View::Make<Styled>();
    // Without a child the node count would be 0 from the start, and the last check could not tell
    // whether the switch took effect.
    container->AddChild(View::Make<View>());
    container->SetFlexEnabled(false);
    EXPECT_EQ(container->GetPropertyHolder().GetProperty<bool>(String("FlexEnabled")), false);
    // The property now says false, but with no handler to apply it the container itself is still
    // on. The second call, made with the depth raised, does the switching and takes the child's
    // node out.
    EXPECT_TRUE(container->IsFlexEnabled());
    FlexSetterDepthScope depth(*container);
    container->SetFlexEnabled(false);
    EXPECT_FALSE(container->IsFlexEnabled());
    EXPECT_EQ(container->GetNode().ChildCount(), 0u);
}

TEST(FlexSetters, MarginOnAMissingPropertyKeepsTheOtherEdgesUndefined) {
    // AddWidthProperty is not called and no margin property exists, so SetMargin has to create the
    // whole edge set in order to store one edge.
    auto item = View::Make<Item>();
    item->GetFlex().SetMargin(FlexEdge::Top, 4);
    const auto margin = item->GetPropertyHolder().GetProperty<FlexEdgeValues>(String("margin"));
    ASSERT_TRUE(margin);
    for (const FlexEdge edge : FlexEdge::Values()) {
        SCOPED_TRACE(static_cast<int>(edge));
        if (edge == FlexEdge::Top) EXPECT_EQ((*margin)[edge], (FlexFloat{4, YGUnitPoint}));
        else EXPECT_FALSE(FlexEdgeValues::IsSet((*margin)[edge]));
    }
    // Nothing else would write the node for a property without a handler.
    EXPECT_EQ(item->GetNode().GetEdge(Platform::FlexLayout::EdgeStyle::Margin, YGEdgeTop), Length::Points(4));
}

TEST(FlexSetters, UndefinedMagnitudesStoreUndefinedAndDirtyOnce) {
    const float cases[] = {2e9f, 1e21f, -1e9f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    for (const float value : cases) {
        SCOPED_TRACE(value);
        auto v = View::Make<View>();
        // Starts from a defined width and a computed layout, so that the node is clean and the
        // next call is a real change from 50 to undefined.
        v->GetFlex().SetWidth(50);
        v->GetNode().CalculateLayout(100, 100);
        v->GetFlex().SetWidth(value);
        EXPECT_EQ(v->GetNode().GetSize(SizeStyle::Width), Length::Undefined());
        EXPECT_TRUE(v->GetNode().IsDirty());
        v->GetNode().CalculateLayout(100, 100);
        // This value is stored as undefined too, and undefined is what the node already holds.
        // Nothing changes, so the node must stay clean although the numbers passed in differ.
        v->GetFlex().SetWidth(3e9f);
        EXPECT_FALSE(v->GetNode().IsDirty());
    }
}

// ---- layout -----------------------------------------------------------------------------------------------

TEST_F(TreeFixture, LayoutsFollowByHand) {
    struct Box {
        float x, y, w, h;
    };
    struct Case {
        const char* name;
        // The view passed as root is the case's own 100 x 100 container, not the root of the
        // fixture. The callback must push the children in the order of the boxes, since the two
        // lists are compared by index.
        std::function<void(View& root, std::vector<std::shared_ptr<View>>& kids)> build;
        std::vector<Box> boxes;
    };
    const auto plain = [](View& parent, std::vector<std::shared_ptr<View>>& kids, int n) {
        for (int i = 0; i < n; ++i) {
            kids.push_back(View::Make<View>());
            parent.AddChild(kids.back());
        }
    };
    const Case cases[] = {
        {"defaults lay out as a row, stretched",
         [&](View& r, auto& k) {
             // No setting on the parent: the children run from left to right, so the second starts
             // at 30, and both stretch to the full height of 100.
             plain(r, k, 2);
             k[0]->GetFlex().SetWidth(30);
             k[1]->GetFlex().SetWidth(20);
         },
         {{0, 0, 30, 100}, {30, 0, 20, 100}}},
        {"grow shares the free space",
         [&](View& r, auto& k) {
             plain(r, k, 2);
             k[0]->GetFlex().SetFlexGrow(1);
             k[1]->GetFlex().SetFlexGrow(3);
             k[1]->GetFlex().SetFlexBasis(20);
         },
         {{0, 0, 20, 100}, {20, 0, 80, 100}}},  // free 80: 20 and 60 on top of the bases 0 and 20
        {"absolute offsets from the right and bottom",
         [&](View& r, auto& k) {
             // The offsets count from the far edges of the 100 x 100 parent: left is 100 - 10 - 20
             // = 70 and top is 100 - 5 - 15 = 80.
             plain(r, k, 1);
             k[0]->GetFlex().SetPositionType(FlexPosition::Absolute);
             k[0]->GetFlex().SetPosition(FlexEdge::Right, 10);
             k[0]->GetFlex().SetPosition(FlexEdge::Bottom, 5);
             k[0]->GetFlex().SetWidth(20);
             k[0]->GetFlex().SetHeight(15);
         },
         {{70, 80, 20, 15}}},
        {"padding, column, centred",
         [&](View& r, auto& k) {
             // The padding leaves 80 points across, so the child of width 20 starts at 10 + (80 -
             // 20) / 2 = 40. Its top is 10 of padding plus 5 of margin.
             r.GetFlex().SetPadding(FlexEdge::All, 10);
             r.GetFlex().SetFlexDirection(FlexDirection::Column);
             r.GetFlex().SetAlignItems(FlexAlignment::Center);
             plain(r, k, 1);
             k[0]->GetFlex().SetWidth(20);
             k[0]->GetFlex().SetHeight(30);
             k[0]->GetFlex().SetMargin(FlexEdge::Top, 5);
         },
         {{40, 15, 20, 30}}},
        {"measured content and baseline alignment",
         [&](View& r, auto& k) {
             r.GetFlex().SetAlignItems(FlexAlignment::Baseline);
             for (const float h : {20.0f, 10.0f}) {
                 auto m = View::Make<Measured>();
                 // The second view has its baseline at 8 and the first at 18, so the second moves
                 // down by 10 to line up.
                 m->SetIntrinsicSize({25, h});
                 r.AddChild(m);
                 k.push_back(m);
             }
         },
         {{0, 0, 25, 20}, {25, 10, 25, 10}}},  // baselines 18 and 8 meet at 18
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto top = View::Make<Probe>("top", RectF{{0, 0}, {100, 100}});
        root->AddChild(top);
        root->GetFlex().SetFlexDirection(FlexDirection::Column);
        std::vector<std::shared_ptr<View>> kids;
        c.build(*top, kids);
        // In the column set on the root this makes the container fill the full height of 100, on
        // which the expected boxes are based. Otherwise its height would follow from its children.
        top->GetFlex().SetFlexGrow(1);
        // The frames are assigned by the layout that runs with the paint. Until then the children
        // still have the frames they were made with.
        Paint();
        ASSERT_EQ(kids.size(), c.boxes.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            SCOPED_TRACE(i);
            const Box& b = c.boxes[i];
            EXPECT_EQ(kids[i]->GetFrame(), (RectF{{b.x, b.y}, {b.w, b.h}}));
            // The container sits at the frame's origin, so a child's origin in the frame equals
            // its origin in the parent. The boxes are whole numbers, so the casts lose nothing.
            const UI::Point origin = kids[i]->GetBackingWindow().GetFrameOrigin();
            EXPECT_EQ(origin, (UI::Point{static_cast<int32_t>(b.x), static_cast<int32_t>(b.y)}));
        }
        top->RemoveFromParent();
    }
}

TEST_F(TreeFixture, FlexOffAndOnRemovesAndReinsertsNodesInOrder) {
    auto p = Child("p", *root);
    for (const char* n : {"a", "b", "c"}) Child(n, *p);
    p->SetFlexEnabled(false);
    EXPECT_EQ(p->GetNode().ChildCount(), 0u);
    ExpectMirrored(*p);
    // Added while flex is off: d joins the view and window trees, but its node gets no owner yet.
    auto d = Child("d", *p);
    EXPECT_EQ(d->GetNode().Owner(), nullptr);
    // Switching flex on inserts the nodes in the order of the views, the late d included, so the
    // four children must land at 0, 10, 20 and 30.
    p->SetFlexEnabled(true);
    ExpectMirrored(*p);
}

TEST_F(TreeFixture, MeasuredViewThatChangesSizeIsLaidOutAtTheNextPaint) {
    auto label = View::Make<Measured>();
    label->SetIntrinsicSize({30, 10});
    // Without this the label would be stretched to the root's height of 100 and its natural height
    // of 10 would not show.
    root->GetFlex().SetAlignItems(FlexAlignment::FlexStart);
    root->AddChild(label);
    Paint();
    ASSERT_EQ(label->GetFrame(), (RectF{{0, 0}, {30, 10}}));
    ui.Settle();
    ASSERT_FALSE(root->IsLayoutDirty());

    // A new natural size marks the label's node and the root's layout dirty at once, while the
    // frame keeps its old size until the next paint.
    label->SetIntrinsicSize({45, 12});
    EXPECT_TRUE(label->GetNode().IsDirty());
    EXPECT_TRUE(root->IsLayoutDirty());
    EXPECT_EQ(label->GetFrame(), (RectF{{0, 0}, {30, 10}}));
    ui.frame->Paint(true);  // the change asked for a paint on its own
    EXPECT_EQ(label->GetFrame(), (RectF{{0, 0}, {45, 12}}));
    EXPECT_EQ(label->GetBackingWindow().GetRect(), (UI::Rect{0, 44, 0, 11}));
}

TEST(LayoutPass, UnownedRootLaysOutFromItselfWithATrace) {
    // Lives on the stack, so no shared_ptr owns this root and none can be made from it by the
    // layout pass.
    View root(RectF{{0, 0}, {50, 50}});
    auto child = View::Make<View>();
    auto grandchild = View::Make<View>();
    root.AddChild(child);
    child->AddChild(grandchild);
    child->GetFlex().SetWidth(20);
    grandchild->GetFlex().SetFlexGrow(1);
    std::vector<String> traces;
    UI::SetDebugTraceSink([&traces](const String& t) { traces.push_back(t); });
    // Called on the deepest view, yet the pass has to start at the top: child gets 20 x 50, its
    // own width and the root's height. The missing owner may cost one trace, but no exception.
    EXPECT_NO_THROW(grandchild->Layout());
    UI::SetDebugTraceSink({});
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(child->GetFrame(), (RectF{{0, 0}, {20, 50}}));
}

// Random adds, moves, removals and flex switches keep the three trees equal after every step.
TEST_F(TreeFixture, SeededEditsKeepViewWindowAndNodeTreesEqual) {
    // The fixed seed repeats the same edits on each run, so a failing step can be found again. The
    // distributions may give other values with another standard library.
    std::mt19937 random(43);
    root->GetFlex().SetWidth(10);  // the root may be moved below another view too
    root->GetFlex().SetFlexShrink(0);
    // Holds a reference to each view made, so views removed from the tree stay alive and can be
    // picked again, either with their subtree or as a new parent.
    std::vector<std::shared_ptr<Probe>> views{root};
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        // Returns a copy, which stays valid when push_back moves the vector's storage. The root is
        // in the list from the start, so the range is not empty.
        auto pick = [&] { return views[std::uniform_int_distribution<std::size_t>(0, views.size() - 1)(random)]; };
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
            case 0: {
                auto parent = pick();
                auto v = Child("v" + std::to_string(step), *parent);
                views.push_back(v);
                break;
            }
            case 1: {
                auto moved = pick();
                auto target = pick();
                const auto n = static_cast<int32_t>(target->GetChildren().size());
                // The range goes one step beyond the valid indices at both ends, so the appending
                // cases for -1 and for an index past the end come up too.
                const int32_t index = std::uniform_int_distribution<int32_t>(-1, n + 1)(random);
                target->AddChild(moved, index);  // refused when target lies inside moved
                break;
            }
            // The pick may have no parent at that moment, so removing such a view has to leave the
            // trees as they are.
            case 2: pick()->RemoveFromParent(); break;
            case 3: {
                auto v = pick();
                v->SetFlexEnabled(!v->IsFlexEnabled());
                break;
            }
        }
        // All views are checked, not just the one edited, since a move changes the old parent as
        // well as the new one.
        for (const auto& v : views) {
            ExpectMirrored(*v);
            // An ASSERT inside ExpectMirrored ends that function alone. Returning here stops at
            // the first bad step, which the trace names, before later edits build on trees that
            // differ.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace Plexa
