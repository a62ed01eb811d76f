#pragma once

// The EGL and GLU functions the OpenGL layer calls by name, and the GL entry-point getters of EGL and GLX,
// from libraries opened the first time a window, a headless context or the visualization needs them
// instead of linked with the module: a process that never opens an editor (a command-line render) does not
// load, relocate and bind them and libGLdispatch. GLX's own table: glx_functions.h. Any thread; each
// library is opened once, by its first caller.

#include <optional>

#include <EGL/egl.h>

namespace Platform {
class LoadedLibrary;
}

namespace Flarion {

// X(member, function)
#define VN_EGL_FUNCTIONS(X)                    \
    X(GetProcAddress, eglGetProcAddress)       \
    X(GetCurrentContext, eglGetCurrentContext) \
    X(Initialize, eglInitialize)               \
    X(BindAPI, eglBindAPI)                     \
    X(ChooseConfig, eglChooseConfig)           \
    X(CreateContext, eglCreateContext)         \
    X(DestroyContext, eglDestroyContext)       \
    X(MakeCurrent, eglMakeCurrent)

#define VN_GL_LIBRARY_MEMBER(member, function) decltype(&::function) member = nullptr;

struct EglFunctions {
    VN_EGL_FUNCTIONS(VN_GL_LIBRARY_MEMBER)
};

/// EGL's table with every function found, or null when libEGL cannot be opened or lacks one (no context
/// can be made then).
[[nodiscard]] const EglFunctions* EglLibrary() noexcept;

/// Every function of the table from `library`, or none when it lacks one: a caller given a table calls any
/// of its functions without checking.
[[nodiscard]] std::optional<EglFunctions> FindEglFunctions(const Platform::LoadedLibrary& library) noexcept;

// ---- entry points by name (ProcAddressGetter); null when the library is missing ----

/// eglGetProcAddress.
[[nodiscard]] void* EglProcAddress(const char* name) noexcept;
/// glXGetProcAddressARB.
[[nodiscard]] void* GlxProcAddress(const char* name) noexcept;
/// The entry point of the context current on the calling thread: EGL's when a headless context is,
/// GLX's otherwise.
[[nodiscard]] void* CurrentContextProcAddress(const char* name) noexcept;
/// A function of GLU, a library of its own rather than the context's (gluPerspective, gluLookAt).
[[nodiscard]] void* GluProcAddress(const char* name) noexcept;

}  // namespace Flarion
