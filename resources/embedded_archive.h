// The module's embedded resource archive, packed from resources/ at build time.
#pragma once

#include <cstdint>
#include <span>

#include "platform/module_resources/module_resources.h"

namespace Resources {

/// The archive's bytes, in the module's read-only data.
[[nodiscard]] std::span<const uint8_t> EmbeddedArchive();

/// Registers the archive as resource "VnResEmbed" of type "VNRESEMBED" of the module that holds it and
/// returns that module, for Util::EmbeddedResources::Load. The module's load routine calls it; calling it
/// again changes nothing.
Platform::ModuleHandle RegisterEmbeddedArchive();

}  // namespace Resources
