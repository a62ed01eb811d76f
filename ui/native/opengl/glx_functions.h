#pragma once

// The GLX functions the OpenGL layer calls, in a table from libGLX opened on first use (with the other GL
// libraries, gl_libraries.cpp). Xlib's headers come with it, and their macros (None, Bool, Status...): only
// sources compiled on their own include it, after the headers those macros would rewrite. Any thread.

#include <optional>

#include <GL/glx.h>

#include "ui/native/opengl/gl_libraries.h"

namespace Flarion {

// X(member, function)
#define VN_GLX_FUNCTIONS(X)                            \
    X(GetProcAddressARB, glXGetProcAddressARB)         \
    X(GetCurrentContext, glXGetCurrentContext)         \
    X(QueryExtension, glXQueryExtension)               \
    X(QueryExtensionsString, glXQueryExtensionsString) \
    X(ChooseVisual, glXChooseVisual)                   \
    X(CreateContext, glXCreateContext)                 \
    X(DestroyContext, glXDestroyContext)               \
    X(MakeCurrent, glXMakeCurrent)                     \
    X(SwapBuffers, glXSwapBuffers)

struct GlxFunctions {
    VN_GLX_FUNCTIONS(VN_GL_LIBRARY_MEMBER)
};

/// GLX's table with every function found, or null when libGLX cannot be opened or lacks one (no context
/// can be made then).
[[nodiscard]] const GlxFunctions* GlxLibrary() noexcept;

/// As FindEglFunctions.
[[nodiscard]] std::optional<GlxFunctions> FindGlxFunctions(const Platform::LoadedLibrary& library) noexcept;

}  // namespace Flarion
