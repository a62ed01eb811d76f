/*
 * Exposes the packed archive as a byte span and registers it as a resource of its module, where
 * the embedded resource reader looks it up.
 */
#include "resources/embedded_archive.h"

#include <cstddef>

#include "vnbase/util/embedded_resources.h"

namespace Resources {

namespace Detail {
// Defined in the source the packer writes.
extern const uint8_t kArchive[];
extern const size_t kArchiveSize;
}  // namespace Detail

std::span<const uint8_t> EmbeddedArchive() {
    return {Detail::kArchive, Detail::kArchiveSize};
}

Platform::ModuleHandle RegisterEmbeddedArchive() {
    // The archive's own address identifies the module that contains it.
    const Platform::ModuleHandle module = Platform::ModuleOf(Detail::kArchive);
    Platform::RegisterModuleResource(module, Util::EmbeddedResources::kResourceType,
                                     Util::EmbeddedResources::kResourceName, EmbeddedArchive());
    return module;
}

}  // namespace Resources
