// The base library's platform helpers: the module's folder, the system font folders and opening a document
// or address with the desktop's program for it. Callable from any thread; they never fail, they fall back.
#pragma once

#include <vector>

#include "vnbase/util/file_path.h"
#include "vnbase/util/string.h"

namespace Util {

/// The folder of the module (shared object, or executable) that holds this code, ending in "/"; "./" when
/// the system cannot say.
[[nodiscard]] FilePath GetModuleFilePath();

/// The folders that hold the system's fonts, each ending in "/"; exactly one.
[[nodiscard]] std::vector<FilePath> GetSystemFontFolders();

/// Opens a document, a "file://" address or a web address with the desktop's program for it. The target
/// goes to the opener as one argument, never through a shell, so text from outside cannot add arguments.
/// Whether the opener took it.
[[nodiscard]] bool OpenWithShell(const String& target);

}  // namespace Util
