#pragma once

// The machine values that usage analytics report when they change: operating system, processors, memory
// and desktop size, and their comparison with what the product's registry key last stored. Not for the
// audio thread.

#include <cstdint>

#include "vnbase/util/string.h"

namespace Util {
class ConfigFile;
}

namespace Analytics {

class AnalyticsManager;

struct MachineValues {
    String osText;  // "Linux6.1|64": the system with the machine's native width
    uint32_t processorCount = 0;
    int64_t physicalMemoryMB = 0;  // millions of bytes
    int32_t desktopWidth = 0;      // 0 when unknown
    int32_t desktopHeight = 0;
};

[[nodiscard]] MachineValues ReadMachineValues();

/// Compares the values in the order OS, processors, memory, desktop with "Usage/..." in config; each that
/// differs is stored and reported through the manager at once. A desktop side of 0 or less counts as
/// unchanged: it is neither stored nor reported.
void ReportChangedMachineValues(AnalyticsManager& manager, Util::ConfigFile& config,
                                const MachineValues& values);

}  // namespace Analytics
