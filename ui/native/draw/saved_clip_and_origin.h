#pragma once

// Puts a drawing context's clip and origin back as they were when it was made, also when the drawing in
// between throws. UI thread only, as the context.

#include "ui/native/draw/draw_context.h"

namespace UI {

class SavedClipAndOrigin {
public:
    explicit SavedClipAndOrigin(DrawContext& dc) : dc(dc), clip(dc.GetClipRect()), origin(dc.GetOrigin()) {}
    // Clip first, then origin: the order the windows' drawing has always restored them in.
    ~SavedClipAndOrigin() {
        dc.SetClipRect(clip);
        dc.SetOrigin(origin);
    }
    // Two guards restoring one context would each put back their own state.
    SavedClipAndOrigin(const SavedClipAndOrigin&) = delete;
    SavedClipAndOrigin& operator=(const SavedClipAndOrigin&) = delete;

    /// The clip as it was saved.
    [[nodiscard]] const Rect& Clip() const noexcept { return clip; }

private:
    DrawContext& dc;
    const Rect clip;
    const Point origin;
};

}  // namespace UI
