/*
 * Runs editor windows on a headless windowing platform with a fake plug-in host and checks what
 * comes out at the edges: requests the host recorded, properties of the native window, canvas
 * state and signals. Most tests open the window through the fixture; those that override a hook
 * derive a local class from the window and build it on the same canvas and host. Input arrives
 * either by direct calls to the frame and the tick, or as posted messages and injected keys, which
 * need a dispatch before their effect is checked. Several tables are read in order, because a row
 * starts from the state the previous row left.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "controller/memory_params.h"
#include "dsp/framework/sets/dsp_set_base.h"
#include "editor/shell/dsp_frame.h"
#include "editor/shell/main_plugin_window.h"
#include "editor/shell/shell_test_support.h"
#include "editor/shell/view_main_window.h"
#include "platform/windowing/message_ids.h"
#include "plugin/product/plugin_factory.h"
#include "ui/core/window/overlay_window.h"
#include "ui/widgets/buttons/resize_button.h"

namespace UI {
namespace {

// Members are destroyed in reverse order of declaration, so the editor window goes first, while
// the canvas and the host it holds as raw pointers, and the log its probes write to, still exist.
// Keep the window declared last.
class Shell : public ::testing::Test {
protected:
    // An empty slot asks for a new host window, a filled one for reuse. The new editor is built
    // before the assignment destroys the one held so far, so a test that opens twice resets the
    // window first; otherwise both would be on the canvas at the same time.
    void Open(Native::NativeWindow parent = nullptr, MainPluginWindow::HostWindowSlot slot = {}) {
        window = std::make_unique<MainPluginWindow>(canvas.get(), parent, Point{0, 0}, &host, std::move(slot));
    }
    DSPFrame& Frame() { return window->GetDSPFrame(); }
    /// A window over the frame that reports the given controllers wherever it is hit.
    Window* Reporting(Rect r, std::vector<Object*> controllers, Window* parent = nullptr) {
        auto* w = new Testing::ProbeWindow(&Frame(), parent, "reporting", &log);
        // Rect lists left, right, top, bottom with inclusive edges, hence the + 1: {10, 109, 10,
        // 109} is placed at (10, 10) and is 100 wide and 100 high.
        w->SetGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
        // The list is captured by value because the probe answers long after this call's argument
        // is gone.
        w->SetControllersAtPoint([controllers](Point) { return controllers; });
        return w;
    }

    Testing::HeadlessPlatform platform;
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>("TESSALY");
    Testing::FakeEditorHost host;
    std::vector<std::string> log;
    std::unique_ptr<MainPluginWindow> window;
};

// ---- the frame's controllers -----------------------------------------------------------------------------

TEST_F(Shell, FrameFindsElementControllersByElementAndByKeyPath) {
    Open();
    Controller::FloatParam* width = Frame().FindFloatController("Tessaly", "WIDTH");
    ASSERT_NE(width, nullptr);
    // The bool and float lookups are separate, so a parameter is found only by the call for its
    // own type.
    EXPECT_NE(Frame().FindBoolController("Tessaly", "BYPASS"), nullptr);
    // Controls bind by key path: what they find names the element's parameter like the element's own.
    Controller::FloatParam* bound = Frame().GetFloatController("dsp.Tessaly.WIDTH");
    ASSERT_NE(bound, nullptr);
    using Ref = ControllerReference;
    // The descriptors are compared, not the pointers: a controller bound by key path may be
    // another object, as long as it refers to the same element and parameter name. any_cast throws
    // if a descriptor holds a different type, which fails the test as well.
    EXPECT_EQ(std::any_cast<Ref>(bound->GetDescriptor()), std::any_cast<Ref>(width->GetDescriptor()));
    ASSERT_NE(Frame().GetBoolController("dsp.Tessaly.BYPASS"), nullptr);
    EXPECT_EQ(std::any_cast<Ref>(Frame().GetBoolController("dsp.Tessaly.BYPASS")->GetDescriptor()).second, "BYPASS");
    // An unknown element gives null from the lookup by name, and from the one by key path below;
    // neither throws.
    EXPECT_EQ(Frame().FindFloatController("Nobody", "WIDTH"), nullptr);
    EXPECT_EQ(Frame().GetFloatController("dsp.Tessaly.BYPASS"), nullptr);  // a bool is no float
    EXPECT_EQ(Frame().GetFloatController("dsp.Nobody.WIDTH"), nullptr);
}

TEST_F(Shell, ControllersUnderAPointComeFromTheTopmostReportingControlAndOnlyForElements) {
    Open();
    Controller::FloatParam* width = Frame().FindFloatController("Tessaly", "WIDTH");
    Controller::FloatParam* amount = Frame().FindFloatController("Tessaly", "AMOUNT");
    // A parameter that belongs to no element. It has no element reference to report, so it must
    // drop out of the results.
    Controller::FloatParamMemory plain(0.0f, {0, 1}, "");
    auto* root = new Testing::ProbeWindow(&Frame(), nullptr, "root", &log);
    root->SetGeometry(0, 0, 500, 400);
    // The first two probes overlap from 50 to 109 on both axes. So (20, 20) hits the first alone
    // and (60, 60) hits both, where the later sibling wins and AMOUNT must not be added to the
    // answer.
    Reporting({10, 109, 10, 109}, {amount}, root);
    Reporting({50, 149, 50, 149}, {&plain, width, nullptr}, root);  // on top of the first
    Reporting({300, 349, 300, 349}, {&plain}, root);
    DSP::Element* element = host.GetEditorDSPSet().FindElementPointer("Tessaly");
    using Refs = std::vector<ControllerReference>;
    // The last point, (450, 20), lies inside the 500 by 400 root but outside the three probes, so
    // it shows that a window without controllers gives an empty list.
    const struct {
        const char* name;
        Point p;
        Refs expected;
    } cases[] = {
        {"lower control only", {20, 20}, Refs{{element, String("AMOUNT")}}},
        {"overlap: the top one, plain and null left out", {60, 60}, Refs{{element, String("WIDTH")}}},
        {"plain parameter only", {310, 310}, Refs{}},
        {"no reporting window", {450, 20}, Refs{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frame().GetControllers(c.p), c.expected);
    }
}

TEST_F(Shell, GesturesOverDspControlsGoToTheHostWhichMayTakeThem) {
    Open();
    auto* root = new Testing::ProbeWindow(&Frame(), nullptr, "root", &log);
    root->SetGeometry(0, 0, 500, 400);
    Reporting({100, 199, 100, 199}, {Frame().FindFloatController("Tessaly", "WIDTH")}, root);

    // The point is inside the root but outside the probe's 100 to 199 range.
    EXPECT_FALSE(Frame().InterceptMouse(MouseEvent::kLeftDown, {300, 300}, 0, 0, 0));
    EXPECT_TRUE(host.gestures.empty());  // nothing under the point: the host is not asked

    // The fake host declines this gesture, so the frame leaves the event to normal handling. The
    // host has still been asked, which is why the count below is two.
    EXPECT_FALSE(Frame().InterceptMouse(MouseEvent::kLeftDown, {150, 150}, Modifier::kCtrl, 0, 0));
    // From here the host claims gestures, and its answer becomes the result of InterceptMouse.
    host.gestureAnswer = true;
    EXPECT_TRUE(Frame().InterceptMouse(MouseEvent::kLeftUp, {150, 150}, Modifier::kCtrl, 0, 0));
    ASSERT_EQ(host.gestures.size(), 2u);
    EXPECT_EQ(std::get<0>(host.gestures[1]), MouseEvent::kLeftUp);
    EXPECT_EQ(std::get<1>(host.gestures[1]), Modifier::kCtrl);
    // The host also gets the references under the point, so it can tell which parameter the
    // gesture is meant for.
    EXPECT_EQ(std::get<2>(host.gestures[1]).at(0).second, "WIDTH");
}

TEST_F(Shell, CtrlShiftAltDoubleClickInTheCornerOpensTheConsolePrompt) {
    Open();
    std::vector<String> lines;
    window->UnmatchedCommandSignal.Connect(*window, [&](String line) { lines.push_back(line); });
    int prompts = 0;
    Point centre{};
    String answer;
    bool accept = false;
    // Stands in for the in-place text editor and answers before it returns, so the counter and the
    // command lines are settled as soon as InterceptMouse comes back. nullopt means that the user
    // cancelled.
    Frame().editTextInPlace = [&](UI::Frame&, const Point& at, const std::function<void(std::optional<String>)>& done) {
        ++prompts;
        centre = at;
        done(accept ? std::optional<String>(answer) : std::nullopt);
    };
    constexpr unsigned kCtrlShift = Modifier::kCtrl | Modifier::kShift;
    // The corner is 20 by 20 pixels: 19 is the last column and row inside, 20 the first outside.
    // With the unsigned comparison -1 becomes a huge value, so one test against 20 rejects both
    // sides.
    const struct {
        const char* name;
        int type;
        Point p;
        unsigned modifiers;
        bool alt;
        bool prompt;
    } cases[] = {
        {"left double click at the corner's edge", MouseEvent::kLeftDoubleClick, {19, 19}, kCtrlShift, true, true},
        {"right double click", MouseEvent::kRightDoubleClick, {0, 0}, kCtrlShift, true, true},
        {"one column out", MouseEvent::kLeftDoubleClick, {20, 0}, kCtrlShift, true, false},
        {"one row out", MouseEvent::kLeftDoubleClick, {0, 20}, kCtrlShift, true, false},
        {"left of the frame", MouseEvent::kLeftDoubleClick, {-1, 5}, kCtrlShift, true, false},  // unsigned compare
        {"no Shift", MouseEvent::kLeftDoubleClick, {5, 5}, Modifier::kCtrl, true, false},
        {"no Alt", MouseEvent::kLeftDoubleClick, {5, 5}, kCtrlShift, false, false},
        {"single click", MouseEvent::kLeftDown, {5, 5}, kCtrlShift, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Alt is not among the modifier bits passed to the frame; it is read from the platform's
        // key state, so it has to be set there before the click, and released again for the row
        // without it.
        platform.System().SetKeyDown(Windowing::Vk::kMenu, c.alt);
        prompts = 0;
        // The result equals the prompt flag: a click that opens the prompt is consumed, and the
        // others pass on, here with no controls under them to involve the host.
        EXPECT_EQ(Frame().InterceptMouse(c.type, c.p, c.modifiers, 0, 0), c.prompt);
        EXPECT_EQ(prompts, c.prompt ? 1 : 0);
    }
    // This is where the last opened prompt was placed, the one for the right double click at (0,
    // 0). The prompt has its own fixed place and does not follow the click.
    EXPECT_EQ(centre, (Point{100, 10}));
    EXPECT_TRUE(lines.empty());  // every prompt so far was cancelled

    platform.System().SetKeyDown(Windowing::Vk::kMenu, true);
    answer = "reload";
    accept = true;
    EXPECT_TRUE(Frame().InterceptMouse(MouseEvent::kLeftDoubleClick, {3, 3}, kCtrlShift, 0, 0));
    // No console command takes this line, so it leaves through UnmatchedCommandSignal, exactly
    // once and unchanged.
    EXPECT_EQ(lines, std::vector<String>{String("reload")});
}

// ---- the shell ---------------------------------------------------------------------------------------------

TEST_F(Shell, OpensAHostWindowOfTheEditorSizeAndRegistersTheFrameOnTheCanvas) {
    Open();
    // The headless back end's host window is a LayerHostWindow; the cast gives access to the
    // window id that the platform queries below need.
    auto* layer = dynamic_cast<Native::LayerHostWindow*>(window->GetHostWindow());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetFrame(), &Frame());
    // Inclusive edges again: 500 by 400 pixels run from 0 to 499 and from 0 to 399.
    EXPECT_EQ(Frame().GetFrameRect(), (Rect{0, 499, 0, 399}));
    const Windowing::Rect client = platform.System().GetGeometry(layer->WindowId());
    EXPECT_EQ(client.width, 500);
    EXPECT_EQ(client.height, 400);
    // The limits are taken from the editor size; the test samples the minimum of one side and the
    // maximum of the other.
    const Windowing::SizeLimits limits = platform.System().SizeLimitsOf(layer->WindowId());
    EXPECT_EQ(limits.minWidth, 500);
    EXPECT_EQ(limits.maxHeight, 400);
    EXPECT_EQ(canvas->mainFrame, &Frame());
    EXPECT_EQ(canvas->keyFrame, &Frame());
    // This entry is what lets key paths that begin with "dsp." reach the element set. any_cast
    // needs the exact stored type, so the set has to be stored as a KeyValueCoding pointer, not as
    // a pointer to its own class.
    EXPECT_EQ(std::any_cast<Controller::KeyValueCoding*>(canvas->ValueForKey("dsp")), &host.GetEditorDSPSet());
    EXPECT_EQ(Frame().defaultColors, std::vector<Colour>(8, 0));
    EXPECT_NE(window->GetPulseOverlayTimer(), nullptr);
    // The canvas outlives the editor, so closing must take back the frame pointer and the tick
    // hook; a hook left behind would call into a destroyed window on the next tick.
    window.reset();
    EXPECT_EQ(canvas->mainFrame, nullptr);
    EXPECT_FALSE(canvas->tick.hook);
}

TEST_F(Shell, TheAlternativeEditorSizeIsForHostsThatDoNotResizeTheEditor) {
    MainPluginWindow::EditorSizes sizes{true, {500, 400}, {320, 240}};
    struct Case {
        const char* name;
        bool offered, hostFlag, applicationResizes;
        Size expected;
    };
    // The alternative size needs an offer and at least one refusal. In the first row both the host
    // flag and the application's entry say no, yet without an offer the editor keeps 500 by 400.
    const Case cases[] = {
        {"not offered", false, false, false, {500, 400}},
        {"host says no", true, false, true, {320, 240}},
        {"the host application's entry says no", true, true, false, {320, 240}},
        {"both say yes: the editor's own size", true, true, true, {500, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sizes.alternativeOffered = c.offered;
        host.hostFlag = c.hostFlag;
        host.applicationResizes = c.applicationResizes;
        EXPECT_EQ(MainPluginWindow::ChooseEditorSize(sizes, &host), c.expected);
    }
    // The offer is still set from the last row. Without a plug-in there is nobody to confirm that
    // the host resizes editors, so the alternative is chosen.
    EXPECT_EQ(MainPluginWindow::ChooseEditorSize(sizes, nullptr), (Size{320, 240}));
    // The product offers none.
    EXPECT_FALSE(MainPluginWindow::EditorSizes::Of(GetPluginFactory()->GetDefinition()).alternativeOffered);
}

TEST_F(Shell, OneHostFamilyGetsHostSpecificInputOnItsNewHostWindow) {
    struct Case {
        const char* name;
        int32_t format;
        const char* executable;
        bool expected;
    };
    // Both conditions must hold: format 3 or 4, and an executable name with both words in any
    // letter case. The last three rows each break just one of them.
    const Case cases[] = {
        {"real-time format", 3, "Pro Tools", true},
        {"AudioSuite format, other letter case", 4, "PROTOOLS.EXE", true},
        {"another format", 2, "Pro Tools", false},
        {"only pro", 3, "ProDesk", false},
        {"only tools", 4, "Toolshed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Format and name are set before opening because the choice is made while the host window
        // is being created.
        host.formatCode = c.format;
        host.executableName = String(c.executable);
        Open();
        auto* base = dynamic_cast<Native::HostWindowBase*>(window->GetHostWindow());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->hostSpecificInput, c.expected);
        // Closes this round's editor before the next Open, so each row gets a host window of its
        // own and two editors never share the canvas.
        window.reset();
    }
}

TEST_F(Shell, ReopeningInPlaceKeepsTheNativeWindowAndReplacesOnlyTheFrame) {
    Open();
    // A copy, not a reference: the shared slot has to outlive the editor it came from, since this
    // copy is what keeps the host window alive after the reset.
    const auto slot = window->GetHostWindowSlot();
    const Native::NativeWindow native = window->GetHostWindow()->GetNativeWindow();
    DSPFrame* first = &Frame();
    window.reset();
    ASSERT_NE(slot->get(), nullptr);  // the host window waits in the slot
    // The waiting host window must have let go of the old frame. The old pointer is only compared
    // here, never followed.
    EXPECT_NE(slot->get()->GetFrame(), first);
    Open(nullptr, slot);
    EXPECT_EQ(window->GetHostWindow(), slot->get());
    EXPECT_EQ(window->GetHostWindow()->GetNativeWindow(), native);
    EXPECT_EQ(slot->get()->GetFrame(), &Frame());
    // One native window in total proves that reopening did not create a second one beside the
    // reused one.
    EXPECT_EQ(platform.factory.Dispatcher().Windows().size(), 1u);
}

TEST_F(Shell, TicksPulseAtMostEvery33MsAcrossTheWrapAndRedrawTheParentOnce) {
    int redraws = 0;
    // This editor is never ticked, so the redraws counted below come from the second window alone.
    Open(reinterpret_cast<Native::NativeWindow>(0x40));  // a parent the back end does not know: a top level
    window->redrawParent = [&](Native::NativeWindow) { ++redraws; };
    struct Counting : MainPluginWindow {
        using MainPluginWindow::MainPluginWindow;
        void OnPulse() override { ++pulses; }
        int pulses = 0;
    };
    auto counting = std::make_unique<Counting>(canvas.get(), reinterpret_cast<Native::NativeWindow>(0x40), Point{0, 0},
                                               &host, MainPluginWindow::HostWindowSlot{});
    counting->redrawParent = [&](Native::NativeWindow) { ++redraws; };
    uint32_t now = 0;
    // Replaces the platform's clock, which makes the ticks exact and lets the test jump close to
    // the 32-bit limit.
    counting->tickCount = [&] { return now; };
    // The elapsed time is an unsigned difference from the last pulse, which starts at 0. At 65 it
    // is 65 - 33 = 32, too early; at 66 it is 33, a pulse. After the pulse at 0xFFFFFFF0, the
    // count 0x11 gives 0x11 - 0xFFFFFFF0 = 0x21 = 33 modulo 2^32, so the wrap neither delays nor
    // repeats a pulse.
    const struct {
        uint32_t at;
        int pulses;
    } ticks[] = {
        {32, 0}, {33, 1}, {50, 1}, {65, 1}, {66, 2}, {0xFFFFFFF0u, 3}, {0xFFFFFFFFu, 3}, {0x11u, 4},  // wraps
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.at);
        now = t.at;
        counting->OnCanvasTick();
        EXPECT_EQ(counting->pulses, t.pulses);
    }
    // Eight ticks but one redraw: the parent is redrawn on the first tick only.
    EXPECT_EQ(redraws, 1);
    host.reopenPending = true;  // an editor about to be replaced does nothing
    // Far more than 33 ms after the last pulse, so the pending reopen is the one thing that can
    // hold this pulse back.
    now = 0x1000;
    counting->OnCanvasTick();
    EXPECT_EQ(counting->pulses, 4);
}

TEST_F(Shell, WithoutAParentTheFirstTickRedrawsNothing) {
    Open();
    int redraws = 0;
    window->redrawParent = [&](Native::NativeWindow) { ++redraws; };
    window->OnCanvasTick();
    window->OnCanvasTick();
    EXPECT_EQ(redraws, 0);
    // The flag records a redraw that took place, so without a parent it stays false however many
    // ticks pass.
    EXPECT_FALSE(window->IsFirstRedrawDone());
}

TEST_F(Shell, OpacityLayersOnlyAForeignOwnedRootWithAFloorOf51) {
    Open();
    std::vector<std::optional<uint8_t>> applied;
    bool owned = false;
    window->rootHasForeignOwner = [&] { return owned; };
    window->applyRootOpacity = [&](std::optional<uint8_t> alpha) { applied.push_back(alpha); };
    // Rows build on each other, since a value equal to the recorded one changes nothing. 10
    // percent is 25.5, recorded as 26 but applied as 51; 50 percent is 127.5, so 128. The negative
    // row follows a recorded 102 and therefore switches layering off, while the 250 row finds 255
    // already recorded and applies nothing.
    const struct {
        const char* name;
        float percent;
        bool owned;
        uint8_t recorded;
        std::vector<std::optional<uint8_t>> applied;
    } cases[] = {
        {"unchanged 100 does nothing", 100, true, 255, {}},
        {"10 on an owned root: floor 51, records 26", 10, true, 26, {51}},
        {"50 rounds half away from zero", 50, true, 128, {128}},
        {"back to 100: layering off", 100, true, 255, {std::nullopt}},
        {"no owner: style untouched, value recorded", 40, false, 102, {}},
        {"negative counts as opaque", -5, true, 255, {std::nullopt}},
        {"above 100 is limited", 250, true, 255, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owned = c.owned;
        // Leaves just this row's calls in the list, so an empty expectation means that the window
        // style was not touched.
        applied.clear();
        window->SetWindowOpacity(c.percent);
        EXPECT_EQ(window->GetWindowOpacity(), c.recorded);
        EXPECT_EQ(applied, c.applied);
    }
}

TEST_F(Shell, CustomMessagesReachTheirHooksAndTheHostStateTravelsByValueWhenItHasItsByte) {
    struct Recording : MainPluginWindow {
        using MainPluginWindow::MainPluginWindow;
        void OnHistoryChanged() override { log.push_back("history"); }
        void OnHostStateMessage(bool state, bool direct) override {
            log.push_back(std::string("state ") + (state ? "on" : "off") + (direct ? " direct" : ""));
        }
        // Reached by kinds the shell does not handle itself. If kinds 0 or 3 arrived here too,
        // extra "custom" entries would show up in the log.
        bool HandleCustomMessage(uint32_t kind, intptr_t payload) override {
            log.push_back("custom " + std::to_string(kind) + " " + std::to_string(payload));
            return true;
        }
        std::vector<std::string> log;
    };
    Recording w(canvas.get(), nullptr, Point{0, 0}, &host, {});
    auto* layer = dynamic_cast<Native::LayerHostWindow*>(w.GetHostWindow());
    ASSERT_NE(layer, nullptr);
    // Registering the same name again yields the id the shell listens for, so the messages below
    // take the route another thread would use.
    const uint32_t id = Windowing::RegisterMessage(kCustomWindowMessageName);
    // The payloads are 0x101 for on and 0x100 for off. The extra bit keeps "off" apart from a
    // message with no state, whose payload is 0.
    platform.factory.Dispatcher().PostMessage(layer->WindowId(), id, CustomMessage::kHostState,
                                              CustomMessage::HostStatePayload(true));
    platform.factory.Dispatcher().PostMessage(layer->WindowId(), id, CustomMessage::kHostState,
                                              CustomMessage::HostStatePayload(false));
    // No byte: nothing happens.
    platform.factory.Dispatcher().PostMessage(layer->WindowId(), id, CustomMessage::kHostState, 0);
    platform.factory.Dispatcher().PostMessage(layer->WindowId(), id, CustomMessage::kHistoryChanged, 0);
    platform.factory.Dispatcher().PostMessage(layer->WindowId(), id, 7, 42);
    // Posting only queues; the hooks run here, in the order of posting.
    platform.Dispatch();
    // Five messages leave four entries, because the one without its byte is dropped. The missing
    // "direct" suffix shows that a state arriving by message is reported with that flag false.
    EXPECT_EQ(w.log, (std::vector<std::string>{"state on", "state off", "history", "custom 7 42"}));
}

TEST_F(Shell, KeysReachTheWindowsKeyHookBeforeTheFrame) {
    struct Keys : MainPluginWindow {
        using MainPluginWindow::MainPluginWindow;
        // Overrides the hook with six arguments, not the handler with the forward pointer that
        // calls it, so the shell's own routing around the hook stays under test.
        bool HandleKeyboardMessage(int, int kind, uint32_t keyCode, uint8_t, uint32_t, bool) override {
            seen.emplace_back(kind, keyCode);
            return take;
        }
        std::vector<std::pair<int, uint32_t>> seen;
        bool take = true;
    };
    Keys w(canvas.get(), nullptr, Point{0, 0}, &host, {});
    auto* layer = dynamic_cast<Native::LayerHostWindow*>(w.GetHostWindow());
    ASSERT_NE(layer, nullptr);
    platform.Dispatch();
    // Injected keys go to the focused window, so the host window needs the focus first.
    platform.System().SetFocus(layer->WindowId());
    platform.System().InjectKey('A', true);
    platform.System().InjectKey('A', false);
    platform.Dispatch();
    ASSERT_FALSE(w.seen.empty());
    EXPECT_EQ(w.seen.front(), (std::pair<int, uint32_t>{KeyEvent::kDown, 'A'}));
    // Taken by the hook, a key goes no further; one the hook leaves reaches it again after the frame.
    const std::size_t taken = w.seen.size();
    w.take = false;
    w.seen.clear();
    platform.System().InjectKey('B', true);
    platform.Dispatch();
    // Two sightings of one press: the hook is asked before the frame and, as neither took the key,
    // once more after it.
    EXPECT_EQ(std::count(w.seen.begin(), w.seen.end(), std::pair<int, uint32_t>{KeyEvent::kDown, 'B'}), 2);
    // At least the press and the release of the first key; a lower bound, so further key messages
    // do not break the test.
    EXPECT_GE(taken, 2u);
}

TEST_F(Shell, ResourceDirectoryIsAbsoluteWithOneTrailingSlash) {
    Open();
    // The expected result for the relative path is built from the process's current directory, so
    // the test does not depend on where it is started.
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        const char* name;
        std::optional<String> path;
        std::string expected;
    } cases[] = {
        {"relative", String("skins"), cwd + "/skins/"},
        {"trailing run", String("/opt/skins//"), "/opt/skins/"},
        {"root keeps its slash", String("/"), "/"},
        {"none clears", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->SetResourceDirectory(c.path);
        EXPECT_EQ(canvas->GetResourceOverridePath().GetValue().ToStdString(), c.expected);
    }
}

TEST_F(Shell, ConsoleTextsDescribeTheBuildAndTheEnvironment) {
    Open();
    const std::string text = window->GetVersionText().ToStdString();
    EXPECT_TRUE(text.starts_with("TESSALY v1.1.0.109.LINUX64.SA\r\n")) << text;
    EXPECT_NE(text.find(" SA Hook "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\r\n"));
    // The first line feed is the one inside the first "\r\n", so no bare line feed comes before
    // it.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
    // Starts with entries already present, to show that the call overwrites its own keys and
    // leaves foreign ones in place.
    std::map<String, String> info{{String("build"), String("old")}, {String("extra"), String("kept")}};
    window->GetEnvironmentInfo(info);
    EXPECT_EQ(info[String("build")], "109");
    EXPECT_EQ(info[String("format")], "SA");
    EXPECT_EQ(info[String("version")], "1.1.0");
    EXPECT_EQ(info[String("extra")], "kept");

    std::vector<String> lines;
    window->UnmatchedCommandSignal.Connect(*window, [&](String line) { lines.push_back(line); });
    window->ExecuteConsoleCommand("anything at all");
    EXPECT_EQ(lines, std::vector<String>{String("anything at all")});
}

// ---- the view-toolkit window -------------------------------------------------------------------------------

TEST_F(Shell, ViewWindowCoversTheFrameAndTheResizeHandleStaysWithoutImagesOrHostConsent) {
    for (const bool hostFlag : {false, true}) {
        SCOPED_TRACE(hostFlag);
        // Set before the window is built, so that the handle's visibility can follow the host's
        // answer from the start.
        host.hostFlag = hostFlag;
        host.resizes.clear();
        Plexa::MainPluginWindow w(canvas, nullptr, Point{0, 0}, &host, {});
        ASSERT_NE(w.GetViewWindow(), nullptr);
        EXPECT_EQ(w.GetViewWindow()->GetFrame(), &w.GetDSPFrame());
        EXPECT_EQ(w.GetViewWindow()->GetRect(), (Plexa::RectF{{0, 0}, {500, 400}}));
        EXPECT_EQ(w.GetDSPFrame().GetRootWindow(), &w.GetViewWindow()->GetRootView()->GetBackingWindow());
        // The archive has no handle images: the handle has no area, in the bottom-right corner.
        EXPECT_EQ(w.GetResizeIndicator()->Width() * w.GetResizeIndicator()->Height(), 0);
        EXPECT_EQ(w.GetResizeIndicator()->IsVisible(), hostFlag);
        // The handle sits flush with the right edge of the 500 pixel frame, whatever its own width
        // is.
        EXPECT_EQ(w.GetResizeOverlay()->GetRect().left, 500 - w.GetResizeIndicator()->Width());
        w.GetResizeIndicator()->draggedSignal.Emit(Point{0, 0});  // no movement: no request
        // The signal is emitted directly because a handle without area cannot be hit by the mouse.
        // The offset is added to the current size: 500 + 10 and 400 - 5 ask for 510 by 395, and
        // only when the host flag allows it.
        w.GetResizeIndicator()->draggedSignal.Emit(Point{10, -5});
        // A size given to the editor this way goes to the host with either flag, unlike a drag of
        // the handle.
        w.OnEditorResized(Size{640, 480});
        const std::vector<std::pair<int32_t, int32_t>> expected =
            hostFlag ? std::vector<std::pair<int32_t, int32_t>>{{510, 395}, {640, 480}}
                     : std::vector<std::pair<int32_t, int32_t>>{{640, 480}};
        EXPECT_EQ(host.resizes, expected);
        // The host did not resize: the frame's size is what is recorded.
        EXPECT_EQ(w.GetPendingSize(), (Plexa::Geometry::SizeType<float>{500, 400}));
    }
}

TEST_F(Shell, TheViewWindowTellsTheControllerContextOfItsMainWindow) {
    {
        // The inner block ends the window's life before the second check, so the "destroyed" entry
        // must come from its destructor.
        Plexa::MainPluginWindow w(canvas, nullptr, Point{0, 0}, &host, {});
        EXPECT_EQ(host.mainWindowHooks, (std::vector<std::string>{"created"}));
    }
    EXPECT_EQ(host.mainWindowHooks, (std::vector<std::string>{"created", "destroyed"}));
}

}  // namespace
}  // namespace UI
