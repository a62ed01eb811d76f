/*
 * Walks a canvas's frames and their windows to deliver a palette change, on a tick if one is
 * marked or at once.
 */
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
    // Cleared after the walk, so a mark set by a window's hook meanwhile causes no second
    // announcement.
    changed = false;
}

void PaletteAnnouncer::NotifyAllFrames(Canvas& canvas) {
    // A window's hook may open or close windows and frames.
    const Walk<Frame> frames(canvas.GetFrames());
    for (std::size_t f = 0; f < frames.Size(); ++f) {
        Frame* frame = frames.At(f);
        if (frame == nullptr) continue;
        const WindowWalk windows(*frame);
        for (std::size_t i = 0; i < windows.Size(); ++i)
            if (Window* window = windows.At(i)) window->NotifyPaletteChanged();
    }
}

}  // namespace UI
