#pragma once

// Developer diagnostics of the drawing layer ("Can't decode PNG (%1 bytes)", libpng warnings): formed, never
// shown to the user. A sink installed by a developer tool or a test receives them; without one they go
// nowhere. Any thread may trace; install the sink before other threads start.

#include <functional>

#include "vnbase/util/string.h"

namespace UI {

void DebugTrace(const String& text);

/// Replaces the sink (an empty function drops the diagnostics).
void SetDebugTraceSink(std::function<void(const String&)> sink);

}  // namespace UI
