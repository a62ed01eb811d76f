#pragma once

// Test support: the headless back end as the platform door for one test's length (or one suite's), the
// previous door put back when the session ends, also when the test stopped early. Given a folder, the
// canvas's settings are kept there meanwhile, away from the user's.

#include <filesystem>

#include "platform/windowing/headless/headless_window_system.h"
#include "ui/native/host/platform_support_factory.h"

namespace UI::Native::Testing {

class HeadlessHostSession {
public:
    /// Settings stay wherever the process keeps them.
    HeadlessHostSession();
    /// Settings in settingsFolder (made when missing) until the session ends.
    explicit HeadlessHostSession(const std::filesystem::path& settingsFolder);
    ~HeadlessHostSession();
    HeadlessHostSession(const HeadlessHostSession&) = delete;
    HeadlessHostSession& operator=(const HeadlessHostSession&) = delete;

    [[nodiscard]] PlatformSupportFactoryHeadless& Factory() noexcept { return factory; }
    [[nodiscard]] Windowing::HeadlessWindowSystem& System() noexcept { return factory.Headless(); }
    /// Dispatches until the run loop holds nothing more.
    void Dispatch();

private:
    bool ownSettings = false;  // before the door: settings are in place when the door opens
    PlatformSupportFactoryHeadless factory;
    PlatformSupportFactoryImpl* previous = nullptr;
};

}  // namespace UI::Native::Testing
