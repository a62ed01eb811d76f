#pragma once

// Ready-made parameters kept in registry values: the user settings of the editor and the tools. A bool is
// written when the parameter is destroyed, a float at every change, a String as its creator asks. The
// Util::ConfigFile must outlive the parameter. UI thread only.

#include "controller/config_file.h"
#include "controller/param_config_file_storage.h"
#include "controller/param_kinds.h"
#include "vnbase/util/string.h"

namespace Controller {

class BoolParamConfigFile : public BoolParam {
public:
    BoolParamConfigFile(bool defaultValue, Util::ConfigFile* configFile, String valueName);
};

/// A stored value outside `range` is clamped as it is read, and written back clamped.
class FloatParamConfigFile : public FloatParam {
public:
    FloatParamConfigFile(float defaultValue, value_range<float> range, Util::ConfigFile* configFile,
                         String valueName);
};

class StringParamConfigFile : public StringParam {
public:
    StringParamConfigFile(Util::ConfigFile* configFile, String valueName, ConfigWriteMode writeMode,
                          String defaultValue);
};

}  // namespace Controller
