#pragma once

// Runs a program with an argument vector (posix_spawnp, never a shell) and collects what it prints, for
// helpers whose answer is their output, such as a file chooser. Blocks the calling thread until the program
// exits; never call it on the audio thread.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Platform::Shell {

/// The program's standard output when it exits with status 0. Nothing when the vector is empty, an argument
/// holds a NUL byte, the program cannot be started, it exits otherwise, or it prints more than `maxBytes`
/// (the rest is read and dropped so the program is never left blocked on a full pipe). Standard input is
/// /dev/null; standard error is inherited.
[[nodiscard]] std::optional<std::string> RunAndReadOutput(const std::vector<std::string>& argv,
                                                          std::size_t maxBytes = std::size_t{16} << 20);

}  // namespace Platform::Shell
