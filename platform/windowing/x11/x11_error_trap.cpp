#include "platform/windowing/x11/x11_error_trap.h"

#include <map>
#include <mutex>

namespace Windowing {

void RecordTrappedError(Display* display, const XErrorEvent& error);

bool IsOurDisplay(Display* display);

namespace {

// The GL windows' connections report their errors on their render threads: the maps are locked, and a
// sink runs outside the lock.
struct Sinks {
    std::mutex lock;
    std::map<Display*, std::function<void(const XErrorEvent&)>> byDisplay;
    std::map<Display*, X11ErrorTrap*> traps;
};

Sinks& AllSinks() {
    static Sinks sinks;
    return sinks;
}

XErrorHandler previousErrorHandler = nullptr;
XIOErrorHandler previousIoHandler = nullptr;

// Errors of other displays of the process (a host's own) go to the handler they had.
int HandleError(Display* display, XErrorEvent* error) {
    if (!IsOurDisplay(display) && previousErrorHandler) return previousErrorHandler(display, error);
    RecordTrappedError(display, *error);
    return 0;
}

// Returning lets Xlib go on to the display's exit handler, which marks the connection lost.
int HandleIoError(Display* display) {
    if (IsOurDisplay(display) || !previousIoHandler) return 0;
    return previousIoHandler(display);
}

}  // namespace

void RecordTrappedError(Display* display, const XErrorEvent& error) {
    Sinks& sinks = AllSinks();
    std::function<void(const XErrorEvent&)> sink;
    {
        const std::lock_guard guard(sinks.lock);
        if (const auto trap = sinks.traps.find(display);
            trap != sinks.traps.end() && trap->second && error.serial >= trap->second->firstSerial) {
            ++trap->second->errors;
            return;
        }
        if (const auto found = sinks.byDisplay.find(display); found != sinks.byDisplay.end()) sink = found->second;
    }
    if (sink) sink(error);
}

void RegisterErrorSink(Display* display, std::function<void(const XErrorEvent&)> onError) {
    Sinks& sinks = AllSinks();
    const std::lock_guard guard(sinks.lock);
    static const bool installed = (previousErrorHandler = XSetErrorHandler(HandleError),
                                   previousIoHandler = XSetIOErrorHandler(HandleIoError), true);
    (void)installed;
    sinks.byDisplay[display] = std::move(onError);
}

bool IsOurDisplay(Display* display) {
    Sinks& sinks = AllSinks();
    const std::lock_guard guard(sinks.lock);
    return sinks.byDisplay.contains(display);
}

void UnregisterErrorSink(Display* display) {
    Sinks& sinks = AllSinks();
    const std::lock_guard guard(sinks.lock);
    sinks.byDisplay.erase(display);
    sinks.traps.erase(display);
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display(display), firstSerial(NextRequest(display)) {
    // Errors of requests made before the trap (serials below firstSerial) still go to the sink.
    Sinks& sinks = AllSinks();
    const std::lock_guard guard(sinks.lock);
    X11ErrorTrap*& slot = sinks.traps[display];
    outer = slot;
    slot = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    if (!synced) XSync(display, False);
    Sinks& sinks = AllSinks();
    const std::lock_guard guard(sinks.lock);
    sinks.traps[display] = outer;
    if (outer) outer->errors += errors;
}

bool X11ErrorTrap::Failed() {
    XSync(display, False);
    synced = true;
    return errors != 0;
}

}  // namespace Windowing
