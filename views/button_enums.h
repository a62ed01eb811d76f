#pragma once

// The button behaviours of the view toolkit as smart enumerations, with the value widths their properties
// store: where a button's text stands relative to its image (8 bits), and whether it acts on the press or
// on the release (64 bits).

#include <cstdint>

#include "vnbase/util/smart_enum.h"

namespace Plexa {
namespace Primitive {

VN_SMART_ENUM(ButtonTextPosition, int8_t, Left, Right, Top, Bottom);

}  // namespace Primitive

VN_SMART_ENUM(ButtonInteractionTime, int64_t, MouseDown, MouseUp);

}  // namespace Plexa
