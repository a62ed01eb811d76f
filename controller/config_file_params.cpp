/*
 * Builds parameters whose storage reads and writes one registry value. Each constructor first
 * creates the storage with its write mode and default, then gives the same default to the
 * parameter itself; the bool and the float also get a range.
 */
#include "controller/config_file_params.h"

#include <memory>
#include <utility>

namespace Controller {

BoolParamConfigFile::BoolParamConfigFile(bool defaultValue, Util::ConfigFile* configFile, String valueName)
    : BoolParam(std::make_unique<ParamConfigFileStorage<bool>>(
          configFile, std::move(valueName), ConfigWriteMode::AtDestruction, defaultValue)) {
    // Both bool values lie in the range, so this storage needs no clamp like the float's.
    SetRange({false, true});
    SetDefault(defaultValue);
}

FloatParamConfigFile::FloatParamConfigFile(float defaultValue, value_range<float> range,
                                           Util::ConfigFile* configFile, String valueName)
    : FloatParam(std::make_unique<ParamConfigFileStorage<float>>(
          configFile, std::move(valueName), ConfigWriteMode::AtChange, defaultValue,
          // The range arrives only after the storage is built, so the read value is clamped here.
          [range](float& value) { ClampToRange(range, value); })) {
    SetRange(range);
    SetDefault(defaultValue);
}

StringParamConfigFile::StringParamConfigFile(Util::ConfigFile* configFile, String valueName,
                                             ConfigWriteMode writeMode, String defaultValue)
    : StringParam(std::make_unique<ParamConfigFileStorage<String>>(configFile, std::move(valueName),
                                                                   writeMode, defaultValue)) {
    // The default is passed on above without std::move because it is read again here.
    SetDefault(defaultValue);
}

}  // namespace Controller
