/*
 * Provides the plug-in's identity and the values derived from it. The base class composes labels
 * and limits editor sizes from getters, and the implementation class supplies texts such as the
 * version. Constructing the implementation also makes the embedded files available, so it has to
 * happen before they are looked up.
 */
#include "plugin/product/plugin_definition.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "resources/embedded_archive.h"
#include "vnbase/util/embedded_resources.h"

// The build may set these (CMake cache variables of the same names); empty otherwise.
#ifndef VN_PRODUCT_BUNDLE_IDENTIFIER
#define VN_PRODUCT_BUNDLE_IDENTIFIER ""
#endif
#ifndef VN_PRODUCT_MANUFACTURER_URL
#define VN_PRODUCT_MANUFACTURER_URL ""
#endif
#ifndef VN_PRODUCT_ANALYTICS_PROPERTY_ID
#define VN_PRODUCT_ANALYTICS_PROPERTY_ID ""
#endif

PluginDefinition::PluginDefinition() : translator(std::make_shared<Util::Translations>()) {}

PluginDefinition::~PluginDefinition() = default;

String PluginDefinition::GetVersionLabel() const {
    return String("v%1.%2").Arg(GetVersionText()).Arg(GetBuildNumber(), 10);
}

String PluginDefinition::GetAnalyticsVersion() const {
    return String("%1.%2").Arg(GetVersionText()).Arg(GetBuildNumber(), 10);
}

std::vector<bool> PluginDefinition::GetCapabilityFlags() const {
    // All 18 positions are present, and only the first three are set.
    std::vector<bool> flags(18, false);
    flags[0] = flags[1] = flags[2] = true;
    return flags;
}

PluginDefinition::EditorSize PluginDefinition::ConstrainEditorSize(EditorSize requested) const {
    // A missing limit leaves its side open. The upper limit is applied last, so it wins if the two
    // ever cross; with limits 600 and 900 a request of 1000 becomes 900.
    const auto clamp = [](int32_t value, std::optional<int32_t> low, std::optional<int32_t> high) {
        const int32_t raised = low ? std::max(*low, value) : value;
        return high ? std::min(*high, raised) : raised;
    };
    return {clamp(requested.width, GetEditorMinWidth(), GetEditorMaxWidth()),
            clamp(requested.height, GetEditorMinHeight(), GetEditorMaxHeight())};
}

// Macros the build leaves unset arrive here as empty strings.
PluginDefinitionImpl::Settings PluginDefinitionImpl::BuildSettings() {
    return {String(VN_PRODUCT_BUNDLE_IDENTIFIER), std::string(VN_PRODUCT_MANUFACTURER_URL),
            String(VN_PRODUCT_ANALYTICS_PROPERTY_ID)};
}

PluginDefinitionImpl::PluginDefinitionImpl(Settings settings)
    : settings(std::move(settings)), registryRoot(String("SOFTWARE\\Velnora\\%1").Arg(String("TESSALY"))) {
    // A module without the archive simply has no embedded files; what is missing shows when it is looked up.
    const Platform::ModuleHandle module = Resources::RegisterEmbeddedArchive();
    // Loading needs the module handle that the registration returns, so the two calls cannot be
    // swapped.
    Util::EmbeddedResources::Instance().Load(module, String(Util::EmbeddedResources::kResourceName));
}

String PluginDefinitionImpl::GetVersionText() const {
    return String(fmt::format("{}.{}.{}", 1, 1, 0));
}

// One string holds all the aliases, separated by line breaks.
String PluginDefinitionImpl::GetManufacturerAliases() const {
    return String("Velnora, Inc.\nVelnora Inc\nVelnora\nVlnr\nVn");
}
