#pragma once

// A hook through which the window core tells tools about the canvas's frames, so tools above it (the
// design aid's pixel zoom) need no link from the core up to them. UI thread only.

namespace UI {

class Canvas;
class Frame;

/// Told by the frames themselves and by their host windows, through the canvas that keeps the watchers.
class FrameWatcher {
public:
    virtual ~FrameWatcher() = default;
    /// The first move after the pointer came into a frame whose live design is not suspended.
    virtual void PointerEnteredFrame(Frame&) {}
    /// From the frame's destructor, while it is still one of the canvas's frames.
    virtual void FrameDestroyed(Frame&) {}
};

/// Keeps a watcher on a canvas (which outlives its frames and their windows) for its own lifetime; no
/// canvas, nothing.
class ScopedFrameWatch {
public:
    ScopedFrameWatch(Canvas* canvas, FrameWatcher* watcher);
    ~ScopedFrameWatch();
    ScopedFrameWatch(const ScopedFrameWatch&) = delete;
    ScopedFrameWatch& operator=(const ScopedFrameWatch&) = delete;

private:
    Canvas* canvas;
    FrameWatcher* watcher;
};

}  // namespace UI
