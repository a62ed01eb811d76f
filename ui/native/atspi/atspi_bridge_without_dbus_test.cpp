// The bridge built to open a libdbus-1 that no system has, as on a desktop without the library: wherever
// the bus is published, the bridge stays off and the editor's windows and events reach nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/windowing/run_loop.h"
#include "ui/core/window/window_test_support.h"
#include "ui/native/a11y/accessibility_server.h"
#include "ui/native/atspi/atspi_bridge.h"
#include "ui/native/atspi/dbus_api.h"

namespace UI::Native::Atspi {
namespace {

// No bus listens here either; with the library missing, nothing may try.
constexpr const char* kAddress = "unix:path=/nonexistent/vn-atspi-bus";

// Stands in for an editor window: it lends out the frame it was given and answers everything else
// with constants. The frame is borrowed, so the fixture that owns it has to outlive this object.
class FixtureWindow final : public AtspiWindow {
public:
    explicit FixtureWindow(UI::Frame* frame) : frame(frame) {}
    UI::Frame* GetAccessibleFrame() override { return frame; }
    String GetAccessibleTitle() override { return "Editor"; }
    bool IsTopLevel() override { return true; }
    bool IsPopup() override { return false; }
    bool IsActive() override { return true; }
    bool RunAsGui(const std::function<void()>& body) override {
        body();
        return true;
    }

private:
    UI::Frame* frame;
};

TEST(BridgeWithoutLibdbus, StaysOffWhereverTheBusIsPublished) {
    // An assertion rather than an expectation: with a real library loaded, the rows below would
    // say nothing about a missing one, so the test ends here.
    ASSERT_FALSE(Dbus().loaded) << "this test is built to open a library that is not there";
    struct Case {
        const char* name;
        const char* environment;
        const char* display;
        const char* session;
    };
    // Each row publishes the address in exactly one place and leaves the other two null, so a
    // failure points at one source.
    for (const Case c : {Case{"the environment", kAddress, nullptr, nullptr},
                         Case{"the display", nullptr, kAddress, nullptr},
                         Case{"the session bus", nullptr, nullptr, kAddress}}) {
        SCOPED_TRACE(c.name);
        // Null removes the variable instead of skipping it. Otherwise the second row would still
        // see the AT_SPI_BUS_ADDRESS that the first one set, or one inherited from the desktop.
        const auto publish = [](const char* variable, const char* value) {
            if (value != nullptr)
                setenv(variable, value, 1);
            else
                unsetenv(variable);
        };
        publish("AT_SPI_BUS_ADDRESS", c.environment);
        publish("DBUS_SESSION_BUS_ADDRESS", c.session);
        // The order of declaration matters: the bridge is destroyed first, then the window, the
        // fixture and the loop it refers to.
        Windowing::RunLoop loop;
        UI::Testing::FrameFixture fixture;
        fixture.canvas->accessibilityEnabled = true;
        FixtureWindow window(fixture.frame.get());
        Bridge bridge(loop, [&]() -> std::optional<std::string> {
            return c.display != nullptr ? std::optional<std::string>(c.display) : std::nullopt;
        });

        bridge.WindowOpened(window);
        bridge.WindowActivated(window, true);
        bridge.Notify(*fixture.frame, kEventObjectFocus, 0);
        bridge.TreeSynced(*fixture.frame);
        // Lets work that the calls above may have posted run before the phase is checked.
        for (int i = 0; i < 10; ++i)
            (void)loop.DispatchOnce(0);
        EXPECT_EQ(bridge.GetPhase(), Bridge::Phase::Off);
        bridge.WindowClosing(window);
    }
    // The environment belongs to the whole process, and the last row leaves the session address
    // set.
    unsetenv("AT_SPI_BUS_ADDRESS");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace UI::Native::Atspi
