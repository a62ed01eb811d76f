#pragma once

// The per-user and system folders of the XDG base directory layout that stand in for the Windows shell
// folders. Read from the environment on every call; callable from any thread except the audio thread.

#include <string>

namespace Platform::Shell {

/// The user's application data folder: $XDG_DATA_HOME when it is an absolute path (the XDG rules ignore
/// a relative one), else $HOME/.local/share, the home folder taken from the password database when HOME is
/// unset. Empty when no home folder is known. No trailing "/".
[[nodiscard]] std::string ApplicationDataFolder();

/// The system fonts folder, "/usr/share/fonts".
[[nodiscard]] std::string FontsFolder();

}  // namespace Platform::Shell
