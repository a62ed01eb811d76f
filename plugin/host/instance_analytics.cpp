/*
 * Picks the settings object for usage analytics, has the core ask its host for information if it
 * holds none, then builds the manager from the definition's values. A settings object opened on
 * the registry root is owned here and lasts only for the call; the caller's own settings are
 * merely borrowed.
 */
#include "plugin/host/instance_analytics.h"

namespace Host {

String MakeApplicationVersionText(const DefinitionValues& values) {
    return String("%1.%2").Arg(values.versionText).Arg(values.buildNumber);
}

std::shared_ptr<Analytics::AnalyticsManager> SetUpAnalytics(PluginCore& core,
                                                            Util::ConfigFile* instanceSettings,
                                                            const SettingsOpener& openSettings,
                                                            const Analytics::AnalyticsServices& services) {
    const DefinitionValues& values = core.GetDefinition().GetValues();
    std::unique_ptr<Util::ConfigFile> registrySettings;
    if (!values.registryRoot.IsNull() && !values.registryRoot.IsEmpty()) {
        // An opener receives the root unchanged; without one the separators are turned, so
        // SOFTWARE\Velnora becomes SOFTWARE/Velnora.
        registrySettings =
            openSettings ? openSettings(values.registryRoot)
                         : std::make_unique<Util::ConfigFile>(values.registryRoot.ReplaceChar('\\', '/'));
    }
    // An opener that returns null also ends up on the instance settings.
    Util::ConfigFile* settings = registrySettings ? registrySettings.get() : instanceSettings;
    if (settings == nullptr) return nullptr;
    if (core.GetHostInformationText().IsNull() || core.GetHostInformationText().IsEmpty())
        core.QueryHostInfo();
    // The temporary settings object goes when this returns; the manager reads what it needs while created.
    return Analytics::CreateAnalyticsManager(values.productKey, MakeApplicationVersionText(values),
                                             values.analyticsPropertyId, *settings, values.analyticsDefault,
                                             services);
}

}  // namespace Host
