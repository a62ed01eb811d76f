/*
 * Lets shell tests run against a host and a platform that they control. A test sets the fake
 * host's public fields to choose its answers, passes the host to a main window, and then reads the
 * recorded calls from the vectors. HeadlessPlatform replaces the process-wide platform factory, so
 * it has to exist before the windows that should use it and outlive them.
 */
#pragma once

// Test support: the editor's host as a fake instance over the product's real transform, and the headless
// back end installed for the test's life, so the shell makes real host windows in memory.

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "editor/shell/editor_host.h"
#include "plugin/product/transform_test_support.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/host/host_window_layer.h"
#include "ui/native/host/platform_support_factory.h"

namespace UI::Testing {

class FakeEditorHost : public EditorHost {
public:
    DSP::DSPSetBase& GetEditorDSPSet() override { return *transform->GetDSPSet(); }
    String GetBuildDescription() override { return String("v1.1.0.109.LINUX64.SA"); }
    bool IsHostFlagSet() override { return hostFlag; }
    // Only records the request. Nothing here resizes a frame, so a window that reads its frame
    // back after asking still finds the old size unless the test changes it.
    void RequestEditorResize(int32_t width, int32_t height) override { resizes.emplace_back(width, height); }
    bool RequestControlGesture(int type, unsigned modifiers, std::span<const ControllerReference> refs) override {
        // A span does not own its elements, so they are copied to stay readable after the caller's
        // array is gone.
        gestures.emplace_back(type, modifiers, std::vector<ControllerReference>(refs.begin(), refs.end()));
        return gestureAnswer;
    }
    bool IsEditorReopenPending() const override { return reopenPending; }
    Util::ConfigFile* GetEditorConfigFile() override { return nullptr; }
    bool OpenHelpFile(int32_t) override { return false; }
    String GetAppDataFolder() override { return appDataFolder; }
    int32_t GetHostFormatCode() const override { return formatCode; }
    String GetHostFormatName() const override { return String("SA"); }
    String GetHostExecutableName() const override { return executableName; }
    bool HostApplicationResizesEditor() const override { return applicationResizes; }
    void OnMainWindowCreated() override { mainWindowHooks.emplace_back("created"); }
    void OnMainWindowDestroyed() override { mainWindowHooks.emplace_back("destroyed"); }

    DSP::Testing::TransformRig rig;
    // The initializer uses rig, so rig must stay declared above this member. Reverse destruction
    // order then also ends the transform before the rig.
    std::unique_ptr<DSP::Transform> transform = rig.Make();
    bool hostFlag = false;
    int32_t formatCode = 0;
    String executableName{"editor_shell_test"};
    bool applicationResizes = false;
    std::vector<std::string> mainWindowHooks;
    bool reopenPending = false;
    bool gestureAnswer = false;
    String appDataFolder;
    std::vector<std::pair<int32_t, int32_t>> resizes;
    std::vector<std::tuple<int, unsigned, std::vector<ControllerReference>>> gestures;
};

/// The headless back end as the process's platform while it lives.
struct HeadlessPlatform {
    // Initializers run in declaration order: the scratch registry is chosen before the factory is
    // constructed, and the factory exists before its address is installed.
    bool scratchRegistry = FrameFixture::UseScratchRegistry();
    Native::PlatformSupportFactoryHeadless factory;
    Native::PlatformSupportFactoryImpl* previous = Native::PlatformSupportFactoryImpl::SetInstance(&factory);
    // The destructor body runs before the members are destroyed, so the earlier factory is back in
    // place while this one still exists. Nested instances must end in reverse order of creation.
    ~HeadlessPlatform() { Native::PlatformSupportFactoryImpl::SetInstance(previous); }
    [[nodiscard]] Windowing::HeadlessWindowSystem& System() { return factory.Headless(); }
    void Dispatch() {
        while (System().Loop().DispatchOnce()) {
        }
    }
};

}  // namespace UI::Testing
