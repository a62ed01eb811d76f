#include "design/aid/design_aid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "design/live/design_settings.h"
#include "design/live/live_design.h"
#include "ui/core/helpers/rect_ops.h"
#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/scratch_folder_test_support.h"

namespace UI {
namespace {

/// The headless back end, settings in a scratch hive, a canvas with the design aid installed and one shown
/// host window to design in.
class DesignAidFixture : public ::testing::Test {
protected:
    DesignAidFixture() {
        setenv("VN_REGISTRY_DIR", scratch.Root().c_str(), 1);
        previous = Native::PlatformSupportFactoryImpl::SetInstance(&factory);
        MakeCanvas();
    }
    ~DesignAidFixture() override {
        DropCanvas();
        SetWindowTreeFactory({});
        SetWindowMakerFactory({});
        SetPropertyEditorFactory({});
        Native::PlatformSupportFactoryImpl::SetInstance(previous);
        unsetenv("VN_REGISTRY_DIR");
    }

    void MakeCanvas() {
        canvas = std::make_shared<Canvas>("Design", 1, String(), String("UI/Layout"), false,
                                          StringWidthCacheOptions{}, &resources);
        aidHost = InstallDesignAid(*canvas);
        host.reset(static_cast<Native::LayerHostWindow*>(
            factory.CreateHostWindow(canvas.get(), String("Main"), nullptr, nullptr).release()));
        frame = host->GetFrame();
        frame->paintEnabled = true;
        host->Open(nullptr, nullptr, String("Main"), {300, 499, 200, 299}, true,
                   Native::HostWindowOptions{.popup = true}, false);
        Dispatch();
    }
    void DropCanvas() {
        host.reset();
        aidHost.reset();
        canvas.reset();
        Dispatch();
    }

    /// The registry switch and the canvas's toggle: live design turns on in the frame and builds the aid.
    void TurnOn() {
        Util::ConfigFile store(String(DesignSettings::kKey));
        (void)store.SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
        auto& design = static_cast<LiveDesign&>(frame->GetDesign());
        design.ReadRuntimeDesignSettings();
        canvas->designToggled = true;
        design.UpdateActiveState();
        ASSERT_TRUE(design.IsActive());
    }
    void Dispatch() {
        while (system.Loop().DispatchOnce()) {
        }
    }
    void Close(Native::HostWindowBase* window) {
        system.InjectClose(static_cast<Native::LayerHostWindow*>(window)->WindowId());
        Dispatch();
    }
    [[nodiscard]] DesignAid& Aid() { return *aidHost->Aid(); }

    ScratchFolder scratch;
    Native::PlatformSupportFactoryHeadless factory;
    Native::PlatformSupportFactoryImpl* previous = nullptr;
    Windowing::HeadlessWindowSystem& system = factory.Headless();
    Util::EmbeddedResources resources;
    std::shared_ptr<Canvas> canvas;
    std::shared_ptr<DesignAidHost> aidHost;
    std::unique_ptr<Native::LayerHostWindow> host;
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
    const Rect client = aidWindow->GetClientRect();
    EXPECT_EQ(Width(client), 250);
    EXPECT_EQ(Height(client), 550);
    EXPECT_EQ(aidWindow->GetClientScreenOrigin(), (Point{200, 200}));
    // The status line is the controller's.
    static_cast<LiveDesign&>(frame->GetDesign()).SetStatusText(String("Design Aid shown"));
    EXPECT_EQ(Aid().GetStatusText().Utf8(), "Design Aid shown");
    // The design aid's own frame is never designed.
    EXPECT_TRUE(aidWindow->GetFrame()->toolFrame);

    Aid().SetForceDesign(true);
    Close(aidWindow);
    EXPECT_EQ(aidHost->HostWindow(), aidWindow) << "closing hides, never destroys";
    EXPECT_FALSE(aidHost->IsShown());
    EXPECT_FALSE(Aid().IsForceDesign());
}

TEST_F(DesignAidFixture, TheConsoleSwitchTurnsTheModeOnAndNeverOff) {
    Util::ConfigFile store(String(DesignSettings::kKey));
    (void)store.SetBool(String(DesignSettings::kRuntimeDesignEnable), true);
    static_cast<LiveDesign&>(frame->GetDesign()).ReadRuntimeDesignSettings();
    for (int i = 0; i < 2; ++i) {
        SwitchOnLiveDesign(*canvas);
        EXPECT_TRUE(canvas->designToggled);
        EXPECT_TRUE(frame->GetDesign().IsActive());
        EXPECT_TRUE(aidHost->IsShown());
    }
}

TEST_F(DesignAidFixture, PlacementReturnsFromTheSettingsStore) {
    TurnOn();
    aidHost->HostWindow()->SetGeometry(40, 60, 300, 400);
    Dispatch();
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
    Aid().FrameChanged.Connect(Aid(), [&] { ++frameChanges; });
    Aid().SelectionChanged.Connect(Aid(), [&] { ++selectionChanges; });

    Aid().SetSelection({window->GetDesignInterface()});
    EXPECT_EQ(selectionChanges, 1);
    Aid().SetFrame(frame);  // the current frame: nothing changes
    EXPECT_EQ(Aid().GetSelection().size(), 1u);
    EXPECT_EQ(frameChanges, 0);

    Aid().SetFrame(nullptr);  // another frame: the selection goes quietly
    EXPECT_TRUE(Aid().GetSelection().empty());
    EXPECT_EQ(frameChanges, 1);
    EXPECT_EQ(selectionChanges, 1);

    Aid().SetSelection({window->GetDesignInterface()});  // objects of another frame switch to it first
    EXPECT_EQ(Aid().GetDesignFrame(), frame);
    EXPECT_EQ(frameChanges, 2);
}

/// A tool made by a factory: counts how often it was made.
struct ToolCounts {
    int made = 0;
    DesignToolFactory Factory(const char* name) {
        return [this, name](Frame& frame, DesignAid&) -> Window* {
            ++made;
            auto* w = new Window(&frame, nullptr, String(name));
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
    EXPECT_FALSE(Aid().IsPropertyEditorSetVisible());

    TurnOn();
    aidHost->TogglePropertyEditor();
    ASSERT_NE(Aid().GetPropertyEditorHost(), nullptr);
    EXPECT_TRUE(Aid().GetPropertyEditorHost()->IsShown());
    EXPECT_TRUE(Aid().IsPropertyEditorSetVisible());
    aidHost->TogglePropertyEditor();
    EXPECT_FALSE(Aid().GetPropertyEditorHost()->IsShown());
    EXPECT_FALSE(Aid().IsPropertyEditorSetVisible());

    aidHost->TogglePropertyEditor();
    Close(Aid().GetPropertyEditorHost());
    EXPECT_FALSE(Aid().GetPropertyEditorHost()->IsShown());
    EXPECT_FALSE(Aid().IsPropertyEditorSetVisible()) << "closing the editor stores it hidden";
    EXPECT_EQ(editor.made, 1);
}

}  // namespace
}  // namespace UI
