#pragma once

// A hook through which the window core tells one tool about the canvas's frames, so tools above it (the
// design aid's pixel zoom) need no link from the core up to them. UI thread only.

namespace UI {

class Frame;

/// Told by the frames themselves and by their host windows; the canvas holds at most one.
class FrameWatcher {
public:
    virtual ~FrameWatcher() = default;
    /// The first move after the pointer came into a frame whose live design is not suspended.
    virtual void PointerEnteredFrame(Frame&) {}
    /// From the frame's destructor, while it is still one of the canvas's frames.
    virtual void FrameDestroyed(Frame&) {}
};

}  // namespace UI
