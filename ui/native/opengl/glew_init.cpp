#include <GL/glew.h>

#include "ui/native/opengl/glew_init.h"

namespace Flarion {

std::optional<bool> GlewReportsVersionTwo() {
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
        return std::nullopt;
    return GLEW_VERSION_2_0 != 0;
}

}  // namespace Flarion
