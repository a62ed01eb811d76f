#include <GL/glew.h>

#include "ui/native/opengl/glew_init.h"

#include "platform/kernel/loaded_library.h"

namespace Flarion {

// GLEW is asked once per GLX context and by nothing else, so it is opened when the first one asks. Linked,
// its thousands of exported entry-point variables were bound at every load of the module, a quarter of the
// dynamic loader's work there, also in every process that never opens an editor.
std::optional<bool> GlewReportsVersionTwo() {
    static const Platform::LoadedLibrary library = Platform::LoadedLibrary::Open(VN_GLEW_SONAME);
    GLboolean* experimental = nullptr;
    decltype(&glewInit) init = nullptr;
    const GLboolean* versionTwo = nullptr;  // what GLEW_VERSION_2_0 reads
    if (!library.Find(experimental, "glewExperimental") || !library.Find(init, "glewInit") ||
        !library.Find(versionTwo, "__GLEW_VERSION_2_0"))
        return std::nullopt;
    *experimental = GL_TRUE;
    if (init() != GLEW_OK) return std::nullopt;
    return *versionTwo != 0;
}

}  // namespace Flarion
