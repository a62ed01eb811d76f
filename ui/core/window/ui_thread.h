#pragma once

// The window core's thread rule, checked: frames, windows and the canvas run on the thread that owns the
// installed back end's run loop, or on a thread that holds the UI section of the canvases' owner, which
// serialises it with all UI code of the UI thread (the plug-in instance's format change made on another
// thread re-attaches the parameters the open editor follows). Debug builds assert it at the frame's entry
// points and the canvas's tick; release builds compile the check away, so it costs nothing per event.

#include <cassert>

#include "ui/core/native/platform_support.h"

namespace UI {

/// Marks the calling thread, while the scope lives, as holding its owner's UI section. The owner opens one
/// wherever it runs UI code under that section off the UI thread.
class UISectionScope {
public:
    UISectionScope() noexcept { ++depth; }
    ~UISectionScope() { --depth; }
    // Counts one entry on the thread that made it.
    UISectionScope(const UISectionScope&) = delete;
    UISectionScope& operator=(const UISectionScope&) = delete;

    [[nodiscard]] static bool HeldByThisThread() noexcept { return depth > 0; }

private:
    static inline thread_local int depth = 0;
};

/// Aborts a debug build when called off the UI thread without the UI section; does nothing in a release
/// build.
inline void AssertUIThread() noexcept {
    assert((Native::Platform().IsUIThread() || UISectionScope::HeldByThisThread()) &&
           "the window core runs on the UI thread only");
}

}  // namespace UI
