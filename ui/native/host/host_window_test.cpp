// Host windows over a real window tree on the headless back end: saved placement, size limits and the
// clamp, the frame's input and pixels, closing, the device drawing context, the frame snapshot, and the
// platform support the window core reaches the back end through, and the animation layer a host window gives
// its frame (EGL on Mesa's surfaceless platform).
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/kernel/wait_test_support.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/helpers/window_system.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/a11y/accessibility_server.h"
#include "ui/native/host/device_draw_context.h"
#include "ui/native/host/frame_snapshot.h"
#include "ui/native/dnd/data_types.h"
#include "ui/native/dnd/drop_target.h"
#include "ui/native/dnd/payloads.h"
#include "ui/native/host/host_window_test_support.h"
#include "ui/native/host/move_size_watch.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/menus/popup_menu.h"
#include "ui/native/menus/scripted_menu_presenter.h"
#include "ui/native/opengl/egl_headless_window.h"
#include "ui/native/opengl/layer_scene_test_support.h"
#include "ui/native/opengl/native_opengl_window.h"
#include "ui/widgets/basic/edit.h"
#include "vnbase/util/clipboard.h"

namespace UI::Native {
namespace {

using Windowing::EventType;

// A popup has no frame margins, so its window rect and its client rect are the same. Tests that
// work out client points or pixels by hand use it for that reason; those about margins take the
// default options.
constexpr HostWindowOptions kPopup{.popup = true};
// The headless screen: 1280 × 1024 less a 40-pixel panel at the bottom.
constexpr UI::Rect kWorkArea{0, 1279, 0, 983};

// Gives each test a fresh headless session, canvas and settings, and owns the host windows it
// makes. Tests act on a window either through its own methods or through the headless system,
// which plays the window manager and the user. What was posted or injected takes effect when
// Dispatch runs the loop, so a check placed before that call sees the earlier state.
class HostWindowLayerTest : public testing::Test {
protected:
    ~HostWindowLayerTest() override {
        // The windows must go while the other members still stand: a host window saves its
        // placement into settings when destroyed. The log is declared after the list and would
        // otherwise be destroyed before it, although probe windows were given its address.
        windows.clear();
    }

    // The name is also the settings key, as in "HostWindowGeometry/<name>.Geometry", so a second
    // window of the same name finds what the first one saved. The list holds pointers, so a
    // returned reference stays good when further windows are made, up to the next windows.clear().
    LayerHostWindow& Make(const char* name = "Tool Host Window", bool withSettings = true) {
        auto made = factory.CreateHostWindow(canvas.get(), name, nullptr, withSettings ? &settings : nullptr);
        windows.emplace_back(static_cast<LayerHostWindow*>(made.release()));
        return *windows.back();
    }
    void Dispatch() { session.Dispatch(); }
    // Reads back what the headless system shows for the window, not what the frame has drawn, so a
    // picture that was painted but not presented does not count. Pixel (x, y) of the client is at
    // index y * width + x.
    std::vector<uint32_t> Shown(const LayerHostWindow& w) {
        const Windowing::Rect client = system.GetGeometry(w.WindowId());
        return system.ReadPixels(w.WindowId(), {0, 0, client.width, client.height});
    }

    // Members are initialised in the order they are declared, so this call has run before the
    // session and the canvas are made.
    bool scratchRegistry = UI::Testing::FrameFixture::UseScratchRegistry();
    Testing::HeadlessHostSession session;
    // This reference and the next point into the session, which therefore has to be declared
    // before them.
    PlatformSupportFactoryHeadless& factory = session.Factory();
    Windowing::HeadlessWindowSystem& system = session.System();
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>("Test");
    MemorySettings settings;
    std::vector<std::unique_ptr<LayerHostWindow>> windows;
    std::vector<std::string> log;
};

TEST_F(HostWindowLayerTest, RestoreGeometryTakesOnlyAgreeingTextAndKeepsTheRectOnTheWorkArea) {
    // 300 × 200 at (100,100). Rects read left, right, top, bottom, whereas the saved text gives
    // left, top and then right, bottom.
    const UI::Rect defaultRect{100, 399, 100, 299};
    struct Case {
        const char* name;
        const char* saved;
        bool keepDefaultSize;
        bool keepSizeWhenClamped;
        UI::Rect expected;
    };
    // Two entries test the 32-bit edge. 10 + 2147483739 - 1 = 2147483748 agrees with its corner
    // but is past 2147483647. With the default width kept, 2147483600 + 300 - 1 = 2147483899 is
    // past it too, although the saved text itself is sound. For the far right case, 100 columns
    // ending at 1279 start at 1180.
    const Case cases[] = {
        {"corners and size agree", "[(10,20)-(109,219) 100x200]", false, false, {10, 109, 20, 219}},
        {"right edge 110 disagrees with the width", "[(10,20)-(110,219) 100x200]", false, false, defaultRect},
        {"nothing saved", nullptr, false, false, defaultRect},
        {"a number past 2^31", "[(10,20)-(2147483748,219) 2147483739x200]", false, false, defaultRect},
        {"keep default size: the default size would reach past 2^31", "[(2147483600,20)-(2147483609,29) 10x10]",
         true, false, defaultRect},
        {"the far left of the plane: moved in", "[(-2147483648,-2147483648)-(-2147483549,-2147483549) 100x100]",
         false, false, {0, 99, 0, 99}},
        {"keep size when clamped, far right", "[(2147483548,0)-(2147483647,99) 100x100]", false, true,
         {1180, 1279, 0, 99}},
        {"not a rect", "[(10,20)-(109,219) 100x", false, false, defaultRect},
        {"keep default size: only the position",
         "[(10,20)-(109,219) 100x200]",
         true,
         false,
         {10, 309, 20, 219}},
        {"larger than the work area: shrunk and moved in", "[(-50,-10)-(1449,1189) 1500x1200]", false, false,
         kWorkArea},
        {"keep size when clamped: only moved",
         "[(-50,-10)-(1449,1189) 1500x1200]",
         false,
         true,
         {0, 1499, 0, 1199}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window of the round before saved its rect when it was destroyed, under the same
        // name. Without this the "nothing saved" case would restore that rect.
        settings.strings.clear();
        if (c.saved) settings.strings["HostWindowGeometry/Tool Host Window.Geometry"] = c.saved;
        LayerHostWindow& w = Make();
        // The flag has to be set before RestoreGeometry, which places the window and clamps it in
        // the same call.
        w.keepSizeWhenClamped = c.keepSizeWhenClamped;
        w.RestoreGeometry(nullptr, "Tool", defaultRect, DefaultHostWindowOptions(), c.keepDefaultSize);
        EXPECT_EQ(w.GetGeometry(), c.expected);
        // This holds for the cases that fell back to the default rect too: being restored means
        // that the restore ran, not that a saved text was found.
        EXPECT_TRUE(w.IsGeometryRestored());
        // The frame takes the client area inside the window's frame margins.
        const UI::Rect client =
            Platform().WindowToClientRect(c.expected, false, DefaultHostWindowOptions(), "");
        EXPECT_EQ(w.GetFrame()->GetFrameRect(),
                  (UI::Rect::FromXYWH(0, 0, UI::Width(client), UI::Height(client))));
        // Destroys this round's window now, while its settings still belong to this case.
        windows.clear();
    }
}

TEST_F(HostWindowLayerTest, ClosingSavesThePlacementOnlyOfARestoredWindow) {
    {
        LayerHostWindow& w = Make();
        // Open places the window at a rect of the program's choosing, without going through
        // RestoreGeometry.
        w.Open(nullptr, nullptr, "Tool", {10, 109, 20, 219}, true, DefaultHostWindowOptions(), true);
        w.Destroy();
        // Never restored: the placement is not the user's, only the full-screen state is written.
        EXPECT_TRUE(settings.strings.empty());
        EXPECT_EQ(settings.bools,
                  (std::map<std::string, bool>{{"HostWindowGeometry/Tool Host Window.FullScreen", false}}));
    }
    // The first window wrote its full-screen state here, and the second is to start without it.
    settings.bools.clear();
    {
        LayerHostWindow& w = Make();
        w.RestoreGeometry(nullptr, "Tool", {10, 109, 20, 219}, DefaultHostWindowOptions(), false);
        w.Show(true);
        // The arguments are x, y, width and height, so the rect to be saved is 30 + 300 - 1 = 329
        // on the right and 40 + 200 - 1 = 239 at the bottom.
        w.SetGeometry(30, 40, 300, 200);
        w.SetMaximized(true);
        // The window manager maximizes: the window grows, the rect to restore stays.
        system.SetGeometry(w.WindowId(), {0, 0, 1280, 984});
        Dispatch();
        // The system was given the client's width of 1280; the host window's geometry includes a
        // sizing border on either side.
        EXPECT_EQ(UI::Width(w.GetGeometry()), 1280 + 2 * Windowing::kSizingBorder);
        // The request is posted, so the native window is still there until the loop has run. The
        // LayerHostWindow object outlives it in the list, which is why it can be asked for its
        // native window afterwards.
        w.RequestClose();
        Dispatch();
        EXPECT_EQ(w.GetNativeWindow(), nullptr);
        EXPECT_EQ(settings.strings["HostWindowGeometry/Tool Host Window.Geometry"],
                  "[(30,40)-(329,239) 300x200]");
        EXPECT_TRUE(settings.bools["HostWindowGeometry/Tool Host Window.Maximized"]);
    }
    // The default rect passed here differs from the saved one, so the result shows which of the
    // two was used. The saved rect is the one from before maximizing, and the maximized state is
    // restored beside it.
    LayerHostWindow& again = Make();
    again.RestoreGeometry(nullptr, "Tool", {10, 109, 20, 219}, DefaultHostWindowOptions(), false);
    again.Show(true);
    EXPECT_EQ(again.GetGeometry(), (UI::Rect{30, 329, 40, 239}));
    EXPECT_TRUE(again.IsMaximized());
    EXPECT_TRUE(system.IsMaximized(again.WindowId()));
}

TEST_F(HostWindowLayerTest, OpenClampsOnlyTopLevelWindowsToTheWorkArea) {
    LayerHostWindow& top = Make("Top");
    // The rect is 300 × 100 and overhangs the work area at the right and the bottom. Moved in at
    // the same size, it ends at 1279 and 983, so it starts at 1279 - 299 = 980 and 983 - 99 = 884.
    top.Open(nullptr, nullptr, "top", {1200, 1499, 950, 1049}, false, kPopup, true);
    EXPECT_EQ(top.GetGeometry(), (UI::Rect{980, 1279, 884, 983}));

    LayerHostWindow& parent = Make("Parent");
    parent.Open(nullptr, nullptr, "parent", {0, 99, 0, 99}, true, kPopup, false);
    // The child gets the same rect and the same request to clamp as the top-level window above;
    // having a parent is the difference under test.
    LayerHostWindow& child = Make("Child");
    // In parent coordinates: the screen's work area says nothing about where a child may go.
    child.Open(nullptr, parent.GetNativeWindow(), "child", {1200, 1499, 950, 1049}, true, kPopup, true);
    EXPECT_EQ(child.GetGeometry(), (UI::Rect{1200, 1499, 950, 1049}));
}

TEST_F(HostWindowLayerTest, SizeLimitsReachTheWindowManagerAndAreEnforced) {
    LayerHostWindow& w = Make();
    w.Open(nullptr, nullptr, "limits", {100, 499, 100, 399}, true, kPopup, false);
    // A limit left as nullopt has to reach the window manager as unset and not as zero, which the
    // check of minWidth covers.
    w.SetSizeLimits(std::nullopt, std::nullopt, 200, std::nullopt);  // a maximum width alone
    EXPECT_EQ(system.SizeLimitsOf(w.WindowId()).maxWidth, 200);
    EXPECT_FALSE(system.SizeLimitsOf(w.WindowId()).minWidth);
    // Setting a limit does not resize the window; this call does. The 400 columns shrink to 200
    // with the left edge held, so right becomes 100 + 200 - 1 = 299.
    w.EnforceSizeLimits();
    EXPECT_EQ(w.GetGeometry(), (UI::Rect{100, 299, 100, 399}));
    EXPECT_EQ(w.GetFrame()->GetFrameRect(), (UI::Rect{0, 199, 0, 299}));

    w.SetMinimumSize({250, 350});
    EXPECT_EQ(system.SizeLimitsOf(w.WindowId()).minHeight, 350);
    w.EnforceSizeLimits();  // the width meets both limits: the minimum wins over the maximum
    // Read as left, right, top, bottom, this is 299 - 100 + 1 = 200 wide and 449 - 100 + 1 = 350
    // high: the expected width is that of the maximum, the expected height that of the minimum.
    EXPECT_EQ(w.GetGeometry(), (UI::Rect{100, 299, 100, 449}));

    // With a frame around the client: the limit is the client's, the window keeps its left and top.
    LayerHostWindow& framed = Make("Framed");
    framed.Open(nullptr, nullptr, "framed", {100, 499, 100, 399}, true, DefaultHostWindowOptions(), false);
    framed.SetSizeLimits(std::nullopt, std::nullopt, 200, std::nullopt);
    framed.EnforceSizeLimits();
    EXPECT_EQ(UI::Width(framed.GetFrame()->GetFrameRect()), 200);
    EXPECT_EQ(UI::Height(framed.GetFrame()->GetFrameRect()), UI::Height(framed.GetClientRect()));
    EXPECT_EQ(framed.GetGeometry().left, 100);
    EXPECT_EQ(framed.GetGeometry().top, 100);
    // The client takes the whole limit of 200, and the two sizing borders come on top of it.
    EXPECT_EQ(UI::Width(framed.GetGeometry()), 200 + 2 * Windowing::kSizingBorder);

    // A restored rect is brought within the limits before the window is made.
    LayerHostWindow& restored = Make("Restored");
    // Nothing is saved under this name, so the 100 × 200 default rect is what meets the limits:
    // the width grows to 300, giving 10 + 300 - 1 = 309, while the height of 200 is already above
    // 50.
    restored.SetMinimumSize({300, 50});
    restored.RestoreGeometry(nullptr, "Tool", {10, 109, 20, 219}, kPopup, false);
    EXPECT_EQ(restored.GetGeometry(), (UI::Rect{10, 309, 20, 219}));
}

TEST_F(HostWindowLayerTest, WindowManagerOptionsFollowTheHostWindowBeforeAndAfterItIsMade) {
    LayerHostWindow& w = Make("Options");
    HostWindowOptions options = DefaultHostWindowOptions();
    options.alwaysOnTop = true;
    w.Open(nullptr, nullptr, "options", {100, 499, 100, 399}, true, options, false);
    auto params = system.ParamsOf(w.WindowId());
    ASSERT_TRUE(params);
    // The class carries the canvas's name, "Test", and its version.
    EXPECT_EQ(params->windowClass, "Vn_Test_v1_X11Window");
    EXPECT_TRUE(params->alwaysOnTop);
    struct Step { const char* name; bool onTop, resizable; };
    // The steps change one flag, then both, then the other one, so a setter that also disturbed
    // its neighbour's flag would show.
    for (const Step step : {Step{"taken off the top", false, true}, Step{"back on top, fixed size", true, false},
                            Step{"resizable again", true, true}}) {
        SCOPED_TRACE(step.name);
        w.SetAlwaysOnTop(step.onTop);
        w.SetResizable(step.resizable);
        params = system.ParamsOf(w.WindowId());
        EXPECT_EQ(params->alwaysOnTop, step.onTop);
        EXPECT_EQ(params->style.resizable, step.resizable);
        EXPECT_EQ(w.GetOptions().alwaysOnTop, step.onTop);
    }
    // A child window has no class and never stays on top: the window manager never sees it.
    LayerHostWindow& child = Make("Child");
    // The child is given the same options, with alwaysOnTop still true, so the false below comes
    // from its being a child.
    child.Open(nullptr, w.GetNativeWindow(), "child", {0, 99, 0, 99}, true, options, false);
    EXPECT_EQ(system.ParamsOf(child.WindowId())->windowClass, "");
    EXPECT_FALSE(system.ParamsOf(child.WindowId())->alwaysOnTop);
}

TEST_F(HostWindowLayerTest, AMoveOrSizeEndsOnceAfterAQuietPeriodOnTheLoopsClock) {
    LayerHostWindow& w = Make("Moved");
    w.Open(nullptr, nullptr, "moved", {100, 499, 100, 399}, true, DefaultHostWindowOptions(), false);
    Dispatch();
    int ended = 0;
    w.moveSizeEndedSignal.Connect(w, [&] { ++ended; });
    auto& clock = system.Clock();
    // The window manager drags the window: three steps 100 ms apart.
    const Windowing::Rect start = system.GetGeometry(w.WindowId());
    // Each step moves the window by 10 and widens it by 1. The clock then advances by 100 ms, too
    // short for a quiet period, so a new step arrives before the move counts as ended.
    for (int step = 1; step <= 3; ++step) {
        system.SetGeometry(w.WindowId(), {start.x + 10 * step, start.y, start.width + step, start.height});
        Dispatch();
        clock.Advance(100);
        Dispatch();
    }
    EXPECT_EQ(ended, 0);
    // The loop already advanced 100 ms after the last step. With kQuietMs - 101 more, the window
    // has been still for kQuietMs - 1, one millisecond short; the next advance completes the
    // period.
    clock.Advance(MoveSizeWatch::kQuietMs - 101);
    Dispatch();
    EXPECT_EQ(ended, 0);
    clock.Advance(1);
    Dispatch();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(w.GetGeometry().left, start.x + 30 - Windowing::kSizingBorder);  // the placement followed
    // Ten further quiet periods show that the end is signalled once per move and does not repeat.
    clock.Advance(10 * MoveSizeWatch::kQuietMs);
    Dispatch();
    EXPECT_EQ(ended, 1);
    // The window's own placement is no move of the user's.
    w.SetGeometry(300, 300, 400, 300);
    Dispatch();
    clock.Advance(10 * MoveSizeWatch::kQuietMs);
    Dispatch();
    EXPECT_EQ(ended, 1);
}

TEST_F(HostWindowLayerTest, TheDropTargetTakesTheFramesTypesAndFilesAndSignalsThroughTheWindow) {
    LayerHostWindow& w = Make("Drops");
    w.Open(nullptr, nullptr, "drops", {100, 499, 100, 399}, true, kPopup, false);
    EXPECT_TRUE(w.GetDropTarget()->GetAcceptedTypes().empty());
    UI::Window well(w.GetFrame(), nullptr, "Well");
    well.SetGeometry(0, 0, 50, 50);
    well.dropTypes = {"Preset"};
    // The probe's types were set directly on the window, so the frame has to be told before it
    // passes them on to the host.
    w.GetFrame()->UpdateDropTypes(&well);  // the frame hands the host its windows' types
    EXPECT_EQ(w.GetDropTarget()->GetAcceptedTypes(), std::set<String>{"Preset"});
    w.EnableFileDrop();
    EXPECT_EQ(w.GetDropTarget()->GetAcceptedTypes(), (std::set<String>{"FilePaths", "Preset"}));

    std::vector<std::vector<String>> dropped;
    std::vector<UI::Point> moved;
    int left = 0;
    w.droppedSignal.Connect(w, [&](const std::vector<String>& paths) { dropped.push_back(paths); });
    w.dragOverSignal.Connect(w, [&](const UI::Point& p) { moved.push_back(p); });
    w.dragLeftSignal.Connect(w, [&] { ++left; });
    auto files = std::make_shared<DataObject>();
    // The blank in the path checks that it arrives as one entry and is not split into two.
    files->Put(kFileListFormat, EncodeFileList(String("/tmp/a b.wav")));
    HostWindowDropTarget& target = *w.GetDropTarget();
    // The effect goes in as what the source allows and comes back as what the target chose, so it
    // is set again before the next call.
    uint32_t effect = DragInfo::kCopy;
    ASSERT_EQ(target.DragEnter(files, 0, {300, 300}, &effect), kOk);
    effect = DragInfo::kCopy;
    ASSERT_EQ(target.DragOver(0, {310, 320}, &effect), kOk);
    EXPECT_EQ(effect, DragInfo::kCopy);
    // The popup's client starts at (100,100), so screen point (310,320) becomes (210,220). The
    // single entry also shows that DragEnter by itself signals no move.
    EXPECT_EQ(moved, (std::vector<UI::Point>{{210, 220}}));  // client points
    ASSERT_EQ(target.Drop(files, 0, {310, 320}, &effect), kOk);
    EXPECT_EQ(dropped, (std::vector<std::vector<String>>{{String("/tmp/a b.wav")}}));
    // A second drag is begun for DragLeave to end. The count of 1 after it shows that the drop
    // before did not signal a leave as well.
    ASSERT_EQ(target.DragEnter(files, 0, {300, 300}, &effect), kOk);
    ASSERT_EQ(target.DragLeave(), kOk);
    EXPECT_EQ(left, 1);
}

TEST_F(HostWindowLayerTest, TheWindowTreeGetsInputAndItsPixelsReachTheWindow) {
    LayerHostWindow& w = Make();
    UI::Frame& frame = *w.GetFrame();
    frame.paintEnabled = true;
    // The probe writes the events it gets to the log, with the point relative to itself, and fills
    // its rect with its colour.
    auto* panel = new UI::Testing::ProbeWindow(&frame, nullptr, "panel", &log);
    panel->SetGeometry(2, 1, 3, 2);
    panel->color = 0x00FF00;
    frame.backgroundColor = 0xFF102030;
    w.Open(nullptr, nullptr, "tree", {10, 15, 20, 23}, true, kPopup, false);  // a 6 × 4 client
    ASSERT_EQ(frame.GetFrameRect(), (UI::Rect{0, 5, 0, 3}));
    Dispatch();  // the update the attached frame asked for
    // Opening and the first paint may already have left entries; the checks below want those of
    // the injected input alone.
    log.clear();

    // Worked by hand: the background everywhere, the panel's green at x 2..4, y 1..2.
    const uint32_t b = 0xFF102030, g = 0xFF00FF00;
    const std::vector<uint32_t> expected = {
        b, b, b, b, b, b,  //
        b, b, g, g, g, b,  //
        b, b, g, g, g, b,  //
        b, b, b, b, b, b,
    };
    EXPECT_EQ(Shown(w), expected);

    // The panel starts at (2,1), so client point (3,2) is logged as 1,1.
    system.InjectMouse(w.WindowId(), EventType::LButtonDown, {3, 2});
    system.InjectMouse(w.WindowId(), EventType::LButtonDown, {0, 0});  // the background takes nothing
    Dispatch();
    EXPECT_EQ(log, (std::vector<std::string>{"panel:MouseDown@1,1"}));

    // A native paint shows again what was drawn, without drawing.
    panel->color = 0x0000FF;
    Windowing::Event paint;
    paint.type = EventType::Paint;
    paint.window = w.WindowId();
    paint.rect = {0, 0, 6, 4};
    factory.Dispatcher().Dispatch(paint);
    EXPECT_EQ(Shown(w), expected);

    // The pointer is set in screen coordinates, hence the conversion of the client point.
    system.SetPointer(system.ClientToScreen(w.WindowId(), {1, 1}));
    EXPECT_TRUE(w.IsMouseOver());
    system.SetPointer({600, 600});
    EXPECT_FALSE(w.IsMouseOver());

    // The window opened with the pointer elsewhere: hover starts with the first move and comes back after a leave.
    panel->wantsAllMouseMoves = true;
    // The panel has to ask for mouse moves, or the log would lack the MouseMove entries that
    // follow the two Enters.
    log.clear();
    system.InjectMouse(w.WindowId(), EventType::MouseMove, {3, 2});
    Dispatch();
    Windowing::Event leave;
    leave.type = EventType::MouseLeave;
    leave.window = w.WindowId();
    factory.Dispatcher().Dispatch(leave);
    system.InjectMouse(w.WindowId(), EventType::MouseMove, {4, 1});
    Dispatch();
    for (std::string& line : log) line = line.substr(0, line.find('@'));  // the leave point is the real pointer's
    EXPECT_EQ(log, (std::vector<std::string>{"panel:Enter", "panel:MouseMove", "panel:Leave", "panel:Enter",
                                             "panel:MouseMove"}));
}

// Opens a window in each animation mode and checks which layer comes out. The last case asks for
// acceleration but sets the switch that refuses software OpenGL; the child window then cannot be
// made and the software layer takes its place.
TEST_F(HostWindowLayerTest, TheAnimationModeChoosesTheLayerTheFrameGets) {
    struct Case {
        const char* name;
        AnimationMode mode;
        bool refuseSoftware;
        bool layer;
        bool accelerated;
    };
    const Case cases[] = {
        {"off: no layer", AnimationMode::Off, false, false, false},
        {"software only", AnimationMode::Software, false, true, false},
        {"accelerated over an EGL child", AnimationMode::Accelerated, false, true, true},
        {"accelerated, llvmpipe refused: the software layer", AnimationMode::Accelerated, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are shared by the rounds, so the refusal of one case must not carry over to
        // the next.
        settings.bools.clear();
        if (c.refuseSoftware) settings.bools["RefuseSoftwareOpenGL"] = true;
        LayerHostWindow& w = Make();
        // The mode is chosen before Open because the layer is made together with the native
        // window.
        w.SetAnimationMode(c.mode);
        EXPECT_EQ(w.GetAnimationLayer(), nullptr) << "nothing before the native window";
        w.Open(nullptr, nullptr, "layer", {0, 127, 0, 95}, true, kPopup, false);
        Flarion::FlarionInterface* layer = w.GetAnimationLayer();
        ASSERT_EQ(layer != nullptr, c.layer);
        // The host and its frame must hold the same layer, since the frame hands its pictures to
        // the one it was given.
        EXPECT_EQ(w.GetFrame()->GetAnimationLayer(), layer);
        EXPECT_EQ(w.GetAnimationChild() != nullptr, c.accelerated);
        if (layer != nullptr) {
            EXPECT_EQ(layer->IsAccelerated(), c.accelerated);
            if (!c.accelerated) {
                EXPECT_EQ(layer->GetFrameRate(), 30.0f);
            }
        }
        w.Destroy();
        // Destroy takes the layer and the child with the native window, while the host window
        // object itself stays usable for these questions.
        EXPECT_EQ(w.GetAnimationLayer(), nullptr);
        EXPECT_EQ(w.GetAnimationChild(), nullptr);
        windows.clear();
    }
}

TEST_F(HostWindowLayerTest, TheAcceleratedLayerShowsTheFramesPictureAndStopsBeforeTheWindowGoes) {
    LayerHostWindow& w = Make();
    UI::Frame& frame = *w.GetFrame();
    frame.paintEnabled = true;
    // The panel covers x 30..79 and y 20..59. The pixel looked at below, index 40 * 128 + 50, is
    // (50,40) and lies inside it.
    auto* panel = new UI::Testing::ProbeWindow(&frame, nullptr, "panel", &log);
    panel->SetGeometry(30, 20, 50, 40);
    panel->color = 0x00C000;
    frame.backgroundColor = 0xFF102030;
    w.SetAnimationMode(AnimationMode::Accelerated);
    w.Open(nullptr, nullptr, "layer", {0, 127, 0, 95}, true, kPopup, false);
    auto* child = dynamic_cast<Flarion::EglHeadlessWindow*>(w.GetAnimationChild());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetSize(), (UI::Size{128, 96})) << "it covers the client area";

    Dispatch();  // the first paint hands the layer the frame's whole picture
    // The picture in the native window serves as the reference that the OpenGL child's output is
    // compared with. The two asserts on single pixels make sure that it is not just blank.
    const std::vector<uint32_t> painted = Shown(w);
    ASSERT_EQ(painted.size(), 128u * 96u);
    ASSERT_EQ(painted[0] & 0xFFFFFFu, 0x102030u);
    ASSERT_EQ(painted[40 * 128 + 50] & 0xFFFFFFu, 0x00C000u);
    std::vector<uint32_t> shown;
    // The render thread runs on its own, so an early frame may predate the picture. Frames are
    // captured until one matches, 50 at most; a difference of 1 in a channel is accepted as
    // rounding.
    for (int i = 0; i < 50 && MaxChannelDifference(shown, painted) > 1; ++i)
        shown = child->CaptureFrame(0, ::Testing::kGenerousWaitMs);
    EXPECT_LE(MaxChannelDifference(shown, painted), 1);
    // With VN_PNG_DIR set, the captured frame is also written there as a picture to look at; the
    // test's result does not depend on it.
    if (const char* folder = std::getenv("VN_PNG_DIR")) {
        Flarion::Testing::WritePng(shown, 128, 96, folder, "host_window_layer_frame_egl");
    }
    {
        // Overlays over a background of the layer's own, composed on the render thread.
        Flarion::Testing::LayerScene scene(*w.GetAnimationLayer(), {128, 96});
        scene.ExpectShown(child->CaptureFrame(1, ::Testing::kGenerousWaitMs), "host_window_layer_scene_egl");
    }

    // Torn down while the render thread draws: the frame in progress ends, the thread with it, then the
    // context goes; no frame follows.
    ASSERT_GT(child->FrameCount(), 0u);
    w.Destroy();
    const uint64_t frames = child->FrameCount();
    // A render thread that had survived Destroy would have time to draw in this pause, and the
    // count would move.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(child->FrameCount(), frames);
}

TEST_F(HostWindowLayerTest, TheSoftwareLayerBlendsItsOverlaysIntoThePictureTheWindowShows) {
    LayerHostWindow& w = Make();
    UI::Frame& frame = *w.GetFrame();
    frame.paintEnabled = true;
    frame.backgroundColor = 0xFF102030;
    w.SetAnimationMode(AnimationMode::Software);
    w.Open(nullptr, nullptr, "fallback", {0, 15, 0, 11}, true, kPopup, false);  // a 16 × 12 client
    Dispatch();
    Flarion::FlarionInterface* layer = w.GetAnimationLayer();
    ASSERT_NE(layer, nullptr);
    auto overlay = layer->CreateOverlay();
    // The buffer is 4 × 3 and fully opaque, placed at (5,6): it covers x 5 to 5 + 4 - 1 = 8 and y
    // 6 to 6 + 3 - 1 = 8.
    overlay->Update({Flarion::Testing::MakeBuffer(4, 3, [](int32_t, int32_t) { return 0xFF00C000u; }),
                     Flarion::FlarionInterface::Position{5.0f, 6.0f}, {}, {}, {}});
    // An update alone shows nothing; the next picture the frame paints gets the overlay blended over it
    // before the window shows it.
    const auto at = [&](int32_t x, int32_t y) { return Shown(w)[static_cast<size_t>(y) * 16 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(5, 6), 0x102030u);
    // The whole client is invalidated so that the check below can tell the overlay's edges from
    // the background on all sides.
    frame.Invalidate(nullptr, {0, 15, 0, 11}, true);
    Dispatch();
    // Worked by hand: green at x 5..8, y 6..8, the background elsewhere.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool inside = x >= 5 && x <= 8 && y >= 6 && y <= 8;
            EXPECT_EQ(at(x, y), inside ? 0x00C000u : 0x102030u) << x << "," << y;
        }
    // The overlay came from the layer, and is let go before Destroy takes the layer down.
    overlay.reset();
    w.Destroy();
}

TEST_F(HostWindowLayerTest, AnOpenGLWindowFollowsItsAncestorAndItsContextGoesBeforeTheNativeWindow) {
    LayerHostWindow& w = Make();
    UI::Frame& frame = *w.GetFrame();
    frame.paintEnabled = true;
    auto* root = new UI::Testing::ProbeWindow(&frame, nullptr, "root", &log);
    root->SetGeometry(0, 0, 128, 96);
    root->color = 0x204060;
    std::vector<std::string> glLog;
    auto* gl = new GLProbe(&frame, &glLog);
    // The OpenGL window sits below root in the tree, so what happens to root has to be passed on
    // to a child window that the system knows nothing of as part of that tree.
    gl->SetParent(root);
    gl->SetGeometry(20, 10, 60, 40);
    w.Open(nullptr, nullptr, "gl", {0, 127, 0, 95}, true, kPopup, false);
    Dispatch();  // the paint sets the child window up
    auto* child = dynamic_cast<Flarion::EglHeadlessWindow*>(gl->GetChildWindow());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(glLog.front(), "init");

    EXPECT_TRUE(child->IsShown());
    // Root is hidden, not the OpenGL window itself; its child window must still disappear, or it
    // would stay on screen over the hidden parent.
    root->Hide();
    EXPECT_FALSE(child->IsShown());
    root->Show();
    EXPECT_TRUE(child->IsShown());
    glLog.clear();
    root->SetPosition(7, 3);
    // The probe's own offset (20,10) is relative to root, so with root at (7,3) the child window
    // goes to (27,13).
    EXPECT_EQ(child->GetPosition(), (UI::Point{27, 13}));
    // The size has not changed: following an ancestor's move arrives at the probe as a resize too,
    // and as a single one.
    EXPECT_EQ(glLog, (std::vector<std::string>{"resize"}));

    glLog.clear();
    w.Destroy();
    // The shutdown is reported once. The UI window outlives the native one and is left without a
    // child window, as the next two checks show.
    EXPECT_EQ(glLog, (std::vector<std::string>{"shutdown"}));
    EXPECT_FALSE(gl->IsCreated());
    EXPECT_EQ(gl->GetChildWindow(), nullptr);
}

TEST_F(HostWindowLayerTest, WindowsDisabledUnderAModalBoxTakeNoInput) {
    LayerHostWindow& editor = Make("Editor");
    auto* target = new UI::Testing::ProbeWindow(editor.GetFrame(), nullptr, "target", &log);
    target->SetGeometry(0, 0, 10, 10);
    editor.Open(nullptr, nullptr, "editor", {0, 9, 0, 9}, true, kPopup, false);
    LayerHostWindow& box = Make("Box");
    // The box lies beside the editor and does not cover it, so a press on the editor is lost
    // through the disabling and not through stacking.
    box.Open(nullptr, nullptr, "box", {50, 59, 0, 9}, true, kPopup, false);
    Dispatch();
    log.clear();
    {
        // The disabling lasts as long as this object. It spares the window passed in, here the
        // box, and ends with the closing brace.
        UI::ModalWindowDisabler modal(box.GetNativeWindow());
        EXPECT_FALSE(factory.IsWindowEnabled(editor.GetNativeWindow()));
        EXPECT_TRUE(factory.IsWindowEnabled(box.GetNativeWindow()));
        system.InjectMouse(editor.WindowId(), EventType::LButtonDown, {1, 1});
        Dispatch();
        EXPECT_TRUE(log.empty());
    }
    system.InjectMouse(editor.WindowId(), EventType::LButtonDown, {1, 1});
    Dispatch();
    // The press made while the box was up is not in the log even now: it was dropped and not held
    // back for later.
    EXPECT_EQ(log, (std::vector<std::string>{"target:MouseDown@1,1"}));
}

TEST_F(HostWindowLayerTest, AYesNoQuestionPreselectsNoAndSaysYesOnlyForYes) {
    struct Case {
        const char* name;
        std::optional<Windowing::MessageBoxAnswer> answer;
        bool expected;
    };
    const Case cases[] = {
        {"Yes", Windowing::MessageBoxAnswer::Yes, true},
        {"No", Windowing::MessageBoxAnswer::No, false},
        {"closed without an answer", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is queued beforehand because AskYesNo returns with it. With nothing queued,
        // the box counts as closed without an answer, which has to mean no.
        if (c.answer) system.QueueMessageBoxAnswer(*c.answer);
        EXPECT_EQ(UI::AskYesNo(nullptr, "Save Screenshot", "x.png already exists.\nDo you want to replace it?"),
                  c.expected);
        ASSERT_FALSE(system.ShownMessageBoxes().empty());
        EXPECT_EQ(system.ShownMessageBoxes().back().buttons, Windowing::MessageBoxButtons::YesNoDefaultNo);
        EXPECT_EQ(system.ShownMessageBoxes().back().title, "Save Screenshot");
    }
}

TEST_F(HostWindowLayerTest, StackingActivationAndTitle) {
    LayerHostWindow& back = Make("Back");
    // Opened hidden, at the same rect as the next window, so BringToFront has to show it as well
    // as raise it.
    back.Open(nullptr, nullptr, "back", {0, 99, 0, 99}, false, DefaultHostWindowOptions(), false);
    LayerHostWindow& front = Make("Front");
    front.Open(nullptr, nullptr, "front", {0, 99, 0, 99}, true, DefaultHostWindowOptions(), false);
    // Both windows have the same rect, so this point lies in either one and WindowFromPoint tells
    // which is on top.
    const UI::Point inside{front.GetClientScreenOrigin().x + 5, front.GetClientScreenOrigin().y + 5};
    EXPECT_EQ(factory.WindowFromPoint(inside), front.GetNativeWindow());
    EXPECT_FALSE(back.IsVisible());

    back.BringToFront(true, true);  // shown, raised and active
    EXPECT_TRUE(back.IsVisible());
    EXPECT_TRUE(back.IsActive());
    EXPECT_FALSE(front.IsActive());
    EXPECT_EQ(factory.WindowFromPoint(inside), back.GetNativeWindow());
    // With both flags false this changes the stacking alone.
    back.SendToBack(false, false);
    EXPECT_EQ(factory.WindowFromPoint(inside), front.GetNativeWindow());

    front.Minimize();
    EXPECT_TRUE(system.IsMinimized(front.WindowId()));
    front.SetTitle("Palette", true);
    // The second argument marks the text as modified, which adds the asterisk; GetTitle returns it
    // as shown.
    EXPECT_EQ(front.GetTitle(), "Palette*");
    front.SetTitle("");
    // An empty title reads back as a null string, not as an empty one.
    EXPECT_TRUE(front.GetTitle().IsNull());
}

TEST_F(HostWindowLayerTest, CloseRequestsPostOnceAndAVetoKeepsTheWindowOpen) {
    LayerHostWindow& w = Make();
    w.Open(nullptr, nullptr, "close", {10, 109, 20, 119}, true, kPopup, false);
    struct Receiver : Trackable {
    } receiver;
    int asked = 0, closings = 0, destroyed = 0;
    bool veto = true;
    w.closeRequestedSignal.Connect(receiver, [&] {
        ++asked;
        // The handler decides by setting closeCancelled during the signal; the window reads it
        // once the handler has returned.
        w.closeCancelled = veto;
    });
    w.closingSignal.Connect(receiver, [&](HostWindowBase*) { ++closings; });
    w.destroyedSignal.Connect(receiver, [&](HostWindowBase*) { ++destroyed; });

    w.RequestClose();
    // The second request comes before the loop has run, so it joins the one already pending and
    // the handler is asked once.
    w.RequestClose();
    Dispatch();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(w.GetNativeWindow(), nullptr);

    w.SetIgnoreClose(true);
    // InjectClose stands for the window manager's close and RequestClose for the program's own;
    // ignoring has to stop both before the handler is asked.
    system.InjectClose(w.WindowId());
    w.RequestClose();
    Dispatch();
    EXPECT_EQ(asked, 1);  // both swallowed
    w.SetIgnoreClose(false);

    veto = false;
    w.RequestClose();  // the veto ended the last request: this one posts again
    Dispatch();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(w.GetNativeWindow(), nullptr);
    // The frame lives on with its host object but must let go of the native window that no longer
    // exists.
    EXPECT_EQ(w.GetFrame()->GetNativeWindow(), nullptr);
}

TEST_F(HostWindowLayerTest, DeviceContextShowsEverythingAfterANewBufferThenOnlyDirtyRects) {
    LayerHostWindow& w = Make();
    w.Open(nullptr, nullptr, "device", {0, 3, 0, 2}, true, kPopup, false);
    DeviceDrawContext dc("device", system, w.WindowId());
    // Each call fills the whole buffer with one colour and presents just the given rects, so the
    // pixels that change in the window are those that were sent out.
    const auto paint = [&](UI::Size size, uint32_t colour, std::vector<UI::Rect> dirty) {
        dc.SetSize(size, 1.0f);
        dc.FillRect(Rect::FromXYWH(0, 0, size.width, size.height), 1, colour, 255);
        dc.Present(dirty, nullptr, nullptr);
    };
    const uint32_t r = 0xFFFF0000, b = 0xFF0000FF, g = 0xFF00FF00;
    // One pixel is named dirty, yet all twelve turn red: after a new buffer the dirty list is not
    // relied on.
    paint({4, 3}, 0xFF0000, {{0, 0, 0, 0}});  // a new buffer: all of it goes out
    EXPECT_EQ(Shown(w), std::vector<uint32_t>(12, r));
    // {1, 1, 0, 0} is the single pixel in column 1 of row 0, so index 1 turns blue and nothing
    // else does.
    paint({4, 3}, 0x0000FF, {{1, 1, 0, 0}, {-10, -5, -10, -5}});  // the second rect lies outside: ignored
    EXPECT_EQ(Shown(w), (std::vector<uint32_t>{r, b, r, r, r, r, r, r, r, r, r, r}));
    paint({4, 3}, 0x00FF00, {});  // nothing dirty: nothing shown
    EXPECT_EQ(Shown(w)[1], b);
    const int presents = system.PresentCount(w.WindowId());
    paint({3, 3}, 0x00FF00, {{2, 2, 2, 2}});  // reallocated for the new size
    EXPECT_EQ(system.PresentCount(w.WindowId()), presents + 1);
    // The new 3 × 3 buffer goes out whole in one present, though only (2,2) was dirty. It also
    // covers the blue pixel; the window's fourth column lies outside it and keeps the red from
    // before.
    EXPECT_EQ(Shown(w), (std::vector<uint32_t>{g, g, g, r, g, g, g, r, g, g, g, r}));
}

TEST_F(HostWindowLayerTest, FrameSnapshotGoesToTheClipboardBottomRowFirst) {
    LayerHostWindow& w = Make();
    UI::Frame& frame = *w.GetFrame();
    frame.paintEnabled = true;
    frame.backgroundColor = 0xFF0000FF;
    auto* bottom = new UI::Testing::ProbeWindow(&frame, nullptr, "bottom", nullptr);
    // This probe is the whole of row 1 and the next one is the pixel (2,0), so the two rows differ
    // and swapped rows would be noticed.
    bottom->SetGeometry(0, 1, 3, 1);
    bottom->color = 0x00FF00;
    auto* corner = new UI::Testing::ProbeWindow(&frame, nullptr, "corner", nullptr);
    corner->SetGeometry(2, 0, 1, 1);
    corner->color = 0xFF0000;
    w.Open(nullptr, nullptr, "snapshot", {0, 2, 0, 1}, true, kPopup, false);  // 3 × 2
    Dispatch();

    // Something in another format is put there first, so the bitmap read below must come from the
    // snapshot.
    Util::Clipboard::SetData(nullptr, 1, std::vector<uint8_t>{'x'}, String());
    CopyFrameSnapshotToClipboard(frame);
    const std::vector<uint8_t> block = Util::Clipboard::GetData(nullptr, kClipboardFormatDib, 1000);
    ASSERT_EQ(block.size(), 40u + 24u);
    const std::vector<uint8_t> rows(block.begin() + 40, block.end());
    // B, G, R, A: the bottom row (green) first, then the top row (blue, blue, red); every pixel opaque.
    EXPECT_EQ(rows, (std::vector<uint8_t>{0,   255, 0, 255, 0,   255, 0, 255, 0, 255, 0,   255,  //
                                          255, 0,   0, 255, 255, 0,   0, 255, 0, 0,   255, 255}));

    // The rect covers columns 2..5 and rows 1..9; of the 3 × 2 picture that leaves (2,1), so the
    // block is 40 + 4 bytes.
    CopyFrameSnapshotToClipboard(frame, UI::Rect{2, 5, 1, 9});  // cut to the picture: one pixel
    EXPECT_EQ(Util::Clipboard::GetData(nullptr, kClipboardFormatDib, 1000).size(), 44u);
    // This replaces the bitmap from the step before. If the empty rect wrote anything, the format
    // would be available again.
    Util::Clipboard::SetData(nullptr, 1, std::vector<uint8_t>{'x'}, String());
    CopyFrameSnapshotToClipboard(frame, UI::Rect{0, -1, 0, 0});  // empty: the clipboard stays
    EXPECT_FALSE(Util::Clipboard::IsFormatAvailable(kClipboardFormatDib));
}

TEST_F(HostWindowLayerTest, PlatformRectsRoundTripForEveryStyle) {
    const UI::Rect client{100, 299, 50, 199};
    UI::Rect popupWindow{};
    // The six low bits stand for the five option flags and the menu, so 64 rounds cover each
    // combination.
    for (unsigned bits = 0; bits < 64; ++bits) {
        SCOPED_TRACE(bits);
        const HostWindowOptions options{.popup = (bits & 1) != 0,
                                        .toolWindow = (bits & 2) != 0,
                                        .resizable = (bits & 4) != 0,
                                        .minimizeBox = (bits & 8) != 0,
                                        .maximizeBox = (bits & 16) != 0};
        const bool hasMenu = (bits & 32) != 0;
        const UI::Rect window = factory.ClientToWindowRect(client, hasMenu, options, "");
        EXPECT_EQ(factory.WindowToClientRect(window, hasMenu, options, ""), client);
        // Round 1, a popup with no other flag, is the first to get here, so its rect is recorded
        // before later popups are compared with it.
        if (options.popup && !hasMenu) {
            // A popup has no frame, whatever the other flags say.
            if (bits == 1) popupWindow = window;
            EXPECT_EQ(window, popupWindow);
        }
    }
    EXPECT_EQ(popupWindow, client);
}

TEST_F(HostWindowLayerTest, PlatformAnswersForFramesScreensAndKeys) {
    // A frame made without a host window has no native window, so both questions about its place
    // are answered with (0,0) wherever the pointer is.
    UI::Frame loose(canvas.get(), {0, 0}, {0, 9, 0, 9});
    system.SetPointer({5, 5});
    EXPECT_EQ(factory.GetCursorPosInFrame(loose), (UI::Point{0, 0}));  // no native window
    EXPECT_EQ(factory.GetFrameScreenOrigin(loose), (UI::Point{0, 0}));

    LayerHostWindow& w = Make();
    w.Open(nullptr, nullptr, "where", {200, 299, 100, 199}, true, kPopup, false);
    system.SetPointer({210, 130});
    EXPECT_EQ(factory.GetFrameScreenOrigin(*w.GetFrame()), (UI::Point{200, 100}));
    // Screen point (210,130) less the client origin (200,100).
    EXPECT_EQ(factory.GetCursorPosInFrame(*w.GetFrame()), (UI::Point{10, 30}));
    EXPECT_EQ(factory.WindowFromPoint({210, 130}), w.GetNativeWindow());

    // The second screen stands to the right of the first and has a 30-pixel strip reserved at its
    // top, so its work area is x 1280..2079 and y 30..599.
    system.SetScreens({{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 800, 600}, {1280, 30, 800, 570}}});
    EXPECT_EQ(factory.GetMonitorWorkArea({1500, 1599, 100, 199}), (UI::Rect{1280, 2079, 30, 599}));
    EXPECT_EQ(factory.GetMonitorWorkArea({3000, 3099, 100, 199}),
              (UI::Rect{1280, 2079, 30, 599}));  // nearest
    EXPECT_EQ(factory.GetMonitorWorkArea({-500, -401, 0, 99}), (UI::Rect{0, 1279, 0, 983}));

    namespace Vk = Windowing::Vk;
    // A lock key has two states, switched on and held down. Caps Lock is asked for the first and
    // Scroll Lock for the second, so toggling Scroll Lock alone must not count.
    system.SetKeyToggled(Vk::kCapital, true);  // toggled on, not held
    system.SetKeyToggled(Vk::kScroll, true);
    EXPECT_TRUE(factory.IsCapsLockOn());
    EXPECT_FALSE(factory.IsScrollLockDown());
    system.SetKeyDown(Vk::kScroll, true);
    system.SetKeyDown(Vk::kRWin, true);
    EXPECT_TRUE(factory.IsScrollLockDown());
    EXPECT_TRUE(factory.IsWindowsKeyDown());
    EXPECT_FALSE(factory.IsControlKeyDown());

    // A 32 × 32 cursor from masks: AND 1 XOR 0 shows the screen, AND 0 XOR 1 white, AND 0 XOR 0 black.
    std::vector<uint8_t> andMask(128, 0xFF), xorMask(128, 0);
    // One bit a pixel, highest bit first: 0x3F clears the AND bits of pixels 0 and 1, and 0x80
    // sets the XOR bit of pixel 0. The expected image starts with white, black and then a fully
    // transparent pixel.
    andMask[0] = 0x3F;  // pixels 0 and 1 of row 0 drawn
    xorMask[0] = 0x80;  // pixel 0 white, pixel 1 black
    NativeCursor cursor = factory.CreateCursor({{3, 4}, andMask.data(), xorMask.data()});
    // The pointer is put over the window before the cursor is set, so that the cursor can be read
    // back from that window.
    system.SetPointer({210, 130});
    factory.SetCursor(cursor);
    const auto shown = system.CursorOf(w.WindowId());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->hotSpot, (Windowing::Point{3, 4}));
    EXPECT_EQ((std::vector<uint32_t>(shown->image.begin(), shown->image.begin() + 3)),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0}));
    factory.DestroyCursor(cursor);
}

TEST_F(HostWindowLayerTest, PlatformShowsMenusRunsEntriesAndMakesTheAccessibilityRoot) {
    // Menus: none shown without a presenter; the scripted one chooses by text.
    auto popup = Platform().CreatePopupMenu();
    auto* presented = dynamic_cast<PresentedPopupMenu*>(popup.get());
    ASSERT_NE(presented, nullptr);
    int fired = 0;
    presented->AppendItem("Undo");
    presented->AppendItem("Bypass")->Connect(*presented, [&fired] { ++fired; });
    EXPECT_EQ(presented->Track(nullptr, {10, 10}), std::nullopt);
    ScriptedMenuPresenter scripted;
    factory.SetMenuPresenter(&scripted);
    // The menu is made anew after the presenter has been installed, for the one above was created
    // without one.
    popup = Platform().CreatePopupMenu();
    presented = static_cast<PresentedPopupMenu*>(popup.get());
    presented->AppendItem("Undo");
    presented->AppendItem("Bypass")->Connect(*presented, [&fired] { ++fired; });
    scripted.Choose("Bypass");
    EXPECT_EQ(presented->Track(nullptr, {10, 10}), 1);  // numbered from 1, minus 1
    // Fired once over both menus: tracking the first, which showed nothing, ran no handler.
    EXPECT_EQ(fired, 1);
    // The presenter is a local of this test while the factory belongs to the fixture, so the
    // factory must drop it first.
    factory.SetMenuPresenter(nullptr);
    EXPECT_NE(dynamic_cast<PresentedMenu*>(Platform().CreateMenu().get()), nullptr);

    // Entries run over the installed edit; none installed cancels.
    LayerHostWindow& w = Make();
    w.Open(nullptr, nullptr, "Entry", {50, 249, 50, 149}, true, DefaultHostWindowOptions(), true);
    UI::Frame& frame = *w.GetFrame();
    using K = InPlaceEvent::Kind;
    struct Case {
        const char* name;
        std::vector<InPlaceEvent> events;
        bool taken;
        const char* text;
        unsigned key;
    };
    // Key 13 is Enter and takes the entry, 27 is Escape and leaves the old text. A case with a key
    // other than 0 goes through key capture, the others through text editing.
    const Case cases[] = {
        {"typed, a forbidden character replaced", {{K::Character, 0, String("a/b")}, {K::KeyDown, 13, {}}}, true,
         "a-b", 0},
        {"escape", {{K::Character, 0, String("a")}, {K::KeyDown, 27, {}}}, false, "old", 0},
        {"a key captured", {{K::KeyDown, 65, {}}}, true, "old", 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GivenInPlaceEvents given(c.events);
        // The in-place backend is one global instance; the earlier one is kept and put back after
        // the round so that the given events do not serve later entries.
        InPlaceEditBackend* before = InPlaceEditBackend::SetInstance(&given);
        if (c.key == 0) {
            String text("old");
            EXPECT_EQ(Platform().EditTextInPlace(frame, {20, 20}, text, 80, "/", 0), c.taken);
            EXPECT_EQ(text, String(c.text));
        } else {
            // The modifiers start as true, so finding them false proves that the capture wrote
            // them.
            bool ctrl = true, shift = true, alt = true, windowsKey = true;
            unsigned key = 0;
            EXPECT_EQ(Platform().CaptureKeyInPlace(frame, {20, 20}, ctrl, shift, alt, windowsKey, key, 80), c.taken);
            EXPECT_EQ(key, c.key);
            EXPECT_FALSE(ctrl || shift || alt || windowsKey);
        }
        InPlaceEditBackend::SetInstance(before);
    }
    String untouched("old");
    // With the given events gone no backend answers, and the entry reports that nothing was taken.
    EXPECT_FALSE(Platform().EditTextInPlace(frame, {20, 20}, untouched, 80, "", 0));

    // The accessibility root names the host window and syncs through the loop's posts.
    w.SetTitle("Entry Window");
    new UI::SimpleEdit(&frame, nullptr, "first", "1");
    auto root = std::dynamic_pointer_cast<AccessibilityServerRootInProcess>(Platform().CreateAccessibilityRoot(frame));
    ASSERT_NE(root, nullptr);
    String name;
    EXPECT_EQ(root->GetName(Variant::Self(), &name), kOk);
    EXPECT_EQ(name, String("Entry Window"));
    int32_t count = -1;
    ASSERT_EQ(root->GetChildCount(&count), kOk);
    EXPECT_EQ(count, 1);
    auto* second = new UI::SimpleEdit(&frame, nullptr, "second", "2");
    // The request posts to the loop, so the root goes on reporting one child until Dispatch has
    // run.
    root->RequestSync(second);
    ASSERT_EQ(root->GetChildCount(&count), kOk);
    EXPECT_EQ(count, 1);  // not before the post runs
    Dispatch();
    ASSERT_EQ(root->GetChildCount(&count), kOk);
    EXPECT_EQ(count, 2);
    // A sync posted before the root is let go stays harmless.
    root->RequestSync(new UI::SimpleEdit(&frame, nullptr, "third", "3"));
    root.reset();
    Dispatch();
}

}  // namespace
}  // namespace UI::Native
