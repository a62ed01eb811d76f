#pragma once

// What the analytics, diagnostics and host detection report about the machine and the host process: the
// operating system's text, processor count, physical memory, desktop size, and the host executable's name
// and version. Callable from any thread except the audio thread; none throws.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "vnbase/util/string.h"

namespace Util {

/// The system's name and version in the shape "Linux6.1|64": the kernel's name, its major release number,
/// "." and the minor number when that is not 0, then "|64", "|32" or "|32/64?" for the processor
/// architecture: the machine's when `native`, else the one this process runs as.
[[nodiscard]] String GetOSVersionString(bool native);

/// The processors this process may run on (its affinity mask); at least 1, also when the mask is unreadable.
[[nodiscard]] uint32_t GetProcessorCount();

/// The total physical memory in millions of bytes; 0 when the kernel does not say.
[[nodiscard]] int64_t GetPhysicalMemoryMB();

/// (height, width) of the desktop, from the provider the window layer sets; (0, 0) without a provider, when
/// it reports no desktop, or when either value is negative.
[[nodiscard]] std::pair<int32_t, int32_t> GetDesktopSize();

/// Gives the desktop's (bottom, right) edges, that is (height, width), or nothing when there is no desktop.
using DesktopSizeProvider = std::function<std::optional<std::pair<int32_t, int32_t>>()>;
/// Installs the window layer's provider; an empty function removes it.
void SetDesktopSizeProvider(DesktopSizeProvider provider);

/// The file name (no folder) of the host process's executable; a null String when it cannot be read.
[[nodiscard]] String GetHostExecutableName();

/// A value of the host executable's version resource. Linux executables carry none: always a null String.
[[nodiscard]] String GetHostVersionInfo(const String& name);

/// The host's "FileDescription", else its executable's file name.
[[nodiscard]] String GetHostApplicationName();

/// The host's "FileVersion" ("1, 2, 3, 4" read as "1.2.3.4"), else its fixed file version; a null String
/// when it has no version resource, as on Linux.
[[nodiscard]] String GetHostVersion();

namespace Detail {

enum class ProcessorWidth { k64, k32, kUnknown };

/// The width of a machine name as uname reports it: x86_64 is 64-bit, i386 to i686 are 32-bit.
[[nodiscard]] ProcessorWidth WidthOfMachine(std::string_view machine);

/// The operating-system text for a system name, a release ("6.1.0-18-amd64") and a processor width.
[[nodiscard]] String FormatOSVersion(std::string_view systemName, std::string_view release,
                                     ProcessorWidth width);

/// Bytes to millions of bytes the way the analytics count them: as a 32-bit float, rounded half away from 0.
[[nodiscard]] int64_t MegabytesOf(uint64_t bytes);

}  // namespace Detail
}  // namespace Util
