#include <GL/glew.h>

#include <dlfcn.h>

#include "ui/native/opengl/glew_init.h"

namespace Flarion {

// GLEW is asked once per GLX context and by nothing else, so it is loaded when the first one asks and never
// closed (its state lives with the GL driver's). Linked, its thousands of exported entry-point variables
// were bound at every load of the module, a quarter of the dynamic loader's work there, also in every
// process that never opens an editor.
std::optional<bool> GlewReportsVersionTwo() {
    static void* const library = dlopen(VN_GLEW_SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr)
        return std::nullopt;
    auto* const experimental = static_cast<GLboolean*>(dlsym(library, "glewExperimental"));
    auto* const init = reinterpret_cast<decltype(&glewInit)>(dlsym(library, "glewInit"));
    // What GLEW_VERSION_2_0 reads.
    auto* const versionTwo = static_cast<const GLboolean*>(dlsym(library, "__GLEW_VERSION_2_0"));
    if (experimental == nullptr || init == nullptr || versionTwo == nullptr)
        return std::nullopt;
    *experimental = GL_TRUE;
    if (init() != GLEW_OK)
        return std::nullopt;
    return *versionTwo != 0;
}

}  // namespace Flarion
