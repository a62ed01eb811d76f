#pragma once

// Opens files and URLs with the desktop's handler. The opener (xdg-open unless a test sets another program)
// is started with an argument vector through posix_spawnp, never through a shell, so a target is never
// parsed as a command line. Callable from any thread except the audio thread (it spawns and waits).

#include <string>
#include <string_view>

namespace Platform::Shell {

inline constexpr const char* kDefaultOpener = "xdg-open";

/// Starts the opener with the one argument `target` and waits up to a few seconds for it. True when the
/// opener exited with status 0, or is still running after the wait (it has taken the request; it is reaped
/// by a later call). False for an empty target, a target holding a NUL byte, a program that cannot be
/// started, or a non-zero exit status.
[[nodiscard]] bool OpenWithShell(std::string_view target);

/// Replaces the opener program (a name looked up in PATH, or a path). Tests use it to run `true`, `false` or
/// a recording script instead of a browser. An empty name restores xdg-open.
void SetOpenerProgram(std::string program);

/// The opener program currently in use.
[[nodiscard]] std::string OpenerProgram();

}  // namespace Platform::Shell
