#pragma once

// Opens a design tool's host window at its saved placement, or at a default client size centred on
// (400, 400), with its title and smallest client size. UI thread only.

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

class Frame;

/// Nothing when the frame has no host window or the host's native window already exists.
void OpenToolHost(Frame& frame, const String& name, Size defaultClient, Size minimumClient);

}  // namespace UI
