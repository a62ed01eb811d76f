// The editor through the entry point as a screen reader meets it: a private session bus (the test runs
// under dbus-run-session), the accessibility bus and its registry started by the test, a private X server,
// and a separate process that reads and works the editor over AT-SPI 2 with libatspi. Without an
// accessibility bus the editor works as it always has.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dbus/dbus.h>

#include "platform/kernel/wait_test_support.h"
#include "editor/main/main_window.h"
#include "platform/registry/scratch_hives.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "plugin/instance/plugin.h"
#include "ui/native/atspi/atspi_bridge.h"
#include "ui/native/host/platform_support_factory.h"

// Last: Xlib's macros (None, Status, Bool) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Phase = UI::Native::Atspi::Bridge::Phase;

constexpr uint32_t kBypassIndex = 3, kAmountIndex = 0;
constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

/// A child process of the test, stopped by its process id when the object goes; its standard output is
/// read through a pipe.
class Child {
public:
    explicit Child(std::vector<std::string> argv) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output = out[0];
        fcntl(output, F_SETFL, O_NONBLOCK);
    }
    ~Child() {
        Stop(SIGTERM);
        if (output >= 0) close(output);
    }
    [[nodiscard]] bool Started() const noexcept { return pid > 0; }
    /// True once it has ended; its exit code in `code`.
    bool Ended() {
        Read();
        if (pid <= 0) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid = -1;
        Read();
        return true;
    }
    void Stop(int signal) {
        if (pid <= 0) return;
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    /// The "key=value" lines printed so far.
    std::multimap<std::string, std::string> Lines() {
        Read();
        std::multimap<std::string, std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) lines.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
        return lines;
    }
    std::string text;
    int code = -1;

private:
    void Read() {
        char buffer[4096];
        for (ssize_t n; output >= 0 && (n = read(output, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    }
    pid_t pid = -1;
    int output = -1;
};

std::string Value(const std::multimap<std::string, std::string>& lines, const std::string& key) {
    const auto found = lines.find(key);
    return found != lines.end() ? found->second : std::string("<none>");
}

class EditorForAScreenReader : public ::testing::Test {
protected:
    /// Starts the accessibility bus (its launcher publishes it on the session bus and the display).
    void StartAccessibilityBus() {
        const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (std::getenv("VN_UNDER_DBUS_RUN_SESSION") == nullptr || session == nullptr || *session == '\0')
            GTEST_SKIP() << "no private session bus: dbus-run-session (package dbus-bin) is missing; run "
                            "scripts/install-deps.sh";
        if (!std::filesystem::exists(kLauncher))
            GTEST_SKIP() << kLauncher << " is missing (package at-spi2-core); run scripts/install-deps.sh";
        launcher.emplace(std::vector<std::string>{kLauncher, "--launch-immediately"});
        ASSERT_TRUE(launcher->Started());
        ASSERT_TRUE(Until([&] { return LauncherOnTheSessionBus(); })) << "the accessibility bus did not come up";
    }
    /// The launcher answers on the session bus once its accessibility bus runs.
    static bool LauncherOnTheSessionBus() {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        bool owned = false;
        if (bus != nullptr) {
            dbus_connection_set_exit_on_disconnect(bus, FALSE);
            owned = dbus_bus_name_has_owner(bus, "org.a11y.Bus", &error);
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
        dbus_error_free(&error);
        return owned;
    }

    void SetUp() override {
        ASSERT_TRUE(server) << server.error();
        setenv("DISPLAY", server->DisplayName().c_str(), 1);
        display = XOpenDisplay(server->DisplayName().c_str());
        ASSERT_NE(display, nullptr);
    }

    void OpenEditor() {
        top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, 400, 0, 0, 0);
        XMapWindow(display, top);
        XSync(display, False);
        created = harness.Create(44100.0f, 1, "SA");
        ASSERT_EQ(created.status, 0);
        ASSERT_EQ(harness.OpenEditor(created.core, top, 500, 400), 0);
        plugin = static_cast<Instance::Plugin*>(static_cast<Host::PluginCore*>(created.core));
        window = dynamic_cast<UI::MainWindow*>(plugin->GetEditor());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(Until([&] { return window->GetBypassButton().GetBackingWindow().GetFrameRect().left == 381; }));
    }
    void TearDown() override {
        if (created.core != nullptr) {
            EXPECT_EQ(harness.CloseEditor(created.core), 0);
            EXPECT_EQ(harness.Delete(created.core), 0);
        }
        launcher.reset();
        if (display != nullptr) {
            if (top != 0) XDestroyWindow(display, top);
            XCloseDisplay(display);
        }
    }

    [[nodiscard]] Phase BridgePhase() const {
        auto* x11 = dynamic_cast<UI::Native::PlatformSupportFactoryX11*>(UI::Native::PlatformSupportFactoryImpl::Instance());
        return x11 != nullptr ? x11->AccessibilityBridge().GetPhase() : Phase::Off;
    }
    /// One idle call of the host: the editor's loop runs.
    void Pump() {
        (void)harness.EditorIdle(created.core);
        XSync(display, False);
        std::this_thread::sleep_for(2ms);
    }
    /// Pumps until `done`; false after the bound (generous: only the outcome is asserted).
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds bound = ::Testing::kGenerousWait) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            if (created.core != nullptr) Pump();
            else std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    /// Runs the probe with the editor's loop going until it ends; its lines.
    std::multimap<std::string, std::string> Probe(std::vector<std::string> args) {
        args.insert(args.begin(), {VN_ATSPI_PROBE, plugin->GetCanvas()->GetName().Utf8()});
        Child probe(std::move(args));
        EXPECT_TRUE(probe.Started());
        EXPECT_TRUE(Until([&] { return probe.Ended(); }, 2 * ::Testing::kGenerousWait)) << probe.text;
        return probe.Lines();
    }
    void ClickBypass() {
        XTestFakeMotionEvent(display, 0, 416, 25, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
    float HostValue(uint32_t index) const { return harness.GetValue(created.core, true, 1, index); }

    Platform::Registry::ScratchHives hives;
    std::expected<Windowing::Testing::XvfbServer, std::string> server = Windowing::Testing::XvfbServer::Start();
    Display* display = nullptr;
    ::Window top = 0;
    std::optional<Child> launcher;
    HostTest::Harness harness{&Host::PluginCoreCallback};
    HostTest::Harness::Created created{};
    Instance::Plugin* plugin = nullptr;
    UI::MainWindow* window = nullptr;
};

TEST_F(EditorForAScreenReader, FindsTheEditorReadsItsControlsAndPressesBypass) {
    ASSERT_NO_FATAL_FAILURE(StartAccessibilityBus());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    ASSERT_TRUE(Until([&] { return BridgePhase() == Phase::Registered; })) << static_cast<int>(BridgePhase());
    ASSERT_EQ(harness.SetValue(created.core, true, 1, kAmountIndex, 60.0f), 0);

    const auto bypass = Probe({"find", "Bypass", "toggle button"});
    ASSERT_EQ(Value(bypass, "found"), "1");
    const std::string states = Value(bypass, "states");
    for (const char* state : {"enabled", "sensitive", "visible", "showing", "focusable"})
        EXPECT_NE(states.find(state), std::string::npos) << state << " in " << states;
    EXPECT_EQ(states.find("pressed"), std::string::npos) << states;
    EXPECT_EQ(Value(bypass, "action"), "Press");
    EXPECT_EQ(Value(bypass, "keybinding"), "Enter");

    const auto amount = Probe({"find", "Amount", "slider"});
    ASSERT_EQ(Value(amount, "found"), "1");
    EXPECT_EQ(Value(amount, "value"), "60");
    EXPECT_EQ(Value(amount, "minimum"), "0");
    EXPECT_EQ(Value(amount, "maximum"), "100");
    EXPECT_EQ(Value(amount, "action"), "Edit");

    // The whole tree: the application, the editor's frame, its controls by name; no control's own insides.
    Child tree({VN_ATSPI_PROBE, plugin->GetCanvas()->GetName().Utf8(), "tree"});
    ASSERT_TRUE(Until([&] { return tree.Ended(); }, 2 * ::Testing::kGenerousWait));
    const std::string application = "0 application " + plugin->GetCanvas()->GetName().Utf8();
    for (const std::string& line : {application, std::string("toggle button Bypass"), std::string("push button Tips"),
                                   std::string("toggle button Effect Only"), std::string("slider Separation"),
                                   std::string("slider Variation"), std::string("label Separation")})
        EXPECT_NE(tree.text.find(line), std::string::npos) << line << " in\n" << tree.text;

    // Its default action presses it, as a click does, and the host sees the parameter change.
    ASSERT_EQ(HostValue(kBypassIndex), 0.0f);
    const auto pressed = Probe({"act", "Bypass", "toggle button"});
    EXPECT_EQ(Value(pressed, "done"), "1");
    EXPECT_TRUE(Until([&] { return HostValue(kBypassIndex) == 1.0f; }));
    const auto after = Probe({"find", "Bypass", "toggle button"});
    EXPECT_NE(Value(after, "states").find("pressed"), std::string::npos) << Value(after, "states");
    // Bypassed, the knob is unavailable.
    const auto disabled = Probe({"find", "Amount", "slider"});
    EXPECT_EQ(Value(disabled, "states").find("enabled"), std::string::npos) << Value(disabled, "states");
}

TEST_F(EditorForAScreenReader, FocusPressedAndValueChangesAreAnnounced) {
    ASSERT_NO_FATAL_FAILURE(StartAccessibilityBus());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    ASSERT_TRUE(Until([&] { return BridgePhase() == Phase::Registered; }));
    // A reader that has read the controls once, as one does when a window opens.
    EXPECT_EQ(Value(Probe({"find", "Amount", "slider"}), "found"), "1");
    Child listener({VN_ATSPI_PROBE, plugin->GetCanvas()->GetName().Utf8(), "listen"});
    ASSERT_TRUE(Until([&] { return listener.text.find("listening") != std::string::npos || listener.Ended(); }, 2 * ::Testing::kGenerousWait));
    ClickBypass();  // presses it and gives it the focus
    ASSERT_TRUE(Until([&] { return HostValue(kBypassIndex) == 1.0f; }));
    ASSERT_EQ(harness.SetValue(created.core, true, 1, kBypassIndex, 0.0f), 0);
    ASSERT_EQ(harness.SetValue(created.core, true, 1, kAmountIndex, 25.0f), 0);
    const auto heard = [&](const std::string& line) { return listener.text.find(line) != std::string::npos; };
    for (const std::string& line : {std::string("event=object:state-changed:pressed Bypass 1"),
                                   std::string("event=object:state-changed:pressed Bypass 0"),
                                   std::string("event=object:state-changed:focused Bypass 1"),
                                   std::string("event=object:property-change:accessible-value Amount")})
        EXPECT_TRUE(Until([&] { return heard(line) || listener.Ended(); })) << line << " in\n" << listener.text;
}

TEST_F(EditorForAScreenReader, AClientThatVanishesMidWalkAndABusThatGoesCostTheEditorNothing) {
    ASSERT_NO_FATAL_FAILURE(StartAccessibilityBus());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    ASSERT_TRUE(Until([&] { return BridgePhase() == Phase::Registered; }));
    {
        Child walker({VN_ATSPI_PROBE, plugin->GetCanvas()->GetName().Utf8(), "walk"});
        ASSERT_TRUE(Until([&] { return walker.text.find("walking") != std::string::npos || walker.Ended(); }, 2 * ::Testing::kGenerousWait));
        // Killed in the middle of its calls.
        for (int i = 0; i < 50; ++i) Pump();
        walker.Stop(SIGKILL);
    }
    for (int i = 0; i < 50; ++i) Pump();
    EXPECT_EQ(Value(Probe({"find", "Amount", "slider"}), "found"), "1");

    // The accessibility bus goes: the bridge lets go of it and the editor takes clicks as before.
    launcher->Stop(SIGTERM);
    ASSERT_TRUE(Until([&] { return BridgePhase() == Phase::Lost; })) << static_cast<int>(BridgePhase());
    ClickBypass();
    EXPECT_TRUE(Until([&] { return HostValue(kBypassIndex) == 1.0f; }));
}

TEST_F(EditorForAScreenReader, WithoutAnAccessibilityBusTheEditorWorksAsBefore) {
    // No bus anywhere: none on the display, none in the environment, no session bus to ask.
    const std::string session = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("AT_SPI_BUS_ADDRESS");
    ASSERT_NO_FATAL_FAILURE(OpenEditor());
    for (int i = 0; i < 20; ++i) Pump();
    EXPECT_EQ(BridgePhase(), Phase::Off);
    ClickBypass();
    EXPECT_TRUE(Until([&] { return HostValue(kBypassIndex) == 1.0f; }));
    if (!session.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", session.c_str(), 1);
}

}  // namespace

// The tests need a session bus of their own: the binary runs itself again under dbus-run-session, which
// ends the bus with it. Listing the tests needs none.
int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    if (!listing && std::getenv("VN_UNDER_DBUS_RUN_SESSION") == nullptr) {
        setenv("VN_UNDER_DBUS_RUN_SESSION", "1", 1);
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        // Not there: the tests that need it skip and say why.
        unsetenv("VN_UNDER_DBUS_RUN_SESSION");
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
