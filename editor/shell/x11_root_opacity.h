#pragma once

// The editor's window opacity on an X server: the top-level window that holds the editor counts as owned by
// another application's window when its WM_TRANSIENT_FOR names one, and its opacity is the window manager's
// _NET_WM_WINDOW_OPACITY (removed for full opacity). UI thread only.

struct _XDisplay;

namespace UI {

class MainPluginWindow;

/// Points the window's opacity hooks at the display, which outlives the window.
void UseX11RootOpacity(MainPluginWindow& window, _XDisplay* display);

}  // namespace UI
