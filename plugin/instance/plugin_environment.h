#pragma once

// What a Plugin takes from outside besides the wrapper's creation arguments: how its processing transform
// and its controller context are made, the clock behind the liveness rule, the identity of the calling
// thread, the settings store and whether the run loop's timer drives the 100 ms tick. The module's factory fills
// it with the product's makers and the system's clock, thread and registry; tests inject their own so that
// timer and liveness run deterministically.

#include <functional>
#include <memory>
#include <thread>

#include "controller/config_file.h"
#include "controller/context_base.h"
#include "diagnostics/analytics/analytics_manager.h"
#include "plugin/host/plugin_core.h"
#include "dsp/framework/transforms/transform_base.h"
#include "editor/shell/main_plugin_window.h"
#include "plugin/instance/processing_liveness.h"

namespace Instance {

struct PluginEnvironment {
    /// Builds the transform (and its DSP set) for the host's current format. Throws on failure.
    std::function<std::unique_ptr<DSP::TransformBase>(DSP::TransformHost&)> makeTransform;
    /// Builds the controller context sharing the UI code token; a plain context when empty.
    std::function<std::unique_ptr<Context::ContextBase>(std::shared_ptr<void>)> makeContext;
    /// The tick source of the liveness rule; the system's monotonic clock when null.
    std::shared_ptr<const TickClock> clock;
    /// The calling thread as the instance compares it; std::this_thread::get_id when empty.
    std::function<std::thread::id()> currentThread;
    /// The product's settings; opened on "SOFTWARE/<maker>/<product key>" when null.
    std::shared_ptr<Util::ConfigFile> settings;
    /// True: the 100 ms timer is a UI::SimpleTimer on the run loop of the thread that makes the instance
    /// (made when that thread has none), which the host pumps. False: the caller calls Plugin::OnTimer.
    bool runTimerThread = true;
    /// Makes the usage-analytics manager over the instance's settings; the product's set-up when empty.
    std::function<std::shared_ptr<Analytics::AnalyticsManager>(Host::PluginCore&, Util::ConfigFile&)>
        makeAnalytics;
    /// Builds the product's editor window in the parent (null: headless) for the instance, reusing the host
    /// window in the slot when it holds one. Throws when it cannot. Without it no editor opens.
    std::function<std::unique_ptr<UI::MainPluginWindow>(const std::shared_ptr<UI::Canvas>& canvas,
                                                        UI::Native::NativeWindow parent, UI::EditorHost& plugin,
                                                        UI::MainPluginWindow::HostWindowSlot slot)>
        makeEditor;
    /// The host's executable file name as the instance reads it; Util::GetHostExecutableName when empty.
    std::function<String()> hostExecutableName;
};

}  // namespace Instance
