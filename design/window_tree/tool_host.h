#pragma once

// Opens a design tool's host window at its saved placement, or at a default client size centred on
// (400, 400), with its title and smallest client size; keeps its popups out of live design. UI thread only.

#include "ui/core/geometry/geometry.h"
#include "vnbase/util/string.h"

namespace UI {

class Frame;

/// Nothing when the frame has no host window or the host's native window already exists.
void OpenToolHost(Frame& frame, const String& name, Size defaultClient, Size minimumClient);

/// Keeps a tool's popup frame out of live design. A designed popup frame would hold the design aid, which
/// holds the tool, which holds the popup: none of them would ever go.
void KeepPopupOutOfDesign(Frame& popupFrame);

}  // namespace UI
