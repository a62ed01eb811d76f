// Live design on the headless back end: the mode, the mouse, the keys and prompts, and the geometry
// operations, driven by keys and clicks injected through the window system.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "design/live/live_design_test_support.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/native/dialogs/in_place_edit.h"
#include "ui/native/host/host_window_test_support.h"
#include "ui/widgets/basic/box.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/lists/list_box.h"
#include "ui/widgets/lists/tree_list.h"
#include "ui/widgets/numeric/simple_slider_group.h"
#include "views/value_controls/knob.h"
#include "views/core/view.h"

namespace UI {
namespace {

using Testing::LiveDesignFixture;
using Testing::Vk::kAlt;
using Testing::Vk::kControl;
using Testing::Vk::kShift;

// ---- settings and constants ---------------------------------------------------------------------------------

TEST(DesignSettings, ThePixelZoomStartsFromItsDefaultsAndUsesNumberedNames) {
    ScratchFolder scratch;
    // The variable is set before the store is built, so that the store opens in the scratch folder
    // and starts empty, which is what the defaults below depend on.
    setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
    Util::ConfigFile store(String(DesignSettings::kKey));
    {
        // The inner block destroys the settings object before the store is read back, so the 12
        // found below comes from the store and not from a live parameter.
        DesignSettings::PixelZoomSettings zoom(store);
        EXPECT_EQ(zoom.zoomFactor.GetValue(), 8.0f);
        EXPECT_FALSE(zoom.showPixelGrid.GetValue());
        for (int grid = 0; grid < 2; ++grid) {
            EXPECT_TRUE(zoom.showDesignGrid[grid]->GetValue());
            EXPECT_TRUE(zoom.linkDimensions[grid]->GetValue());
            EXPECT_EQ(zoom.gridSize[grid][0]->GetValue(), 10.0f);
            EXPECT_EQ(zoom.gridSize[grid][1]->GetValue(), 10.0f);
        }
        EXPECT_EQ(zoom.gridOpacity.GetValue(), 255.0f);
        EXPECT_FALSE(zoom.showGridsOnWindow.GetValue());
        zoom.gridSize[1][1]->SetValue(12.0f);
    }
    // The second grid's vertical size lands under its own numbers; grids count from 0.
    EXPECT_EQ(store.GetFloat(String("PixelZoomRulerSize 1-1"), 0.0f), 12.0f);
    EXPECT_EQ(DesignSettings::ShowDesignGridName(0), String("PixelZoomShowDesignGrid 0"));
    EXPECT_EQ(DesignSettings::LinkDesignGridName(1), String("LinkDesignGridDimensions 1"));
    EXPECT_EQ(std::string(DesignSettings::kKeepVariable), "[\xE2\x80\xA6]");
    // The environment is shared by the whole test process. The checks above are EXPECTs, so a
    // failing one still gets here and later tests don't inherit the folder.
    unsetenv("VN_REGISTRY_DIR");
}

struct GridStepCase {
    const char* name;
    float size;
    int step;
};
// Results are held between 4 and 32: 4.5 gives 5, -3 is raised to 4 and 500 is cut to 32. NaN
// needs care of its own, as it compares false with both limits and has no defined conversion to an
// int.
constexpr GridStepCase kGridSteps[] = {
    {"half rounds up", 4.5f, 5},
    {"below half rounds down", 4.4f, 4},
    {"zero from the registry", 0.0f, 4},  // would never end the line loop
    {"negative", -3.0f, 4},
    {"above the range", 500.0f, 32},
    {"not a number", std::numeric_limits<float>::quiet_NaN(), 4},
};

TEST(DesignSettings, GridStepsRoundHalfAwayAndStayInRange) {
    for (const auto& c : kGridSteps) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesignSettings::GridStep(c.size), c.step);
    }
}

// ---- the mode ------------------------------------------------------------------------------------------------

class LiveDesignMode : public LiveDesignFixture {};

TEST_F(LiveDesignMode, CtrlShiftAltDTurnsItOnAtTheNextTickOnlyWhenEnabled) {
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "not enabled");
        (void)Settings().SetBool(String(DesignSettings::kRuntimeDesignEnable), enabled);
        // The controller works from its own copy of the setting, so a changed store counts from
        // this call.
        Design().ReadRuntimeDesignSettings();
        Press('D', {kControl, kShift, kAlt});
        // The key flips the flag even when the mode isn't enabled; the permission is weighed
        // later, in UpdateActiveState.
        EXPECT_TRUE(canvas->design.toggled);
        EXPECT_FALSE(Design().IsActive());  // not before the tick
        Design().UpdateActiveState();
        EXPECT_EQ(Design().IsActive(), enabled);
        EXPECT_EQ(Design().GetDesignHostWindow() != nullptr, enabled);
        EXPECT_EQ(Design().HasHoverTimer(), enabled);
        Press('D', {kControl, kShift, kAlt});
        Design().UpdateActiveState();
        EXPECT_FALSE(Design().IsActive());
    }
}

TEST_F(LiveDesignMode, TheDesignHostSitsBelowTheFrameAndItsOwnFrameNeverEntersTheMode) {
    TurnOn();
    Native::HostWindow* designHost = Design().GetDesignHostWindow();
    ASSERT_NE(designHost, nullptr);
    EXPECT_TRUE(designHost->IsShown());
    Native::HostWindow* mainHost = host.get();
    const Point frameOrigin = Native::Platform().GetFrameScreenOrigin(*frame);
    const Rect placed = static_cast<Native::LayerHostWindow*>(designHost)->GetGeometry();
    EXPECT_EQ(placed.left, frameOrigin.x);
    // 100 is the frame's height, so the design host starts on the row just below it.
    EXPECT_EQ(placed.top, frameOrigin.y + 100);
    EXPECT_GT(system.GetGeometry(Native::ToWindowId(designHost->GetNativeWindow())).width, 0);
    (void)mainHost;
    ASSERT_NE(designHost->GetFrame(), nullptr);
    EXPECT_TRUE(designHost->GetFrame()->toolFrame);
    // This frame has a controller of its own. If the mode turned on here as well, it would call
    // for another design host below this one.
    designHost->GetFrame()->GetDesign().UpdateActiveState();
    EXPECT_FALSE(designHost->GetFrame()->GetDesign().IsActive());
    // The first click on an empty spot.
    Click({150, 80});
    EXPECT_EQ(aid->Last(), "No windows selected");
}

TEST_F(LiveDesignMode, HidingTheHostKeepsTheAidButTheToggleHidesItUnlessForced) {
    TurnOn();
    EXPECT_TRUE(aid->shown);
    // Hiding the host ends the mode although the flag is still set, which is why bringing it back
    // needs no new key press.
    host->Hide();
    Design().UpdateActiveState();
    EXPECT_FALSE(Design().IsActive());
    EXPECT_TRUE(aid->shown);  // off for another reason: the aid stays
    host->BringToFront(true, true);
    Design().UpdateActiveState();
    ASSERT_TRUE(Design().IsActive());

    aid->force = true;
    canvas->design.toggled = false;
    Design().UpdateActiveState();
    EXPECT_TRUE(Design().IsActive());  // the force check box holds it on
    aid->force = false;
    Design().UpdateActiveState();
    EXPECT_FALSE(Design().IsActive());
    EXPECT_FALSE(aid->shown);
    // One hide in the whole test: the switch-off caused by the hidden host must not have asked for
    // any.
    EXPECT_EQ(aid->toolHides, 1);
}

TEST_F(LiveDesignMode, TheHoverTimerFollowsTheWindowUnderTheCursorWhileCtrlIsDown) {
    Window* a = Make(nullptr, "a", {10, 49, 10, 29});
    TurnOn();
    Mouse(Windowing::EventType::MouseMove, {20, 20});
    // Hovering is polled, so moving the pointer isn't enough: the frame is told that the pointer
    // is inside, Ctrl goes down, and one timer period has to pass before Dispatch can deliver the
    // tick.
    frame->pointerInside = true;
    system.SetKeyDown(kControl, true);
    system.Clock().Advance(LiveDesign::kHoverPeriodMs);
    Dispatch();
    EXPECT_EQ(Design().GetHoverWindow(), D(a));
    EXPECT_EQ(aid->Last(), "a [10,10 40x20]");
    system.SetKeyDown(kControl, false);
    system.Clock().Advance(LiveDesign::kHoverPeriodMs);
    Dispatch();
    EXPECT_EQ(Design().GetHoverWindow(), nullptr);
}

TEST_F(LiveDesignMode, GuidesSurviveSwitchingOffAndOnTheSelectionDoesNot) {
    Window* a = Make(nullptr, "a", {10, 49, 10, 29});
    TurnOn();
    Click({20, 20});
    Mouse(Windowing::EventType::LButtonDoubleClick, {70, 50});
    EXPECT_EQ(Design().guides[0], (std::vector<int32_t>{70}));
    // Selected after the double click, so the selection is sure to hold something when the mode
    // goes off; otherwise the empty list below would prove nothing.
    Design().AddToSelection(D(a), false);
    canvas->design.toggled = false;
    Design().UpdateActiveState();
    canvas->design.toggled = true;
    Design().UpdateActiveState();
    EXPECT_TRUE(Design().GetSelection().empty());
    EXPECT_EQ(Design().guides[0], (std::vector<int32_t>{70}));
}

// ---- mouse ------------------------------------------------------------------------------------------------------

class LiveDesignMouse : public LiveDesignFixture {
protected:
    // Child rects count from the parent's corner. root sits at the frame's corner and fills it, so
    // the rects of a and b are frame coordinates as well until a test moves root. Both are 40 × 20
    // in the same rows with 40 columns between them.
    LiveDesignMouse() {
        root = Make(nullptr, "root", {0, 199, 0, 99});
        frame->SetRootWindow(root);
        a = Make(root, "a", {20, 59, 20, 39});
        b = Make(root, "b", {100, 139, 20, 39});
        TurnOn();
    }
    // Deleting root takes a and b with it, so a test that does so must set all three to null.
    Window* root = nullptr;
    Window* a = nullptr;
    Window* b = nullptr;
};

TEST_F(LiveDesignMouse, AGuideIsHitFourPixelsAwayNotFive) {
    Design().guides[0] = {80};
    struct Case {
        const char* name;
        int32_t x;
        bool hit;
    };
    // The distance counts on both sides and 4 is included: 84 - 80 and 80 - 76 hit, 85 - 80
    // misses.
    const Case cases[] = {{"4 right", 84, true}, {"5 right", 85, false}, {"4 left", 76, true}, {"on it", 80, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Design().selectedGuides[0].clear();
        Click({c.x, 70});
        EXPECT_EQ(Design().selectedGuides[0].contains(0), c.hit);
    }
}

TEST_F(LiveDesignMouse, ADoubleClickAddsASelectedGuideAltAHorizontalOne) {
    Mouse(Windowing::EventType::LButtonDoubleClick, {70, 50});
    Mouse(Windowing::EventType::LButtonDoubleClick, {70, 60}, {kAlt});
    EXPECT_EQ(Design().guides[0], (std::vector<int32_t>{70}));
    EXPECT_EQ(Design().guides[1], (std::vector<int32_t>{60}));
    EXPECT_TRUE(Design().selectedGuides[1].contains(0));
    EXPECT_TRUE(Design().selectedGuides[0].empty());  // the second click without Shift cleared it
}

TEST_F(LiveDesignMouse, DragsMoveResizeAndSnapTheSelection) {
    struct Case {
        const char* name;
        Point from, to;
        std::vector<uint32_t> keys;
        Rect expected;  // a's rect in root afterwards
    };
    // From 20..59 by 20..39: the move adds 7 and 3. Shift reduces (5, 5) to (5, 0). The corner
    // drag makes 47 × 29, which Shift turns into 50 × 30, so the edges end at 69 and 49. The move
    // by -80 stops at 0 with the width still 40.
    const Case cases[] = {
        {"move", {30, 30}, {37, 33}, {}, {27, 66, 23, 42}},
        {"Shift keeps the dominant axis; a tie moves along x", {30, 30}, {35, 35}, {kShift}, {25, 64, 20, 39}},
        {"bottom-right corner", {59, 39}, {66, 48}, {}, {20, 66, 20, 48}},
        {"Shift corner resize to multiples of ten", {59, 39}, {66, 48}, {kShift}, {20, 69, 20, 49}},
        {"left edge", {20, 30}, {10, 30}, {}, {10, 59, 20, 39}},
        {"stops at the parent's edge", {30, 30}, {-50, 30}, {}, {0, 39, 20, 39}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        a->SetGeometry(20, 20, 40, 20);
        Design().ClearSelection();
        Click({30, 30});  // selects a; a press on a selected window starts the drag from its handle
        Mouse(Windowing::EventType::LButtonDown, c.from);
        // The keys go down after the press, since Shift or Ctrl held during a press changes the
        // selection. They come up after the release, so that the whole drag sees them.
        for (uint32_t k : c.keys) system.SetKeyDown(k, true);
        Mouse(Windowing::EventType::MouseMove, c.to);
        Mouse(Windowing::EventType::LButtonUp, c.to);
        for (uint32_t k : c.keys) system.SetKeyDown(k, false);
        EXPECT_EQ(a->GetRect(), c.expected);
    }
}

TEST_F(LiveDesignMouse, SnappingPullsAMovedEdgeOrCentreOntoAGuide) {
    aid->snap = true;
    struct Case {
        const char* name;
        std::vector<int32_t> guides;
        Point from, to;
        Rect expected;
    };
    // a starts at 20..59 by 20..39; its centre column is 40.
    const Case cases[] = {
        {"left edge within 5", {75}, {30, 30}, {81, 30}, {75, 114, 20, 39}},
        {"right edge within 5", {103}, {30, 30}, {72, 30}, {64, 103, 20, 39}},
        {"centre onto a guide", {90}, {30, 30}, {77, 30}, {70, 109, 20, 39}},
        {"too far to snap", {75}, {30, 30}, {93, 30}, {83, 122, 20, 39}},
        {"resizing snaps the moving edge only", {70}, {59, 30}, {67, 30}, {20, 70, 20, 39}},
    };
    // Moved by 51, the left edge reaches 71 and is pulled on to 75. Moved by 42, the right edge
    // reaches 101 and is pulled to 103. Moved by 47, the centre reaches 87 and is pulled to 90.
    // Moved by 63, the left edge is at 83, 8 from the guide, and stays. In the resize the right
    // edge goes from 67 to 70 while the left one keeps 20.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        a->SetGeometry(20, 20, 40, 20);
        Design().guides[0] = c.guides;
        Design().ClearSelection();
        Click({30, 30});
        // The presses land at columns 30 and 59, farther than 4 from each guide, so they take hold
        // of the window and not of a guide.
        Drag(c.from, c.to);
        EXPECT_EQ(a->GetRect(), c.expected);
    }
}

TEST_F(LiveDesignMouse, HandlesFollowTheLocks) {
    Window* fixed = Make(root, "fixed", {20, 59, 50, 69});
    // With its width fixed, this window offers no horizontal resize, so the places that are side
    // handles on a must answer kMove.
    fixed->SetFixedWidth(40);
    struct Case {
        const char* name;
        Point p;
        bool fixedWidth;
        int handle;
    };
    // a's frame rect is 20..59 by 20..39; the fixed-width window's the same 30 lower.
    const Case cases[] = {
        {"top-left", {21, 21}, false, LiveDesign::kTopLeft},     {"bottom-right", {58, 38}, false, LiveDesign::kBottomRight},
        {"left edge", {22, 30}, false, LiveDesign::kLeft},       {"right edge", {57, 30}, false, LiveDesign::kRight},
        {"bottom edge", {40, 37}, false, LiveDesign::kBottom},   {"middle", {40, 30}, false, LiveDesign::kMove},
        {"fixed width: left moves", {22, 30}, true, LiveDesign::kMove},
        {"fixed width: no right edge", {57, 30}, true, LiveDesign::kMove},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point p = c.fixedWidth ? Point{c.p.x, c.p.y + 30} : c.p;
        EXPECT_EQ(LiveDesign::GetHandleAt(*D(c.fixedWidth ? fixed : a), p), c.handle);
    }
}

TEST_F(LiveDesignMouse, CtrlClickTogglesAWindowInTheSelection) {
    Click({30, 30});
    Click({110, 30}, {kControl});
    EXPECT_EQ(Design().GetSelection(), (std::vector<Tamsel::DesignInterface*>{D(a), D(b)}));
    Click({110, 30}, {kControl});
    EXPECT_EQ(Design().GetSelection(), (std::vector<Tamsel::DesignInterface*>{D(a)}));
}

TEST_F(LiveDesignMouse, TheAltBandTakesHiddenChildrenButNeverAuxiliaryOnes) {
    Window* hidden = Make(root, "hidden", {70, 79, 50, 59});
    hidden->Hide();
    auto* box = new Box(frame, root, String("box"), 0, 0xFF000000, Rect{82, 91, 50, 59});
    EXPECT_EQ(D(box)->GetDesignRole(), 4);
    // The band lies over a, b, the hidden window and the box, so visibility and role are what this
    // test sets apart. root, on which the band starts, isn't in the result, and the rest come in
    // the order they were made.
    Mouse(Windowing::EventType::LButtonDown, {5, 5}, {kAlt});
    Mouse(Windowing::EventType::MouseMove, {195, 95}, {kAlt});
    Mouse(Windowing::EventType::LButtonUp, {195, 95});
    EXPECT_EQ(Design().GetSelection(), (std::vector<Tamsel::DesignInterface*>{D(a), D(b), D(hidden)}));
}

TEST_F(LiveDesignMouse, ADesignableControlIsSelectedAsAWhole) {
    // Each control has inner windows under the point: its text, its scroll view and rows.
    const struct {
        const char* name;
        // The controls are built inside the loop and not with the table, so each appears at the
        // shared spot when its turn comes.
        std::function<Window*()> make;
    } cases[] = {
        {"edit", [&]() -> Window* { return new Edit(frame, root, String("Entry"), String("12")); }},
        {"list box", [&]() -> Window* {
             auto* list = new ListBox(frame, root, String("List"));
             (void)list->AddItem(String("row"));
             return list;
         }},
        {"tree list", [&]() -> Window* { return new TreeList(frame, root, String("Tree")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window* control = c.make();
        control->SetGeometry(150, 60, 40, 20);
        // Without inner windows the hit couldn't land on a part, and the next check would pass for
        // nothing.
        ASSERT_FALSE(control->GetChildren().empty());
        EXPECT_EQ(Design().HitTest({160, 70}), D(control));
        Design().noSelect.push_back(D(control));
        // A window on the no-select list is passed over, and the hit goes to what lies behind it,
        // here root.
        EXPECT_EQ(Design().HitTest({160, 70}), D(root));
        // The control stays a child of root, so it is hidden to keep it from taking the next one's
        // hits.
        control->Hide();
        Design().noSelect.clear();
    }
}

/// A view tree over the whole frame that lays its children out without flexbox.
std::shared_ptr<Plexa::View> FreeRootView(Frame* frame) {
    auto rootView = Plexa::View::Make<Plexa::View>(Plexa::RectF{{0, 0}, {200, 100}});
    rootView->SetFlexEnabled(false);
    // The frame gets a tree that the caller still owns through the returned pointer. A test must
    // detach it again before that pointer goes, as those below do at their end.
    rootView->GetBackingWindow().SetParent(nullptr, frame);
    return rootView;
}

// Controls made of inner windows or views: a hit anywhere in them is the control, never a part.
TEST_F(LiveDesignMouse, ASliderGroupIsSelectedAsAWhole) {
    auto* group = new SimpleSliderGroup(frame, root, String("Group"), String("Gain"), 0);
    group->SetGeometry(10, 10, 80, 30);
    ASSERT_FALSE(group->GetChildren().empty());  // its slider and labels
    for (Window* part : group->GetChildren()) {
        const Rect r = part->GetFrameRect();
        EXPECT_EQ(Design().HitTest({(r.left + r.right) / 2, (r.top + r.bottom) / 2}), D(group)) << part->GetName().Utf8();
    }
}

TEST_F(LiveDesignMouse, AKnobIsSelectedAsAWhole) {
    // The classic root fills the frame and would compete with the view tree for the hits.
    delete root;
    root = a = b = nullptr;
    auto rootView = FreeRootView(frame);
    auto knob = Plexa::View::Make<Plexa::Knob>(Plexa::RectF{{10, 10}, {70, 80}});
    (void)knob->GetPropertyHolder().SetProperty("Label Text", std::string("Mix"));
    ASSERT_TRUE(rootView->AddChild(knob));
    Dispatch();
    Tamsel::DesignInterface* whole = knob->GetBackingWindow().GetDesignInterface();
    for (const Plexa::View* part : {static_cast<const Plexa::View*>(&knob->GetDial()),
                                    static_cast<const Plexa::View*>(&knob->GetLabel())}) {
        const Rect r = part->GetBackingWindow().GetFrameRect();
        // A part without width would have no middle to hit; stopping here keeps the check from
        // passing on an unplaced view.
        ASSERT_LT(r.left, r.right);
        EXPECT_EQ(Design().HitTest({(r.left + r.right) / 2, (r.top + r.bottom) / 2}), whole);
    }
    // The optional holds a null frame, which is not the same as an empty optional: it takes the
    // tree off the frame before the views are destroyed.
    rootView->GetBackingWindow().SetParent(nullptr, std::optional<Frame*>(nullptr));
}

TEST_F(LiveDesignMouse, APlacedWindowKeepsItsSizeAtTheClickInItsParent) {
    canvas->GetWindowFactory().Register(
        "Panel",
        [](Frame& f, Tamsel::DesignInterface* parent, const String& name) -> Tamsel::DesignInterface* {
            auto* w = new Window(&f, parent != nullptr ? parent->GetWindow() : nullptr, name);
            w->SetSize(40, 20);
            return w->GetDesignInterface();
        },
        typeid(Window));
    // The panel is 10 pixels in from root's corner, so a result in frame or root coordinates would
    // differ from one in the panel's.
    Window* panel = Make(root, "panel", {10, 189, 10, 89});
    Design().BeginPlacementPrompt(String("Panel"), String("New"), D(panel));
    EXPECT_EQ(aid->Last(), "Click to place the new Panel 'New'");
    Click({100, 50});
    ASSERT_EQ(Design().GetSelection().size(), 1u);
    Tamsel::DesignInterface* made = Design().GetSelection().front();
    // The click (100, 50) less the panel's offset (10, 10) is the top-left corner (90, 40); the
    // factory's 40 × 20 gives the far edges 129 and 59.
    EXPECT_EQ(made->GetRect(), (Rect{90, 129, 40, 59}));
    EXPECT_EQ(made->GetParent(), D(panel));
    EXPECT_TRUE(made->IsCreatedDynamically());
    EXPECT_EQ(aid->placementsEnded, 1);
    EXPECT_FALSE(Design().GetPrompt());

    // A type the factory cannot make, neither under the parent nor under the root: the prompt stays open.
    Design().BeginPlacementPrompt(String("Missing"), String("None"), D(panel));
    const std::size_t children = panel->GetChildren().size();
    Click({60, 60});
    EXPECT_EQ(Design().GetPrompt(), LiveDesign::Prompt::Place);
    EXPECT_EQ(panel->GetChildren().size(), children);
    EXPECT_EQ(Design().GetSelection(), (std::vector<Tamsel::DesignInterface*>{made}));
}

// ---- keys and prompts ------------------------------------------------------------------------------------------

class LiveDesignKeys : public LiveDesignMouse {};

TEST_F(LiveDesignKeys, AnAlignPromptTakesOneAnswer) {
    Click({30, 30});
    Click({110, 30}, {kShift});
    Press('A');
    EXPECT_EQ(aid->Last(), "Align to minimum (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight, (V)ertical center, "
                           "or horizontal (C)enter?");
    // An unknown answer uses up the prompt, so a wrong key can't leave it waiting for the next
    // one.
    Press('Q');
    EXPECT_EQ(aid->Last(), "Unknown key");
    EXPECT_FALSE(Design().GetPrompt());
    Press('L');  // the prompt is closed: L alone does nothing
    EXPECT_EQ(a->GetRect().left, 20);
    EXPECT_EQ(b->GetRect().left, 100);

    // With Shift the same key aligns to the maximum: of the left edges 20 and 100 the larger wins,
    // so a is the one that moves.
    Press('A', {kShift});
    Press('L');
    EXPECT_EQ(aid->Last(), "Aligned left");
    EXPECT_EQ(a->GetRect(), (Rect{100, 139, 20, 39}));  // to the rightmost left edge, sizes kept
}

TEST_F(LiveDesignKeys, EscapeInAPromptClearsTheSelectionAndLeavesThePromptWaiting) {
    Click({30, 30});
    Click({110, 30}, {kShift});
    Press('A');
    Press(Testing::Vk::kEscape);
    EXPECT_TRUE(Design().GetSelection().empty());
    ASSERT_TRUE(Design().GetPrompt());
    // With nothing selected the answer has nothing to align, so the prompt isn't used up; a right
    // click is a way out.
    Press('L');
    EXPECT_EQ(Design().GetPrompt(), LiveDesign::Prompt::AlignMin);
    Mouse(Windowing::EventType::RButtonDown, {5, 5});
    EXPECT_FALSE(Design().GetPrompt());
}

TEST_F(LiveDesignKeys, SpacingByAnEnteredValue) {
    using K = Native::InPlaceEvent::Kind;
    struct Case {
        const char* name;
        std::vector<Native::InPlaceEvent> typed;
        int32_t bLeft;
        const char* status;
    };
    // The space counts the free pixels between: a ends at 59, so with 12 of them b starts at 59 +
    // 12 + 1 = 72. Rejected text and Escape both leave it at 100 and close the prompt.
    const Case cases[] = {
        {"12 and Enter", {{K::Character, 0, String("12")}, {K::KeyDown, Testing::Vk::kReturn, {}}}, 72,
         "Spaced windows horizontally by 12 pixels"},
        {"not a number", {{K::Character, 0, String("1x")}, {K::KeyDown, Testing::Vk::kReturn, {}}}, 100,
         "Enter the desired horizontal space between windows."},
        {"cancelled", {{K::KeyDown, Testing::Vk::kEscape, {}}}, 100, "a [20,20 40x20]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        b->SetGeometry(100, 20, 40, 20);
        Click({30, 30});
        Click({110, 30}, {kShift});
        // X opens the value box, which reads from whatever back end is set at that moment. The
        // given events must be in place before the key, and the former back end is put back before
        // given goes out of scope.
        Native::GivenInPlaceEvents given(c.typed);
        Native::InPlaceEditBackend* before = Native::InPlaceEditBackend::SetInstance(&given);
        Press('S');
        Press('X');
        Native::InPlaceEditBackend::SetInstance(before);
        EXPECT_FALSE(Design().GetPrompt());
        EXPECT_EQ(b->GetRect().left, c.bLeft);
        EXPECT_EQ(a->GetRect().left, 20);
        if (std::string(c.name) != "cancelled") {
            EXPECT_EQ(aid->Last(), c.status);
        }
    }
}

TEST_F(LiveDesignKeys, FindBySubsequenceMovesOnAndWraps) {
    Window* ok1 = Make(root, "OK Button", {150, 159, 50, 59});
    // This one comes first in the walk although it was made later, because it is a child of a; the
    // answers thus show that the tree is followed and not the order of creation.
    Window* ok2 = Make(a, "Ok  bitmap", {0, 4, 0, 4});
    using K = Native::InPlaceEvent::Kind;
    struct Answer {
        std::vector<Native::InPlaceEvent> typed;
        Window* expected;
    };
    // Pre-order from the root: root, a, Ok  bitmap, b, OK Button (top-level windows from the last).
    const Answer answers[] = {
        {{{K::Character, 0, String("o kbt")}, {K::KeyDown, Testing::Vk::kReturn, {}}}, ok2},
        {{{K::KeyDown, Testing::Vk::kReturn, {}}}, ok1},  // the kept text, the next match
        {{{K::KeyDown, Testing::Vk::kReturn, {}}}, ok2},  // wrapped around
    };
    // Typed spaces are dropped, case is ignored, and the letters need only appear in order: o, k,
    // b and t are found that way in both names. Nothing is selected before the first search, so it
    // starts from the top.
    for (const auto& answer : answers) {
        Native::GivenInPlaceEvents given(answer.typed);
        Native::InPlaceEditBackend* before = Native::InPlaceEditBackend::SetInstance(&given);
        Press('F');
        Native::InPlaceEditBackend::SetInstance(before);
        EXPECT_EQ(Design().GetSelection(), (std::vector<Tamsel::DesignInterface*>{D(answer.expected)}));
    }
    EXPECT_EQ(Design().GetSearchText(), String("okbt"));
}

TEST_F(LiveDesignKeys, TheKeyTableAnswers) {
    struct Case {
        const char* name;
        uint32_t key;
        std::vector<uint32_t> modifiers;
        const char* status;
    };
    // The cases run in this order on one window and build on each other: '1' puts a on the
    // no-select list, so the next click falls to root, and '2' empties the list again. The second
    // H undoes the first.
    const Case cases[] = {
        {"reparent needs dynamic windows", 'R', {}, "Select one or more dynamically created windows to allow reparenting"},
        {"no-select", '1', {}, "Toggled no-select state for selected windows"},
        {"clear no-select", '2', {}, "Cleared no-select state for all windows"},
        {"snap", 'G', {}, "Snap to guides turned on"},
        {"aid hidden", 'H', {}, "Design Aid hidden (press H to show)"},
        {"aid shown", 'H', {}, "Design Aid shown"},
        {"space needs two", 'S', {}, "Select two or more windows to space them evenly"},
        {"align needs two", 'A', {}, "Select two or more windows to align them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Click({30, 30});
        std::initializer_list<uint32_t> none{};
        (void)none;
        for (uint32_t m : c.modifiers) system.SetKeyDown(m, true);
        Press(c.key);
        for (uint32_t m : c.modifiers) system.SetKeyDown(m, false);
        EXPECT_EQ(aid->Last(), c.status);
    }
}

TEST_F(LiveDesignKeys, ARefusedPromptsReasonStaysThroughPointerMovesUntilTheNextKeyOrClick) {
    Click({30, 30});
    // One window can't be aligned, so no prompt opens and the reason is held as a notice. It must
    // outlast the moves, since hovering writes a status of its own.
    Press('A');
    Mouse(Windowing::EventType::MouseMove, {35, 32});
    Mouse(Windowing::EventType::MouseMove, {120, 35});  // over b: the usual status would name it
    EXPECT_EQ(aid->Last(), "Select two or more windows to align them");
    EXPECT_FALSE(Design().GetPrompt());
    Press('S');
    EXPECT_EQ(aid->Last(), "Select two or more windows to space them evenly");
    Press(Testing::Vk::kRight);  // the next command shows its own status again
    EXPECT_EQ(aid->Last(), "a [21,20 40x20]");
    Press('A');
    Click({30, 30});
    EXPECT_FALSE(Design().IsNoticeHeld());
}

TEST_F(LiveDesignKeys, ArrowsMoveAndCtrlArrowsResizeAlsoWhileRepeating) {
    Click({30, 30});
    // Plain arrows step by 1 and Shift makes it 10: x goes 20, 21, 22 and y from 20 to 30. Ctrl
    // moves the right edge instead, from 61 to 60.
    Press(Testing::Vk::kRight);
    Press(Testing::Vk::kRight, {}, true);
    Press(Testing::Vk::kDown, {kShift});
    EXPECT_EQ(a->GetRect(), (Rect{22, 61, 30, 49}));
    Press(Testing::Vk::kLeft, {kControl});
    EXPECT_EQ(a->GetRect(), (Rect{22, 60, 30, 49}));
    Press('A', {}, true);  // a repeated A opens nothing
    EXPECT_FALSE(Design().GetPrompt());
    const std::size_t statuses = aid->statuses.size();
    system.InjectKey('C', false);  // a key-up alone
    Dispatch();
    EXPECT_EQ(aid->statuses.size(), statuses);
}

TEST_F(LiveDesignKeys, TheDumpListsTheTreeInPreOrderWithItsDepths) {
    Make(a, "inner", {0, 4, 0, 4});
    // The capture starts just before the key, so that nothing written earlier gets into the exact
    // comparison. The dump's number is a running index, and the depth shows in the tabs: one after
    // the number for a top-level window, one more for each level. The last entry is a window that
    // the test didn't make.
    testing::internal::CaptureStderr();
    Press('J');
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "0\troot\n1\t\ta\n2\t\t\tinner\n3\t\tb\n4\tRuntime Design Mouse Proxy Window\n");
    EXPECT_EQ(aid->Last(), "Window tree dumped to debug console");
}

TEST_F(LiveDesignKeys, GuidesMoveByArrowsAndByValueAndGoHighestIndexFirst) {
    Design().guides[0] = {10, 40, 70};
    Design().selectedGuides[0] = {0, 2};
    Press(Testing::Vk::kRight, {kShift});
    EXPECT_EQ(Design().guides[0], (std::vector<int32_t>{20, 40, 80}));
    // The smallest goes from 20 to 5, so both shift by -15 and 80 becomes 65.
    Design().MoveSelectedGuides(5, 0);  // the smallest selected one to 5, the others by as much
    EXPECT_EQ(Design().GetSelectedGuidePositions(0), (std::vector<int32_t>{5, 65}));
    // The shift is -55: 65 becomes 10, while 5 would reach -50 and stops at 0, so the distance
    // between them isn't kept.
    Design().MoveSelectedGuides(-50, 0);  // clamped to the frame
    EXPECT_EQ(Design().GetSelectedGuidePositions(0), (std::vector<int32_t>{0, 10}));
    // Index 2 has to be erased before 0. The other way round the list would already be shorter,
    // and 2 would no longer name the guide meant.
    Press(Testing::Vk::kDelete);
    EXPECT_EQ(Design().guides[0], (std::vector<int32_t>{40}));
    EXPECT_TRUE(Design().selectedGuides[0].empty());
}

TEST_F(LiveDesignKeys, TheStatusOfSeveralWindowsIsTheirBoundsInTheirCommonParent) {
    // With root off the corner, frame and parent coordinates differ: the clicks are 10 and 5
    // farther, while the status still counts from root. The bounds run from 20 to 139 and 20 to
    // 39, hence 120 x 20.
    root->SetPosition(10, 5);
    Click({40, 35});
    Click({120, 35}, {kShift});
    EXPECT_EQ(aid->Last(), "2 windows [20,20 120x20]");
}

TEST_F(LiveDesignKeys, NavigationWalksParentsSiblingsAndChildren) {
    Click({30, 30});
    // The walk wraps at both ends: root has two children, so one step back from a gives b, and one
    // step on from b gives a.
    Press('P');
    EXPECT_EQ(Design().GetSelection().front(), D(root));
    Press('C');
    EXPECT_EQ(Design().GetSelection().front(), D(a));
    Press(Testing::Vk::kTab, {kShift});  // the previous sibling of the first is the last
    EXPECT_EQ(Design().GetSelection().front(), D(b));
    Press('N');
    EXPECT_EQ(Design().GetSelection().front(), D(a));
    Press('D', {kControl});
    EXPECT_TRUE(Design().GetSelection().empty());
}

// ---- geometry -------------------------------------------------------------------------------------------------

class LiveDesignGeometry : public LiveDesignMouse {};

TEST_F(LiveDesignGeometry, SpacingEvenlySharesTheFreePixels) {
    Window* c = Make(root, "c", {12, 21, 60, 69});
    a->SetGeometry(0, 60, 10, 10);
    b->SetGeometry(40, 60, 10, 10);
    // The outer two keep their places and what lies between them moves; c ends at a's width plus
    // the gap, 10 + 10.
    Design().AddToSelection(D(a), false);
    Design().AddToSelection(D(c), false);
    Design().AddToSelection(D(b), false);
    Design().SpaceEvenly(0);
    EXPECT_EQ(a->GetRect().left, 0);
    EXPECT_EQ(c->GetRect().left, 20);  // gap (49 - 0 + 1 - 30) / 2 = 10
    EXPECT_EQ(b->GetRect().left, 40);
    Design().SpaceEvenly(0);  // already even: unchanged
    EXPECT_EQ(c->GetRect().left, 20);

    Design().ClearSelection();
    Design().AddToSelection(D(c), false);
    Design().SpaceEvenly(0);  // one window: no division by zero, nothing moves
    Design().SpaceByValue(1, 5);
    EXPECT_EQ(c->GetRect(), (Rect{20, 29, 60, 69}));

    // By a value: each next window after the previous one plus the value, kept inside the parent.
    Design().ClearSelection();
    a->SetGeometry(20, 20, 40, 20);
    b->SetGeometry(100, 20, 40, 20);
    // b is added first, yet a stays and b moves to 59 + 5 + 1 = 65: the windows are taken by
    // position and not by the order of selection.
    Design().AddToSelection(D(b), false);
    Design().AddToSelection(D(a), false);
    Design().SpaceByValue(0, 5);
    EXPECT_EQ(b->GetRect().left, 65);
    Design().SpaceByValue(0, 150);
    EXPECT_EQ(b->GetRect().left, 159);  // the parent's max edge 199 less b's width
}

TEST_F(LiveDesignGeometry, UndoRestoresTheRectsAndTheSelectionBeforeTheLastDrag) {
    Click({30, 30});
    Drag({30, 30}, {40, 30});  // a to 30
    Click({110, 30}, {kShift});
    Drag({110, 30}, {115, 30});  // a to 35, b to 105
    EXPECT_EQ(a->GetRect().left, 35);
    EXPECT_EQ(b->GetRect().left, 105);
    Design().ClearSelection();
    // One undo takes back the second drag alone, so a returns to 30 and not to 20. The selection
    // was cleared beforehand to show that the step brings it back as well.
    Press('Z', {kControl});
    EXPECT_EQ(a->GetRect().left, 30);
    EXPECT_EQ(b->GetRect().left, 100);
    std::vector<Tamsel::DesignInterface*> selected = Design().GetSelection();
    std::sort(selected.begin(), selected.end());
    std::vector<Tamsel::DesignInterface*> expected{D(a), D(b)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    Press('Z', {kControl, kShift});
    EXPECT_EQ(a->GetRect().left, 35);
}

TEST_F(LiveDesignGeometry, BTogglesBetweenOriginalAndCurrentUntilAnotherChange) {
    Click({30, 30});
    Drag({30, 30}, {40, 30});
    const std::vector<int32_t> expectedLefts = {20, 30};  // original, dragged
    Press('B');
    EXPECT_EQ(a->GetRect().left, expectedLefts[0]);
    Press('B');
    EXPECT_EQ(a->GetRect().left, expectedLefts[1]);
    Drag({40, 30}, {45, 30});  // a change empties the stash
    // With the stash empty, B counts as a first press again and goes to the original 20, the place
    // before the first drag, not to 30, the place before the last one.
    Press('B');
    EXPECT_EQ(a->GetRect().left, 20);
}

TEST_F(LiveDesignGeometry, ReparentingRefusesANewParentInsideTheCandidate) {
    // R asks for windows created at run time; without the mark the prompt would not open.
    D(a)->SetCreatedDynamically(true);
    Window* inner = Make(a, "inner", {0, 9, 0, 9});
    // inner covers 20..29 in the frame, so (30, 30) is the first point past it and hits a.
    Click({30, 30});
    Press('R');
    ASSERT_EQ(Design().GetPrompt(), LiveDesign::Prompt::Reparent);
    EXPECT_EQ(aid->Last(), "Select a window to use as the new parent of a");
    Design().SelectOnly(D(inner));  // inside a: refused
    Design().SelectionChanged();
    EXPECT_EQ(a->GetParent(), root);
    EXPECT_EQ(inner->GetParent(), a);

    Click({30, 30});
    Press('R');
    Click({110, 30});  // b becomes the parent; a's rect is kept and clamped into b
    EXPECT_EQ(a->GetParent(), b);
    // a is exactly as large as b, so the corner is the one place where it fits.
    EXPECT_EQ(a->GetRect(), (Rect{0, 39, 0, 19}));
    EXPECT_EQ(aid->hierarchyChanges, 1);
}

TEST_F(LiveDesignGeometry, JoinWindowNamesReadsAsAList) {
    Window* c = Make(root, "c", {0, 1, 0, 1});
    // An empty name still takes its place in the list, so the commas keep showing how many windows
    // there are.
    Window* unnamed = Make(root, "", {0, 1, 0, 1});
    using V = std::vector<Tamsel::DesignInterface*>;
    EXPECT_EQ(LiveDesign::JoinWindowNames({}), String(""));
    EXPECT_EQ(LiveDesign::JoinWindowNames(V{D(a)}), String("a"));
    EXPECT_EQ(LiveDesign::JoinWindowNames(V{D(a), D(b)}), String("a and b"));
    EXPECT_EQ(LiveDesign::JoinWindowNames(V{D(a), D(b), D(c)}), String("a, b, and c"));
    EXPECT_EQ(LiveDesign::JoinWindowNames(V{D(a), D(unnamed), D(c)}), String("a, , and c"));
}

TEST_F(LiveDesignGeometry, DeletingTakesOnlyDynamicWindowsAndEndsUndo) {
    D(a)->SetCreatedDynamically(true);
    Click({30, 30});
    Click({110, 30}, {kShift});
    // A drag of both windows gives an undo step that names a, the one about to be deleted.
    Drag({110, 30}, {112, 30});
    ASSERT_GT(Design().UndoDepth(), 0u);
    Press(Testing::Vk::kDelete);
    EXPECT_EQ(root->GetChildren(), (std::vector<Window*>{b}));
    EXPECT_EQ(Design().GetSelection(), (std::vector<Tamsel::DesignInterface*>{D(b)}));
    // Recorded steps could point at the deleted window, so the whole history goes.
    EXPECT_EQ(Design().UndoDepth(), 0u);
}

// Windows deleted behind the controller's back (window tree, layout reload, rebuild) leave nothing dangling:
// undo, redo and B afterwards touch only live windows (AddressSanitizer checks).
TEST_F(LiveDesignGeometry, AWindowDeletedElsewhereIsForgotten) {
    struct Case {
        const char* name;
        std::function<void(Window* root, Window* a)> remove;
    };
    const Case cases[] = {
        {"deleted directly", [](Window*, Window* w) { delete w; }},
        {"through its adapter", [](Window*, Window* w) { D(w)->DeleteObject(); }},
        {"purged by a reload", [](Window* r, Window* w) {
             // The reload purges windows made at run time, so a has to carry the mark.
             D(w)->SetCreatedDynamically(true);
             (void)D(r)->ReloadLayout();
         }},
        {"with its parent", [](Window* r, Window*) { delete r; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (root == nullptr || a == nullptr) {
            root = Make(nullptr, "root", {0, 199, 0, 99});
            frame->SetRootWindow(root);
            b = Make(root, "b", {100, 139, 20, 39});
        }
        a = Make(root, "a", {20, 59, 20, 39});
        Click({30, 30});
        Click({110, 30}, {kShift});
        // From here to the removal a is put wherever the controller remembers windows: the drag
        // leaves it in the undo history, B in the stash, and the line after that on the no-select
        // list.
        Drag({30, 30}, {35, 30});
        Press('B');
        Design().noSelect.push_back(D(a));
        c.remove(root, a);
        a = nullptr;
        if (std::string(c.name) == "with its parent") root = b = nullptr;
        // The keys from here on walk through those places; an entry left behind would be read
        // after its window is gone.
        Press('B');
        Press('Z', {kControl});
        Press('Z', {kControl, kShift});
        Press('B', {kControl});
        for (Tamsel::DesignInterface* w : Design().GetSelection()) EXPECT_NE(w->GetWindow(), nullptr);
        EXPECT_TRUE(Design().noSelect.empty());
    }
}

// Views are designed through their adapters: a drag moves a view in a freely laid out parent, while a flex
// parent keeps its children where its layout puts them.
TEST_F(LiveDesignGeometry, AViewMovesThroughItsAdapterUnlessItsParentIsFlex) {
    delete root;
    root = a = b = nullptr;
    auto rootView = FreeRootView(frame);
    auto child = Plexa::View::Make<Plexa::View>(Plexa::RectF{{20, 20}, {40, 20}});
    ASSERT_TRUE(rootView->AddChild(child));
    Tamsel::DesignInterface* adapter = child->GetBackingWindow().GetDesignInterface();
    EXPECT_EQ(Design().HitTest({30, 30}), adapter);
    Click({30, 30});
    Drag({30, 30}, {40, 35});
    EXPECT_EQ(child->GetFrame(), (Plexa::RectF{{30, 25}, {40, 20}}));
    // The text is 14 characters long, so this asks that the status ends with it. Whatever name
    // comes before it is left open.
    EXPECT_EQ(aid->Last().rfind(" [30,25 40x20]"), aid->Last().size() - 14);

    rootView->SetFlexEnabled(true);
    Dispatch();  // the layout runs with the next paint
    const Plexa::RectF laidOut = child->GetFrame();
    Design().ApplyWindowRect(adapter, {50, 10}, {89, 29}, LiveDesign::kMove);  // no paint in between
    EXPECT_EQ(child->GetFrame(), laidOut);
    rootView->GetBackingWindow().SetParent(nullptr, std::optional<Frame*>(nullptr));
}

// A view tree inside a classic window away from the frame's corner: hits and drags are in frame pixels.
TEST_F(LiveDesignGeometry, AViewTreeAwayFromTheCornerIsHitAndDraggedWhereItIsShown) {
    Window* host = Make(root, "host", {100, 189, 40, 89});
    // The view tree is as large as host, 90 × 50, so view and host coordinates agree and the frame
    // adds (100, 40): the child's (20, 20) shows at (120, 60).
    auto rootView = Plexa::View::Make<Plexa::View>(Plexa::RectF{{0, 0}, {90, 50}});
    rootView->SetFlexEnabled(false);
    rootView->GetBackingWindow().SetParent(host, frame);
    auto child = Plexa::View::Make<Plexa::View>(Plexa::RectF{{20, 20}, {40, 20}});
    ASSERT_TRUE(rootView->AddChild(child));
    Tamsel::DesignInterface* adapter = child->GetBackingWindow().GetDesignInterface();
    EXPECT_EQ(adapter->GetFrameRect(), (Rect{120, 159, 60, 79}));
    EXPECT_EQ(Design().HitTest({125, 65}), adapter);
    EXPECT_NE(Design().HitTest({30, 30}), adapter) << "where the tree would be at the corner";

    Click({125, 65});
    Drag({125, 65}, {135, 70});
    EXPECT_EQ(child->GetFrame(), (Plexa::RectF{{30, 25}, {40, 20}}));
    // The drag asks for 130 rows, but the parent view is 50 high and the child 20, so y stops at
    // 30.
    Drag({135, 70}, {135, 200});  // past the frame's bottom: stops at the parent view's bottom edge
    EXPECT_EQ(child->GetFrame(), (Plexa::RectF{{30, 30}, {40, 20}}));

    // A classic window inside a view of that tree moves by the drag within its view, no farther.
    child->SetFlexEnabled(false);
    auto* inner = new Window(frame, &child->GetBackingWindow(), String("inner"));
    inner->SetGeometry(5, 2, 20, 16);
    // The child now shows at (130, 70), and inner's (5, 2) within it gives (135, 72).
    EXPECT_EQ(inner->GetFrameRect(), (Rect{135, 154, 72, 87}));
    EXPECT_EQ(Design().HitTest({144, 79}), D(inner));
    Click({144, 79});
    // A step of (6, 2) puts the bottom at 19, the last row of the 20-pixel view, so the move just
    // fits.
    Drag({144, 79}, {150, 81});
    EXPECT_EQ(inner->GetRect(), (Rect{11, 30, 4, 19}));
    rootView->GetBackingWindow().SetParent(nullptr, std::optional<Frame*>(nullptr));
}

// ---- layout files ------------------------------------------------------------------------------------------

std::string Read(const std::filesystem::path& path) {
    // Binary mode keeps the line ends as they are in the file, which the search for a carriage
    // return and line feed depends on. A file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(LiveDesignGeometry, ShiftSSavesTheNearestKeyShiftAltSTheOutermost) {
    ASSERT_TRUE(D(root)->SetLayoutKey(String("Outer")));
    ASSERT_TRUE(D(a)->SetLayoutKey(String("Panels/Inner")));
    std::filesystem::create_directories(scratch.Root() / "res/UI/Layout/Panels");
    Window* inner = Make(a, "inner", {1, 10, 1, 10});
    // inner has no key of its own, so the save climbs: a's key is met first, and root's is the
    // outermost.
    Design().SelectOnly(D(inner));
    Press('S', {kShift});
    EXPECT_EQ(aid->Last(), "Saved layout to 'Panels/Inner.layout'");
    const std::filesystem::path folder = scratch.Root() / "res/UI/Layout";
    EXPECT_TRUE(std::filesystem::exists(folder / "Panels/Inner.layout"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Outer.layout"));
    Press('S', {kShift, kAlt});
    EXPECT_EQ(aid->Last(), "Saved layout to 'Outer.layout'");
    // The outer file refers to the inner one by its key; a's own key makes it a layout apart.
    const std::string outer = Read(folder / "Outer.layout");
    EXPECT_NE(outer.find("\r\n"), std::string::npos);
    EXPECT_NE(outer.find("Layout=\"Panels/Inner\""), std::string::npos);

    // A key that would leave the folder is refused at the property editor's door and never written.
    EXPECT_FALSE(D(a)->SetLayoutKey(String("../x")));
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() / "res/UI/x.layout"));
}

TEST_F(LiveDesignGeometry, ReloadRoundTripsTheSavedGeometryAndForgetsPurgedWindows) {
    ASSERT_TRUE(D(root)->SetLayoutKey(String("Main")));
    D(a)->SetDesignRole(0);  // written in full
    // Role 2: b's subtree has a file of its own, named in Main's; role 4: the box is named only.
    ASSERT_TRUE(D(b)->SetLayoutKey(String("Sub")));
    D(b)->SetDesignRole(2);
    // inner is written with b's subtree, so its position after the reload shows whether the
    // sub-layout was read.
    Window* inner = Make(b, "inner", {2, 11, 3, 12});
    D(inner)->SetDesignRole(0);
    auto* box = new Box(frame, root, String("box"), 0, 0xFF000000, Rect{150, 159, 60, 69});
    Press('S', {kShift});
    ASSERT_EQ(aid->Last(), "Saved layout to 'Main.layout'");
    EXPECT_TRUE(std::filesystem::exists(scratch.Root() / "res/UI/Layout/Sub.layout"));
    // Made after the save, so no file knows it, and marked as made at run time, so the reload
    // removes it.
    Window* made = Make(root, "made", {0, 9, 0, 9});
    D(made)->SetCreatedDynamically(true);
    Click({30, 30});
    Drag({30, 30}, {50, 30});
    Design().AddToSelection(D(made), false);
    ASSERT_EQ(a->GetRect().left, 40);
    // Each change here is aimed at one promise of the reload: inner's at the sub-layout, the box's
    // at geometry that isn't saved, b's role at what reading its own file gives back.
    inner->SetPosition(30, 3);
    box->SetPosition(170, 60);
    D(b)->SetDesignRole(3);
    Press('L', {kControl});
    EXPECT_EQ(aid->Last(), "Loaded layout from Main.layout");
    EXPECT_EQ(a->GetRect().left, 20);      // back to the saved geometry
    EXPECT_EQ(inner->GetRect().left, 2);   // from b's own file
    EXPECT_EQ(D(b)->GetDesignRole(), 2);   // reading the sub-layout gives the role back
    EXPECT_EQ(box->GetRect().left, 170);  // its geometry was never written
    EXPECT_EQ(root->GetChildren(), (std::vector<Window*>{a, b, box}));
    EXPECT_EQ(Design().UndoDepth(), 0u);

    // A layout file that does not load leaves the windows as they were.
    scratch.Put("res/UI/Layout/Main.layout", "<not a layout");
    // 33 differs from the saved 20, so a partial load would show.
    a->SetPosition(33, 20);
    Press('L', {kControl});
    EXPECT_EQ(aid->Last(), "LoadLayout failed");
    EXPECT_EQ(a->GetRect().left, 33);
}

}  // namespace
}  // namespace UI
