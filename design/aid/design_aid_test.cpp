/*
 * Checks the design aid, its selection panel, options menu, pixel zoom and screenshots by driving
 * the real classes on a headless window system and comparing state, pixels, stored settings and
 * message boxes. DesignAidFixture builds a canvas with the aid installed and one main window to
 * design in; the fixtures derived from it add windows, a menu presenter or file dialogs. A test
 * that needs live design calls TurnOn, or inherits that call through SetUp, before it relies on a
 * followed frame. The zoom's arithmetic and painting are tested without any window, on plain
 * numbers and a small synthetic source. Rects are written left, right, top, bottom with inclusive
 * edges, so {300, 499, 200, 299} is 200 by 100 pixels.
 */
#include "design/aid/design_aid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "design/aid/frame_screenshot.h"
#include "design/aid/pixel_zoom.h"
#include "design/aid/pixel_zoom_area.h"
#include "design/aid/pixel_zoom_view.h"
#include "design/aid/selection_panel.h"
#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/dialogs/file_dialogs.h"
#include "ui/native/draw/dib_bits.h"
#include "ui/native/draw/hot_draw.h"
#include "ui/native/draw/memory_draw_context.h"
#include "ui/native/draw/planar_bitmap.h"
#include "ui/native/draw/png_codec.h"
#include "ui/native/host/headless_host_session_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "ui/native/menus/scripted_menu_presenter.h"
#include "ui/widgets/basic/edit.h"
#include "ui/widgets/basic/text.h"
#include "ui/widgets/buttons/check_box.h"
#include "ui/widgets/buttons/check_box_layout_test_support.h"
#include "ui/widgets/buttons/push_button.h"
#include "ui/widgets/combo/combo_box.h"
#include "ui/widgets/factories/widget_factories.h"
#include "ui/widgets/numeric/simple_slider_group.h"
#include "vnbase/util/clipboard.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/file.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace UI {
namespace {

/// The headless back end, settings in a scratch hive, a canvas with the design aid installed and one shown
/// host window to design in.
class DesignAidFixture : public ::testing::Test {
protected:
    // Building the canvas sits in its own method so that a test can drop it and build a second one
    // on the same settings store, as after a restart.
    DesignAidFixture() {
        MakeCanvas();
    }
    // The factories are process-wide and those set by the tests capture a counter that belongs to
    // one test. They are emptied here so that no later test can open a tool through a counter that
    // is gone.
    ~DesignAidFixture() override {
        DropCanvas();
        SetWindowTreeFactory({});
        SetWindowMakerFactory({});
        SetPropertyEditorFactory({});
    }

    // Installs live design on the canvas before the main window is made. The tests' unchecked
    // casts of the frame's design to LiveDesign rest on that. Sets canvas, aidHost, host and frame
    // afresh, so it may run again after DropCanvas.
    void MakeCanvas() {
        canvas = std::make_shared<Canvas>("Design", 1, String(), String("UI/Layout"), false,
                                          StringWidthCacheOptions{}, &resources);
        aidHost = InstallDesignAid(*canvas);
        // Ownership moves from the factory's base-class pointer into a pointer of the concrete
        // type. The cast is unchecked and holds because this fixture's factory is the headless
        // one.
        host.reset(static_cast<Native::LayerHostWindow*>(
            factory.CreateHostWindow(canvas.get(), String("Main"), nullptr, nullptr).release()));
        frame = host->GetFrame();
        frame->paintEnabled = true;
        // The client area starts at (300, 200) on the screen, which the pointer positions used
        // further down rely on: screen (302, 201) is pixel (2, 1) of this frame.
        host->Open(nullptr, nullptr, String("Main"), {300, 499, 200, 299}, true,
                   Native::HostWindowOptions{.popup = true}, false);
        Dispatch();
    }
    // The order matters: the window and its frame go first, and the aid's host must be let go
    // before the canvas it was installed on. The frame pointer is not reset, so nothing may use it
    // until MakeCanvas has run again.
    void DropCanvas() {
        host.reset();
        aidHost.reset();
        canvas.reset();
        Dispatch();
    }

    /// The registry switch and the canvas's toggle: live design turns on in the frame and builds the aid.
    void TurnOn() {
        // Live design needs both the stored runtime switch and the canvas's toggle. The frame
        // already exists when the switch is written, so its design has to be told to read the
        // settings again before its state is re-evaluated.
        Util::ConfigFile store(String(DesignSettings::kKey));
        (void)store.SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
        auto& design = static_cast<LiveDesign&>(frame->GetDesign());
        design.ReadRuntimeDesignSettings();
        canvas->design.toggled = true;
        design.UpdateActiveState();
        // A failed ASSERT leaves just this helper. A test body that called TurnOn itself runs on,
        // whereas a failure under SetUp keeps the body from running.
        ASSERT_TRUE(design.IsActive());
    }
    void Dispatch() { session.Dispatch(); }
    // Closes through the window system, as a user would with the title bar, so that what the
    // window does on a close request is tested rather than a direct call to Hide.
    void Close(Native::HostWindowBase* window) {
        system.InjectClose(static_cast<Native::LayerHostWindow*>(window)->WindowId());
        Dispatch();
    }
    // Not a plain getter: the first call makes the aid and its host window. The result of
    // DesignAidHost::Aid is dereferenced unchecked, so a fixture without a host window for the aid
    // would fail here.
    [[nodiscard]] DesignAid& Aid() { return *aidHost->Aid(); }

    // The declaration order carries lifetimes. The session needs the scratch folder, factory and
    // system are references into the session, and the canvas holds the address of resources, so
    // each must be declared before its users and is destroyed after them.
    ScratchFolder scratch;
    Native::Testing::HeadlessHostSession session{scratch.Root()};
    Native::PlatformSupportFactoryHeadless& factory = session.Factory();
    Windowing::HeadlessWindowSystem& system = session.System();
    Util::EmbeddedResources resources;
    std::shared_ptr<Canvas> canvas;
    std::shared_ptr<DesignAidHost> aidHost;
    std::unique_ptr<Native::LayerHostWindow> host;
    // Belongs to the main host window and is valid only while that window exists.
    Frame* frame = nullptr;
};

TEST_F(DesignAidFixture, FreshSettingsFirstShowAndClose) {
    TurnOn();
    Native::HostWindowBase* aidWindow = aidHost->HostWindow();
    ASSERT_NE(aidWindow, nullptr);
    EXPECT_TRUE(Aid().IsSnapToGuides());
    EXPECT_FALSE(Aid().IsPropertyEditorSetVisible());
    EXPECT_FLOAT_EQ(Aid().GetGuideImageOpacity(), 20.0f);
    EXPECT_EQ(Aid().GetDesignFrame(), frame);
    EXPECT_TRUE(aidHost->IsShown());
    EXPECT_EQ(aidWindow->GetTitle().Utf8(), "Design Aid");
    EXPECT_EQ(aidWindow->GetMinWidth(), std::optional<uint32_t>(220));
    // The scratch store holds no placement yet, so the size and position checked here are the ones
    // used on a first run.
    const Rect client = aidWindow->GetClientRect();
    EXPECT_EQ(Width(client), 600);
    EXPECT_EQ(Height(client), 720);
    EXPECT_EQ(aidWindow->GetClientScreenOrigin(), (Point{200, 200}));
    // The status line is the controller's.
    static_cast<LiveDesign&>(frame->GetDesign()).SetStatusText(String("Design Aid shown"));
    EXPECT_EQ(Aid().GetStatusText().Utf8(), "Design Aid shown");
    // The design aid's own frame is never designed.
    EXPECT_TRUE(aidWindow->GetFrame()->toolFrame);

    // Force design is switched on just so that closing has something to undo: the close is
    // expected to hide the window and also to turn this off again.
    Aid().SetForceDesign(true);
    Close(aidWindow);
    EXPECT_EQ(aidHost->HostWindow(), aidWindow) << "closing hides, never destroys";
    EXPECT_FALSE(aidHost->IsShown());
    EXPECT_FALSE(Aid().IsForceDesign());
}

TEST_F(DesignAidFixture, WithoutALiveFrameOnlySaveAllFollowsTheOverrideFolder) {
    // Asks for the aid without TurnOn, which makes the window's contents while no frame is
    // followed.
    DesignAid& aid = *aidHost->Aid();
    std::filesystem::create_directories(scratch.Root() / "res");
    // Takes the six buttons' states in HandleButton's order, so index 1 is save all layouts and
    // index 2 is save the current one. Comparing the whole vector also catches a button that
    // changed when it should not have.
    const auto enabled = [&] {
        std::vector<bool> states;
        for (int i = 0; i < 6; ++i)
            states.push_back(aid.Button(i).IsEnabled());
        return states;
    };
    EXPECT_EQ(aid.NameText().GetText().Utf8(), "No live design frame is active");
    EXPECT_EQ(enabled(), std::vector<bool>(6, false));
    // The folder was created above because one that does not exist is refused, and then the button
    // would stay disabled.
    aid.SetResourceFolder(scratch.PathOf("res"));
    aid.UpdateSelectionInfo();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, false, false, false, false}));
    // Clearing the override takes save all away again before a frame goes live. The last check
    // then shows the exact opposite pattern: the five other commands follow the live frame and
    // save all does not.
    aid.SetResourceFolder(String());
    TurnOn();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, true, true, true}));
}

TEST_F(DesignAidFixture, TheHotdrawChoiceIsProcessWideAndTheAnimationSwitchesNeedALayer) {
    TurnOn();
    // HotdrawMode outlives the test, so its value is kept and put back. The check in between is an
    // EXPECT, which lets the restoring line run even when it fails.
    const uint32_t before = HotdrawMode.load();
    Aid().HotdrawComboBox().SelectItemByUser(2);
    EXPECT_EQ(HotdrawMode.load(), 2u);
    HotdrawMode.store(before);
    // The headless window here has no animation layer.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Aid().AnimationCheckBox(i).IsEnabled());
        EXPECT_FALSE(Aid().AnimationCheckBox(i).IsChecked());
    }
}

TEST_F(DesignAidFixture, TheConsoleSwitchTurnsTheModeOnAndNeverOff) {
    Util::ConfigFile store(String(DesignSettings::kKey));
    (void)store.SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
    static_cast<LiveDesign&>(frame->GetDesign()).ReadRuntimeDesignSettings();
    // The second round is the point of the test: a switch that toggled would turn the mode off on
    // the second call.
    for (int i = 0; i < 2; ++i) {
        SwitchOnLiveDesign(*canvas);
        EXPECT_TRUE(canvas->design.toggled);
        EXPECT_TRUE(frame->GetDesign().IsActive());
        EXPECT_TRUE(aidHost->IsShown());
    }
}

// Runs the aid twice over one settings store. Dropping the canvas destroys the first aid, so the
// second can know the placement and the snap setting only from what was stored.
TEST_F(DesignAidFixture, PlacementReturnsFromTheSettingsStore) {
    TurnOn();
    aidHost->HostWindow()->SetGeometry(40, 60, 300, 400);
    Dispatch();
    // Remembers what the window reports instead of the four numbers passed in, so the test
    // compares like with like after the rebuild.
    const Rect moved = aidHost->HostWindow()->GetGeometry();
    Aid().SetSnapToGuides(false);
    DropCanvas();

    MakeCanvas();
    TurnOn();
    EXPECT_EQ(aidHost->HostWindow()->GetGeometry(), moved);
    EXPECT_FALSE(Aid().IsSnapToGuides());
}

TEST_F(DesignAidFixture, FrameAndSelectionFollowTheController) {
    auto* window = new Window(frame, nullptr, String("Box"));
    window->SetGeometry(10, 10, 20, 20);
    TurnOn();
    int frameChanges = 0, selectionChanges = 0;
    struct : Trackable {} counting;  // the counters go with the test body; the frame's destructor still tells the aid
    // Connected after TurnOn, so the frame change caused by switching live design on is not
    // counted.
    Aid().FrameChanged.Connect(counting, [&] { ++frameChanges; });
    Aid().SelectionChanged.Connect(counting, [&] { ++selectionChanges; });

    // The window lies in the frame already followed, so this announces a selection change and no
    // frame change.
    Aid().SetSelection({window->GetDesignInterface()});
    EXPECT_EQ(selectionChanges, 1);
    Aid().SetFrame(frame);  // the current frame: nothing changes
    EXPECT_EQ(Aid().GetSelection().size(), 1u);
    EXPECT_EQ(frameChanges, 0);

    // Leaving the frame empties the selection but emits FrameChanged alone. A listener that caches
    // the selection must therefore drop it on FrameChanged too, as SelectionChanged stays at 1
    // here.
    Aid().SetFrame(nullptr);  // another frame: the selection goes quietly
    EXPECT_TRUE(Aid().GetSelection().empty());
    EXPECT_EQ(frameChanges, 1);
    EXPECT_EQ(selectionChanges, 1);

    // Coming from no frame, SetSelection has to switch to the window's frame first, which is the
    // second FrameChanged. Were the order reversed, the switch would empty the selection just set.
    Aid().SetSelection({window->GetDesignInterface()});  // objects of another frame switch to it first
    EXPECT_EQ(Aid().GetDesignFrame(), frame);
    EXPECT_EQ(frameChanges, 2);
}

TEST_F(DesignAidFixture, TheCanvasShowsTheDesignAidAndADestroyedFrameIsLetGo) {
    auto* window = new Window(frame, nullptr, String("Box"));
    window->SetGeometry(10, 10, 20, 20);
    // Kept as a raw pointer to compare identities: the canvas must hand out this same host and not
    // make another.
    DesignAidHost* kept = aidHost.get();
    EXPECT_EQ(canvas->GetDesignAid(), nullptr) << "nothing made before live design asks";
    TurnOn();
    ASSERT_EQ(canvas->GetDesignAid().get(), kept);
    EXPECT_EQ(canvas->ShowDesignAid().get(), kept) << "made once";
    DesignAid& aid = *kept->Aid();
    EXPECT_TRUE(kept->IsShown());

    std::vector<Window*> removed;
    aid.WindowRemoved.Connect(aid, [&](Window* w) { removed.push_back(w); });
    auto* doomed = new Window(frame, nullptr, String("Doomed"));
    // Deleting the window makes the frame announce it. The pointer collected in the list is
    // compared afterwards and never followed, since the window is already gone.
    delete doomed;
    EXPECT_EQ(removed, std::vector<Window*>{doomed}) << "a window leaving the followed frame";

    aid.SetSelection({window->GetDesignInterface()});
    // The aid and the zoom each hold their own pointer to the frame. Setting the zoom's source
    // explicitly makes sure both have something to let go of when the frame dies.
    aid.GetPixelZoomWindow().SetSourceFrame(frame);
    host.reset();  // the designed frame goes: nothing may point into it
    EXPECT_EQ(aid.GetDesignFrame(), nullptr);
    EXPECT_TRUE(aid.GetSelection().empty());
    EXPECT_EQ(aid.GetPixelZoomWindow().GetSourceFrame(), nullptr);
    EXPECT_EQ(aid.NameText().GetText().Utf8(), "No live design frame is active");
    // Destroying the frame took its windows along and may have reported them, so the list is
    // emptied before the check for later reports.
    removed.clear();
    // The main frame no longer exists, so the aid's own frame serves as one that is not followed.
    auto* later = new Window(aid.GetFrame(), nullptr, String("Elsewhere"));
    delete later;
    EXPECT_TRUE(removed.empty()) << "no longer connected to any frame";
}

TEST_F(DesignAidFixture, TheOpacitySliderTabOrderAndFocusIndicator) {
    // Has to come before TurnOn, which makes the aid's window and with it the frame that needs the
    // indicator.
    FillStandardWidgetFactories(canvas->GetWidgetFactories());  // so frames made from now get an indicator
    // Stands in for a pointer over the main window, so that showing the aid finds a designed frame
    // to offer to the zoom.
    frame->pointerInside = true;
    TurnOn();
    DesignAid& aid = Aid();
    EXPECT_EQ(aid.GetPixelZoomWindow().GetSourceFrame(), frame) << "showing offers the frame under the pointer";

    aid.OpacitySlider().SetValue(50.0f);
    EXPECT_FLOAT_EQ(aid.GetGuideImageOpacity(), 50.0f);
    // 50 % of 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(static_cast<LiveDesign&>(frame->GetDesign()).guideImageAlpha, 128);
    EXPECT_EQ(aid.OpacitySlider().GetRect().left, aid.GuideImageField().GetRect().left);
    EXPECT_EQ(Width(aid.OpacitySlider().GetRect()), 200);
    EXPECT_EQ(aid.Button(0).GetRect().top, aid.OpacitySlider().GetRect().bottom + 5);
    EXPECT_EQ(aid.Button(0).GetRect().left, 5) << "the buttons stay in the labels' column";

    std::vector<std::string> order;
    // Compares names, not pointers, so a failure prints the order that was found.
    for (const Window* w : aid.GetFrame()->GetTabOrder())
        order.push_back(w->GetName().Utf8());
    // Two address fields, four geometry fields, three check boxes, three controls in each of the
    // two file rows and six buttons make 21 stops. The opacity slider, the hotdraw combo box and
    // the animation switches are not among them.
    const std::vector<std::string> expected = {
        "Window ptr Edit", "Window Property ptr Edit", "Geometry Edit X", "Geometry Edit Y",
        "Geometry Edit Width", "Geometry Edit Height", "Hide Window CheckBox", "Snap To Guides CheckBox",
        "Force Design Enabled CheckBox", "Resource Path Edit", "Resource Path Browse Button",
        "Resource Path Clear Button", "GuideImage Path Edit", "GuideImage Path Browse Button",
        "GuideImage Path Clear Button", "Edit Properties Button", "Save Layout Button",
        "Save Current Layout Button", "Reload Style Sheet Button", "Toggle Visibility Button",
        "More Options Button"};
    EXPECT_EQ(order, expected);

    Window* indicator = aid.GetFrame()->GetFocusIndicatorWindow();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->GetColor(), 0xFF000000u);
}

/// Answers file and folder dialogs from a list and keeps what each was asked.
class ScriptedDialogs final : public Native::FileDialogProvider {
public:
    // Takes over as the process's dialog provider for the object's lifetime and hands back the one
    // before it, so nested instances must be destroyed in reverse order.
    ScriptedDialogs() : previous(SetInstance(this)) {}
    ~ScriptedDialogs() override { SetInstance(previous); }
    // Records the request first, so cancelled dialogs are kept too. An empty list cancels and
    // stays empty, while an empty string cancels once and is used up: with {"", "/a"} the first
    // dialog is cancelled and the second returns /a.
    std::optional<Native::FileDialogAnswer> Run(const Native::FileDialogRequest& request) override {
        requests.push_back(request);
        if (answers.empty() || answers.front().empty()) {
            if (!answers.empty()) answers.erase(answers.begin());
            return std::nullopt;
        }
        // The path is copied into the answer before the entry is erased, because front() would
        // refer to something else afterwards.
        Native::FileDialogAnswer answer{{FilePath(answers.front())}, 0};
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<std::string> answers;  // "" cancels
    std::vector<Native::FileDialogRequest> requests;

private:
    Native::FileDialogProvider* previous;
};

// Adds windows A and B, whose heights match and whose widths differ. Selecting both therefore
// shows a shared value in one size field and the mixed mark in the other.
class SelectionPanelFixture : public DesignAidFixture {
protected:
    SelectionPanelFixture() {
        a = AddWindow(nullptr, "A", {10, 5}, {100, 20});
        b = AddWindow(nullptr, "B", {50, 40}, {120, 20});
    }
    /// A plain window in the designed frame, owned by its window tree.
    Window* AddWindow(Window* parent, const char* name, Point at, Size size) {
        // Never deleted by the fixture: the window belongs to its parent or frame and goes with
        // the main host window, unless a test deletes it sooner.
        auto* w = new Window(frame, parent, String(name));
        w->SetGeometry(at.x, at.y, size.width, size.height);
        return w;
    }
    // SetUp runs after the constructors of derived fixtures, so their windows and tool factories
    // are in place by the time live design turns on.
    void SetUp() override { TurnOn(); }
    [[nodiscard]] LiveDesign& Design() { return static_cast<LiveDesign&>(frame->GetDesign()); }
    // Selects through live design and not through the aid, so the panel must learn of it on the
    // same path as in use. An empty list just clears the selection.
    void Select(const std::vector<Window*>& windows) {
        Design().ClearSelection();
        for (Window* w : windows)
            Design().AddToSelection(w->GetDesignInterface(), false);
    }
    // The texts of the x, y, width and height fields, in that order.
    [[nodiscard]] std::vector<std::string> Fields() {
        std::vector<std::string> texts;
        for (int i = 0; i < 4; ++i)
            texts.push_back(Aid().GeometryField(i).GetText().Utf8());
        return texts;
    }
    Window* a = nullptr;
    Window* b = nullptr;
};

// At the first-run size, with a picture in the pixel zoom (its controls show with the first one) and a window
// selected, no control overlaps another and none runs past the window; the picture stays above the zoom's
// controls. A name too long for its row is cut short, its tip holding the whole of it.
TEST_F(SelectionPanelFixture, AtItsFirstSizeNothingOverlapsAndNothingIsCutOff) {
    Native::LayerHostWindow& window = *static_cast<Native::LayerHostWindow*>(aidHost->HostWindow());
    PixelZoom& zoom = Aid().GetPixelZoomWindow();
    zoom.SetSourceFrame(frame);
    // Screen coordinates: with the main window at (300, 200) this is pixel (50, 30) of the
    // designed frame, well inside it, so the zoom has something to magnify.
    system.SetPointer({350, 230});
    Select({a});
    Aid().UpdateSelectionInfo();
    Frame& aidFrame = *window.GetFrame();
    // Repaints the aid from scratch before its pixels are read. The ASSERT below it matters as
    // well, because the zoom's controls appear with its first picture and the layout checks would
    // otherwise miss them.
    aidFrame.Invalidate(nullptr, aidFrame.GetFrameRect(), true);
    aidFrame.Paint(true);
    Dispatch();
    ASSERT_EQ(zoom.LastPainted(), ZoomPainted::Picture);
    const Windowing::Rect client = system.GetGeometry(window.WindowId());
    const std::vector<uint32_t> pixels = system.ReadPixels(window.WindowId(), {0, 0, client.width, client.height});
    // The picture is written for someone to look at. The result of writing it is ignored, so the
    // test does not fail when it cannot be saved.
    std::filesystem::create_directories(VN_SCREENSHOT_DIR);
    (void)Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "design_aid.png", pixels,
                                          client.width, client.height);
    // Comparing with an empty list, and not just testing for emptiness, prints the faults found
    // when the check fails.
    EXPECT_EQ(Testing::WidgetLayoutFaults(Aid()), std::vector<std::string>{});
    for (const Window* control : zoom.GetChildren()) {
        if (!control->IsVisible()) continue;
        EXPECT_FALSE(Overlap(control->GetFrameRect(), zoom.View().ViewRect())) << control->GetName().Utf8();
    }
    EXPECT_GE(Height(zoom.View().ViewRect()), 150) << "a picture, not a strip";

    // The stated stacking holds.
    EXPECT_EQ(Aid().NameText().GetRect().top, Aid().PixelZoomHeight() + 3);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(Aid().Button(i).GetRect().top, Aid().Button(i - 1).GetRect().bottom + 3);
    EXPECT_EQ(Aid().GeometryField(1).GetRect().left, Aid().GeometryField(0).GetRect().right + 5);
    EXPECT_EQ(zoom.GetRect(), (Rect::FromXYWH(0, 0, client.width, Aid().PixelZoomHeight())));
    // The index is the start of row PixelZoomHeight, the first row under the zoom, in pixels read
    // without padding between rows.
    EXPECT_EQ(pixels[static_cast<std::size_t>(Aid().PixelZoomHeight()) * client.width], 0xFFBBBBBBu)
        << "the design aid's background below it";
    // The browse and clear buttons are as wide as their captions plus 10: "..." is far narrower than "Clear".
    const Window* browse = Aid().FindChild(String("GuideImage Path Browse Button"));
    const Window* clear = Aid().FindChild(String("GuideImage Path Clear Button"));
    ASSERT_NE(browse, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(browse->GetRect().left, Aid().GuideImageField().GetRect().right + 4);
    EXPECT_EQ(clear->GetRect().left, browse->GetRect().right + 4);
    EXPECT_LT(Width(browse->GetRect()), Width(clear->GetRect()));

    const String longName("A window whose name runs far past the pointer fields beside it");
    // The window is made only to be selected; the frame keeps it until the test ends.
    Select({AddWindow(nullptr, longName.Utf8().c_str(), {0, 0}, {10, 10})});
    Aid().UpdateSelectionInfo();
    const std::string shown = Aid().NameText().GetText().Utf8();
    EXPECT_TRUE(shown.starts_with("A window")) << shown;
    EXPECT_TRUE(shown.ends_with("\xE2\x80\xA6")) << shown;
    EXPECT_EQ(Aid().NameText().GetToolTip(), longName);
    EXPECT_EQ(Testing::WidgetLayoutFaults(Aid()), std::vector<std::string>{});
    Select({a});
    Aid().UpdateSelectionInfo();
    EXPECT_EQ(Aid().NameText().GetText(), String("A"));
    // The tip is there for a shortened name only, so it has to be cleared when a name that fits
    // takes its place.
    EXPECT_TRUE(Aid().NameText().GetToolTip().IsEmpty());

    // With 120 pixels of height the controls alone do not fit, so the height left for the zoom
    // would come out negative without the lower limit of 0.
    Aid().SetGeometry(0, 0, 250, 120);  // shorter than its controls
    EXPECT_EQ(Aid().PixelZoomHeight(), 0);
}

TEST_F(SelectionPanelFixture, GuidesAreSummedUpByKind) {
    struct Case {
        const char* name;
        std::vector<int32_t> vertical, horizontal;
        const char* text;
        std::vector<std::string> fields;
    };
    // The position fields show the lowest selected guide of their direction: horizontal guides at
    // 9, 3 and 30 give 3, and vertical ones at 70 and 20 give 20. The number in the text counts
    // both directions, so two vertical and one horizontal make 3. Guides have no size, so the last
    // two fields stay empty.
    const Case cases[] = {
        {"one vertical", {40}, {}, "One vertical guide selected", {"40", "", "", ""}},
        {"three horizontal", {}, {9, 3, 30}, "3 horizontal guides selected", {"", "3", "", ""}},
        {"both kinds", {70, 20}, {12}, "3 guides selected", {"20", "12", "", ""}},
        {"none", {}, {}, "No selection", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 holds the vertical guides, whose position is an x, and index 1 the horizontal
        // ones, whose position is a y. The selection is a set of indices into these lists, which
        // is why it is rebuilt for each case.
        Design().guides = {std::vector<int32_t>(c.vertical), std::vector<int32_t>(c.horizontal)};
        for (int axis = 0; axis < 2; ++axis) {
            Design().selectedGuides[axis].clear();
            for (uint32_t i = 0; i < Design().guides[axis].size(); ++i)
                Design().selectedGuides[axis].insert(i);
        }
        Aid().UpdateSelectionInfo();
        EXPECT_EQ(Aid().NameText().GetText().Utf8(), c.text);
        EXPECT_EQ(Fields(), c.fields);
        EXPECT_EQ(Aid().GeometryField(kFieldX).IsEnabled(), !c.vertical.empty());
        EXPECT_FALSE(Aid().GeometryField(kFieldW).IsEnabled());
    }
}

TEST_F(SelectionPanelFixture, EditedGuidePositionMovesTheSelectedGuidesTogether) {
    Design().guides = {std::vector<int32_t>{10, 50}, std::vector<int32_t>{}};
    Design().selectedGuides[0] = {0, 1};
    // The field stands for the lowest guide, at 10. Typing 30 is a move by 20, so the guide at 50
    // lands on 70 and the gap between them is kept. The empty texts leave the other values alone.
    Aid().CommitGeometryEdits({String("30"), String(), String(), String()});
    EXPECT_EQ(Design().guides[0], (std::vector<int32_t>{30, 70}));
    EXPECT_EQ(Fields()[kFieldX], "30");
}

TEST_F(SelectionPanelFixture, OneOrMoreWindowsShowTheirGeometryAndTakeEditsAsOneUndoStep) {
    Select({a});
    EXPECT_EQ(Aid().NameText().GetText().Utf8(), "A");
    EXPECT_EQ(Fields(), (std::vector<std::string>{"10", "5", "100", "20"}));
    const std::string address = Aid().PointerField().GetText().Utf8();
    EXPECT_EQ(address, FormatAddress(a).Utf8());
    // Two characters for the prefix and sixteen hexadecimal digits, so the address is padded to
    // the full width of a 64-bit pointer.
    ASSERT_EQ(address.size(), 18u);
    EXPECT_EQ(address.substr(0, 2), "0x");
    EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF", 2), std::string::npos);
    // An edit of the address field never sticks.
    Aid().PointerField().SetTextByUser(String("0x1"));
    EXPECT_EQ(Aid().PointerField().GetText().Utf8(), address);

    Select({a, b});
    EXPECT_EQ(Aid().NameText().GetText().Utf8(), "2 windows selected");
    // With several windows selected, x and y are those of the smallest left and top, here 10 and 5
    // from A. Widths 100 and 120 disagree and show the mixed mark, and both heights are 20.
    EXPECT_EQ(Fields(), (std::vector<std::string>{"10", "5", kMixedValue, "20"}));
    EXPECT_TRUE(Aid().PointerField().GetText().IsEmpty());

    const std::size_t undoDepth = Design().UndoDepth();
    Aid().GeometryField(kFieldX).SetText(String("30"));  // set by program: nothing applied yet
    EXPECT_EQ(a->GetRect().left, 10);
    // Committing one field applies all four texts, so the x set just before takes effect as well.
    // Position is applied as a shift: the lowest x goes from 10 to 30, which moves B from 50 to
    // 70. Width is applied as it stands, so 100 and 120 both become 80.
    Aid().GeometryField(kFieldW).SetTextByUser(String("80"));
    EXPECT_EQ(a->GetRect(), (Rect{30, 109, 5, 24}));
    EXPECT_EQ(b->GetRect(), (Rect{70, 149, 40, 59}));
    EXPECT_EQ(Fields(), (std::vector<std::string>{"30", "5", "80", "20"}));
    // Two windows changed in both position and width, yet one Undo has to bring the whole edit
    // back.
    EXPECT_EQ(Design().UndoDepth(), undoDepth + 1);
    Design().Undo();
    EXPECT_EQ(a->GetRect(), (Rect{10, 109, 5, 24}));
    EXPECT_EQ(b->GetRect(), (Rect{50, 169, 40, 59}));
}

TEST_F(SelectionPanelFixture, UnparsableFieldsAreSkipped) {
    Select({a});
    // Only the second text is a number, and its leading blank does no harm. So y goes from 5 to 7
    // while x, width and height keep their values: the bottom edge moves from 24 to 26.
    Aid().CommitGeometryEdits({String("x"), String(" 7"), String(kMixedValue), String("")});
    EXPECT_EQ(a->GetRect(), (Rect{10, 109, 7, 26}));
}

TEST_F(SelectionPanelFixture, TheHideCheckBoxHidesAndMarksTheSelection) {
    Select({a, b});
    EXPECT_TRUE(Aid().HideCheckBox().IsEnabled());
    EXPECT_FALSE(Aid().HideCheckBox().IsChecked());
    // Toggle and UserToggled together stand for a click on the box.
    Aid().HideCheckBox().Toggle();
    Aid().HideCheckBox().UserToggled();
    for (Window* w : {a, b}) {
        // Two separate marks are checked: the window is hidden now, and it is also marked as
        // hidden for its layout.
        EXPECT_FALSE(w->GetDesignInterface()->IsVisible());
        EXPECT_TRUE(w->GetDesignInterface()->GetLayoutHidden());
    }
    Select({});
    EXPECT_FALSE(Aid().HideCheckBox().IsEnabled());
}

TEST_F(SelectionPanelFixture, TheGuideImageOpacityBecomesItsAlpha) {
    // The alpha is the percentage of 255, rounded: 20 % is exactly 51, and 50 % is 127.5 and
    // becomes 128.
    const std::pair<float, uint8_t> cases[] = {{50.0f, 128}, {20.0f, 51}, {100.0f, 255}, {0.0f, 0}};
    for (const auto& [percent, alpha] : cases) {
        EXPECT_EQ(GuideImageAlpha(percent), alpha) << percent;
    }
    // NaN fails every comparison, so an ordinary clamp would let it through to the conversion. It
    // must come out as 0.
    EXPECT_EQ(GuideImageAlpha(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(Design().guideImageAlpha, 51) << "the default 20 %";
}

TEST_F(SelectionPanelFixture, ANewlyFollowedFrameKeepsItsOwnGuideAlphaUntilTheSliderMoves) {
    Aid().OpacitySlider().GetController()->SetValue(50.0f);
    EXPECT_EQ(Design().guideImageAlpha, 128);
    // A second window on the same canvas, so it has a live design of its own. It is never opened,
    // since just its frame is needed.
    std::unique_ptr<Native::LayerHostWindow> other(static_cast<Native::LayerHostWindow*>(
        factory.CreateHostWindow(canvas.get(), String("Other"), nullptr, nullptr).release()));
    auto& otherDesign = static_cast<LiveDesign&>(other->GetFrame()->GetDesign());
    Aid().SetFrame(other->GetFrame());
    // Following a frame does not push the slider's 50 % into it. Its own alpha stays at 51 until
    // the slider moves again.
    EXPECT_EQ(otherDesign.guideImageAlpha, 51);
    Aid().OpacitySlider().GetController()->SetValue(100.0f);
    EXPECT_EQ(otherDesign.guideImageAlpha, 255);
    EXPECT_EQ(Design().guideImageAlpha, 128);  // the frame no longer followed keeps what it had
    // The aid goes back to the fixture's frame before the local window and its frame are
    // destroyed.
    Aid().SetFrame(frame);
    other.reset();
}

TEST_F(SelectionPanelFixture, ATypedResourceFolderMustExistAndIsStoredAsTypedAChosenOneWithOneSlash) {
    std::filesystem::create_directories(scratch.Root() / "res");
    const std::string res = scratch.PathOf("res").Utf8();
    // A reference to the setting itself, so each GetValue below sees what the aid last stored.
    Controller::StringParamConfigFile& folder = canvas->GetResourceOverridePath();
    Aid().ResourcePathField().SetTextByUser(String(res.c_str()));
    EXPECT_EQ(folder.GetValue().Utf8(), res);
    EXPECT_TRUE(Aid().Button(1).IsEnabled());
    Aid().ResourcePathField().SetTextByUser(String((res + "//").c_str()));
    // The doubled slash is kept: a typed path is checked for existence but not tidied.
    EXPECT_EQ(folder.GetValue().Utf8(), res + "//");

    const std::size_t boxes = system.ShownMessageBoxes().size();
    // A refused folder has three visible effects: one message box, an unchanged setting, and a
    // field that goes back to the earlier text instead of keeping the bad path.
    Aid().ResourcePathField().SetTextByUser(String((res + "/missing").c_str()));
    EXPECT_EQ(system.ShownMessageBoxes().size(), boxes + 1);
    EXPECT_EQ(folder.GetValue().Utf8(), res + "//") << "the earlier setting stays";
    EXPECT_EQ(Aid().ResourcePathField().GetText().Utf8(), res + "//");

    ScriptedDialogs dialogs;
    // The dialog's answer carries two slashes on purpose, to show that a chosen folder is brought
    // to exactly one.
    dialogs.answers = {res + "//"};
    Aid().BrowseResourceFolder();
    EXPECT_EQ(folder.GetValue().Utf8(), res + "/");
    EXPECT_EQ(dialogs.requests.at(0).kind, Native::FileDialogRequest::Kind::Folder);
    dialogs.answers = {""};  // cancelled: nothing changes
    Aid().BrowseResourceFolder();
    EXPECT_EQ(folder.GetValue().Utf8(), res + "/");

    Aid().SetResourceFolder(String());
    EXPECT_TRUE(folder.GetValue().IsEmpty());
    EXPECT_FALSE(Aid().Button(1).IsEnabled());
}

TEST_F(SelectionPanelFixture, AGuideImageLoadsOnceAndABadOneKeepsTheShownImage) {
    std::filesystem::create_directories(scratch.Root() / "img");
    const std::string good = scratch.PathOf("img").Utf8() + "/guide.png";
    // An uneven size of 3 by 2, so that swapped width and height would show.
    Bmp::Bitmap bitmap(3, 2);
    ASSERT_EQ(EncodePNG(String(good.c_str()), bitmap, false, {}), PngEncodeResult::Written);
    const std::string broken = scratch.PathOf("img").Utf8() + "/broken.png";
    { std::ofstream(broken) << "not a png"; }

    Aid().GuideImageField().SetTextByUser(String(good.c_str()));
    ASSERT_NE(Design().GetGuideImage(), nullptr);
    EXPECT_EQ(Design().GetGuideImage()->size, (Size{3, 2}));
    // Kept so that the failing loads can be checked by identity: the same image object must stay,
    // not an equal one loaded again.
    const auto shown = Design().GetGuideImage();

    struct Case {
        const char* name;
        std::string path;
        const char* caption;
    };
    // The folder case has to stay last, because the check after the loop reads the most recent
    // message box and builds the expected text from that folder's path.
    const Case cases[] = {
        {"missing", good + ".gone", "File Not Found"},
        {"broken", broken, "Image Load Failed"},
        {"a folder, which cannot be read", scratch.PathOf("img").Utf8(), "Image Load Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t boxes = system.ShownMessageBoxes().size();
        Aid().GuideImageField().SetTextByUser(String(c.path.c_str()));
        // A typed path commits once. A second commit, for instance from losing the focus, would
        // show a second box.
        ASSERT_EQ(system.ShownMessageBoxes().size(), boxes + 1) << "one commit, one load";
        EXPECT_EQ(system.ShownMessageBoxes().back().title, c.caption);
        EXPECT_EQ(Design().GetGuideImage(), shown);
    }
    // The failure says why, after the path.
    EXPECT_EQ(system.ShownMessageBoxes().back().text,
              "The image " + scratch.PathOf("img").Utf8() + " failed to load. (" +
                  Util::ReadWholeFile(scratch.PathOf("img")).error().GetMessage().Utf8() + ")");
    // Unlike the geometry fields, which wait for a user's commit, this field acts on a text set by
    // the program: emptying it takes the image away.
    Aid().GuideImageField().SetText(String());  // the clear button's way
    EXPECT_EQ(Design().GetGuideImage(), nullptr);
}

/// A tool made by a factory: counts how often it was made.
struct ToolCounts {
    int made = 0;
    // The function returned holds this object's address and the name pointer, so the counter has
    // to outlive any use of the factory and the name should be a literal.
    DesignToolFactory Factory(const char* name) {
        return [this, name](Frame& frame, DesignAid&) -> Window* {
            ++made;
            auto* w = new Window(&frame, nullptr, String(name));
            // Makes the new window the root of the tool's own frame, as a tool factory is required
            // to do. The frame then owns it, which is why a bare pointer is returned.
            frame.SetRootWindow(w);
            return w;
        };
    }
};

TEST_F(DesignAidFixture, ToolsOpenThroughTheirFactoriesAndCloseToHidden) {
    TurnOn();
    aidHost->ShowWindowTree();  // no factory yet: nothing opens
    EXPECT_EQ(Aid().GetWindowTreeHost(), nullptr);
    EXPECT_FALSE(aidHost->HasWindowTree());

    ToolCounts tree, maker;
    SetWindowTreeFactory(tree.Factory("Tree"));
    SetWindowMakerFactory(maker.Factory("Maker"));
    aidHost->ShowWindowTree();
    aidHost->ShowWindowMaker();
    ASSERT_NE(Aid().GetWindowTreeHost(), nullptr);
    EXPECT_TRUE(aidHost->HasWindowTree());
    EXPECT_TRUE(Aid().GetWindowTreeHost()->IsShown());
    EXPECT_TRUE(Aid().GetWindowMakerHost()->IsShown());
    EXPECT_TRUE(Aid().GetWindowTreeHost()->GetFrame()->toolFrame);

    // Kept to show that closing hides the tool's window without destroying it: the next show must
    // bring back this very host, and the factory's count must stay at 1.
    Native::HostWindowBase* treeHost = Aid().GetWindowTreeHost();
    Close(treeHost);
    EXPECT_FALSE(treeHost->IsShown());
    aidHost->ShowWindowTree();
    EXPECT_EQ(Aid().GetWindowTreeHost(), treeHost);
    EXPECT_TRUE(treeHost->IsShown());
    EXPECT_EQ(tree.made, 1);

    aidHost->HideTools();
    EXPECT_FALSE(treeHost->IsShown());
    EXPECT_FALSE(Aid().GetWindowMakerHost()->IsShown());
}

TEST_F(DesignAidFixture, PropertyEditorFollowsItsSetting) {
    ToolCounts editor;
    SetPropertyEditorFactory(editor.Factory("Editor"));
    // Without a live-design frame nothing shows.
    aidHost->Aid()->ShowPropertyEditor();
    EXPECT_EQ(Aid().GetPropertyEditorHost(), nullptr);
    // A refused request must not be stored either, otherwise the editor would open by itself once
    // a frame goes live.
    EXPECT_FALSE(Aid().IsPropertyEditorSetVisible());

    TurnOn();
    // The toggle flips the stored setting and the window follows it, so window and setting are
    // checked together after each step.
    aidHost->TogglePropertyEditor();
    ASSERT_NE(Aid().GetPropertyEditorHost(), nullptr);
    EXPECT_TRUE(Aid().GetPropertyEditorHost()->IsShown());
    EXPECT_TRUE(Aid().IsPropertyEditorSetVisible());
    aidHost->TogglePropertyEditor();
    EXPECT_FALSE(Aid().GetPropertyEditorHost()->IsShown());
    EXPECT_FALSE(Aid().IsPropertyEditorSetVisible());

    aidHost->TogglePropertyEditor();
    // The system's close button has to end in the same state as the toggle, hidden and stored as
    // hidden.
    Close(Aid().GetPropertyEditorHost());
    EXPECT_FALSE(Aid().GetPropertyEditorHost()->IsShown());
    EXPECT_FALSE(Aid().IsPropertyEditorSetVisible()) << "closing the editor stores it hidden";
    EXPECT_EQ(editor.made, 1);
}

/// The scripted presenter, keeping the items of the last menu shown with their enabled and checked states.
class RecordingMenus final : public Native::MenuPresenter {
public:
    // Copies the items before handing on to the scripted presenter, so the states recorded are
    // those at the moment the menu opened, before the chosen command could change them.
    std::optional<int32_t> Track(const Native::PresentedPopupMenu& menu, Native::NativeWindow owner,
                                 const Point& at) override {
        items = menu.GetItems();
        return scripted.Track(menu, owner, at);
    }
    /// The recorded item of that text, or null.
    [[nodiscard]] const Native::PresentedPopupMenu::Item* Find(const char* text) const {
        // The pointer returned points into the recorded list and is good only until the next menu
        // is tracked. Separators are skipped, so a search never ends on one.
        for (const auto& item : items)
            if (!item.separator && item.text.Utf8() == text) return &item;
        return nullptr;
    }
    Native::ScriptedMenuPresenter scripted;
    std::vector<Native::PresentedPopupMenu::Item> items;
};

/// Windows a and b at the top, and p with two children made at run time; the menu through the sixth button.
class OptionsMenuFixture : public SelectionPanelFixture {
protected:
    // The mark for windows made at run time is set on both children because reparenting depends on
    // it, while A, B and P stay ordinary windows of the program.
    OptionsMenuFixture() {
        p = AddWindow(nullptr, "P", {0, 100}, {200, 60});
        c1 = AddWindow(p, "C1", {5, 5}, {30, 30});
        c2 = AddWindow(p, "C2", {60, 5}, {30, 30});
        for (Window* c : {c1, c2})
            c->GetDesignInterface()->SetCreatedDynamically(true);
        factory.SetMenuPresenter(&menus);
        SetWindowTreeFactory(tree.Factory("Tree"));
        SetWindowMakerFactory(maker.Factory("Maker"));
    }
    // The presenter is a member of this class and dies before the base fixture drops the canvas,
    // so the factory has to forget it first.
    ~OptionsMenuFixture() override { factory.SetMenuPresenter(nullptr); }
    /// Clicks "More options..." and picks `text`.
    void Choose(const char* text) {
        // The choice is queued before the click, since the menu is tracked and answered while the
        // click is being handled. An entry that is missing or disabled is not chosen.
        menus.scripted.Choose(String(text));
        Aid().Button(5).clickedSignal.Emit();
    }
    [[nodiscard]] std::vector<Window*> Selected() {
        std::vector<Window*> windows;
        // Keeps the order of live design's selection, so comparisons with a list of windows check
        // that order too.
        for (Tamsel::DesignInterface* o : Design().GetSelection())
            windows.push_back(static_cast<Window*>(o->GetObject()));
        return windows;
    }
    RecordingMenus menus;
    ToolCounts tree, maker;
    Window* p = nullptr;
    Window* c1 = nullptr;
    Window* c2 = nullptr;
};

TEST_F(OptionsMenuFixture, EachEntryRunsItsLiveDesignCommand) {
    std::vector<std::string> treeCalls;
    int paletteOpened = 0;
    // Replaces the opener of the palette editor by a counter, so its entry can be tested without
    // that editor.
    canvas->design.paletteEditorOpener = [&](Canvas&) { ++paletteOpened; };
    struct Case {
        const char* text;
        std::vector<Window*> select;
        std::function<void()> setup;
        std::function<void()> check;
    };
    // An empty function marks a case that needs no preparation; the loop tests for it before
    // calling.
    const std::function<void()> none;
    // The cases share one fixture and must run in this order. Undo first moves A to 30 and brings
    // it back to 10, the redo after it depends on that history, and the A/B case depends on the
    // redo having left A at 30. The four Window Tree entries work only because the entry that
    // opens the tree comes earlier.
    const Case cases[] = {
        {"Deselect (ctrl+D)", {a}, none, [&] { EXPECT_TRUE(Selected().empty()); }},
        {"Select parent (P)", {c1}, none, [&] { EXPECT_EQ(Selected(), std::vector<Window*>{p}); }},
        {"Select next sibling (N, tab)", {c1}, none, [&] { EXPECT_EQ(Selected(), std::vector<Window*>{c2}); }},
        {"Select previous sibling (shift+N, shift+tab)", {c2}, none,
         [&] { EXPECT_EQ(Selected(), std::vector<Window*>{c1}); }},
        {"Select child (C)", {p}, none, [&] { EXPECT_EQ(Selected(), std::vector<Window*>{c1}); }},
        {"Show selection frames (\\)", {}, none, [&] { EXPECT_FALSE(Design().showSelectionFrames); }},
        {"Show guides at the centers of selected windows ([)", {}, none,
         [&] { EXPECT_TRUE(Design().showCentreLines); }},
        {"Show guides at the edges of selected windows (])", {}, none, [&] { EXPECT_TRUE(Design().showEdgeLines); }},
        {"Show guides projecting from cursor (I)", {}, none, [&] { EXPECT_TRUE(Design().showCursorLines); }},
        {"Mark selected windows as no-select (1)", {a}, none,
         [&] { EXPECT_EQ(Design().noSelect, std::vector<Tamsel::DesignInterface*>{a->GetDesignInterface()}); }},
        {"Clear no-select state for all windows. Allows all windows to be selected (2)", {}, none,
         [&] { EXPECT_TRUE(Design().noSelect.empty()); }},
        {"Make new window (M)", {}, none, [&] { EXPECT_EQ(maker.made, 1); }},
        // The design aid's list is handed over: the prompt waits for the new parent's click.
        {"Reparent selected windows (R)", {c1, c2}, none,
         [&] {
             // The command leaves a prompt waiting for a click that this test never makes. It is
             // ended here, as in the other prompt cases, so that the next case starts without one.
             EXPECT_EQ(Design().GetPrompt(), LiveDesign::Prompt::Reparent);
             Design().EndPrompt();
         }},
        {"Find window by name (F)", {}, none,
         [&] { EXPECT_EQ(Aid().GetStatusText().Utf8(), "Enter search text to find a window by name"); }},
        {"Dump window tree to debug console (J)", {}, none,
         [&] { EXPECT_EQ(Aid().GetStatusText().Utf8(), "Window tree dumped to debug console"); }},
        {"Show window tree tool (T)", {}, none, [&] { EXPECT_EQ(tree.made, 1); }},
        {"Align objects to min X or Y (A)", {a, b}, none,
         [&] {
             EXPECT_EQ(Design().GetPrompt(), LiveDesign::Prompt::AlignMin);
             Design().EndPrompt();
         }},
        {"Align objects to max X or Y (shift+A)", {a, b}, none,
         [&] {
             EXPECT_EQ(Design().GetPrompt(), LiveDesign::Prompt::AlignMax);
             Design().EndPrompt();
         }},
        {"Space objects evenly (S)", {a, b}, none,
         [&] {
             EXPECT_EQ(Design().GetPrompt(), LiveDesign::Prompt::Space);
             Design().EndPrompt();
         }},
        {"Undo most recent geometry change (ctrl+Z)", {a},
         [&] { Aid().CommitGeometryEdits({String("30"), String(), String(), String()}); },
         [&] { EXPECT_EQ(a->GetRect().left, 10); }},
        {"Redo most recent geometry change (shift+ctrl+Z)", {a}, none, [&] { EXPECT_EQ(a->GetRect().left, 30); }},
        {"A/B selected windows between original and current geometries (B)", {a}, none,
         [&] { EXPECT_EQ(a->GetRect().left, 10); }},
        // b was never moved; a goes back to where it was when first selected.
        {"A/B all windows between original and current geometries (ctrl+B)", {b},
         [&] { Design().ToggleOriginalGeometry(false); },
         [&] {
             EXPECT_EQ(a->GetRect().left, 10);
             EXPECT_EQ(b->GetRect().left, 50);
         }},
        {"Reload layout from layout file (ctrl+L)", {}, none,
         [&] { EXPECT_EQ(Aid().GetStatusText().Utf8(), "LoadLayout failed"); }},
        {"Show children of selected windows in Window Tree (+)", {}, none,
         [&] { EXPECT_EQ(treeCalls.back(), "show"); }},
        {"Hide children of selected windows in Window Tree (-)", {}, none,
         [&] { EXPECT_EQ(treeCalls.back(), "hide"); }},
        {"Select previous window in Window Tree (9)", {}, none, [&] { EXPECT_EQ(treeCalls.back(), "previous"); }},
        {"Select next window in Window Tree (0)", {}, none, [&] { EXPECT_EQ(treeCalls.back(), "next"); }},
        {"Show palette editor (console: 'editpalette')", {}, none, [&] { EXPECT_EQ(paletteOpened, 1); }},
        // Last: the deleted child is gone, and so is the selected guide.
        {"Delete selected windows and guides (delete)", {c2},
         [&] {
             // A guide is selected along with the child window, because one command has to delete
             // both kinds.
             Design().guides = {std::vector<int32_t>{40}, std::vector<int32_t>{}};
             Design().selectedGuides[0] = {0};
         },
         [&] {
             EXPECT_EQ(p->GetChildren().size(), 1u);
             EXPECT_TRUE(Design().guides[0].empty());
         }},
    };
    // A real window tree's factory would set these commands. The counting factory used here does
    // not, so the test does, and each call is written down as a word.
    Aid().SetWindowTreeCommands(
        {[&](bool show) { treeCalls.push_back(show ? "show" : "hide"); },
         [&](bool next) { treeCalls.push_back(next ? "next" : "previous"); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The selection is set anew for each case, but geometry, history, switches and open tools
        // carry over from the cases before.
        Select(c.select);
        if (c.setup) c.setup();
        Choose(c.text);
        // Tells a missing or renamed entry apart from a command that did nothing. It ends the test
        // at the first such entry.
        ASSERT_NE(menus.Find(c.text), nullptr);
        c.check();
    }
    // Four entries, four calls: none of the other commands may reach the window tree.
    EXPECT_EQ(treeCalls.size(), 4u);
}

TEST_F(OptionsMenuFixture, EntriesAreEnabledFromTheSelectionAndCheckedFromTheSwitches) {
    Choose("Deselect (ctrl+D)");  // nothing selected: not enabled, so nothing is chosen
    ASSERT_EQ(menus.scripted.shown.size(), 1u);
    int entries = 0, separators = 0;
    for (const auto& item : menus.items) {
        ++(item.separator ? separators : entries);
        // Only the selection frames are shown at first.
        EXPECT_EQ(item.checked, item.text.Utf8() == "Show selection frames (\\)") << item.text.Utf8();
    }
    // The same number as the cases in the test above, so a new menu entry needs a case there and a
    // new count here.
    EXPECT_EQ(entries, 30);
    EXPECT_EQ(separators, 7);
    EXPECT_EQ(menus.scripted.shown[0].texts.at(12).Utf8(), "") << "a separator after the delete entry";

    struct Case {
        const char* name;
        std::vector<Window*> select;
        std::vector<const char*> enabled, disabled;
    };
    // The expectations add up to these rules: stepping to a parent or sibling needs a child
    // window, since P has none enabled although A and B lie beside it; aligning and spacing need
    // more than one window; reparenting needs windows made at run time throughout, so C1 together
    // with A disables it.
    const Case cases[] = {
        {"nothing selected",
         {},
         {"Make new window (M)", "Select next window in Window Tree (0)"},
         {"Deselect (ctrl+D)", "Select parent (P)", "Select next sibling (N, tab)", "Select child (C)",
          "Mark selected windows as no-select (1)",
          "Clear no-select state for all windows. Allows all windows to be selected (2)",
          "Delete selected windows and guides (delete)", "Reparent selected windows (R)",
          "Align objects to min X or Y (A)", "Space objects evenly (S)", "Undo most recent geometry change (ctrl+Z)",
          "Redo most recent geometry change (shift+ctrl+Z)"}},
        {"a top-level window made by the program",
         {a},
         {"Deselect (ctrl+D)", "Mark selected windows as no-select (1)"},
         {"Select parent (P)", "Select child (C)", "Reparent selected windows (R)",
          "Align objects to min X or Y (A)"}},
        {"a parent of two", {p}, {"Select child (C)"}, {"Select parent (P)", "Select next sibling (N, tab)"}},
        {"two children made at run time",
         {c1, c2},
         {"Select parent (P)", "Select next sibling (N, tab)", "Select previous sibling (shift+N, shift+tab)",
          "Reparent selected windows (R)", "Align objects to max X or Y (shift+A)", "Space objects evenly (S)"},
         {"Select child (C)"}},
        {"one run-time child beside a program's window", {c1, a}, {}, {"Reparent selected windows (R)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.select);
        // Queues an answer that closes the menu without a choice, so opening it to look at the
        // states changes nothing.
        menus.scripted.Dismiss();
        Aid().ShowOptionsMenu();
        for (const char* text : c.enabled) {
            // An ASSERT, because the next line follows the pointer.
            ASSERT_NE(menus.Find(text), nullptr) << text;
            EXPECT_TRUE(menus.Find(text)->enabled) << text;
        }
        for (const char* text : c.disabled) {
            ASSERT_NE(menus.Find(text), nullptr) << text;
            EXPECT_FALSE(menus.Find(text)->enabled) << text;
        }
    }

    // History and no-select marks enable their entries; a switch turned on shows as a check.
    Select({a});
    // Commits a new y and undoes it, which leaves a step to redo. The two toggles after it mark A
    // as no-select and switch the centre lines on.
    Aid().CommitGeometryEdits({String(), String("9"), String(), String()});
    Design().Undo();
    Design().ToggleNoSelect();
    Design().ToggleCentreLines();
    menus.scripted.Dismiss();
    Aid().ShowOptionsMenu();
    for (const char* text : {"Clear no-select state for all windows. Allows all windows to be selected (2)",
                             "Redo most recent geometry change (shift+ctrl+Z)"})
        EXPECT_TRUE(menus.Find(text)->enabled) << text;
    EXPECT_TRUE(menus.Find("Show guides at the centers of selected windows ([)")->checked);
}

TEST_F(OptionsMenuFixture, WithoutAFrameOrATreeNothingHappens) {
    std::vector<bool> treeCalls;
    Aid().SetWindowTreeCommands({[&](bool show) { treeCalls.push_back(show); }, [&](bool next) { treeCalls.push_back(next); }});
    // The tree was never opened: its entries and live design's 0 key do nothing.
    Choose("Select next window in Window Tree (0)");
    // The same commands arrive here through the link that live design's keys use, so both the
    // menu's path and the keys' path are shown to be closed until the tree exists.
    aidHost->SelectInWindowTree(true);
    aidHost->ShowChildrenInWindowTree(true);
    EXPECT_TRUE(treeCalls.empty());
    aidHost->ShowWindowTree();
    // The commands set at the start have been kept and work from the moment the tree is made,
    // without being set again.
    aidHost->SelectInWindowTree(true);
    EXPECT_EQ(treeCalls, std::vector<bool>{true});

    const std::size_t shown = menus.scripted.shown.size();
    Aid().SetFrame(nullptr);
    // Both ways to the menu are tried, the button and the direct call, because each has to stop
    // without a frame.
    Aid().HandleButton(5);
    Aid().ShowOptionsMenu();
    EXPECT_EQ(menus.scripted.shown.size(), shown) << "no menu without a frame";
}

TEST(PixelZoomArea, CellsFitTheWindowAndNeverGoNegative) {
    struct Case {
        const char* name;
        int32_t width, height, zoom;
        int32_t cols, rows;
        bool room;
    };
    // Columns are (width - 8) / zoom and rows (height - 234) / zoom, rounded down and never below
    // 0. For 250 by 316 at zoom 8 that is 242 / 8 = 30 and 82 / 8 = 10. There is room only if both
    // are at least 1.
    const Case cases[] = {
        {"zoom 8", 250, 316, 8, 30, 10, true},
        {"the least that fits at zoom 8", 16, 242, 8, 1, 1, true},
        {"one row short", 16, 241, 8, 1, 0, false},
        {"one column short", 15, 242, 8, 0, 1, false},
        {"a short design aid", 250, 100, 8, 30, 0, false},  // (100 - 234) / 8 would be negative
        {"a design aid of no height", 250, -40, 8, 30, 0, false},
        {"zoom 32", 250, 316, 32, 7, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoomCells cells = CellsFor(c.width, c.height, c.zoom);
        EXPECT_EQ(cells.cols, c.cols);
        EXPECT_EQ(cells.rows, c.rows);
        EXPECT_EQ(cells.HasRoom(), c.room);
    }
    // A half rounds up, and NaN falls back to 4, which is also where the wheel stops zooming out.
    EXPECT_EQ(IntegerZoom(8.5f), 9);
    EXPECT_EQ(IntegerZoom(std::numeric_limits<float>::quiet_NaN()), 4);
}

TEST(PixelZoomArea, TheSourceRectStaysInsideTheSource) {
    struct Case {
        const char* name;
        Point centre;
        ZoomCells cells;
        Size source;
        Rect rect;
    };
    // The rect starts half its size before the centre: 50 - 5 = 45 and 40 - 3 = 37. At an edge it
    // is shifted and keeps its size, so the centre pixel is then no longer in the middle. It
    // shrinks only if the source itself is smaller, and then covers all of it.
    const Case cases[] = {
        {"centred", {50, 40}, {10, 6}, {100, 80}, {45, 54, 37, 42}},
        {"top-left corner", {0, 0}, {10, 6}, {100, 80}, {0, 9, 0, 5}},
        {"bottom-right corner", {99, 79}, {10, 6}, {100, 80}, {90, 99, 74, 79}},
        {"outside the source", {500, -20}, {10, 6}, {100, 80}, {90, 99, 0, 5}},
        {"a source smaller than the rect", {3, 3}, {10, 6}, {4, 2}, {0, 3, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SourceRectFor(c.centre, c.cells, c.source), c.rect) << c.name;
    // (250 - 240) / 2 and (316 - 230 - 80) / 2.
    EXPECT_EQ(ViewRectFor(250, 316, {30, 10}, 8), (Rect{5, 244, 3, 82}));
}

TEST(PixelZoomArea, AWheelNotchAddsThreeWithinTheRange) {
    // One notch is 120 units and worth 3. 31 + 3 stops at 32, and 5 - 6 for two notches back stops
    // at 4.
    EXPECT_FLOAT_EQ(ZoomAfterWheel(8.0f, 120), 11.0f);
    EXPECT_FLOAT_EQ(ZoomAfterWheel(8.0f, -120), 5.0f);
    EXPECT_FLOAT_EQ(ZoomAfterWheel(31.0f, 120), 32.0f);
    EXPECT_FLOAT_EQ(ZoomAfterWheel(5.0f, -240), 4.0f);
}

TEST(PixelZoomArea, TheColourMenuOffersFiveForms) {
    const std::array<String, 5> forms = ColourForms(0xFF0AB0FF);
    const char* expected[] = {"0AB0FF", "0x0A, 0xB0, 0xFF", "10, 176, 255", "MakePixel(0x0A, 0xB0, 0xFF)",
                              "MakePixel(10, 176, 255)"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(forms[i].Utf8(), expected[i]);
}

TEST(PixelZoomArea, AFrozenSourceWaitsAndADestroyedOneIsForgotten) {
    int first = 0, second = 0;
    // The class never looks into its source, so the addresses of two ints serve as well as frames.
    ZoomSource<int> source;
    source.Offer(&first);
    source.SetFrozen(true);
    source.Offer(&second);
    EXPECT_EQ(source.Current(), &first);
    EXPECT_EQ(source.Pending(), &second);
    // Letting go of the freeze takes up the offer that waited and leaves nothing pending, so it
    // cannot be applied a second time.
    source.SetFrozen(false);
    EXPECT_EQ(source.Current(), &second);
    EXPECT_EQ(source.Pending(), nullptr);

    source.SetFrozen(true);
    source.Offer(&first);
    // The waiting offer is dropped together with the destroyed source, even though what it points
    // to still exists. A new offer is needed before anything is shown again.
    source.Destroyed(&second);  // the source goes while frozen: nothing is left
    EXPECT_EQ(source.Current(), nullptr);
    EXPECT_EQ(source.Pending(), nullptr);
}

// A pixel of the painted zoom and the colour expected there.
struct Probe {
    int32_t x, y;
    uint32_t colour;
};

/// A W x H pixel zoom painting a small synthetic source: pixel (x, y) has red 0x40 x, green 0x40 y.
class PixelZoomViewFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kBackground = 0xFFEEEEEE, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
    static constexpr uint32_t kGrey = 0xFF898989;

    // Gives each source pixel its own colour for coordinates 0 to 3; beyond that the steps of 0x40
    // overflow their byte. Pixel (2, 1) is 0xFF804010. The fixed blue of 0x10 keeps pixel (0, 0)
    // apart from the black of the outlines.
    static uint32_t Src(int32_t x, int32_t y) {
        return 0xFF000010u | (static_cast<uint32_t>(x) * 0x40u) << 16 | (static_cast<uint32_t>(y) * 0x40u) << 8;
    }
    void MakeSource(int32_t w, int32_t h) {
        source = DIBits::Create({w, h});
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                source->pixels[static_cast<std::size_t>(y) * source->stride + x] = Src(x, y);
    }
    // Without an earlier MakeSource the source passed is null, which is how the test of the empty
    // zoom gets its case.
    ZoomPainted Paint(Size size, Point cursor) {
        dc.SetSize(size, 1.0f);
        return view.Paint(dc, size, source.get(), cursor, settings);
    }
    uint32_t At(int32_t x, int32_t y) const {
        const auto& bitmap = *dc.GetBitmap();
        return bitmap.Bits()[static_cast<std::size_t>(y) * bitmap.Stride() + x];
    }

    std::shared_ptr<DIBits> source;
    ZoomPaintSettings settings{.zoomFactor = 4.0f, .designGrids = {false, false}};
    OffscreenMemoryDrawContext dc{"zoom"};
    PixelZoomView view;
};

// 16 x 242 at zoom 4 holds 2 x 2 cells: the picture at (4, 2)-(11, 9), the swatch at (6..19, 21..34).
TEST_F(PixelZoomViewFixture, PaintsTheCellsAroundThePointerAndMarksThePickedOne) {
    MakeSource(4, 3);
    struct Case {
        const char* name;
        Point cursor;
        Rect sourceRect;
        std::vector<Probe> probes;
    };
    // In the first case the picked cell covers (4, 2) to (7, 5): white runs along its own edge
    // pixels and black lies one pixel outside, at (3, 1) and (8, 6). In the second the source rect
    // cannot go past the corner, so the picked cell is the lower right one, from (8, 6) to (11,
    // 9). (10, 27) lies in the swatch and shows the picked pixel's colour.
    const Case cases[] = {
        {"pointer in the top-left corner",
         {0, 0},
         {0, 1, 0, 1},
         {{0, 0, kBackground}, {5, 3, Src(0, 0)}, {9, 3, Src(1, 0)}, {9, 7, Src(1, 1)}, {4, 2, kWhite},
          {7, 5, kWhite}, {3, 1, kBlack}, {8, 6, kBlack}, {12, 9, kBackground}, {10, 27, Src(0, 0)},
          {5, 20, kBlack}}},
        {"pointer in the bottom-right corner: the marked cell is off centre",
         {3, 2},
         {2, 3, 1, 2},
         {{5, 3, Src(2, 1)}, {9, 3, Src(3, 1)}, {8, 6, kWhite}, {11, 9, kWhite}, {7, 5, kBlack},
          {12, 10, kBlack}, {10, 27, Src(3, 2)}}},
        {"pointer outside the source is clamped into it",
         {-50, 90},
         {0, 1, 1, 2},
         {{5, 7, Src(0, 2)}, {4, 6, kWhite}, {10, 27, Src(0, 2)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Paint({16, 242}, c.cursor), ZoomPainted::Picture);
        EXPECT_EQ(view.SourceRect(), c.sourceRect);
        // The same for every pointer position: moving the pointer changes which pixels are shown,
        // never where the picture lies.
        EXPECT_EQ(view.ViewRect(), (Rect{4, 11, 2, 9}));
        for (const Probe& p : c.probes)
            EXPECT_EQ(At(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(PixelZoomViewFixture, NoSourceShowsTheBackgroundAndNoRoomTheHint) {
    EXPECT_EQ(Paint({16, 242}, {0, 0}), ZoomPainted::Background);
    EXPECT_EQ(At(8, 5), kBackground);
    MakeSource(4, 3);
    // At this zoom the window fits exactly one cell, so taking one pixel from either dimension
    // must turn the picture into the hint.
    settings.zoomFactor = 8.0f;  // one cell needs 16 x 242
    EXPECT_EQ(Paint({16, 242}, {0, 0}), ZoomPainted::Picture);
    EXPECT_EQ(Paint({16, 241}, {0, 0}), ZoomPainted::Hint);
    EXPECT_EQ(At(8, 5), kBackground) << "no picture without room for a row";
    EXPECT_EQ(Paint({15, 242}, {0, 0}), ZoomPainted::Hint);
}

TEST_F(PixelZoomViewFixture, GridsFrameTheCellsAndThePixelGridPushesTheMarksOut) {
    MakeSource(4, 3);
    settings.pixelGrid = true;
    ASSERT_EQ(Paint({16, 242}, {0, 0}), ZoomPainted::Picture);
    // Lines at x 4, 8, 12 and y 2, 6, 10; the outline grows over the right and bottom lines.
    EXPECT_EQ(At(12, 4), kBlack);
    EXPECT_EQ(At(10, 6), kBlack);
    EXPECT_EQ(At(10, 7), Src(1, 1));
    // Without the grid the white outline ends at 7 and the black one at 8. With it the white moves
    // out onto the line at 8 and the black to 9, so the marks do not cut into the cell.
    EXPECT_EQ(At(8, 4), kWhite);
    EXPECT_EQ(At(9, 4), kBlack);
    EXPECT_EQ(At(5, 3), Src(0, 0));

    // A design grid of 10-pixel cells only starts at the picture's top-left, 2 pixels out on each side.
    settings.pixelGrid = false;
    settings.designGrids[0] = true;
    ASSERT_EQ(Paint({16, 242}, {0, 0}), ZoomPainted::Picture);
    // The vertical line stands at x 4 and runs from y 0 to 11, the picture's rows 2 to 9 plus two
    // pixels at either end. The horizontal one lies at y 2 from x 2 to 13. Two source pixels are
    // shown, so the next line, ten pixels on, is out of sight and (8, 0) stays background.
    const Probe probes[] = {{4, 0, kGrey}, {4, 11, kGrey}, {4, 12, kBackground}, {2, 2, kGrey},
                            {13, 2, kGrey}, {1, 2, kBackground}, {14, 2, kBackground}, {8, 0, kBackground}};
    for (const Probe& p : probes)
        EXPECT_EQ(At(p.x, p.y), p.colour) << "at (" << p.x << ", " << p.y << ")";
}

TEST_F(PixelZoomViewFixture, FrozenAClickPicksAndADragMeasures) {
    MakeSource(4, 3);
    // A paint has to come first, because a press is translated through the source and view rects
    // of the last one.
    ASSERT_EQ(Paint({16, 242}, {1, 1}), ZoomPainted::Picture);
    EXPECT_FALSE(view.Press({9, 7})) << "live, a click picks nothing";
    view.SetFrozen(true);
    EXPECT_FALSE(view.Press({2, 2})) << "outside the picture";
    // (9 - 4) / 4 and (7 - 2) / 4 both give 1, and the source rect starts at (0, 0), so the click
    // picks pixel (1, 1).
    ASSERT_TRUE(view.Press({9, 7}));
    EXPECT_EQ(view.Anchor(), (Point{1, 1}));
    view.Move({-30, -30}, true);  // dragged past the picture: the first cell
    EXPECT_EQ(view.SpanEnd(), (Point{0, 0}));

    ASSERT_EQ(Paint({16, 242}, {3, 2}), ZoomPainted::Picture);
    EXPECT_EQ(view.SourceRect(), (Rect{0, 1, 0, 1})) << "frozen, the pointer is not followed";
    EXPECT_EQ(At(11, 9), kWhite) << "the outline spans both cells";
    EXPECT_EQ(At(12, 10), kBlack);
    EXPECT_EQ(At(8, 5), Src(1, 0)) << "no cell outline inside the span";
    // The readout takes the upper left corner of the span whichever way it was dragged: the anchor
    // here is (1, 1) and the drag ended at (0, 0).
    EXPECT_EQ(view.ReadoutColour(), Src(0, 0)) << "the span's top-left pixel";

    view.Move({9, 7}, false);
    EXPECT_EQ(view.SpanEnd(), view.Anchor()) << "a move without the capture ends the span";
    // A new span is drawn first, so that the check after it shows unfreezing ends the span.
    view.Move({5, 3}, true);
    view.SetFrozen(false);
    EXPECT_EQ(view.SpanEnd(), view.Anchor());
}

TEST_F(PixelZoomViewFixture, ZoomingInOnASpanKeepsTheEdgeOnItsSide) {
    // 40 x 266 at zoom 4 holds 8 x 8 cells from (4, 2); at zoom 8, 4 x 4.
    struct Case {
        const char* name;
        Point press;
        Rect after;
    };
    // With 8 cells around 20 the source rect is 16 to 23, and at zoom 8 just 4 cells fit. The
    // press at (5, 3) picks pixel 16, so 16 to 19 remain; (35, 33) picks 23, so 20 to 23 remain;
    // (20, 18) picks 20, which gives 18 to 21 around it.
    const Case cases[] = {
        {"span left of the centre keeps the left edge", {5, 3}, {16, 19, 16, 19}},
        {"span right of the centre keeps the right edge", {35, 33}, {20, 23, 20, 23}},
        {"span on the centre stays centred", {20, 18}, {18, 21, 18, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, since the freeze and the span of the last one would otherwise
        // carry over.
        view = PixelZoomView{};
        MakeSource(40, 40);
        settings.zoomFactor = 4.0f;
        ASSERT_EQ(Paint({40, 266}, {20, 20}), ZoomPainted::Picture);
        ASSERT_EQ(view.SourceRect(), (Rect{16, 23, 16, 23}));
        view.SetFrozen(true);
        ASSERT_TRUE(view.Press(c.press));
        settings.zoomFactor = 8.0f;
        // The pointer has moved to (0, 0), but the frozen view ignores it. The change in the
        // source rect therefore comes from the zoom factor alone.
        ASSERT_EQ(Paint({40, 266}, {0, 0}), ZoomPainted::Picture);
        EXPECT_EQ(view.SourceRect(), c.after);
    }

    // Kept for review: a measured span over the pixel grid and both design grids.
    settings = {.zoomFactor = 4.0f, .pixelGrid = true, .gridCells = {{2, 2}, {3, 3}}};
    view = PixelZoomView{};
    ASSERT_EQ(Paint({40, 266}, {20, 20}), ZoomPainted::Picture);
    view.SetFrozen(true);
    ASSERT_TRUE(view.Press({9, 7}));
    view.Move({25, 19}, true);
    ASSERT_EQ(Paint({40, 266}, {20, 20}), ZoomPainted::Picture);
    // Only the top 60 of the 266 rows are kept, which hold the picture and the start of the
    // readout below it.
    std::vector<uint32_t> pixels(40 * 60);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 40; ++x)
            pixels[static_cast<std::size_t>(y) * 40 + x] = At(x, y);
    std::filesystem::create_directories(VN_SCREENSHOT_DIR);
    (void)Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "pixel_zoom.png", pixels, 40,
                                          60);
}

TEST_F(DesignAidFixture, ThePixelZoomSamplesTheOfferedFrameUntilItIsDestroyed) {
    TurnOn();
    PixelZoom* zoom = &Aid().GetPixelZoomWindow();
    Dispatch();
    // Nothing may be waiting to be painted at this point, or the check after Refresh would pass
    // without Refresh having done anything.
    ASSERT_TRUE(zoom->GetFrame()->GetDirtyRects().empty());
    zoom->Refresh();
    EXPECT_FALSE(zoom->GetFrame()->GetDirtyRects().empty()) << "a tick repaints the shown zoom";
    Dispatch();
    // Sets the size directly, to the 16 by 242 of the view tests, so the same coordinates apply
    // here: 2 by 2 cells at zoom 4, with the picture from (4, 2) to (11, 9).
    zoom->SetGeometry(0, 0, 16, 242);
    zoom->Parameters()->zoomFactor.SetValue(4.0f);
    // Design grids would draw lines over the cells and the label that are checked below.
    for (auto& shown : zoom->Parameters()->showDesignGrid) shown->SetValue(false);
    auto* painted = dynamic_cast<BaseMemoryDrawContext*>(frame->GetDrawContext());
    ASSERT_NE(painted, nullptr);
    Native::DIBSection& bitmap = *painted->GetBitmap();
    // Writes one pixel, (2, 1), straight into what the main frame has painted. The zoom reads that
    // bitmap, so the main frame must not be repainted before the zoom has been drawn.
    bitmap.Bits()[1 * bitmap.Stride() + 2] = 0xFF0AB0FF;
    system.SetPointer({302, 201});  // (2, 1) in the main frame


    OffscreenMemoryDrawContext dc{"zoom"};
    dc.SetSize({16, 242}, 1.0f);
    zoom->Draw(dc);
    EXPECT_EQ(zoom->LastPainted(), ZoomPainted::Background) << "nothing offered yet";

    zoom->SetSourceFrame(frame);
    zoom->Draw(dc);
    ASSERT_EQ(zoom->LastPainted(), ZoomPainted::Picture);
    // Screen position minus the main window's origin at (300, 200), so the zoom has translated the
    // pointer into the offered frame.
    EXPECT_EQ(zoom->View().Anchor(), (Point{2, 1}));
    const std::array<String, 5> forms = ColourForms(zoom->View().ReadoutColour());
    EXPECT_EQ(forms[0].Utf8(), "0AB0FF");
    EXPECT_EQ(forms[2].Utf8(), "10, 176, 255");

    // The readout row's menu offers the five forms and copies the chosen one.
    Native::ScriptedMenuPresenter menus;
    factory.SetMenuPresenter(&menus);
    menus.Choose(String("Copy '10, 176, 255'"));
    // (10, 27) is in the swatch, as in the view tests; the readout is placed from the bottom of
    // the zoom, hence the subtraction.
    EXPECT_TRUE(zoom->RightMouseDown({10, 242 - 215}, 0));
    ASSERT_EQ(menus.shown.size(), 1u);
    ASSERT_EQ(menus.shown[0].texts.size(), 5u);
    EXPECT_EQ(menus.shown[0].texts[0].Utf8(), "Copy '0AB0FF'");
    // The clipboard gets the bare form, without the "Copy" and the quotes of the menu's text.
    EXPECT_EQ(Util::Clipboard::GetText(nullptr, 256).Utf8(), "10, 176, 255");
    EXPECT_FALSE(zoom->RightMouseDown({2, 3}, 0)) << "beside the picture: no menu";
    EXPECT_EQ(menus.shown.size(), 1u);
    // The presenter is a local of this test, so the factory must let go of it before the test
    // returns.
    factory.SetMenuPresenter(nullptr);

    // Frozen, a drag over both cells measures them: a shaded size label lies below the outline.
    zoom->SetFrozen(true);
    // A press in the first cell takes the mouse capture and the move to (9, 7) extends the span to
    // the cell diagonally next to it. Releasing gives the capture back but must leave the span,
    // which the label is drawn for.
    EXPECT_TRUE(zoom->MouseDown({5, 3}, 0));
    EXPECT_EQ(zoom->GetFrame()->GetCaptureWindow(), zoom);
    zoom->MouseMove({9, 7}, 0);
    zoom->MouseUp({9, 7}, 0);
    EXPECT_EQ(zoom->GetFrame()->GetCaptureWindow(), nullptr);
    ASSERT_NE(zoom->View().SpanEnd(), zoom->View().Anchor());
    // The label needs a font. Without one the pixel checks would fail for a reason that has
    // nothing to do with the zoom.
    ASSERT_NE(canvas->GetFont(std::nullopt), nullptr);
    zoom->Draw(dc);
    const auto& zoomed = *dc.GetBitmap();
    // True for a neutral grey in the middle range. Black at alpha 0x88 over the 0xEE background
    // leaves 238 * 119 / 255, about 111 or 0x6F, which lies between the two limits, while the
    // plain background and solid black do not.
    const auto shaded = [&](int32_t x, int32_t y) {
        const uint32_t c = zoomed.Bits()[static_cast<std::size_t>(y) * zoomed.Stride() + x];
        const uint32_t r = (c >> 16) & 0xFFu;
        return r == ((c >> 8) & 0xFFu) && r == (c & 0xFFu) && r > 0x40 && r < 0x90;
    };
    EXPECT_TRUE(shaded(0, 23) || shaded(15, 23)) << "the label box's bottom row, black at alpha 0x88";
    EXPECT_FALSE(shaded(8, 24)) << "the box ends 14 rows below the outline";
    std::vector<uint32_t> kept(zoomed.Bits(), zoomed.Bits() + static_cast<std::size_t>(zoomed.Stride()) * 242);
    std::filesystem::create_directories(VN_SCREENSHOT_DIR);
    (void)Windowing::Testing::WriteRgbPng(std::filesystem::path(VN_SCREENSHOT_DIR) / "pixel_zoom_span.png", kept,
                                          zoomed.Stride(), 242);
    zoom->SetFrozen(false);

    EXPECT_FALSE(zoom->MouseWheel({0, 0}, 120, 0)) << "outside the picture";
    // The wheel works over the picture only, and one notch takes the factor from 4 to 7.
    EXPECT_TRUE(zoom->MouseWheel({5, 3}, 120, 0));
    EXPECT_FLOAT_EQ(zoom->Parameters()->zoomFactor.GetValue(), 7.0f);

    aidHost->TogglePixelZoomFreeze();  // live design's Alt+F
    ASSERT_TRUE(zoom->IsFrozen());
    aidHost->TogglePixelZoomFreeze();
    ASSERT_FALSE(zoom->IsFrozen());
    zoom->SetFrozen(true);
    // Null is an offer like any other and waits while frozen, so the current frame stays.
    zoom->SetSourceFrame(nullptr);
    EXPECT_EQ(zoom->GetSourceFrame(), frame) << "frozen, an offer waits";
    // Called by hand while the frame still exists. A destroyed source has to be dropped even when
    // frozen, since keeping it would leave a dangling pointer to sample from.
    zoom->FrameDestroyed(frame);
    EXPECT_EQ(zoom->GetSourceFrame(), nullptr);
    zoom->Draw(dc);
    EXPECT_EQ(zoom->LastPainted(), ZoomPainted::Background) << "no stale source";
}

TEST(ScreenshotPathFor, ForcesThePngExtension) {
    struct Case {
        const char* chosen;
        const char* written;
    };
    // The extension is compared without regard to case and an accepted one is kept as typed. A
    // different one is not replaced but added to, so x.jpg becomes x.jpg.png.
    const Case cases[] = {
        {"/shots/x", "/shots/x.png"},     {"/shots/x.PNG", "/shots/x.PNG"},
        {"/shots/x.png", "/shots/x.png"}, {"/shots/x.jpg", "/shots/x.jpg.png"},
        {"/shots.d/x", "/shots.d/x.png"},  // a dot in the folder is no extension
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenshotPathFor(FilePath(c.chosen)).Utf8(), c.written) << c.chosen;
}

// Fills the main window with two painted colours and answers the file dialogs from a list. Live
// design is never turned on here, as saving a screenshot needs just the frame.
class ScreenshotFixture : public DesignAidFixture {
protected:
    ScreenshotFixture() {
        // Two colours side by side, so a shifted or mirrored capture shows.
        auto* left = new Testing::ProbeWindow(frame, nullptr, "left", nullptr);
        // 120 and 80 pixels of width fill the window's 200, and the unequal widths put the border
        // off centre, where a mirrored picture would give itself away.
        left->SetGeometry(0, 0, 120, 100);
        left->color = 0xFF0AB0FF;
        auto* right = new Testing::ProbeWindow(frame, nullptr, "right", nullptr);
        right->SetGeometry(120, 0, 80, 100);
        right->color = 0xFF204060;
        // The frame has to be painted before a capture, so that its bitmap holds the two colours.
        frame->Invalidate(nullptr, frame->GetFrameRect(), true);
        frame->Paint(true);
        std::filesystem::create_directories(scratch.Root() / "shots");
    }
    [[nodiscard]] std::string Shot(const char* name) const {
        return scratch.PathOf("shots").Utf8() + "/" + name;
    }
    // Opens the store anew for each question, so the answer is what was saved and not a value held
    // by the code under test. A value never stored reads as empty.
    [[nodiscard]] std::string Remembered(const char* value) const {
        return Util::ConfigFile(String(DesignSettings::kKey)).GetString(String(value), String()).Utf8();
    }
    // Null when the file cannot be read; the tests also take a null from the decoder as a failure.
    [[nodiscard]] std::shared_ptr<DIBits> ReadBack(const std::string& path) const {
        const auto bytes = Util::ReadWholeFile(FilePath(path.c_str()));
        if (!bytes) return nullptr;
        return DecodePNG(uint32_t(bytes->size()), bytes->data(), 0.0f);
    }
    // Copies row by row without the padding behind each row, so two images with different strides
    // compare equal when their pixels do.
    static std::vector<uint32_t> PixelsOf(const DIBits& image) {
        std::vector<uint32_t> out;
        for (int y = 0; y < image.size.height; ++y)
            for (int x = 0; x < image.size.width; ++x)
                out.push_back(image.pixels[size_t(y) * image.stride + x]);
        return out;
    }
    ScriptedDialogs dialogs;
};

TEST_F(ScreenshotFixture, WritesExactlyTheCapturedPixelsAndRemembersWhere) {
    // Chosen without an extension, yet written and remembered as first.png. What is remembered is
    // the name of the file, not the answer of the dialog.
    dialogs.answers = {Shot("first")};
    EXPECT_EQ(SaveScreenshot(*frame), ScreenshotResult::Written);
    const auto written = ReadBack(Shot("first.png"));
    const auto captured = CaptureFramePixels(*frame, {0, 199, 0, 99});
    ASSERT_NE(written, nullptr);
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(written->size, captured->size);
    EXPECT_EQ(PixelsOf(*written), PixelsOf(*captured));
    // Index 0 is the first pixel of the top row and 199 its last, one in each colour.
    EXPECT_EQ(PixelsOf(*written)[0], 0xFF0AB0FFu);
    EXPECT_EQ(PixelsOf(*written)[199], 0xFF204060u);
    EXPECT_EQ(dialogs.requests[0].title.Utf8(), "Save Screenshot");
    EXPECT_EQ(dialogs.requests[0].filters,
              (std::vector<Native::FileFilter>{{String("Screenshots (*.png)"), String("*.png")}}));
    EXPECT_EQ(Remembered(kLastScreenShotFolder), scratch.PathOf("shots").Utf8() + "/");
    EXPECT_EQ(Remembered(kLastScreenShotFilename), "first.png");

    // The next dialog starts there; a capture rect limits the picture.
    dialogs.answers = {Shot("part.png")};
    // Columns 118 to 121 straddle the border at 120, so each of the two rows must read left, left,
    // right, right. A capture shifted by one column would change that.
    EXPECT_EQ(SaveScreenshot(*frame, Rect{118, 121, 10, 11}), ScreenshotResult::Written);
    EXPECT_EQ(dialogs.requests[1].initialFolder.Utf8(), scratch.PathOf("shots").Utf8() + "/");
    EXPECT_EQ(dialogs.requests[1].defaultFileName.Utf8(), "first.png");
    const auto part = ReadBack(Shot("part.png"));
    ASSERT_NE(part, nullptr);
    const uint32_t a = 0xFF0AB0FF, b = 0xFF204060;
    EXPECT_EQ(PixelsOf(*part), (std::vector<uint32_t>{a, a, b, b, a, a, b, b}));
}

TEST_F(ScreenshotFixture, AnExistingFileIsReplacedOnlyAfterYes) {
    dialogs.answers = {Shot("kept.png")};
    ASSERT_EQ(SaveScreenshot(*frame), ScreenshotResult::Written);
    // The bytes of the file are kept, to prove later that declining left it untouched.
    const auto before = Util::ReadWholeFile(FilePath(Shot("kept.png").c_str())).value();

    // Saving under another name in between changes the remembered file name. Without it, a
    // declined save that wrongly remembered kept.png could not be told from one that remembered
    // nothing.
    dialogs.answers = {Shot("other.png")};
    ASSERT_EQ(SaveScreenshot(*frame), ScreenshotResult::Written);
    dialogs.answers = {Shot("kept.png")};
    // The answer is queued beforehand, because the question is asked and answered inside
    // SaveScreenshot.
    system.QueueMessageBoxAnswer(Windowing::MessageBoxAnswer::No);
    // A rect of 4 by 4 makes the new picture differ from the one on disk, so an overwrite would
    // show in the bytes here and in the size after the Yes below.
    EXPECT_EQ(SaveScreenshot(*frame, Rect{0, 3, 0, 3}), ScreenshotResult::Declined);
    ASSERT_FALSE(system.ShownMessageBoxes().empty());
    const auto& box = system.ShownMessageBoxes().back();
    EXPECT_EQ(box.text, "The file kept.png already exists, are you sure you want to overwrite it?");
    EXPECT_EQ(box.title, "Confirm Overwrite");
    EXPECT_EQ(box.buttons, Windowing::MessageBoxButtons::YesNoDefaultNo);
    EXPECT_EQ(Util::ReadWholeFile(FilePath(Shot("kept.png").c_str())).value(), before);
    EXPECT_EQ(Remembered(kLastScreenShotFilename), "other.png") << "a declined save remembers nothing";

    dialogs.answers = {Shot("kept.png")};
    system.QueueMessageBoxAnswer(Windowing::MessageBoxAnswer::Yes);
    EXPECT_EQ(SaveScreenshot(*frame, Rect{0, 3, 0, 3}), ScreenshotResult::Written);
    EXPECT_EQ(ReadBack(Shot("kept.png"))->size, (Size{4, 4}));
}

TEST_F(ScreenshotFixture, NothingWrittenShowsWhyAndRemembersNothing) {
    struct Case {
        const char* name;
        std::string answer;
        std::optional<Rect> rect;
        ScreenshotResult result;
        bool boxShown;
    };
    // The rect from 5 to 4 has no columns, as both edges count as inside. It still gets a valid
    // file name as answer, so the missing file is due to the empty rect alone. A cancelled dialog
    // is the user's own choice and shows no message.
    const Case cases[] = {
        {"cancelled", "", std::nullopt, ScreenshotResult::Cancelled, false},
        {"empty capture rect", Shot("empty"), Rect{5, 4, 0, 9}, ScreenshotResult::NothingToCapture, true},
        {"folder missing", Shot("missing/x"), std::nullopt, ScreenshotResult::WriteFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = system.ShownMessageBoxes().size();
        dialogs.answers = {c.answer};
        EXPECT_EQ(SaveScreenshot(*frame, c.rect), c.result);
        EXPECT_EQ(system.ShownMessageBoxes().size(), boxes + (c.boxShown ? 1 : 0));
        // The store starts out empty and none of the cases may write to it, so the next dialog
        // would not start in a place where nothing was saved.
        EXPECT_EQ(Remembered(kLastScreenShotFolder), "");
        EXPECT_EQ(Remembered(kLastScreenShotFilename), "");
    }
    EXPECT_FALSE(std::filesystem::exists(Shot("empty.png")));
}

}  // namespace
}  // namespace UI
