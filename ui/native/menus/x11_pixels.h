#pragma once

// Puts opaque ARGB pixels on an X window of a 24- or 32-bit TrueColor screen (the layout matches
// ZPixmap's 32-bit little-endian pixels); other depths show nothing. For the module's own small windows
// (menus, the in-place edit), which redraw whole.

#include <cstdint>
#include <vector>

struct _XDisplay;

namespace UI::Native {

void PutArgbPixels(_XDisplay* display, unsigned long window, const std::vector<uint32_t>& pixels, int32_t width,
                   int32_t height);

}  // namespace UI::Native
