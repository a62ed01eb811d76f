// The editor through the entry point in a real X11 parent on a private server: XTest clicks and drags reach
// the instance's parameters, and the audio follows them.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "editor/main/main_window.h"
#include "editor/visualization/circle_interaction_view.h"
#include "platform/registry/scratch_hives.h"
#include "platform/windowing/x11/xvfb_test_support.h"
#include "plugin/host/entry_point.h"
#include "plugin/host/host_harness_test_support.h"
#include "plugin/instance/plugin.h"
#include "plugin/instance/plugin_test_support.h"

// Last: Xlib's macros (None, Status, Bool) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr uint32_t kSeparationIndex = 1, kBypassIndex = 3;

TEST(EditorOnX11, XTestInputSetsTheParametersAndBypassGivesTheInputDelayedByTheLatency) {
    Platform::Registry::ScratchHives hives;
    auto server = Windowing::Testing::XvfbServer::Start();
    ASSERT_TRUE(server) << server.error();
    setenv("DISPLAY", server->DisplayName().c_str(), 1);
    Display* display = XOpenDisplay(server->DisplayName().c_str());
    ASSERT_NE(display, nullptr);
    const ::Window top = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 500, 400, 0, 0, 0);
    XMapWindow(display, top);
    XSync(display, False);

    HostTest::Harness harness{&Host::PluginCoreCallback};
    const auto created = harness.Create(44100.0f, 1, "SA");
    ASSERT_EQ(created.status, 0);
    HostTest::EditorBlock open{};
    open.sub = 0;
    open.parent = top;
    open.first = 500;
    open.second = 400;
    ASSERT_EQ(harness.Call(29, 1, created.core, &open), 0);
    const auto pump = [&] {
        HostTest::EditorBlock idle{};
        idle.sub = 7;
        (void)harness.Call(29, 1, created.core, &idle);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    const auto pumpFor = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) pump();
    };
    auto* plugin = static_cast<Instance::Plugin*>(static_cast<Host::PluginCore*>(created.core));
    auto* window = dynamic_cast<UI::MainWindow*>(plugin->GetEditor());
    ASSERT_NE(window, nullptr);
    // Mapped, exposed and painted: the view tree is laid out at the first paint.
    for (int i = 0; i < 2000 && window->GetBypassButton().GetBackingWindow().GetFrameRect().left != 381; ++i) pump();
    ASSERT_EQ(window->GetBypassButton().GetBackingWindow().GetFrameRect().left, 381);
    pumpFor(10);
    const auto at = [&](int x, int y, bool down, bool up) {
        XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
        if (down) XTestFakeButtonEvent(display, 1, True, CurrentTime);
        if (up) XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        pumpFor(8);
    };

    // A drag of the pad's node outwards raises Separation (while not bypassed: bypass disables the node).
    ASSERT_FALSE(window->GetCirclePad().GetNodes().empty());
    const UI::Rect node = window->GetCirclePad().GetNodes().front()->GetFrameRect();
    const int x = (node.left + node.right) / 2, y = (node.top + node.bottom) / 2;
    const float before = harness.GetValue(created.core, true, 1, kSeparationIndex);
    at(x, y, true, false);
    at(x + (x - 249) / 2, y + (y - 224) / 2, false, false);
    at(x + (x - 249) / 2, y + (y - 224) / 2, false, true);
    EXPECT_GT(harness.GetValue(created.core, true, 1, kSeparationIndex), before);

    // Then Bypass, which also disables the node.
    at(416, 25, true, true);
    EXPECT_TRUE(Windowing::Testing::WaitUntil(
        [&] { return harness.GetValue(created.core, true, 1, kBypassIndex) == 1.0f; }, pump));

    // Bypassed, the blocks are the input delayed by the latency.
    ASSERT_EQ(harness.Call(5, 1, created.core, nullptr), 0);
    const uint32_t latency = harness.Latency(created.core);
    const std::vector<float> voice = InstanceTest::MakeVoice(44100.0f, 16384);
    std::vector<std::vector<float>> audio(2, voice);
    for (uint32_t offset = 0; offset < voice.size(); offset += 512)
        ASSERT_EQ(harness.Process(created.core, audio, offset, 512), 0);
    float worst = 0;
    for (std::size_t i = latency + 4096; i < voice.size(); ++i)
        for (const auto& channel : audio) worst = std::max(worst, std::fabs(channel[i] - voice[i - latency]));
    EXPECT_LE(worst, 1e-6f);

    HostTest::EditorBlock close{};
    close.sub = 1;
    EXPECT_EQ(harness.Call(29, 1, created.core, &close), 0);
    EXPECT_EQ(harness.Delete(created.core), 0);
    XDestroyWindow(display, top);
    XCloseDisplay(display);
}

}  // namespace
