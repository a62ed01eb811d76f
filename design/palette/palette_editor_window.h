#pragma once

// Opens the canvas's palette editor in a tool window of its own, "PaletteEditor Host Window" titled "Palette
// Editor" (410 x 400 at (100, 100) until the user moves it; its placement is saved as every host window's;
// never smaller than 410 x 250), with live design kept off in its frame. UI thread only.

#include <memory>

#include "ui/native/host/host_window_base.h"

namespace UI {

class Canvas;
class PaletteEditor;

/// The window the caller keeps for its canvas. A new window and editor (whose defaults are the palette as
/// it is now) are made when there is none, or when the user closed the native one; the window is then
/// shown and activated. Nothing on a platform that makes no windows.
void ShowPaletteEditor(Canvas& canvas, std::unique_ptr<Native::HostWindowBase>& window);

/// Makes Canvas::ShowPaletteEditor open the editor through ShowPaletteEditor, the window kept with the
/// opener (so it goes with the canvas).
void InstallPaletteEditor(Canvas& canvas);

/// The editor inside such a window, or null.
[[nodiscard]] PaletteEditor* GetPaletteEditor(const Native::HostWindowBase* window);

}  // namespace UI
