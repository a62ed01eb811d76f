#pragma once

// Tells the windows of every frame of a canvas that the palette changed. Edits only mark a change; the
// editor's 250 ms timer runs Tick, so a picker drag that changes a colour a hundred times re-resolves the
// windows once per tick. UI thread only.

namespace UI {

class Canvas;

class PaletteAnnouncer {
public:
    static constexpr unsigned kPeriodMs = 250;

    explicit PaletteAnnouncer(Canvas& canvas) : canvas(&canvas) {}

    void MarkChanged() noexcept { changed = true; }
    [[nodiscard]] bool HasPendingChange() const noexcept { return changed; }
    /// Announces a marked change, once.
    void Tick();
    /// Announces at once (after a load), whether or not a change is marked, and clears the mark.
    void AnnounceNow();

    /// Every top-level window of every frame of the canvas re-reads its palette values; shown ones redraw.
    static void NotifyAllFrames(Canvas& canvas);

private:
    Canvas* canvas;
    bool changed = false;
};

}  // namespace UI
