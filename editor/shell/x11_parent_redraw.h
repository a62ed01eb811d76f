#pragma once

// The first tick's redraw of the host's parent window on an X server: the parent and every window below it
// get an Expose of their whole area, sent rather than made by clearing, so nothing is erased first (each
// window's owner repaints over what is there). UI thread only.

struct _XDisplay;

namespace UI {

class MainPluginWindow;

/// Points the window's parent-redraw hook at the display, which outlives the window.
void UseX11ParentRedraw(MainPluginWindow& window, _XDisplay* display);

}  // namespace UI
