// Named read-only resources of a loaded module, standing in for the resources a Windows module carries: the
// build links the bytes into the module and registers them here at load; readers find them by module, name
// and type. Names and types compare without regard to ASCII case, as resource names do. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Platform {

/// Identifies a loaded module (executable or shared object): its load address.
using ModuleHandle = const void*;

/// The module that holds address; null when the address belongs to no loaded module.
[[nodiscard]] ModuleHandle ModuleOf(const void* address);

/// Registers bytes that stay valid while the module is loaded; a second registration of the same module,
/// type and name replaces the first.
void RegisterModuleResource(ModuleHandle module, std::string_view type, std::string_view name,
                            std::span<const uint8_t> bytes);

/// The registered bytes, or nothing.
[[nodiscard]] std::optional<std::span<const uint8_t>> FindModuleResource(ModuleHandle module,
                                                                         std::string_view name,
                                                                         std::string_view type);

}  // namespace Platform
