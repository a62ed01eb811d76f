#pragma once

// Test support: the X11 platform door on a private X server for one test's length, with a wait that pumps
// the run loop between server round trips. The previous door comes back when the session ends, also when
// the test stopped early. Include it after GoogleTest and our headers: Xlib's macros (None, Bool, Status)
// would break them.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/windowing/run_loop.h"
#include "platform/windowing/x11/x11_window_system.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "ui/native/host/platform_support_factory.h"

namespace UI::Native::Testing {

class X11HostSession {
public:
    /// Starts the server and installs the door; Error() says whether both worked. The loop runs on `clock`
    /// (the system's when null): a manual one lets a test say when time passes for the door's timers.
    explicit X11HostSession(std::shared_ptr<Windowing::LoopClock> clock = nullptr);
    ~X11HostSession();
    X11HostSession(const X11HostSession&) = delete;
    X11HostSession& operator=(const X11HostSession&) = delete;

    /// Empty when the server runs and the door is connected; else what failed.
    [[nodiscard]] std::string Error() const;
    [[nodiscard]] PlatformSupportFactoryX11& Factory() { return *factory; }
    [[nodiscard]] Windowing::X11WindowSystem& System() { return factory->X11(); }
    [[nodiscard]] Windowing::RunLoop& Loop() { return loop; }
    /// The running server (Error() is empty), for a test that stops it early.
    [[nodiscard]] Windowing::Testing::XvfbServer& Server() { return *server; }
    /// ":N"; empty when the server did not start.
    [[nodiscard]] std::string DisplayName() const { return server ? server->DisplayName() : std::string(); }

    /// Syncs with the server and dispatches until done holds; false after the wait's bound.
    bool WaitFor(const std::function<bool()>& done);

private:
    std::expected<Windowing::Testing::XvfbServer, std::string> server;
    Windowing::RunLoop loop;
    std::unique_ptr<PlatformSupportFactoryX11> factory;
    PlatformSupportFactoryImpl* previous = nullptr;
};

}  // namespace UI::Native::Testing
