#pragma once

// GLEW's view of the current GLX context, kept to one file: its header must come before every other GL
// header. UI thread, with the context current.

#include <optional>

namespace Flarion {

/// Whether GLEW reports OpenGL 2.0 with all of its entry points; none when GLEW cannot initialise.
[[nodiscard]] std::optional<bool> GlewReportsVersionTwo();

}  // namespace Flarion
