#pragma once

// Which host application loaded the module, from the lower-cased file name of the process's executable,
// by an ordered table of 40 codes. Keeps no state: every call looks at the name again. Any thread.

#include <array>
#include <cstdint>

#include "vnbase/util/string.h"

namespace Host {

inline constexpr int32_t kUnknownHostApplication = 39;
inline constexpr int32_t kLiveHostApplication = 20;

struct HostApplication {
    int32_t code;
    const char* displayName;
    bool furtherFlag1;
    bool furtherFlag2;
    bool versionWithheld;
    bool canResizeEditor;
};

/// Indexed by code.
[[nodiscard]] const std::array<HostApplication, 40>& HostApplicationTable();

/// The code (0 to 39) of an executable file name; 39 when nothing matches or the name is null.
[[nodiscard]] int32_t ClassifyHostExecutable(const String& executableName);

/// The code of the running process (Util::GetHostExecutableName).
[[nodiscard]] int32_t DetectHostApplication();

/// The host as the usage report names it.
struct HostReport {
    /// The recognised application's display name; the executable's own name for a host not recognised.
    String name;
    /// The application's table entry says its version is not to be reported.
    bool versionWithheld = false;
};
[[nodiscard]] HostReport ReportHostApplication(const String& executableName);

}  // namespace Host
