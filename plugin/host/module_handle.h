#pragma once

// The loaded module's handle, recorded once by the module's load routine; the embedded resources are found
// through it. Any thread.

#include "platform/module_resources/module_resources.h"

namespace Host {

void SetModuleHandle(Platform::ModuleHandle handle) noexcept;
/// Null until the load routine ran (and in executables that link the boundary directly).
[[nodiscard]] Platform::ModuleHandle GetModuleHandle() noexcept;

}  // namespace Host
