#pragma once

// The state of one step of a multi-step task as the editor shows it: not started, under way, finished.

#include <cstdint>

#include "vnbase/util/smart_enum.h"

namespace UI {

VN_SMART_ENUM(ProgressState, int32_t, FUTURE, WORKING, DONE);

}  // namespace UI
