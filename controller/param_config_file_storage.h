#pragma once

// A memory storage that also keeps its value in a registry value: read once when the storage is built,
// written either at every change or once when the storage is destroyed. Later changes that other code makes
// to the registry are not seen. A failed write is not reported; the value in memory changes regardless.
// UI thread only.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "controller/config_file.h"
#include "controller/param_storage.h"
#include "vnbase/util/string.h"

namespace Controller {

/// When the registry value is written.
enum class ConfigWriteMode : int32_t {
    AtChange = 0,
    AtDestruction = 1,
};

template <class T>
class ParamConfigFileStorage : public ParamMemoryStorage<T> {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, float> || std::is_same_v<T, String>);

public:
    /// Reads `valueName` (which may carry a sub-path) from `configFile`, falling back to the local machine
    /// and then to `initial`. `readFilter`, when given, may
    /// change what was read (a parameter clamps it to its range), so that nothing outside what the parameter
    /// accepts is ever reported; at-change mode writes the filtered value back. `configFile` must outlive the
    /// storage.
    ParamConfigFileStorage(Util::ConfigFile* configFile, String valueName, ConfigWriteMode writeMode,
                           T initial, const std::function<void(T&)>& readFilter = {})
        : ParamMemoryStorage<T>(std::move(initial)),
          configFile(configFile),
          writeMode(writeMode),
          valueName(std::move(valueName)) {
        T read = ReadFromConfig();
        if (readFilter) readFilter(read);
        SetValue(read);
    }

    /// In at-destruction mode, writes the current value, also when it equals the one read.
    ~ParamConfigFileStorage() override {
        if (writeMode != ConfigWriteMode::AtDestruction) return;
        try {
            WriteToConfig(this->GetValue());
        } catch (...) {
            // A failed write is not reported, and an exception leaving a destructor would end the process.
        }
    }

    void SetValue(const T& value) override {
        if (value != this->GetValue() && writeMode == ConfigWriteMode::AtChange) WriteToConfig(value);
        ParamMemoryStorage<T>::SetValue(value);
    }

protected:
    virtual void WriteToConfig(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            (void)configFile->SetBool(valueName, value);
        } else if constexpr (std::is_same_v<T, float>) {
            configFile->SetFloat(valueName, value);
        } else {
            configFile->SetString(valueName, value);
        }
    }

    [[nodiscard]] virtual T ReadFromConfig() {
        const T current = this->GetValue();
        if constexpr (std::is_same_v<T, bool>) {
            return configFile->GetBool(valueName, current);
        } else if constexpr (std::is_same_v<T, float>) {
            return configFile->GetFloat(valueName, current);  // a stored NaN or infinity reads as missing
        } else {
            return configFile->GetString(valueName, current);
        }
    }

private:
    Util::ConfigFile* configFile;
    ConfigWriteMode writeMode;
    String valueName;
};

}  // namespace Controller
