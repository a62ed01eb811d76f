/*
 * Opens the EGL, GLX and GLU libraries on first use and looks functions up in them. Each library
 * sits in a function-local static, so one thread opens it while others wait, and a failed open is
 * remembered, not retried. The EGL and GLX getters go through complete tables, and
 * CurrentContextProcAddress picks between the two by the context current on the calling thread.
 */
#include "ui/native/opengl/gl_libraries.h"

#include <atomic>

#include "platform/kernel/loaded_library.h"
#include "ui/native/opengl/glx_functions.h"

namespace Flarion {
namespace {

// Set once libEGL is open: only then can a headless context be current, and asking before would open it
// in an editor that draws through GLX.
std::atomic<bool> eglOpened{false};

}  // namespace

// The lookup stands before found, so a miss does not skip the members after it, and found stays
// false from the first miss on.
#define VN_GL_LIBRARY_FIND(member, function) found = library.Find(table.member, #function) && found;

std::optional<EglFunctions> FindEglFunctions(const Platform::LoadedLibrary& library) noexcept {
    EglFunctions table;
    bool found = true;
    VN_EGL_FUNCTIONS(VN_GL_LIBRARY_FIND)
    return found ? std::optional(table) : std::nullopt;
}

std::optional<GlxFunctions> FindGlxFunctions(const Platform::LoadedLibrary& library) noexcept {
    GlxFunctions table;
    bool found = true;
    VN_GLX_FUNCTIONS(VN_GL_LIBRARY_FIND)
    return found ? std::optional(table) : std::nullopt;
}

#undef VN_GL_LIBRARY_FIND

const EglFunctions* EglLibrary() noexcept {
    static const std::optional<EglFunctions> table = [] {
        auto found = FindEglFunctions(Platform::LoadedLibrary::Open(VN_EGL_SONAME));
        eglOpened = found.has_value();
        return found;
    }();
    return table ? &*table : nullptr;
}

const GlxFunctions* GlxLibrary() noexcept {
    static const std::optional<GlxFunctions> table = FindGlxFunctions(Platform::LoadedLibrary::Open(VN_GLX_SONAME));
    return table ? &*table : nullptr;
}

void* EglProcAddress(const char* name) noexcept {
    const EglFunctions* egl = EglLibrary();
    return egl != nullptr ? reinterpret_cast<void*>(egl->GetProcAddress(name)) : nullptr;
}

void* GlxProcAddress(const char* name) noexcept {
    const GlxFunctions* glx = GlxLibrary();
    return glx != nullptr ? reinterpret_cast<void*>(glx->GetProcAddressARB(reinterpret_cast<const GLubyte*>(name)))
                          : nullptr;
}

void* CurrentContextProcAddress(const char* name) noexcept {
    // eglOpened turns true only with a complete table, so EglLibrary() is not null here.
    if (eglOpened && EglLibrary()->GetCurrentContext() != EGL_NO_CONTEXT)
        return EglProcAddress(name);
    return GlxProcAddress(name);
}

void* GluProcAddress(const char* name) noexcept {
    static const Platform::LoadedLibrary library = Platform::LoadedLibrary::Open(VN_GLU_SONAME);
    return library.Symbol(name);
}

}  // namespace Flarion
