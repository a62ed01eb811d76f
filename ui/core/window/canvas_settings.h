#pragma once

// Who the canvas is and where it reads from: its name and version, the resource and layout folders, the
// embedded resources with their override folder, and the GUI settings under SOFTWARE/Velnora. UI thread only.

#include <cstdint>
#include <memory>

#include "controller/config_file.h"
#include "controller/config_file_params.h"
#include "vnbase/util/embedded_resources.h"
#include "vnbase/util/string.h"

namespace UI {

struct CanvasSettings {
    String name;
    int32_t version = 1;
    String resourceRootFolder;
    String layoutFolder;
    /// Not owned.
    Util::EmbeddedResources* resources = nullptr;
    std::shared_ptr<Util::ConfigFile> registry;
    /// "ResourceOverridePath.<name>" in the registry; a change moves the resources' override folder.
    std::unique_ptr<Controller::StringParamConfigFile> overridePath;
};

}  // namespace UI
