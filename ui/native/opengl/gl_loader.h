#pragma once

// Fills the renderer's GL table from a platform's entry-point getter and decides whether a context is good
// enough for the animation layer and the OpenGL window: OpenGL 2.0 or later with every entry point, and,
// when the user's setting asks for it, not a software renderer. Any thread with the context current.

#include <optional>
#include <string>

#include "ui/core/animation/gl_table.h"

namespace Util {
class ConfigFile;
}

namespace Flarion {

/// The address of a GL function by name, or null (glXGetProcAddress, eglGetProcAddress).
using ProcAddressGetter = void* (*)(const char* name);

/// Every entry point, GLU's two from the GLU library; none when any GL one is missing.
[[nodiscard]] std::optional<GLTable> LoadGLTable(ProcAddressGetter getter);

struct GLVersion {
    int major = 0;
    int minor = 0;
};
/// "major.minor" at the start of a GL_VERSION string ("2.1 Mesa 22.3.6" → 2.1); none for anything else.
[[nodiscard]] std::optional<GLVersion> ParseGLVersion(const char* text);

/// A GL_RENDERER naming Mesa's software rasterisers (llvmpipe, softpipe, swrast).
[[nodiscard]] bool IsSoftwareRenderer(const char* renderer);

/// The setting "RefuseSoftwareOpenGL" (default false): software renderers count as no OpenGL at all.
[[nodiscard]] bool RefusesSoftwareOpenGL(const Util::ConfigFile* settings);

enum class GLCheck {
    Usable,
    BelowVersionTwo,   // the version text is shown to the user
    SoftwareRefused,   // shown as "<unknown>", as an unaccelerated format is
    MissingEntryPoints,
};

struct GLCheckResult {
    GLCheck check = GLCheck::MissingEntryPoints;
    /// GL_VERSION as read, "<unknown>" when refused before it counts.
    std::string versionText = "<unknown>";
};

/// The OpenGL 2.0 test of the current context: glGetString's address (null counts as no context), whether
/// LoadGLTable found every entry point, and the setting.
[[nodiscard]] GLCheckResult CheckContext(const GLubyte* (*getString)(GLenum), bool entryPointsComplete,
                                         bool refuseSoftware);

}  // namespace Flarion
