#include "diagnostics/analytics/machine_values.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "controller/config_file.h"
#include "diagnostics/analytics/analytics_manager.h"
#include "vnbase/util/system_info.h"

namespace Analytics {
namespace {

// Registry values are 32-bit; a value beyond them is stored, and so compared, at the bound.
int32_t ToStored(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Stores the value and tells whether it differed from the stored one.
bool StoreIfChanged(Util::ConfigFile& config, const char* name, int64_t value) {
    const int32_t stored = ToStored(value);
    if (config.GetInt(String(name), 0) == stored) return false;
    config.SetInt(String(name), stored);
    return true;
}

// Every machine-value event carries its text as action and as value (sent as the label).
void Report(AnalyticsManager& manager, const char* category, const String& text,
            std::optional<uint32_t> dimension = std::nullopt) {
    v1::Event event(String(category), text, text, std::nullopt, manager.GetClock());
    if (dimension) event.SetCustomDimension(*dimension, text);
    manager.PostEvent(event, /*sendNow=*/true);
}

}  // namespace

MachineValues ReadMachineValues() {
    const auto [height, width] = Util::GetDesktopSize();
    return MachineValues{
        .osText = Util::GetOSVersionString(/*native=*/true),
        .processorCount = Util::GetProcessorCount(),
        .physicalMemoryMB = Util::GetPhysicalMemoryMB(),
        .desktopWidth = width,
        .desktopHeight = height,
    };
}

void ReportChangedMachineValues(AnalyticsManager& manager, Util::ConfigFile& config,
                                const MachineValues& values) {
    const String storedOs = config.GetString(String("Usage/OS"), String(""));
    if (storedOs.Utf8() != values.osText.Utf8()) {
        config.SetString(String("Usage/OS"), values.osText);
        Report(manager, "OS", values.osText, /*dimension=*/3);
    }
    if (StoreIfChanged(config, "Usage/NumCpuCores", values.processorCount))
        Report(manager, "LogicalCores", String::FromUInt(values.processorCount));
    if (StoreIfChanged(config, "Usage/TotalPhysicalMemoryMB", values.physicalMemoryMB))
        Report(manager, "PhysicalMemoryMB", String::FromInt64(values.physicalMemoryMB));

    // A side the window layer could not tell (0) must not overwrite the one stored.
    const bool widthChanged =
        values.desktopWidth > 0 && StoreIfChanged(config, "Usage/ScreenWidth", values.desktopWidth);
    const bool heightChanged =
        values.desktopHeight > 0 && StoreIfChanged(config, "Usage/ScreenHeight", values.desktopHeight);
    if (widthChanged || heightChanged)
        Report(manager, "ScreenResolution",
               String::Format("{} x {}", values.desktopWidth, values.desktopHeight));
}

}  // namespace Analytics
