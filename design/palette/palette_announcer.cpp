#include "design/palette/palette_announcer.h"

#include <vector>

#include "ui/core/window/canvas.h"
#include "ui/core/window/frame.h"
#include "ui/core/window/window.h"

namespace UI {

void PaletteAnnouncer::Tick() {
    if (changed) AnnounceNow();
}

void PaletteAnnouncer::AnnounceNow() {
    NotifyAllFrames(*canvas);
    changed = false;
}

void PaletteAnnouncer::NotifyAllFrames(Canvas& canvas) {
    // Copies: a window's hook may open or close windows and frames.
    const std::vector<Frame*> frames = canvas.GetFrames();
    for (Frame* frame : frames) {
        const std::vector<Window*> windows = frame->GetTopLevelWindows();
        for (Window* window : windows) window->NotifyPaletteChanged();
    }
}

}  // namespace UI
