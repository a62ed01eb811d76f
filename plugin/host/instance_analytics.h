#pragma once

// The usage-analytics set-up an instance runs once while it is built: its settings are the product's
// registry key when the definition names one (a temporary settings object on that key), else the instance's
// own. The manager never does network work on the caller's thread after creation: its flush, which the
// processing side's stop notification may trigger, only wakes the manager's own thread.

#include <functional>
#include <memory>

#include "controller/config_file.h"
#include "diagnostics/analytics/analytics_manager.h"
#include "plugin/host/plugin_core.h"

namespace Host {

/// "%1.%2" of the definition's version text and build number ("1.1.0.109").
[[nodiscard]] String MakeApplicationVersionText(const DefinitionValues& values);

/// Opens the settings object on a registry root ("SOFTWARE\Velnora\TESSALY").
using SettingsOpener = std::function<std::unique_ptr<Util::ConfigFile>(const String& registryRoot)>;

/// Creates the instance's analytics manager, asking the host for its information first when the core has
/// none yet. Nothing (no manager) when there is neither a registry root nor instance settings. UI side.
[[nodiscard]] std::shared_ptr<Analytics::AnalyticsManager> SetUpAnalytics(
    PluginCore& core, Util::ConfigFile* instanceSettings, const SettingsOpener& openSettings = {},
    const Analytics::AnalyticsServices& services = {});

}  // namespace Host
