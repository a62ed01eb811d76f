#include "platform/kernel/loaded_library.h"

#include <dlfcn.h>

namespace Platform {

LoadedLibrary LoadedLibrary::Open(const char* soname) noexcept {
    LoadedLibrary library;
    // Local: the names it brings never take the place of the module's or another library's.
    library.handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return library;
}

void* LoadedLibrary::Symbol(const char* name) const noexcept {
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

}  // namespace Platform
