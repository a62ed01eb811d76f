#pragma once

// The circular visualization's modules and images. The image values are the positions of the sprites in
// the visualization's texture list: outer circle, mask, centre circle, effect-only centre, glow and the
// node of one doubled voice.

#include <cstdint>

#include "vnbase/util/smart_enum.h"

namespace UI {

/// The one module whose features the visualization draws.
VN_SMART_ENUM(VisualizationModule, int32_t, Harmonizer);

VN_SMART_ENUM(VisualizationImage, int32_t, BACKGROUND, BACKGROUND_MASK, CENTER_CIRCLE, CENTER_CIRCLE_DIMMED,
              CENTER_GLOW, NODE);

}  // namespace UI
