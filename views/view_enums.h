#pragma once

// The remaining view-toolkit enumerations: how a label shortens a text that does not fit, the modifier keys
// (the toolkit's modifier flags use the value as bit number: CAPS_LOCK is bit value 1, SHIFT 32), and the
// two axes. No code converts the names of the last two.

#include <cstdint>

#include "vnbase/util/smart_enum.h"

namespace Plexa {

VN_SMART_ENUM(TextTruncationMode, int32_t, EllipsizeBeginning, EllipsizeCenter, EllipsizeEnd);

VN_SMART_ENUM(ModifierKey, int32_t, CAPS_LOCK, COMMAND, CONTROL, FUNCTION, OPTION, SHIFT);

VN_SMART_ENUM(Axis, int32_t, vertical, horizontal);

}  // namespace Plexa
