#pragma once

// X protocol errors of our connections reach one process-wide handler, which records them for the
// connection they came from instead of ending the process. A trap collects the errors of the requests made
// while it lives. A connection's sink runs on the thread whose request failed (a GL window's render
// thread); registering, unregistering and traps are safe from any thread.

#include <X11/Xlib.h>

#include <functional>

namespace Windowing {

/// Routes the errors of `display` to `onError` until UnregisterErrorSink; installs the handler once.
void RegisterErrorSink(Display* display, std::function<void(const XErrorEvent&)> onError);
void UnregisterErrorSink(Display* display);

/// Whether a display is one of ours: a lost connection of ours is reported to its exit handler instead of
/// the process-wide handler (which ends the process); other displays of the process keep the handler they
/// had.
[[nodiscard]] bool IsOurDisplay(Display* display);

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    /// Waits for the server's answers (XSync) and tells whether any request made since the trap began
    /// failed. Without this call the destructor waits instead.
    [[nodiscard]] bool Failed();

private:
    Display* display;
    unsigned long firstSerial;
    X11ErrorTrap* outer;
    int errors = 0;
    bool synced = false;
    friend void RecordTrappedError(Display*, const XErrorEvent&);
};

}  // namespace Windowing
