/*
 * Checks the window tree and what hangs on it: geometry, alpha, invalidation, drawing, focus
 * order, design access and deletion. Some tests build windows without a frame to look at the tree
 * alone; the others use a fixture whose host, platform and drawing context record what reaches
 * them. Rectangles are written left, right, top, bottom with inclusive edges, so a width of 10
 * from 0 ends at 9. Tables of cases carry a name that is traced on failure.
 */
#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ui/core/helpers/rect_ops.h"
#include "ui/core/helpers/runtime_design_mode.h"
#include "ui/core/window/effective_visibility_watcher.h"
#include "ui/core/window/window_test_support.h"

namespace UI {
namespace {

using Testing::FrameFixture;
using Testing::ProbeWindow;
using Log = std::vector<std::string>;

TEST(Window, WithoutAFrameItCanBeBuiltSizedShownAndHidden) {
    Window parent(nullptr, nullptr, "parent");
    // Children made with `new` belong to the parent, which deletes them when it goes out of scope.
    auto* child = new Window(nullptr, &parent, "child");
    child->SetGeometry(5, 6, 10, 20);
    // The parent moves after the child was placed, so the child's cached frame origin has to
    // follow: 100 + 5 and 200 + 6.
    parent.SetGeometry(100, 200, 50, 50);
    child->Hide();
    child->Show();
    child->Invalidate();
    EXPECT_EQ(child->GetFrameOrigin(), (Point{105, 206}));
    // Inclusive edges: 105 + 10 - 1 = 114 and 206 + 20 - 1 = 225.
    EXPECT_EQ(child->GetFrameRect(), (Rect{105, 114, 206, 225}));
    EXPECT_EQ(parent.color, 0x010101u);
    EXPECT_FALSE(child->ExecuteCommand("Anything", nullptr));
}

// The first three numbers are set on the windows, the last two are expected on the child.
struct AlphaCase {
    const char* name;
    uint8_t parentGroup, childGroup, childOwn;
    uint8_t childInherited, childEffective;
};

// Each step adds and takes off 255. In the second row the child inherits 128 + 255 - 255 = 128,
// and its own 128 makes 128 + 128 - 255 = 1. In the last row 100 + 100 - 255 is negative and stays
// at 0.
constexpr AlphaCase kAlphaCases[] = {
    {"opaque", 255, 255, 255, 255, 255},
    {"group and own multiply as sums", 128, 255, 128, 128, 1},
    {"own alpha does not reach the children's inherited", 255, 200, 100, 200, 45},
    {"clamped at zero", 100, 100, 255, 0, 0},
};

TEST(Window, AlphaCombinesGroupsDownTheTreeAndOwnOnlyOnTheWindow) {
    for (const auto& c : kAlphaCases) {
        SCOPED_TRACE(c.name);
        Window parent(nullptr, nullptr, "parent");
        auto* child = new Window(nullptr, &parent, "child");
        auto* grandchild = new Window(nullptr, child, "grandchild");
        parent.SetGroupAlpha(c.parentGroup);
        child->SetGroupAlpha(c.childGroup);
        child->SetOwnAlpha(c.childOwn);
        EXPECT_EQ(child->GetInheritedAlpha(), c.childInherited);
        EXPECT_EQ(child->GetEffectiveAlpha(), c.childEffective);
        EXPECT_EQ(grandchild->GetInheritedAlpha(), c.childInherited);
        // The grandchild has full alpha of its own, so it shows what it inherits; the child's own
        // alpha must not appear in it.
        EXPECT_EQ(grandchild->GetEffectiveAlpha(), c.childInherited);
    }
}

TEST(Window, GroupAlphaIsRecomputedFromTheParentNotFromItsOwnClampedValue) {
    Window root(nullptr, nullptr, "root");
    auto* parent = new Window(nullptr, &root, "parent");
    auto* child = new Window(nullptr, parent, "child");
    root.SetGroupAlpha(100);
    parent->SetGroupAlpha(100);
    // The sum is -55 but 0 is stored, so the true value can't be recovered from the result.
    ASSERT_EQ(parent->GetInheritedAlpha(), 0);
    parent->SetGroupAlpha(255);
    // Computed back from 0 it would be 155; the parent's own value gives 100.
    EXPECT_EQ(parent->GetInheritedAlpha(), 100);
    // The child had inherited 0 as well, so the recomputed value must be passed on down the tree.
    EXPECT_EQ(child->GetInheritedAlpha(), 100);
}

// Names need not be unique, while the index holds one window per name. Removing a window must
// therefore drop or hand over the entry only when the entry is its own.
TEST(Window, TheNameIndexKeepsTheFirstChildAndSurvivesRemovingEitherTwin) {
    Window parent(nullptr, nullptr, "parent");
    auto* first = new Window(nullptr, &parent, "twin");
    auto* second = new Window(nullptr, &parent, "twin");
    EXPECT_EQ(parent.GetChildren(), (std::vector<Window*>{first, second}));
    EXPECT_EQ(parent.FindChild("twin"), first);
    delete second;
    EXPECT_EQ(parent.FindChild("twin"), first);  // removing the second twin kept the entry of the first
    auto* third = new Window(nullptr, &parent, "twin");
    delete first;
    // The entry belonged to the deleted window; it has to pass to the remaining twin instead of
    // vanishing.
    EXPECT_EQ(parent.FindChild("twin"), third);
    delete third;
    EXPECT_EQ(parent.FindChild("twin"), nullptr);
}

TEST(Window, FixedSizesAndNoOpGeometry) {
    FrameFixture f;
    ProbeWindow* w = f.Make(nullptr, "w", {0, 9, 0, 9});
    int geometrySignals = 0;
    struct Receiver : Trackable {} receiver;
    w->geometrySignal.Connect(receiver, [&] { ++geometrySignals; });
    // Placing the window has already caused repaint work and log entries; settling first leaves
    // only what the test itself does.
    f.Settle();
    // The same place and size as before must cause neither a signal nor a hook.
    w->SetGeometry(0, 0, 10, 10);
    EXPECT_EQ(geometrySignals, 0);
    EXPECT_TRUE(f.log.empty());
    w->SetFixedWidth(30);
    w->SetGeometry(5, 5, 99, 40);
    // The fixed width of 30 beats the requested 99, giving 5 to 34, while the free height takes
    // 40, giving 5 to 44.
    EXPECT_EQ(w->GetRect(), (Rect{5, 34, 5, 44}));
    w->SetFixedSize(7, 8);
    w->SetSize(50, 50);
    // With both sizes fixed SetSize changes nothing: 5 + 7 - 1 = 11 and 5 + 8 - 1 = 12.
    EXPECT_EQ(w->GetRect(), (Rect{5, 11, 5, 12}));
}

struct MoveCase {
    const char* name;
    Rect to;
    std::vector<Rect> dirty;
};

// Two far places are cheaper to repaint apart. After a move by one pixel the places overlap, and
// 10 to 19 joined with 11 to 20 gives one rectangle from 10 to 20.
TEST(Window, MovesInvalidateTheOldAndNewPlaceOrTheirUnion) {
    const MoveCase cases[] = {
        {"apart: two rects", {50, 59, 50, 59}, {{10, 19, 10, 19}, {50, 59, 50, 59}}},
        {"one pixel: the bounding union", {11, 20, 10, 19}, {{10, 20, 10, 19}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        ProbeWindow* w = f.Make(nullptr, "w", {10, 19, 10, 19});
        f.Settle();
        w->SetGeometry(c.to.left, c.to.top, 10, 10);
        EXPECT_EQ(f.frame->GetDirtyRects(), c.dirty);
        // The host is asked for one update per dirty rectangle, so the union also saves a request.
        EXPECT_EQ(f.host.updateRequests, static_cast<int>(c.dirty.size()));
    }
}

TEST(Window, AHiddenAncestorSilencesInvalidation) {
    FrameFixture f;
    ProbeWindow* parent = f.Make(nullptr, "parent", {0, 49, 0, 49});
    ProbeWindow* child = f.Make(parent, "child", {5, 14, 5, 14});
    child->Hide();
    parent->Hide();
    // Hiding the parent dirtied its area; that must be gone before the silent steps are checked.
    f.Settle();
    child->Show();
    child->SetGeometry(20, 20, 5, 5);
    child->Invalidate();
    child->Hide();  // already invisible through the parent: nothing to clear
    EXPECT_TRUE(f.frame->GetDirtyRects().empty());
    // The last argument passes the visibility check. The rectangle is still local, so 0 to 1
    // becomes 20 to 21 with the child's new position.
    child->Invalidate(Rect{0, 1, 0, 1}, false, true);
    EXPECT_EQ(f.frame->GetDirtyRects(), (std::vector<Rect>{{20, 21, 20, 21}}));
}

TEST(Window, InvalidateClipsALocalRectToTheWindowButNotAFrameRect) {
    FrameFixture f;
    ProbeWindow* w = f.Make(nullptr, "w", {10, 19, 10, 19});
    f.Settle();
    w->Invalidate(Rect{5, 50, 5, 50});
    // Local 5 to 50 is 15 to 60 in the frame, and the window ends at 19.
    EXPECT_EQ(f.frame->GetDirtyRects(), (std::vector<Rect>{{15, 19, 15, 19}}));
    f.Settle();
    // The second argument marks the rectangle as frame coordinates; it lies wholly outside the
    // window and still arrives unchanged.
    w->Invalidate(Rect{30, 40, 30, 40}, true);
    EXPECT_EQ(f.frame->GetDirtyRects(), (std::vector<Rect>{{30, 40, 30, 40}}));
}

TEST(Window, MouseWheelPreciseRoundsAndIgnoresHorizontalOnly) {
    struct Case { float dx, dy; bool handled; const char* logged; };
    // Halves round away from zero: -0.5 gives -1 and 2.5 gives 3. A vertical step that rounds to 0
    // is still delivered, while a purely horizontal one is not.
    const Case cases[] = {
        {3, 0, false, nullptr},
        {0, -0.5f, true, "w:MouseWheel(-1)@1,2"},
        {0, 0.4f, true, "w:MouseWheel(0)@1,2"},
        {0, 2.5f, true, "w:MouseWheel(3)@1,2"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        ProbeWindow w(nullptr, nullptr, "w", &log);
        w.takes = {"MouseWheel"};
        EXPECT_EQ(w.MouseWheelPrecise({1, 2}, c.dx, c.dy, 0), c.handled);
        EXPECT_EQ(log, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    }
}

TEST(Window, PlaceToTheRightOfCentresVerticallyFiveFreePixelsAway) {
    Window parent(nullptr, nullptr, "parent");
    auto* anchor = new Window(nullptr, &parent, "anchor");
    auto* other = new Window(nullptr, &parent, "other");
    anchor->SetGeometry(10, 20, 30, 11);
    other->SetGeometry(0, 0, 7, 4);
    anchor->PlaceToTheRightOf(other);
    // The anchor covers 10 to 39, five pixels stay free, so the other starts at 45 and with width
    // 30 ends at 74. The halves are integer divisions: 11 / 2 = 5 and 4 / 2 = 2.
    EXPECT_EQ(other->GetRect(), (Rect{45, 74, 23, 26}));  // top 20 + 5 - 2, width taken from the anchor
    anchor->PlaceToTheRightOf(other, 12u);
    EXPECT_EQ(Width(other->GetRect()), 12);
    anchor->SetToolTip("tip");
    anchor->SetToolTip("again");
    EXPECT_EQ(anchor->GetProperty<String>("ToolTip"), String("again"));
}

TEST(Window, DefaultDragAnswersCopyOnlyWhenAllowed) {
    Window w(nullptr, nullptr, "w");
    for (uint32_t allowed : {0u, 1u, 2u, 3u, 7u}) {
        Native::DragInfo info{allowed, {}};
        // Only the lowest bit counts: 1, 3 and 7 answer copy, 0 and 2 answer nothing. The drop
        // itself is declined in each case.
        const uint32_t expected = (allowed & 1) != 0 ? 1 : 0;
        EXPECT_EQ(w.DragEnter({}, info), expected);
        EXPECT_EQ(w.DragOver({}, info), expected);
        EXPECT_FALSE(w.Drop({}, info));
    }
}

TEST(Window, DestroyingAParentDeletesOwnedChildrenAndFreesTheOthers) {
    FrameFixture f;
    ProbeWindow* parent = f.Make(nullptr, "parent", {10, 59, 10, 59});
    ProbeWindow* owned = f.Make(parent, "owned", {0, 9, 0, 9});
    auto member = std::make_unique<ProbeWindow>(f.frame.get(), parent, "member", &f.log);
    // The unique_ptr owns this window; without the flag the parent would delete it too and it
    // would be freed twice.
    member->ownedByParent = false;
    member->SetGeometry(5, 5, 10, 10);
    bool ownedDied = false;
    struct Receiver : Trackable {} receiver;
    owned->destroyedSignal.Connect(receiver, [&] { ownedDied = true; });
    delete parent;
    EXPECT_TRUE(ownedDied);
    EXPECT_EQ(member->GetParent(), nullptr);
    EXPECT_EQ(member->GetFrame(), f.frame.get());
    // The window kept its position of 5,5 but lost the parent's offset of 10,10, so its frame
    // origin falls from 15,15 to 5,5.
    EXPECT_EQ(member->GetFrameOrigin(), (Point{5, 5}));
    // A freed child does not float without a place: it becomes a top-level window of the same
    // frame.
    EXPECT_EQ(f.frame->GetTopLevelWindows(), (std::vector<Window*>{member.get()}));
}

// Every walk over a list of windows calls a hook on each; the hook of the first window it reaches deletes
// the one it would reach last. The walk goes on with the others and never reaches the dead one, which a
// walk over a stale copy would (a read of freed memory under AddressSanitizer).
struct LaterSiblingCase {
    const char* walk;
    bool topLevel;  // over the frame's top-level windows rather than a parent's children
    bool topFirst;  // the walk starts at the top of the list
    // Hangs the hook on the point that the walk under test passes for each window.
    std::function<void(ProbeWindow& w, const std::function<void()>& hook)> arm;
    // Starts the walk. It gets a null parent in the cases over top-level windows.
    std::function<void(FrameFixture& f, Window* parent)> run;
};

TEST(Window, EveryWalkSurvivesAHookThatDeletesAWindowItHasNotReachedYet) {
    // Builds an arming function that stores the hook under a name, for the walks that end in one
    // of the probe's own overrides.
    const auto during = [](const char* hook) {
        return [hook](ProbeWindow& w, const std::function<void()>& fn) { w.during[hook] = fn; };
    };
    const auto repaint = [](FrameFixture& f, Window*) {
        // Marks the whole area of the three siblings dirty, so the paint has a reason to visit
        // each of them.
        f.frame->Invalidate(nullptr, {0, 99, 0, 99}, true);
        f.frame->Paint(true);
    };
    const auto paintHook = [](ProbeWindow& w, const std::function<void()>& fn) { w.SetPrePaintCallback(fn); };
    const LaterSiblingCase cases[] = {
        {"Draw", false, false, during("Draw"), repaint},
        {"PaintRects", true, false, during("Draw"), repaint},
        {"PreparePaint", false, false, paintHook, repaint},
        {"PreparePaint top level", true, false, paintHook, repaint},
        {"SetFrame", false, false,
         [](ProbeWindow& w, const std::function<void()>& fn) { w.frameChangedSignal.Connect(w, fn); },
         [](FrameFixture& f, Window* parent) {
             // The second frame lives only inside this function, so the parent has to move back
             // before it ends. The walk thus runs twice, the second time with the victim already
             // gone.
             FrameFixture other;
             parent->SetParent(nullptr, other.frame.get());
             parent->SetParent(nullptr, f.frame.get());
         }},
        {"UpdateFrameOrigin", false, false,
         [](ProbeWindow& w, const std::function<void()>& fn) { w.movedSignal.Connect(w, fn); },
         [](FrameFixture&, Window* parent) { parent->SetPosition(5, 5); }},
        {"TraverseChildren", false, false, during("Traverse"),
         [](FrameFixture&, Window* parent) {
             parent->TraverseChildren([](Window* w) {
                 const auto hook = static_cast<ProbeWindow*>(w)->during["Traverse"];
                 hook();
                 return Window::TraversalControl::Continue;
             });
         }},
        {"NotifyPaletteChanged", false, false, during("PaletteChanged"),
         [](FrameFixture&, Window* parent) { parent->NotifyPaletteChanged(); }},
        {"NotifyScale", false, true, during("ScaleChanged"),
         [](FrameFixture& f, Window*) { f.frame->HandleScaleChange(); }},
        {"NotifyScale top level", true, false, during("ScaleChanged"),
         [](FrameFixture& f, Window*) { f.frame->HandleScaleChange(); }},
        {"destructor", false, true,
         [](ProbeWindow& w, const std::function<void()>& fn) { w.destroyedSignal.Connect(*w.GetFrame(), fn); },
         [](FrameFixture&, Window* parent) { delete parent; }},
    };
    for (const LaterSiblingCase& c : cases) {
        SCOPED_TRACE(c.walk);
        FrameFixture f;
        ProbeWindow* parent = c.topLevel ? nullptr : f.Make(nullptr, "parent", {0, 99, 0, 99});
        // Listed from bottom to top. Reversing the list for walks that start at the top keeps the
        // first window reached, the killer, in front and the victim at the back.
        std::vector<ProbeWindow*> list{f.Make(parent, "bottom", {0, 9, 0, 9}), f.Make(parent, "middle", {10, 19, 0, 9}),
                                       f.Make(parent, "top", {20, 29, 0, 9})};
        f.Settle();
        if (c.topFirst) std::reverse(list.begin(), list.end());
        // The watches tell whether a window still exists without touching it. For top-level cases
        // the parent is null from the start.
        const WindowDeathWatch parentAlive(parent), victim(list.back());
        // Copied now, because in the destructor case the killer itself is gone when the names are
        // compared.
        const std::string killerName = list.front()->GetName().Utf8();
        std::set<std::string> reached;
        for (ProbeWindow* w : list)
            c.arm(*w, [&reached, &victim, w, killer = list.front(), dead = list.back()] {
                // Deleting the victim can fire its own hook, for instance through its destroyed
                // signal. That must not count as the walk reaching it.
                if (w == dead && victim.Died()) return;  // its own destruction, not the walk
                reached.insert(w->GetName().Utf8());
                // A hook may run more than once, so the victim is deleted only while it still
                // exists.
                if (w == killer && victim.Get() != nullptr) delete victim.Get();
            });
        c.run(f, parent);
        EXPECT_TRUE(victim.Died());
        // The middle window shows that the walk went on after the deletion; the victim's name must
        // be missing.
        EXPECT_EQ(reached, (std::set<std::string>{killerName, "middle"}));
        // The destructor case has already deleted the parent.
        if (parentAlive.Get() != nullptr) delete parentAlive.Get();
    }
}

TEST(Window, SetParentRefusesCyclesAndForeignFrames) {
    FrameFixture f;
    FrameFixture other;
    ProbeWindow* a = f.Make(nullptr, "a", {0, 49, 0, 49});
    ProbeWindow* b = f.Make(a, "b", {0, 9, 0, 9});
    ProbeWindow* foreign = other.Make(nullptr, "foreign", {0, 9, 0, 9});
    a->SetParent(b);
    a->SetParent(a);
    // The named frame and the frame of the new parent disagree, so the move is refused.
    b->SetParent(foreign, f.frame.get());
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a);
    // With no frame given, the window takes the frame of its new parent.
    b->SetParent(foreign);
    EXPECT_EQ(b->GetParent(), foreign);
    EXPECT_EQ(b->GetFrame(), other.frame.get());
    EXPECT_TRUE(a->GetChildren().empty());
}

TEST(WindowDesignInterface, EdgeHelpersOfAnObjectAt10And20Sized30By5) {
    struct Case {
        const char* name;
        void (*edit)(Tamsel::DesignInterface&);
        Rect frameRect;
    };
    // Index 0 is the horizontal axis, 1 the vertical one. Setting an edge moves the object and
    // keeps its size: maximum edge 100 with width 30 starts at 71. An empty extent ends one before
    // its start, 10 to 9.
    const Case cases[] = {
        {"untouched", [](Tamsel::DesignInterface&) {}, {10, 39, 20, 24}},
        {"its own min edge keeps it", [](Tamsel::DesignInterface& d) { d.SetMinEdge(0, 10); }, {10, 39, 20, 24}},
        {"min edge 0", [](Tamsel::DesignInterface& d) { d.SetMinEdge(0, 0); }, {0, 29, 20, 24}},
        {"max edge 100", [](Tamsel::DesignInterface& d) { d.SetMaxEdge(0, 100); }, {71, 100, 20, 24}},
        {"bottom edge 50", [](Tamsel::DesignInterface& d) { d.SetMaxEdge(1, 50); }, {10, 39, 46, 50}},
        {"extent 0 is empty", [](Tamsel::DesignInterface& d) { d.SetExtent(0, 0); }, {10, 9, 20, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameFixture f;
        // An offset parent: the helpers work in frame coordinates.
        ProbeWindow* root = f.Make(nullptr, "root", {4, 203, 6, 105});
        // In the frame this is 6 + 4 = 10 to 39 across and 14 + 6 = 20 to 24 down.
        ProbeWindow* child = f.Make(root, "child", {6, 35, 14, 18});
        Tamsel::DesignInterface& d = *child->GetDesignInterface();
        EXPECT_EQ((std::array{d.GetMinEdge(0), d.GetMaxEdge(0), d.GetExtent(0)}), (std::array{10, 39, 30}));
        EXPECT_EQ((std::array{d.GetMinEdge(1), d.GetMaxEdge(1), d.GetExtent(1)}), (std::array{20, 24, 5}));
        c.edit(d);
        EXPECT_EQ(d.GetFrameRect(), c.frameRect);
    }
}

TEST(WindowDesignInterface, ANewWindowAnswersForItselfAndItsTree) {
    FrameFixture f;
    ProbeWindow* root = f.Make(nullptr, "root", {0, 59, 0, 49});
    ProbeWindow* child = f.Make(root, "child", {10, 29, 5, 14});
    // Set before the design interface is asked, so only the width must report as fixed, and the
    // later SetRect has a lock to respect.
    child->SetFixedWidth(20);
    Tamsel::DesignInterface& d = *child->GetDesignInterface();
    EXPECT_TRUE(d.IsVisible());
    EXPECT_TRUE(d.IsEnabled());
    EXPECT_EQ(d.GetDesignRole(), 3);
    EXPECT_FALSE(d.IsCreatedDynamically());
    EXPECT_FALSE(d.GetLayoutHidden());
    EXPECT_FALSE(d.GetLayoutKey());
    EXPECT_EQ(d.GetFrameworkKind(), Tamsel::FrameworkKind::Classic);
    EXPECT_FALSE(d.HasFixedPosition());
    EXPECT_TRUE(d.HasFixedWidth());
    EXPECT_FALSE(d.HasFixedHeight());
    EXPECT_FALSE(d.IsDesignable());
    EXPECT_EQ(d.GetObject(), child);
    EXPECT_EQ(d.GetName(), String("child"));
    EXPECT_EQ(d.GetParent(), root->GetDesignInterface());
    EXPECT_EQ(root->GetDesignInterface()->GetParent(), nullptr);
    EXPECT_TRUE(d.GetChildren().empty());
    EXPECT_EQ(d.GetFrameRect(), (Rect{10, 29, 5, 14}));

    // The edge helpers work in frame coordinates and keep the other dimension.
    root->SetPosition(100, 200);
    EXPECT_EQ(d.GetMinEdge(0), 110);
    EXPECT_EQ(d.GetMaxEdge(1), 214);
    d.SetMinEdge(0, 120);
    d.SetMaxEdge(1, 230);
    // Frame edge 120 is local 20. Frame edge 230 is local 30, and with the height of 10 kept the
    // top becomes 21.
    EXPECT_EQ(child->GetRect(), (Rect{20, 39, 21, 30}));
    d.SetExtent(1, 4);
    // Changing the extent holds the near edge: 21 + 4 - 1 = 24.
    EXPECT_EQ(child->GetRect(), (Rect{20, 39, 21, 24}));
    d.SetRect({0, 99, 0, 99});  // the locked width stays
    // Unlike the edge helpers, SetRect works in the parent's coordinates; otherwise the root's
    // offset of 100,200 would show here.
    EXPECT_EQ(child->GetRect(), (Rect{0, 19, 0, 99}));

    // Adoption moves the window under this one; its own ancestor would make a cycle and is refused.
    ProbeWindow* other = f.Make(nullptr, "other", {0, 9, 0, 9});
    d.AdoptChild(other->GetDesignInterface());
    EXPECT_EQ(other->GetParent(), child);
    // The root is two levels above `other`, so the check for a cycle has to climb the whole chain.
    other->GetDesignInterface()->AdoptChild(root->GetDesignInterface());
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(d.GetChildren(), (std::vector<Tamsel::DesignInterface*>{other->GetDesignInterface()}));

    bool died = false;
    struct Receiver : Trackable {} receiver;
    other->destroyedSignal.Connect(receiver, [&] { died = true; });
    other->GetDesignInterface()->DeleteObject();
    EXPECT_TRUE(died);
    // Deleting through the interface also takes the window out of its parent's list.
    EXPECT_TRUE(child->GetChildren().empty());
}

TEST(Design, TheRuntimeDesignModeAnswersByCapsLockOrTheScreenCorner) {
    FrameFixture f;
    struct Case {
        const char* name;
        uint32_t mode;
        bool capsLock;
        Point pointer;
        bool active;
    };
    // Each row sets the signal that its mode must ignore as well: "never" has both caps lock and
    // the corner, "caps lock off" has the corner. Point 7,7 is still in the corner and 8 on one
    // axis is out.
    const Case cases[] = {
        {"never", kRuntimeDesignNever, true, {0, 0}, false},
        {"caps lock on", kRuntimeDesignCapsLock, true, {500, 500}, true},
        {"caps lock off", kRuntimeDesignCapsLock, false, {0, 0}, false},
        {"in the corner", kRuntimeDesignScreenCorner, false, {7, 7}, true},
        {"just outside it", kRuntimeDesignScreenCorner, false, {8, 0}, false},
        {"an unknown mode", 3, true, {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRuntimeDesignMode(c.mode);
        f.platform.capsLock = c.capsLock;
        f.platform.cursorScreen = c.pointer;
        EXPECT_EQ(Design::IsRuntimeDesignActive(), c.active);
    }
    // The mode is set without naming a frame and would otherwise stay on for the tests that
    // follow.
    SetRuntimeDesignMode(kRuntimeDesignNever);
}

struct LayoutKeyCase {
    const char* name;
    const char* key;
    bool accepted;
    const char* stored;  // the key afterwards; null: absent
};

// In "a/../../x" the first step up only cancels "a"; the second leaves the folder, so the path as
// a whole must be judged and not just its beginning.
constexpr LayoutKeyCase kLayoutKeyCases[] = {
    {"plain", "Main", true, "Main"},
    {"sub-folder", "Panels/Main", true, "Panels/Main"},
    {"empty clears", "", true, nullptr},
    {"climbs out", "../x", false, "Old"},      // would read and write outside the override folder
    {"climbs from a folder", "a/../../x", false, "Old"},
    {"absolute", "/etc/x", false, "Old"},
    {"backslash", "a\\b", false, "Old"},
};

TEST(WindowDesignInterface, SetLayoutKeyRefusesKeysThatLeaveTheLayoutFolder) {
    FrameFixture f;
    ProbeWindow* w = f.Make(nullptr, "w", {0, 9, 0, 9});
    Tamsel::DesignInterface& d = *w->GetDesignInterface();
    for (const auto& c : kLayoutKeyCases) {
        SCOPED_TRACE(c.name);
        // Starting each row from a known key makes a refusal visible as "Old" and clearing visible
        // as absent.
        ASSERT_TRUE(d.SetLayoutKey(String("Old")));
        EXPECT_EQ(d.SetLayoutKey(String(c.key)), c.accepted);
        EXPECT_EQ(d.GetLayoutKey(), c.stored != nullptr ? std::optional<String>(String(c.stored)) : std::nullopt);
    }
    // A NUL inside the key.
    EXPECT_FALSE(d.SetLayoutKey(String(std::string("a\0b", 3))));
}

TEST(Window, MovingToAnotherFrameLeavesTheOldOnesTabOrderAndTellsTheNewScale) {
    FrameFixture f;
    FrameFixture other;
    // The frames must differ in scale, or the move would give the windows nothing to be told.
    other.host.scale = 2.0f;
    ProbeWindow* parent = f.Make(nullptr, "parent", {0, 49, 0, 49});
    ProbeWindow* child = f.Make(parent, "child", {0, 9, 0, 9});
    ProbeWindow* target = other.Make(nullptr, "target", {0, 49, 0, 49});
    f.frame->SetTabOrder({parent, child});
    f.frame->SetFocus(child);
    f.log.clear();
    parent->SetParent(target);
    // Both windows leave the old tab order although only the parent was moved: the whole subtree
    // changes frames.
    EXPECT_TRUE(f.frame->GetTabOrder().empty());
    EXPECT_EQ(f.frame->GetFocusWindow(), nullptr);
    EXPECT_EQ(child->GetFrame(), other.frame.get());
    // Children hear of the new scale before their parent.
    EXPECT_EQ(f.log, (Log{"child:ScaleChanged", "parent:ScaleChanged"}));
    EXPECT_EQ(f.frame->GetTopLevelWindows(), std::vector<Window*>{});
}

TEST(Window, DrawingSkipsHiddenTransparentAndClippedChildren) {
    FrameFixture f;
    ProbeWindow* root = f.Make(nullptr, "root", {0, 99, 0, 99});
    ProbeWindow* shown = f.Make(root, "shown", {10, 19, 10, 19});
    ProbeWindow* hidden = f.Make(root, "hidden", {30, 39, 10, 19});
    ProbeWindow* clear = f.Make(root, "clear", {50, 59, 10, 19});
    ProbeWindow* outside = f.Make(root, "outside", {200, 209, 10, 19});
    // These two would paint if the drawing tested each window alone instead of leaving out the
    // whole subtree.
    f.Make(hidden, "underHidden", {0, 4, 0, 4});
    f.Make(clear, "underClear", {0, 4, 0, 4});
    hidden->Hide();
    // Group alpha 0 reaches the children as well, so nothing below this window can be seen either.
    clear->SetGroupAlpha(0);
    shown->color = 0x123456;
    (void)outside;
    f.frame->Invalidate(nullptr, f.frame->GetFrameRect(), true);
    // Earlier fills are dropped so that the list holds this one paint.
    f.dc.fills.clear();
    f.frame->Paint(true);
    std::vector<uint32_t> colours;
    for (const auto& fill : f.dc.fills) colours.push_back(fill.colour);
    // Background, root, and the one visible child: nothing of the hidden, transparent or outside windows.
    ASSERT_EQ(f.dc.fills.size(), 3u);
    EXPECT_EQ(f.dc.fills[2].rect, (Rect{10, 19, 10, 19}));
    // The clip is narrowed to the child's own area.
    EXPECT_EQ(f.dc.fills[2].clip, (Rect{10, 19, 10, 19}));
    EXPECT_EQ(f.dc.fills[2].colour, 0x123456u);
}

// Tab and Shift+Tab through the tree, wrapping under the root and skipping hidden or disabled subtrees.
TEST(FindNextFocusTarget, WalksTheTreeAndWraps) {
    FrameFixture f;
    ProbeWindow* root = f.Make(nullptr, "root", {0, 99, 0, 99});
    f.frame->SetRootWindow(root);
    auto* a = f.MakeFocusable(root, "a", {0, 9, 0, 9});
    ProbeWindow* group = f.Make(root, "group", {10, 49, 0, 9});
    auto* b = f.MakeFocusable(group, "b", {0, 9, 0, 9});
    auto* c = f.MakeFocusable(group, "c", {10, 19, 0, 9});
    ProbeWindow* off = f.Make(root, "off", {50, 59, 0, 9});
    auto* d = f.MakeFocusable(off, "d", {0, 9, 0, 9});
    auto* e = f.MakeFocusable(root, "e", {60, 69, 0, 9});
    // Only the container is disabled; `d` stays enabled itself and must be passed over because of
    // its ancestor.
    off->SetEnabled(false);
    // The raw direction is 0 for forward and 1 for backward.
    auto next = [](Window* w, int dir) { return dynamic_cast<Window*>(FindNextFocusTarget(dir, w)); };
    // The group lies between the two but can't take the focus, so the walk goes through it to its
    // first child.
    EXPECT_EQ(next(a, 0), b);
    EXPECT_EQ(next(c, 0), e);  // the disabled subtree is skipped
    EXPECT_EQ(next(e, 0), a);  // wraps to the first under the root
    EXPECT_EQ(next(a, 1), e);
    EXPECT_EQ(next(b, 1), a);
    c->Hide();
    // With `c` hidden nothing is left in the group, and the walk climbs out to the next branch,
    // again past the disabled one.
    EXPECT_EQ(next(b, 0), e);
    EXPECT_EQ(dynamic_cast<Window*>(e->GetNextFocusTarget()), a);
    (void)d;
}

// A window that orders its children in reverse (a reversed flex row) turns the direction around inside it.
TEST(FindNextFocusTarget, ReversedChildOrderTurnsTheDirectionAround) {
    struct ReversedGroup : ProbeWindow {
        using ProbeWindow::ProbeWindow;
        // Answering 1, the raw value for backward, is what marks the children as running in
        // reverse.
        int GetChildFocusOrder(Window*) override { return 1; }
    };
    FrameFixture f;
    ProbeWindow* root = f.Make(nullptr, "root", {0, 99, 0, 99});
    f.frame->SetRootWindow(root);
    auto* a = f.MakeFocusable(root, "a", {0, 9, 0, 9});
    auto* group = new ReversedGroup(f.frame.get(), root, "group", &f.log);
    auto* b = f.MakeFocusable(group, "b", {0, 9, 0, 9});
    auto* c = f.MakeFocusable(group, "c", {10, 19, 0, 9});
    auto* e = f.MakeFocusable(root, "e", {60, 69, 0, 9});
    struct Case {
        const char* name;
        Window* from;
        FocusDirection direction;
        Window* expected;
    };
    // Forward visits a, c, b, e: the group is entered at its last child and left after its first.
    // Backward is the exact mirror, so a step and its opposite return to the same window.
    const Case cases[] = {
        {"forward into the group takes its last child", a, FocusDirection::Forward, c},
        {"forward inside the group", c, FocusDirection::Forward, b},
        {"forward out of the group", b, FocusDirection::Forward, e},
        {"backward into the group takes its first child", e, FocusDirection::Backward, b},
        {"backward inside the group", b, FocusDirection::Backward, c},
        {"backward out of the group", c, FocusDirection::Backward, a},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(dynamic_cast<Window*>(FindNextFocusTarget(k.direction, k.from)), k.expected);
        // The raw form the focus interface hands on walks the same way.
        EXPECT_EQ(dynamic_cast<Window*>(FindNextFocusTarget(ToRaw(k.direction), k.from)), k.expected);
    }
}

// A seeded random sequence of edits; after each step the tree's invariants hold and the frame holds no
// pointer to a removed window.
TEST(Window, RandomTreeEditsKeepTheInvariants) {
    FrameFixture f;
    // A fixed seed repeats the same sequence, so the traced step number leads back to a failure.
    std::mt19937 random(20261215);
    // The test's own record of which windows should exist, against which the frame's pointers are
    // compared.
    std::vector<ProbeWindow*> live;
    live.push_back(f.Make(nullptr, "root", {0, 99, 0, 99}));
    f.frame->SetRootWindow(live[0]);
    f.frame->pointerInside = true;
    int made = 0;
    std::size_t hovered = 0;
    const char* names[] = {"a", "b", "c"};
    auto pick = [&] { return live[std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(random)]; };
    // Must run before the deletion, since it asks the windows themselves whether they lie under
    // the doomed one. Descendants are dropped too, because the parent deletes them.
    auto forget = [&](Window* dead) {
        std::erase_if(live, [&](ProbeWindow* w) { return w->IsWithin(dead) && w->ownedByParent; });
    };
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // Two of the seven actions create a window and one deletes a subtree, so the tree has a
        // chance to grow.
        const int action = std::uniform_int_distribution<int>(0, 6)(random);
        ProbeWindow* w = pick();
        switch (action) {
            case 0: case 1: {
                ++made;
                // With three names in rotation twins are frequent, which puts the name index to
                // work.
                ProbeWindow* child = f.Make(w, names[made % 3], {made % 30, made % 30 + 9, made % 20, made % 20 + 9});
                child->wantsAllMouseMoves = made % 2 == 0;
                live.push_back(child);
                break;
            }
            case 2:
                // The root is neither deleted nor moved, so `live` is never empty and pick has
                // something to choose from.
                if (w != live[0]) {
                    forget(w);
                    delete w;
                }
                break;
            case 3: {
                ProbeWindow* target = pick();
                // Asks only for legal moves; how a cycle is refused is checked in a test of its
                // own.
                if (w != live[0] && target != w && !target->IsWithin(w)) w->SetParent(target);
                break;
            }
            case 4: w->SetGeometry(w->GetRect().left + 1, w->GetRect().top, w->Width(), w->Height()); break;
            case 5: f.frame->SetFocus(w); break;
            case 6: f.frame->HandleMouse(MouseEvent::kMove, {static_cast<int32_t>(random() % 100), 5}, 0); f.frame->CaptureMouse(w); break;
        }
        for (ProbeWindow* x : live) {
            Window* p = x->GetParent();
            // The cached origin must equal the parent's origin plus the window's own position
            // after each edit, moves of an ancestor included.
            const Point expected = Point{x->GetRect().left, x->GetRect().top} + (p ? p->GetFrameOrigin() : Point{});
            ASSERT_EQ(x->GetFrameOrigin(), expected);
            if (p != nullptr) {
                ASSERT_EQ(std::count(p->GetChildren().begin(), p->GetChildren().end(), x), 1);
                Window* indexed = p->FindChild(x->GetName());
                ASSERT_NE(indexed, nullptr);
                // The index may answer a twin, so the names are compared and not the pointers.
                ASSERT_EQ(indexed->GetName(), x->GetName());
            } else {
                const auto& top = f.frame->GetTopLevelWindows();
                ASSERT_EQ(std::count(top.begin(), top.end(), x), 1);
            }
        }
        // Compares addresses only, so a pointer to a deleted window is found out without being
        // read.
        auto isLive = [&](Window* x) {
            return x == nullptr || std::find(live.begin(), live.end(), x) != live.end();
        };
        ASSERT_TRUE(isLive(f.frame->GetFocusWindow()));
        ASSERT_TRUE(isLive(f.frame->GetCaptureWindow()));
        hovered += f.frame->GetHoveredWindows().size();
        for (Window* h : f.frame->GetHoveredWindows()) ASSERT_TRUE(isLive(h));
    }
    // Without this the hover checks could pass on a set that was empty at each step.
    EXPECT_GT(hovered, 0u);  // the sequence did reach the hover set
}

TEST(EffectiveVisibilityWatcher, FollowsEveryAncestorAndReparenting) {
    Window top(nullptr, nullptr, "top");
    auto* middle = new Window(nullptr, &top, "middle");
    auto* watched = new Window(nullptr, middle, "watched");
    Window hiddenParent(nullptr, nullptr, "hiddenParent");
    hiddenParent.Hide();
    EffectiveVisibilityWatcher watcher(watched);
    std::vector<bool> changes;
    struct Receiver : Trackable {} receiver;
    watcher.GetChangedSignal().Connect(receiver, [&](const bool& v) { changes.push_back(v); });
    EXPECT_TRUE(watcher.GetValue());
    top.Hide();
    top.Show();
    // The window itself stays shown; it turns invisible only through its new parent.
    watched->SetParent(&hiddenParent);
    middle->Hide();  // no longer an ancestor: nothing changes
    watched->SetParent(&top);
    // In order: top hidden, top shown, moved under the hidden parent, moved back under top. Each
    // entry is a change of the combined state, so hiding the unrelated window adds none.
    EXPECT_EQ(changes, (std::vector<bool>{false, true, false, true}));
    // The watcher outlives the window here and has to let go of it.
    delete watched;
    EXPECT_TRUE(watcher.GetValue());  // no window: visible
}

// A window that throws while it draws leaves the context and the canvas as the drawing found them: each
// window on the way up puts back the clip and origin it set and leaves the canvas's stack of windows drawn.
TEST(DrawWindow, AThrowTwoWindowsDownLeavesTheClipOriginAndDrawingStackAsTheyWere) {
    FrameFixture f;
    ProbeWindow* top = f.Make(nullptr, "top", {10, 59, 10, 59});
    ProbeWindow* middle = f.Make(top, "middle", {5, 34, 5, 34});
    ProbeWindow* bottom = f.Make(middle, "bottom", {2, 11, 2, 11});
    // Thrown from the innermost window, so that each of the three levels has something to put
    // back.
    bottom->during["Draw"] = [] { throw std::runtime_error("drawing failed"); };
    // Values unlike a fresh context's, so that restoring can be told from merely resetting to
    // zero.
    f.dc.SetClipRect({3, 80, 4, 90});
    f.dc.SetOrigin({7, 8});

    EXPECT_THROW(DrawWindow(f.dc, top), std::runtime_error);

    EXPECT_EQ(f.dc.GetClipRect(), (Rect{3, 80, 4, 90}));
    EXPECT_EQ(f.dc.GetOrigin(), (Point{7, 8}));
    // Null means that the stack of windows being drawn is empty again, although three had entered
    // it.
    EXPECT_EQ(f.canvas->GetDrawingWindow(), nullptr);
}

}  // namespace
}  // namespace UI
