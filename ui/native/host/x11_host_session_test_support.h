#pragma once

// Test support: the X11 platform door on a private X server for one test's length, with a wait that pumps
// the run loop between server round trips. Include it after GoogleTest and our headers: Xlib's macros
// (None, Bool, Status) would break them.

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
    X11HostSession() : server(Windowing::Testing::XvfbServer::Start()) {
        if (!server) return;
        factory = PlatformSupportFactoryX11::Connect(loop, server->DisplayName());
        if (factory) previous = PlatformSupportFactoryImpl::SetInstance(factory.get());
    }
    ~X11HostSession() {
        if (factory) PlatformSupportFactoryImpl::SetInstance(previous);
    }
    X11HostSession(const X11HostSession&) = delete;
    X11HostSession& operator=(const X11HostSession&) = delete;

    /// Empty when the server runs and the door is connected; else what failed.
    [[nodiscard]] std::string Error() const {
        if (!server) return server.error();
        return factory ? std::string() : "cannot connect to " + server->DisplayName();
    }
    [[nodiscard]] PlatformSupportFactoryX11& Factory() { return *factory; }
    [[nodiscard]] Windowing::X11WindowSystem& System() { return factory->X11(); }
    [[nodiscard]] Windowing::RunLoop& Loop() { return loop; }
    /// ":N"; empty when the server did not start.
    [[nodiscard]] std::string DisplayName() const { return server ? server->DisplayName() : std::string(); }

    bool WaitFor(const std::function<bool()>& done) {
        return Windowing::Testing::WaitUntil(done, [this] {
            System().Sync();
            loop.DispatchOnce(5);
        });
    }

private:
    std::expected<Windowing::Testing::XvfbServer, std::string> server;
    Windowing::RunLoop loop;
    std::unique_ptr<PlatformSupportFactoryX11> factory;
    PlatformSupportFactoryImpl* previous = nullptr;
};

}  // namespace UI::Native::Testing
