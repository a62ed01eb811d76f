/*
 * Swaps the headless factory in as the platform door for a session's lifetime and, on request,
 * points the settings at a folder through an environment variable.
 */
#include "ui/native/host/headless_host_session_test_support.h"

#include <cstdlib>

namespace UI::Native::Testing {

namespace {

// Returns true so that it can run as the initializer of ownSettings, ahead of the factory member.
bool KeepSettingsIn(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    setenv("VN_REGISTRY_DIR", folder.c_str(), 1);
    return true;
}

}  // namespace

HeadlessHostSession::HeadlessHostSession() : previous(PlatformSupportFactoryImpl::SetInstance(&factory)) {}

HeadlessHostSession::HeadlessHostSession(const std::filesystem::path& settingsFolder)
    : ownSettings(KeepSettingsIn(settingsFolder)), previous(PlatformSupportFactoryImpl::SetInstance(&factory)) {}

HeadlessHostSession::~HeadlessHostSession() {
    PlatformSupportFactoryImpl::SetInstance(previous);
    if (ownSettings) unsetenv("VN_REGISTRY_DIR");
}

// Work queued by a dispatched event is run too, so a handler that keeps queuing more keeps this
// from returning.
void HeadlessHostSession::Dispatch() {
    while (System().Loop().DispatchOnce()) {
    }
}

}  // namespace UI::Native::Testing
