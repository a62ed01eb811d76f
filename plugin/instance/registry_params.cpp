/*
 * Saves and loads the parameters of a DSP set's elements, with both directions addressing a value
 * by element name and parameter name.
 */
#include "plugin/instance/registry_params.h"

#include "dsp/framework/records/element_param_records.h"

namespace Instance {

void SaveRegistryParams(const DSP::DSPSetBase& set, Util::ConfigFile& settings) {
    for (const auto& [key, element] : set.GetElements()) {
        if (!element) continue;
        for (const auto& [name, param] : element->GetParamMap())
            DSP::SaveParamToConfig(element->GetName(), name, settings, param);
    }
}

// Walks the set rather than the file, so settings for elements the set lacks are not visited.
void LoadRegistryParams(const DSP::DSPSetBase& set, const Util::ConfigFile& settings) {
    for (const auto& [key, element] : set.GetElements()) {
        if (!element) continue;
        for (const auto& [name, param] : element->GetParamMap())
            DSP::LoadParamFromConfig(element->GetName(), name, settings, param);
    }
}

}  // namespace Instance
