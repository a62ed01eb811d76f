/*
 * Starts a private X server, connects the platform door to it and installs that door as the
 * current instance. Each step runs only when the one before it worked, so Error() can later tell
 * from what is missing which one failed.
 */
#include "ui/native/host/x11_host_session_test_support.h"

#include <utility>

namespace UI::Native::Testing {

X11HostSession::X11HostSession(std::shared_ptr<Windowing::LoopClock> clock)
    : server(Windowing::Testing::XvfbServer::Start()), loop(std::move(clock)) {
    if (!server) return;
    factory = PlatformSupportFactoryX11::Connect(loop, server->DisplayName());
    if (factory) previous = PlatformSupportFactoryImpl::SetInstance(factory.get());
}

X11HostSession::~X11HostSession() {
    // Without a factory nothing was installed, so nothing is put back.
    if (factory) PlatformSupportFactoryImpl::SetInstance(previous);
}

std::string X11HostSession::Error() const {
    if (!server) return server.error();
    return factory ? std::string() : "cannot connect to " + server->DisplayName();
}

bool X11HostSession::WaitFor(const std::function<bool()>& done) {
    return Windowing::Testing::WaitUntil(done, [this] {
        System().Sync();
        loop.DispatchOnce(5);
    });
}

}  // namespace UI::Native::Testing
