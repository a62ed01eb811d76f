/*
 * Loads the GL entry points into a table and judges whether the current context will do.
 * CheckContext takes the outcome of the loading as a flag, reads the renderer and version strings
 * through the given glGetString and names the first test that failed. Usable therefore stands for
 * both the version and the entry points.
 */
#include "ui/native/opengl/gl_loader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include <GL/glu.h>

#include "controller/config_file.h"

namespace Flarion {

std::optional<GLTable> LoadGLTable(ProcAddressGetter getter) {
    GLTable table;
    bool complete = true;
    const auto load = [&](auto& member, const char* name) {
        if (std::strncmp(name, "glu", 3) == 0)
            return;  // GLU is a library of its own, linked directly
        member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(getter(name));
        complete = complete && member != nullptr;
    };
#define VN_GL_LOAD(member, result, parameters, name) load(table.member, name);
    VN_GL_ENTRY_POINTS(VN_GL_LOAD)
#undef VN_GL_LOAD
    table.Perspective = &gluPerspective;
    table.LookAt = &gluLookAt;
    if (!complete)
        return std::nullopt;
    return table;
}

// For "4.6.0" the first strtol stops at the dot with 4 and the second at the next dot with 6; the
// rest is ignored. "OpenGL ES 3.2" fails on its first letter.
std::optional<GLVersion> ParseGLVersion(const char* text) {
    if (text == nullptr || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    char* end = nullptr;
    const long major = std::strtol(text, &end, 10);
    if (*end != '.' || !std::isdigit(static_cast<unsigned char>(end[1])))
        return std::nullopt;
    const long minor = std::strtol(end + 1, &end, 10);
    // strtol gives LONG_MAX on overflow, which this bound also catches before the casts to int.
    if (major > 1000 || minor > 1000)
        return std::nullopt;
    return GLVersion{static_cast<int>(major), static_cast<int>(minor)};
}

bool IsSoftwareRenderer(const char* renderer) {
    if (renderer == nullptr)
        return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (std::strstr(renderer, name) != nullptr)
            return true;
    return false;
}

bool RefusesSoftwareOpenGL(const Util::ConfigFile* settings) {
    return settings != nullptr && settings->GetBool(String("RefuseSoftwareOpenGL"), false);
}

GLCheckResult CheckContext(const GLubyte* (*getString)(GLenum), bool entryPointsComplete, bool refuseSoftware) {
    GLCheckResult result;
    if (getString == nullptr)
        return result;
    // Tested before GL_VERSION is read, so a refused renderer leaves versionText at its default.
    if (refuseSoftware && IsSoftwareRenderer(reinterpret_cast<const char*>(getString(GL_RENDERER)))) {
        result.check = GLCheck::SoftwareRefused;
        return result;
    }
    const auto* version = reinterpret_cast<const char*>(getString(GL_VERSION));
    if (version != nullptr)
        result.versionText = version;
    const auto parsed = ParseGLVersion(version);
    if (!parsed || parsed->major < 2)
        result.check = GLCheck::BelowVersionTwo;
    else
        result.check = entryPointsComplete ? GLCheck::Usable : GLCheck::MissingEntryPoints;
    return result;
}

}  // namespace Flarion
